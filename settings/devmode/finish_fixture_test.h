// A hand-made instance with a settings buffer for tests of the finishing
// rules, and helpers that load trays, install options and choose the job's
// paper, source and finishing.
#pragma once

#include <gtest/gtest.h>

#include "settings/devmode/bin_matching.h"
#include "settings/devmode/finisher_tables.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/devmode/staple_punch.h"
#include "settings/model/store_fixture_test.h"

// Papers by dmPaperSize code.
constexpr int32_t kLetter = 1;
constexpr int32_t kLegal = 5;
constexpr int32_t kHlt = 6;
constexpr int32_t kA3 = 8;
constexpr int32_t kA4 = 9;
constexpr int32_t kA5 = 11;
constexpr int32_t kB4 = 12;
constexpr int32_t kB5 = 13;
constexpr int32_t kA6 = 70;

// A tray by its reader rows.
struct TrayItems {
  FinReader paper;
  FinReader orientation;
  FinReader lock;  // FinReader::Count: none
};
inline constexpr TrayItems kTray1Items = {FinReader::Tray1Paper, FinReader::TrayOrient0, FinReader::TrayLock0};
inline constexpr TrayItems kTray2Items = {FinReader::Tray2Paper, FinReader::TrayOrient1, FinReader::TrayLock1};
inline constexpr TrayItems kTray3Items = {FinReader::Tray3Paper, FinReader::TrayOrient2, FinReader::TrayLock2};
inline constexpr TrayItems kTray4Items = {FinReader::Tray4Paper, FinReader::TrayOrient3, FinReader::TrayLock3};
inline constexpr TrayItems kTray6Items = {FinReader::Tray6Paper, FinReader::TrayOrient5, FinReader::TrayLock5};
inline constexpr TrayItems kTray7Items = {FinReader::Tray7Paper, FinReader::TrayOrient6, FinReader::TrayLock6};
inline constexpr TrayItems kLctItems = {FinReader::TrayLctPaper, FinReader::TrayOrient25, FinReader::TrayLock25};
inline constexpr TrayItems kManualItems = {FinReader::TrayManualPaper, FinReader::TrayOrient27,
                                           FinReader::TrayLock27};
inline constexpr TrayItems kMultiItems = {FinReader::TrayMultiPaper, FinReader::TrayOrient28, FinReader::TrayLock28};
inline constexpr TrayItems kExt1Items = {FinReader::TrayExt1Paper, FinReader::TrayOrient29, FinReader::Count};

class FinishTest : public StoreTest {
 protected:
  void Set(uint32_t id, uint64_t value) { ItemSetValue(&inst_, id, value); }
  void Set(FinReader reader, uint64_t value) { Set(FinReaderItemId(reader), value); }
  void Install(FinReader option) { Set(option, 1); }
  // The job's paper through the output paper size item (the effective paper).
  void Paper(int32_t paper) { Set(46, static_cast<uint64_t>(paper)); }
  void Source(int32_t bin) { Set(13, static_cast<uint64_t>(bin)); }
  // orientation 0 short-edge feed, 1 long-edge feed.
  void Load(const TrayItems& tray, int32_t paper, int orientation, bool locked = false) {
    Set(tray.paper, static_cast<uint64_t>(paper));
    Set(tray.orientation, static_cast<uint64_t>(orientation));
    if (tray.lock != FinReader::Count) Set(tray.lock, locked ? 1 : 0);
  }
  // A portrait document prints on a portrait sheet; 2 gives a landscape one.
  void Sheet(bool landscape) { Set(7, landscape ? 2 : 1); }
  void Staple(uint16_t type) {
    Set(FinReader::StapleOn, 1);
    Set(FinReader::StapleType, type);
  }
  void Punch(uint16_t type) {
    Set(FinReader::PunchOn, 1);
    Set(FinReader::PunchType, type);
  }
  int Cond(uint16_t id) { return RuleEvaluateCondition(&inst_, id); }
  SettingsInstance* I() { return &inst_; }
};
