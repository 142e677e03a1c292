// Device tray and option mapping: device tray, paper, media and option codes
// as printer-level setting items, the tray reader with its feature-module
// events and summary byte, and the copy of the device's default trays into
// the job's tray settings.
#pragma once

#include <cstdint>

#include "settings/storage/bidi_table.h"
#include "settings/model/module_codes.h"

struct SettingsInstance;

// Event 8: question 0 (send event 9?), 1-3 (chapter separator 1-3?); the
// answer's low 16 bits non-zero = yes.
struct BidiTrayQuestion {
  uint64_t trayFlags;
  uint64_t question;
  uint64_t answer;
};
// Event 9: a module may set bits of *summary.
struct BidiTrayFunc {
  uint64_t trayFlags;
  uint64_t inputTray;
  uint8_t* summary;
};

// Tray flag bits read here.
constexpr uint32_t kBidiTrayLocked = 0x1;
constexpr uint32_t kBidiTrayCover = 0x4;
constexpr uint32_t kBidiTrayInsert = 0x8;
constexpr uint32_t kBidiTrayReverseCover = 0x200;

// Items of a device tray code, or 0.
uint16_t BidiMapTrayInstalledItem(uint32_t trayCode);
uint16_t BidiMapTrayOrientItem(uint32_t trayCode);
uint16_t BidiMapTrayPaperItem(uint32_t trayCode);
uint16_t BidiMapTrayMediaItem(uint32_t trayCode);
uint16_t BidiMapTrayLockItem(uint32_t trayCode);
// The input tray value of a device tray code, or 0.
uint16_t BidiMapTraySource(uint32_t trayCode);
// Paper value (0 for none) and feed direction of a device paper code.
uint16_t BidiMapPaperCode(uint32_t paperCode, int32_t* direction);
uint16_t BidiMapMediaCode(uint32_t mediaCode);
uint16_t BidiMapOptionCode(uint32_t optionCode, SettingsInstance* inst);
// The code of the list that stands first in the tray preference list, or 0.
uint16_t BidiPickPreferredTray(const uint32_t* codes, uint32_t count);

// The tray and option readers of a full query; 0 only when memory runs out.
int BidiReadTrays(BidiFunctionTable* table, void* context, SettingsInstance* inst);
int ReadOptionInfo(BidiFunctionTable* table, void* context, SettingsInstance* inst);
// The device's default trays into the job's tray settings.
void BidiApplyDefaultTrays(SettingsInstance* inst);
