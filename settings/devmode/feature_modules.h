// The static table of the ten built-in feature modules, the feature-level
// gate, the judgement answers the condition evaluator reads for items 1260
// to 1419, and the list operations the settings API calls.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/model/module_codes.h"

struct SettingsInstance;
struct UcfModule;

constexpr int kUcfModuleCount = 10;
constexpr int kUcfRowChapters = 4;

// The do-nothing command handler (rows 0, 5, 6 and 7) and event handler
// (rows 5 and 7): 0.
int UcfNoCommand(SettingsInstance* instance, uint16_t command, void* state);
int UcfNoEvent2(SettingsInstance* instance, uint32_t event, void* data, void* state);

// The first of the ten rows; *count := 10.
const UcfModule* UcfGetModuleTable(int* count);

// 1 when level is below 6.
int UcfIsFeatureEnabled(SettingsInstance* instance, uint16_t level, uint64_t ignored);

// Value of a judgement item (1260 to 1419; any other id 0).
uint32_t UcfEvaluateJudgeHook(SettingsInstance* instance, uint16_t itemId);

// 1 for the two masked text items 524 and 1112.
int UcfIsMaskedItem(uint16_t itemId);

// Event handler of the chapters row (chapter_module.h): among others it
// claims the chapter items 996 to 1009 for the settings INI in the per-item
// load and save (events 4 and 5).
int UcfChapterEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);

// Argument records of UcfListOperation. Ops 0 and 2 to 5 use UcfListArgs;
// op 1 UcfListTextArgs; op 6 UcfListCompareArgs.
struct UcfListArgs {
  int32_t a[6];
};
struct UcfListTextArgs {
  int32_t index;      // entry index
  WCHAR* text;        // receives the entry's name
  uint32_t textChars; // capacity of text, at least 261
};
struct UcfListCompareArgs {
  const void* first;
  const void* second;
  int32_t differ;  // out: 0 equal, 1 differ
};

// The page text of list operation 2: "first-last" when last is non-zero and
// differs from first, else "first"; cut to fit chars characters.
void UcfFormatPageRange(WCHAR* out, uint32_t chars, int32_t first, int32_t last);

// Colour-matching and chapter list operations 0 to 6: 1 when op is known and
// its work was done, else 0.
int UcfListOperation(SettingsInstance* instance, int op, void* args);
