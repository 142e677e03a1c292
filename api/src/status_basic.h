// The basic status records of the driver API (ids 1 to 14). This file holds
// the one-setting records: input tray, media type, output tray, colour,
// orientation and copies, in the plain layout (version at byte 0, the item's
// stored value at byte 4), and the mark-paper record (type, tray, switch).
// A set of the tray, colour, orientation and copies also marks the setting
// in the public devmode's dmFields.
#pragma once

#include <cstdint>

struct SettingsInstance;

// The slots of the records (contracts in status_engine.h).
int StatusBasicSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusBasicVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusBasicGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

// The item of a one-setting basic record (0 for another status) and the
// dmFields bit its set marks (0 for none).
uint16_t StatusBasicItem(uint32_t statusId);
uint32_t StatusBasicFieldBit(uint32_t statusId);

// Status 12, cover: the type at byte 4 (item 124), the tray at byte 8 (item
// 125) and the switch at byte 28 (item 65). The type is tried on the devmode
// first and the devmode put back before the writes for good.
int StatusCoverSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusCoverVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusCoverGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

// Status 13, mark paper: the type at byte 4 (item 122), the tray at byte 8
// (item 123) and the switch at byte 28 (the status's switch item).
constexpr uint32_t kStatusTypeOffset = 4;
constexpr uint32_t kStatusTrayOffset = 8;
constexpr uint32_t kStatusSwitchOffset = 28;
int StatusMarkPaperSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusMarkPaperVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusMarkPaperGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);
