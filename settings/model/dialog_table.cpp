// The compiled-in dialog and control tables, their per-instance copies and
// the lookups over them.
#include "settings/model/dialog_table.h"

#include "settings/model/control_extra.h"
#include "settings/model/summary_lists.h"
#include "settings/model/keyword_table.h"

#include <array>
#include <cstring>
#include <new>

#include "settings/model/settings_instance.h"

namespace {

struct DialogRow {
  uint16_t dialogId;
  int16_t keywordId;
  uint16_t kindFlags;
  const char* name;
  uint32_t helpId;
  int16_t controlCount;
};

constexpr DialogRow kDialogRows[] = {
#define ZELT_DIALOG(id, name, keyword, flags, help, controls) {id, keyword, flags, #name, help, controls},
#include "settings/model/dialog_rows.def"
#undef ZELT_DIALOG
};
static_assert(std::size(kDialogRows) == kDialogCount);

// Dialog of each control row, to check that the rows come grouped in table
// order with the counts the dialog rows announce.
constexpr uint16_t kControlDialogs[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) dialog,
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
};
static_assert(std::size(kControlDialogs) == kControlCount);

// A digest of which keyword each control id of each dialog names. The
// compiled model stores control ids, so an image compiled under other ids
// must not be taken from the cache.
struct ControlIdRow {
  uint16_t dialog, keyword, id;
};
constexpr ControlIdRow kControlIds[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) {dialog, keyword, id},
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
};
constexpr uint32_t ControlIdDigest() {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint16_t v) {
    for (int b = 0; b < 2; ++b) {
      h ^= static_cast<uint8_t>(v >> (8 * b));
      h *= 16777619u;
    }
  };
  for (const ControlIdRow& row : kControlIds) {
    mix(row.dialog);
    mix(row.keyword);
    mix(row.id);
  }
  return h != 0 ? h : 1;  // 0 is what an image without the digest holds
}

constexpr bool ControlsGroupedByDialog() {
  size_t next = 0;
  for (const DialogRow& dialog : kDialogRows) {
    for (int16_t i = 0; i < dialog.controlCount; ++i) {
      if (next >= std::size(kControlDialogs) || kControlDialogs[next] != dialog.dialogId) return false;
      ++next;
    }
  }
  return next == std::size(kControlDialogs);
}
static_assert(ControlsGroupedByDialog());

// ---- Extra data of the rows (shared, never written) ----------------------

// Tag 4 on the preset page's three choices: disabled options are refused
// and marked with picture 7005. The status lists hold the entries of the
// settings summary (summary_lists.h).
constexpr ExtraChoiceRow kNoChoiceRows[] = {{{0, 0, 0}}};
constinit const ExtraChoice kPresetChoice = {{kExtraChoice}, 0, 1, 7005, 0, 0, 10, kNoChoiceRows};
constinit const ExtraChoice kMaintenanceStatus = {
    {kExtraChoice}, 0, 0, 0, 0, kSummaryPresetCount, 10, kSummaryPresetRows};
constinit const ExtraChoice kStatusList = {{kExtraChoice}, 0, 0, 0, 0, kSummaryStatusCount, 10, kSummaryStatusRows};
constinit const ExtraChoice kVersionStatusList = {
    {kExtraChoice}, 0, 0, 0, 0, kSummaryVersionCount, 10, kSummaryVersionRows};

// Tag 8: the keywords of the watermark settings the preview draws.
constinit const ExtraPreviewItems kPreviewItems = {
    {kExtraPreviewItems}, {968, 71, 972, 974, 976, 978, 984, 981, 1001, 1003, 959, 960, 961, 962}};

// Tag 1: the colour sample follows the brightness and contrast bars.
constinit const ExtraPictureAdjust kColourSample = {{kExtraPictureAdjust}, {0, 0}, {2264, 2267, 0, 0, 0, 0}};

// Tag 3: fine bars step by 1 and 10; the density bars by 1 with their
// thumb pictures; the colour-balance bars by 1 with theirs.
constinit const ExtraScrollSteps kFineSteps = {{kExtraScrollSteps}, 1, 10, 0};
constinit const ExtraScrollSteps kDensitySteps = {{kExtraScrollSteps}, 1, 1, 6162};
constinit const ExtraScrollSteps kBalanceSteps = {{kExtraScrollSteps}, 1, 1, 6163};

