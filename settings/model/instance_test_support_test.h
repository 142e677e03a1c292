// Event recording modules and printer information for instance tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"

struct EventLog {
  struct Entry {
    // The address serves as an identity and is compared but never followed, so entries stay usable
    // after the instance is gone.
    SettingsInstance* instance;
    uint32_t event;
  };
  std::vector<Entry> events;
  int Count(SettingsInstance* inst, uint32_t event) const {
    int n = 0;
    for (const Entry& e : events) n += (e.instance == inst && e.event == event) ? 1 : 0;
    return n;
  }
};

inline EventLog g_eventLog;

inline int RecordEvent(SettingsInstance* inst, uint32_t event, void*, void*) {
  g_eventLog.events.push_back({inst, event});
  return 0;
}

// One recording row: instance tests see every event and every destruction
// (event 2).
inline const UcfModule kRecorderModules[] = {{0, nullptr, nullptr, nullptr, &RecordEvent}};

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_eventLog.events.clear();
    // The recorder table goes in before the purge, and TearDown purges again before taking it out,
    // so both purges run with the recorder installed.
    UcfSetModuleTableForTest(kRecorderModules, 1);
    InstCachePurge(1);
  }
  void TearDown() override {
    InstCachePurge(1);
    UcfSetModuleTableForTest(nullptr, 0);
    MemFailAllocation(0);
  }
  PRINTER_INFO_2W Info(const WCHAR* name) {
    // The other fields are zero. The name is not copied, so the caller's text must outlive the
    // returned structure; the cast is needed because pPrinterName is not const.
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<WCHAR*>(name);
    return info;
  }
  bool Destroyed(SettingsInstance* inst) const { return g_eventLog.Count(inst, kUcfEventEnd) > 0; }
};
