// The colour-matching list feature module: the user's colour-matching
// entries kept in the language section of the printer's settings INI.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Data of event 15: source and target INI files and the keep-count flag.
struct UcfCmmCopyLimitsData {
  const WCHAR* source;
  const WCHAR* target;
  uint64_t keepCount;
};
// Data of event 56: control (ControlDescriptor), option code, picture index.
struct UcfDensityPictureData {
  uint64_t control;
  uint64_t optionCode;
  uint64_t picture;
};
// Data of event 58: control (ControlDescriptor) and flag.
struct UcfDensityScrollData {
  uint64_t control;
  uint64_t flag;
};

// "CmmCount" of the colour-matching list.
int32_t UcfCmmCount(SettingsInstance* instance);
// Loads entry index into the items behind the colour-matching controls: 1/0.
int UcfCmmLoadEntryToItems(SettingsInstance* instance, int32_t index);
// The hook answers of the colour-matching module (1292 to 1307).
uint32_t UcfCmmJudgeHook(SettingsInstance* instance, uint16_t itemId);
int32_t UcfCmmDefault(SettingsInstance* instance);
int32_t UcfCmmMax(SettingsInstance* instance);
void UcfSetCmmCount(SettingsInstance* instance, int32_t count);
// Value 200 + i selects user entry i: i, or -1.
int32_t UcfCmmEntryOfValue(SettingsInstance* instance, int32_t value);
int32_t UcfCmmEntryOfItem(SettingsInstance* instance, uint32_t itemId);
// "ColorMatching%d%s" with the index and the language code.
void UcfCmmSectionName(SettingsInstance* instance, int32_t index, WCHAR* out, int chars);
// The entry selected by control 2256 of dialog 4010, or -1.
int32_t UcfSelectedCmmEntry(SettingsInstance* instance);

// The buffer that holds the text of the profile dialogs' name (2823) or
// file (2825) edit while that edit is bound to no setting item (259
// characters and the zero); null for an edit with an item, a missing edit
// or another control.
WCHAR* UcfCmmEntryBuffer(SettingsInstance* instance, uint16_t controlId);

void UcfCmmLoadEntry(SettingsInstance* instance, int32_t index);
void UcfCmmSaveEntry(SettingsInstance* instance, int32_t index);
void UcfCmmDeleteEntry(SettingsInstance* instance, int32_t index);
void UcfCmmSaveSelection(SettingsInstance* instance);
void UcfCmmValidateSelections(SettingsInstance* instance);

int UcfCmmCommand(SettingsInstance* instance, uint16_t command, void* state);
int UcfCmmEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