// Tag 5: the colour-balance buttons step the three balance bars.
constexpr ExtraRepeatRow kBalanceDownRows[] = {{2273, 0, -1, 0}, {2275, 0, -1, 0}, {2277, 0, -1, 0}};
constexpr ExtraRepeatRow kBalanceUpRows[] = {{2273, 0, 1, 0}, {2275, 0, 1, 0}, {2277, 0, 1, 0}};
constinit const ExtraRepeat kBalanceDown = {{kExtraRepeat}, 3, kBalanceDownRows};
constinit const ExtraRepeat kBalanceUp = {{kExtraRepeat}, 3, kBalanceUpRows};

// The hidden-function check list: the 32 hidden-function items, ended by 0.
constexpr ExtraItemList MakeHiddenFunctionList() {
  ExtraItemList list{};
  list.tag = 349;
  for (int i = 1; i < kHiddenFunctionItems; ++i) list.rest[i - 1] = static_cast<uint16_t>(349 + i);
  return list;
}
constinit const ExtraItemList kHiddenFunctionList = MakeHiddenFunctionList();

constexpr const ControlExtraData* Extra(const ControlExtraData& block) { return &block; }

// The extra data of the row (dialog, control id), or null.
constexpr const ControlExtraData* ExtraOf(uint16_t dialog, uint16_t id) {
  switch (id) {
    case 2009:
    case 2023:
    case 2032:
      return dialog == 1001 ? Extra(kPresetChoice) : nullptr;
    case 2148: return dialog == 1007 ? Extra(kMaintenanceStatus) : nullptr;
    case 2248: return dialog == 1020 ? Extra(kStatusList) : nullptr;
    case 3086: return dialog == 4027 ? Extra(kVersionStatusList) : nullptr;
    case 2039:
      switch (dialog) {
        case 1002: case 1003: case 1005: case 1022: case 1023: case 1004: case 4016: return Extra(kPreviewItems);
        default: return nullptr;
      }
    case 2249: return dialog == 1038 ? Extra(kColourSample) : nullptr;
    case 2264: case 2267: return dialog == 1038 ? Extra(kFineSteps) : nullptr;
    case 2273: case 2275: case 2277: return dialog == 1038 ? Extra(kBalanceSteps) : nullptr;
    case 2323: case 2326: case 2329: return dialog == 1022 ? Extra(kFineSteps) : nullptr;
    case 2345: return dialog == 1023 ? Extra(kFineSteps) : nullptr;
    case 2650: return dialog == 1024 ? Extra(kFineSteps) : nullptr;
    case 3032: case 3035: case 3038: return dialog == 4024 ? Extra(kDensitySteps) : nullptr;
    case 2502: return dialog == 1038 ? Extra(kBalanceDown) : nullptr;
    case 2503: return dialog == 1038 ? Extra(kBalanceUp) : nullptr;
    case 2817: return dialog == 1065 ? Extra(kHiddenFunctionList) : nullptr;
    default: return nullptr;
  }
}

// The template rows. They are written by nobody: instances copy them.
constinit ControlDescriptor gControls[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) \
  {keyword, id, kind, 0, help, tip, refusal, linked, 0, command,                                   \
   nullptr, nullptr, nullptr, ExtraOf(dialog, id), flags, 0, nullptr, 0, 0, 0},
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
};

constexpr std::array<DialogDescriptor, kDialogCount> MakeDialogs(ControlDescriptor* controls) {
  std::array<DialogDescriptor, kDialogCount> dialogs{};
  size_t first = 0;
  for (size_t i = 0; i < kDialogCount; ++i) {
    const DialogRow& row = kDialogRows[i];
    dialogs[i] = {row.dialogId, row.keywordId, row.kindFlags, row.name, row.helpId,
                  controls + first, 0, row.controlCount, nullptr, 0};
    first += static_cast<size_t>(row.controlCount);
  }
  return dialogs;
}

constinit std::array<DialogDescriptor, kDialogCount> gDialogs = MakeDialogs(gControls);

