// Functions of the colour-matching and chapter modules that the list
// operations of the feature-module table call.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;

// "CmmCount" of the colour-matching list.
int32_t UcfCmmCount(SettingsInstance* instance);
// Loads entry index into the items behind the colour-matching controls: 1/0.
int UcfCmmLoadEntryToItems(SettingsInstance* instance, int32_t index);
// Applies the zero-terminated ascending page list: 0 applied, 1 refused.
int UcfChapterApplyPages(SettingsInstance* instance, DialogDescriptor* page, const uint32_t* pages, int flag,
                         const WCHAR* ranges);
// Stores the chapter index that UcfChapterDelete removes in the caller's
// record attached to the instance: 1 stored, 0 when none is attached.
int UcfChapterSelect(SettingsInstance* instance, int32_t index);
// Removes the entry at the selected chapter index of the caller's record:
// 0 done, 1 not done (no record, an index outside the list, no chapter list
// control).
int UcfChapterDelete(SettingsInstance* instance);
// Clears every entry: 0.
int UcfChapterClear(SettingsInstance* instance);
// One field of chapter entry index (field 1 page, 2 tray, 3 kind, 5 range,
// any other print) from the INI file (none: the printer's settings INI).
int32_t UcfChapterReadInt(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field, int flags);
int UcfChapterReadText(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field, int flags,
                       WCHAR* out, int chars);
// 0 when the entries agree, 1 when one differs or an array is missing.
int UcfChapterCompare(SettingsInstance* instance, const void* a, const void* b);
// The hook answers of the colour-matching module (1292 to 1307).
uint32_t UcfCmmJudgeHook(SettingsInstance* instance, uint16_t itemId);
