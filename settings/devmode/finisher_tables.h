// The compiled-in tables of the finishing rules (the papers each finisher
// group takes, the large papers, the size classes and tray lists of three
// model families), the finisher groups with their "installed" tests, and the
// cached item readers through which every finishing predicate reads settings.
#pragma once

#include <cstdint>
#include <span>

struct SettingsInstance;

// ---------------------------------------------------------------------------
// Cached item readers

enum class FinReader : uint8_t {
#define ZELT_FIN_READER(name, itemId) name,
#include "settings/devmode/finish_readers.def"
#undef ZELT_FIN_READER
  Count
};
constexpr int kFinReaderCount = static_cast<int>(FinReader::Count);

// The setting item a reader reads.
uint16_t FinReaderItemId(FinReader reader);
// The item's current value. The first read finds the item by id and keeps
// its descriptor in the reader's slot of the instance state; every later
// read decodes the item's bytes through the slot without a lookup.
uint64_t FinRead(SettingsInstance* instance, FinReader reader);
// The same as a 0/1 answer (any non-zero value is 1).
int FinReadBit(SettingsInstance* instance, FinReader reader);

// ---------------------------------------------------------------------------
// Finisher groups

enum class FinGroup : uint8_t { BF, T15, F1, F2C, F2, F3, F4D, F4, D3, D4, T14, K1, K2K3, Count };

// The installed-option readers of a group, in the order they are tested.
std::span<const FinReader> FinGroupMembers(FinGroup group);
// 1 when any item of the group is 1 (testing stops at the first 1).
int FinGroupInstalled(SettingsInstance* instance, FinGroup group);
// 1 when the group's no-punch option is installed (for 2K3K either of its
// two); 0 for a group without one.
int FinGroupNoPunchInstalled(SettingsInstance* instance, FinGroup group);

// ---------------------------------------------------------------------------
// Paper lists

// A list of dmPaperSize codes ended by 0; a paper is listed when its low 16
// bits equal an entry.
int PaperListContains(const int16_t* list, int32_t paper);

// The group's base list; none for a group without one (F2C, F2 and F3 share
// F1's list).
const int16_t* FinBaseList(FinGroup group);
// The group's single-direction punch exclusion list, or none.
const int16_t* FinExclusionList(FinGroup group);
// The papers that no group feeds long-edge first.
const int16_t* FinLargePaperList();

// Paper in the group's base list.
int FinPaperInBase(FinGroup group, int32_t paper);
// Paper in the group's extended list: the base list plus A5 (11) and HLT (6)
// as the group's extension allows (HLT for most groups only while the group
// is installed).
int FinPaperInExtended(SettingsInstance* instance, FinGroup group, int32_t paper);
// Paper outside the group's exclusion list (the punch fallback).
int FinPaperOutsideExclusion(FinGroup group, int32_t paper);
int FinPaperIsLarge(int32_t paper);

// ---------------------------------------------------------------------------
// Paper size classes and tray lists (by item 35, zdmMachineID)

struct PaperClassRow {
  int16_t paper;   // 0 ends the table
  uint16_t sizeClass;  // low byte used
};

// The class table of a machine id, or none (every paper has class 0).
const PaperClassRow* PaperClassTableFor(uint32_t machineId);
// The bins of the tray list of a machine id, ended by 0, or none.
const int16_t* PaperClassTrayListFor(uint32_t machineId);

// Class 0 to 3 of a paper in the table of the instance's machine id.
uint8_t RulePaperSizeClass(SettingsInstance* instance, int32_t paper);
// 1 when the effective paper's class is sizeClass (ids 842 to 844).
int RuleIsPaperSizeClass(SettingsInstance* instance, uint8_t sizeClass);
// 1 when a bin of the tray list holds that paper with that orientation.
int RuleTrayHasPaperFeed(SettingsInstance* instance, int32_t paper, int32_t orientation);
// 1 when a bin of the tray list holds a paper of that class with that
// orientation.
int RuleTrayHasClassFeed(SettingsInstance* instance, uint8_t sizeClass, int32_t orientation);
// 1 when no active source (main, covers, mark sheet, chapters) is the
// bypass tray (bin 4).
int RuleBypassFree(SettingsInstance* instance);
// Ids 845 (direction 1) and 846 (direction 0).
int RuleSizeClassFeedOk(SettingsInstance* instance, int32_t direction);
