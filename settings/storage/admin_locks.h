// The administrator's locks in printer data: the three grouped bit values,
// the lock-default settings buffer and the value each active lock holds.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// Reads the group value (store 1 or 3: the settings INI; else printer data)
// through the first item's descriptor, lent the group name and type code;
// a missing value is written from the current bits. 1.
int PrnReadGroupedValue(HANDLE printer, SettingsInstance* instance, SettingItem* first, int store, uint32_t typeCode,
                        const WCHAR* valueName, uint32_t firstId, uint32_t lastId);
int PrnWriteGroupedValue(HANDLE printer, SettingsInstance* instance, SettingItem* first, uint32_t typeCode,
                         const WCHAR* valueName);

// "LockDefaultData" into the lock-default buffer: only a value of exactly a
// settings buffer's size is taken; its region bases are set to this build's
// and its pointer slots cleared. 1, or 0.
int PrnReadLockDefaults(HANDLE printer, SettingsInstance* instance);
// The lock-default buffer as "LockDefaultData", passwords, keys and pointer
// slots blanked. 1, or 0.
int PrnWriteLockDefaults(HANDLE printer, SettingsInstance* instance);
// Blanks the secret items (passwords and keys) and the pointer slots of a
// settings buffer that is to be stored where every user can read it.
void PrnBlankStoredSecrets(SettingsInstance* instance, uint8_t* buffer);

// Applies every active lock whose value exists, then sends command 312: 1;
// 0 when a value was missing (command 312 not sent).
int PrnLoadAdminLocks(HANDLE printer, SettingsInstance* instance);
// What the model's resolution feature (item 38) allows the resolution lock
// to set: 0 for a pick-one feature with options; 1 for a numeric feature
// without options while item 38 is non-zero (a free value), 0 with options;
// -1 otherwise (no feature, another type, no options, or item 38 at 0).
int CapsResolutionIsFreeValue(SettingsInstance* instance);
// The same from the feature's type, option count and item 38.
int PrnResolutionKindOf(uint16_t featureType, int32_t optionCount, int32_t resolutionW);
