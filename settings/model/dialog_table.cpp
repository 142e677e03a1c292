// The compiled-in dialog and control tables, their per-instance copies and
// the lookups over them.
#include "settings/model/dialog_table.h"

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

// The template rows. They are written by nobody: instances copy them.
constinit ControlDescriptor gControls[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) \
  {keyword, id, kind, 0, help, tip, refusal, linked, 0, command,                                   \
   nullptr, nullptr, nullptr, nullptr, flags, 0, nullptr, 0, 0, 0},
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
