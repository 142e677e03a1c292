// A feature module that watches printer set-ups: put before the library's
// modules, it records the events that reach the modules with the
// instance each came through, and answers event 49 (the model-database
// question) as a test tells it. A set-up sends event 48 once, after the
// lists were repaired, so each event 48 stands for one set-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/devmode/feature_modules.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"

struct SetupSighting {
  uint32_t event;
  uint16_t mode;           // open mode of the instance
  uint16_t creationFlags;  // all its creation flags
  uint32_t callerKind;
  uint32_t useMutex;
  uint32_t kind;  // event 49's first value, else 0xFFFFFFFF
};

class SetupWatch {
 public:
  // Events of interest: every other event is not recorded.
  static constexpr uint32_t kWatched[] = {kUcfEventListsRepaired, kUcfEventModelDatabase, kUcfEventLocksToPresets,
                                          kUcfEventLocksToQualitySets};

  SetupWatch() {
    // First, so that a module answering an event does not hide it.
    int count = 0;
    const UcfModule* rows = UcfGetModuleTable(&count);
    rows_.push_back(UcfModule{0, nullptr, nullptr, nullptr, &SetupWatch::OnEvent});
    rows_.insert(rows_.end(), rows, rows + count);
    Sightings().clear();
    WriteAnswer() = 0;
    Hooks().clear();
    UcfSetModuleTableForTest(rows_.data(), static_cast<int>(rows_.size()));
  }
  ~SetupWatch() {
    UcfSetModuleTableForTest(nullptr, 0);
    Sightings().clear();
    Hooks().clear();
  }
  SetupWatch(const SetupWatch&) = delete;
  SetupWatch& operator=(const SetupWatch&) = delete;

  // Runs on the set-up's instance when event 48 arrives (the lists were
  // repaired, the printer's own saves come next).
  void OnListsRepaired(std::function<void(SettingsInstance*)> step) { On(kUcfEventListsRepaired, std::move(step)); }
  // Runs on the instance whenever the event arrives, before the modules.
  void On(uint32_t event, std::function<void(SettingsInstance*)> step) { Hooks()[event] = std::move(step); }
  // What the modules answer to event 49's second value.
  void AnswerModelDatabase(uint32_t write) { WriteAnswer() = write; }
  std::vector<SetupSighting> Take() {
    std::vector<SetupSighting> out;
    out.swap(Sightings());
    return out;
  }
  // The set-ups seen (event 48), taken with the rest.
  std::vector<SetupSighting> TakeSetups() {
    std::vector<SetupSighting> out;
    for (const SetupSighting& s : Take())
      if (s.event == kUcfEventListsRepaired) out.push_back(s);
    return out;
  }
  // Each set-up as "kind K mark M held H": the kind as the instance shows
  // it (event 49 before: 2; creation flag 0x400: 5; open mode 3: 1; else 0),
  // whether it carried the interface mark and whether the caller held the
  // settings mutex for it.
  std::vector<std::string> TakeDescribed() {
    std::vector<std::string> out;
    bool connection = false;
    for (const SetupSighting& s : Take()) {
      if (s.event == kUcfEventModelDatabase) connection = true;
      if (s.event != kUcfEventListsRepaired) continue;
      const int kind = connection ? 2 : (s.creationFlags & kInstFlagRestoreBidi) ? 5 : s.mode == 3 ? 1 : 0;
      out.push_back("kind " + std::to_string(kind) + " mark " +
                    std::to_string((s.callerKind & kInstKindInterfaceMark) != 0 ? 1 : 0) + " held " +
                    std::to_string((s.creationFlags & kInstFlagHoldsMutex) != 0 ? 1 : 0));
      connection = false;
    }
    return out;
  }
  static std::vector<uint32_t> EventsOf(const std::vector<SetupSighting>& seen) {
    std::vector<uint32_t> out;
    for (const SetupSighting& s : seen) out.push_back(s.event);
    return out;
  }

 private:
  static std::vector<SetupSighting>& Sightings() {
    static std::vector<SetupSighting> seen;
    return seen;
  }
  static std::map<uint32_t, std::function<void(SettingsInstance*)>>& Hooks() {
    static std::map<uint32_t, std::function<void(SettingsInstance*)>> hooks;
    return hooks;
  }
  static uint32_t& WriteAnswer() {
    static uint32_t answer = 0;
    return answer;
  }
  static int OnEvent(SettingsInstance* instance, uint32_t event, void* data, void*) {
    if (instance == nullptr || instance->state == nullptr) return 0;
    bool watched = false;
    for (uint32_t e : kWatched) watched = watched || e == event;
    if (!watched) {
      if (auto hook = Hooks().find(event); hook != Hooks().end()) hook->second(instance);
      return 0;
    }
    const InstanceState& st = *instance->state;
    SetupSighting s{event, st.mode, st.creationFlags, st.callerKind, st.useMutex, 0xFFFFFFFFu};
    if (event == kUcfEventModelDatabase && data != nullptr) {
      auto* pair = static_cast<uint32_t*>(data);
      s.kind = pair[0];
      pair[1] = WriteAnswer();
    }
    Sightings().push_back(s);
    if (auto hook = Hooks().find(event); hook != Hooks().end()) hook->second(instance);
    return 0;
  }

  std::vector<UcfModule> rows_;
};