// The rows of an instance's table, or of the template without an instance.
struct DialogRange {
  DialogDescriptor* rows;
  uint32_t count;
};

DialogRange RangeOf(SettingsInstance* instance) {
  if (instance == nullptr) return {gDialogs.data(), kDialogCount};
  return {instance->dialogs, instance->dialogs != nullptr ? instance->dialogCount : 0};
}

template <typename Match>
ControlDescriptor* FindControl(SettingsInstance* instance, DialogDescriptor* dialog, Match match) {
  if (dialog != nullptr) {
    for (int16_t i = 0; i < dialog->controlCount; ++i) {
      if (match(dialog->controls[i])) return &dialog->controls[i];
    }
    return nullptr;
  }
  DialogRange range = RangeOf(instance);
  for (uint32_t d = 0; d < range.count; ++d) {
    DialogDescriptor& row = range.rows[d];
    for (int16_t i = 0; i < row.controlCount; ++i) {
      if (match(row.controls[i])) return &row.controls[i];
    }
  }
  return nullptr;
}

}  // namespace

const DialogDescriptor* DialogTemplate() { return gDialogs.data(); }

uint32_t DialogControlIdDigest() { return ControlIdDigest(); }

int DialogTemplateCount() { return kDialogCount; }

DialogDescriptor* DialogTableCopy(uint32_t* count) {
  if (count != nullptr) *count = 0;
  const size_t bytes = sizeof(DialogDescriptor) * kDialogCount + sizeof(ControlDescriptor) * kControlCount;
  void* block = ::operator new(bytes, std::nothrow);
  if (block == nullptr) return nullptr;
  auto* dialogs = static_cast<DialogDescriptor*>(block);
  auto* controls = reinterpret_cast<ControlDescriptor*>(dialogs + kDialogCount);
  static_assert(alignof(DialogDescriptor) >= alignof(ControlDescriptor));
  std::memcpy(static_cast<void*>(controls), gControls, sizeof(gControls));
  size_t first = 0;
  for (size_t i = 0; i < kDialogCount; ++i) {
    dialogs[i] = gDialogs[i];
    dialogs[i].controls = controls + first;
    first += static_cast<size_t>(gDialogs[i].controlCount);
  }
  if (count != nullptr) *count = kDialogCount;
  return dialogs;
}

void DialogTableFree(DialogDescriptor* table) { ::operator delete(static_cast<void*>(table)); }

DialogDescriptor* DialogFindById(SettingsInstance* instance, uint16_t dialogId) {
  DialogRange range = RangeOf(instance);
  for (uint32_t i = 0; i < range.count; ++i) {
    if (range.rows[i].dialogId == dialogId) return &range.rows[i];
  }
  return nullptr;
}

DialogDescriptor* DialogFindByName(SettingsInstance* instance, const char* name) {
  if (name == nullptr) return nullptr;
  DialogRange range = RangeOf(instance);
  for (uint32_t i = 0; i < range.count; ++i) {
    if (range.rows[i].name != nullptr && std::strcmp(range.rows[i].name, name) == 0) return &range.rows[i];
  }
  return nullptr;
}

ControlDescriptor* DialogControlAt(DialogDescriptor* dialog, int n) {
  if (dialog == nullptr || n < 0 || n >= dialog->controlCount) return nullptr;
  return &dialog->controls[n];
}

ControlDescriptor* DialogFindControlById(SettingsInstance* instance, DialogDescriptor* dialog,
                                         uint16_t controlId) {
  return FindControl(instance, dialog, [controlId](const ControlDescriptor& c) { return c.controlId == controlId; });
}

ControlDescriptor* DialogFindControlByKeyword(SettingsInstance* instance, DialogDescriptor* dialog,
                                              uint16_t keywordId) {
  return FindControl(instance, dialog, [keywordId](const ControlDescriptor& c) { return c.keywordId == keywordId; });
}

ControlDescriptor* DialogFindControlByKeywordName(SettingsInstance* instance, DialogDescriptor* dialog,
                                                  const char* name) {
  const KeywordEntry* keyword = KeywordFindByName(name);
  if (keyword == nullptr) return nullptr;
  return DialogFindControlByKeyword(instance, dialog, keyword->keywordId);
}
