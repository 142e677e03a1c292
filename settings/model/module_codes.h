// The events and commands that the settings library sends to the feature
// modules (UcfSendEvent, UcfSendCommand), with the data records of the
// events that carry one.
#pragma once

#include <cstdint>

// Events of an instance's life.
constexpr uint32_t kUcfEventStart = 1;
constexpr uint32_t kUcfEventEnd = 2;
constexpr uint32_t kUcfEventPushUndo = 26;
constexpr uint32_t kUcfEventPopUndo = 27;

// Commands and events of the settings store.
constexpr uint16_t kUcfCommandLockSnapshot = 312;
constexpr uint32_t kUcfEventSaveItem = 4;
constexpr uint32_t kUcfEventLoadItem = 5;
constexpr uint32_t kUcfEventLoadEnd = 18;
constexpr uint32_t kUcfEventSaveEnd = 23;

// Data of events 4 and 5: the sender presets skip to 0.
struct UcfItemEventData {
  uint64_t mode;
  uint64_t item;  // the SettingItem
  uint64_t skip;
};
static_assert(sizeof(UcfItemEventData) == 24);
// Data of events 18 and 23.
struct UcfClassEventData {
  uint64_t itemClass;
  uint64_t mode;
};
static_assert(sizeof(UcfClassEventData) == 16);

