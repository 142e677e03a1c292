#include "tools/zelt-host/sheets/show_presets.h"

#include <cstdlib>
#include <vector>

#include "platform/host.h"
#include "platform/ui_script.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "tools/zelt-host/setup/show_default_package.h"
#include "ui/engine/page_binding.h"
#include "ui/features/presets.h"
#include "ui/services/default_package.h"
#include "ui/services/ui_lists.h"

namespace {

std::string Text(const WCHAR* text) { return HostToUtf8(text); }

// The watermark list holds at most 32 entries.
constexpr uint32_t kListedWatermarks = 32;

// An entry number of the list, or -1.
int EntryNumber(const std::string& text) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || n < 0 || n >= kPresetMaxEntries) return -1;
  return static_cast<int>(n);
}

// The save dialog's OK, then the store the sheet's OK makes of its answer.
int SaveAs(SettingsInstance* instance, const std::string& name, FILE* out) {
  const std::u16string wide = HostToUtf16(name);
  SettingItem* nameItem = ItemFind(instance, Item::wdmPresetName);
  if (wide.empty() || nameItem == nullptr || wide.size() >= ItemLength(nameItem)) {
    std::fprintf(stderr, "zelt-host: presets save takes a name of 1 to %u characters\n",
                 nameItem != nullptr ? ItemLength(nameItem) - 1 : 0);
    return 2;
  }
  if (ListGetPresetCount(instance) == 0) {
    // Entry 0 is the driver's defaults, never a saved preset.
    std::fprintf(out, "refused: the list has no defaults entry\n");
    return 1;
  }
  ItemSetString(instance, nameItem, wide.c_str());
  // Saving the current settings under a name: no entry is current.
  ItemSetCodeById(instance, Item::zdmPresetNo, kPresetCodeNone);
  DialogDescriptor* dialog = DialogFindById(instance, 1032);
  if (dialog == nullptr) return 1;
  // An entry of that name is overwritten: the question is answered Yes.
  HostUiScriptSet({HostUiStep::Answer(IDYES)});
  const int refused = PresetSaveDialogCommand(instance, dialog, WM_COMMAND, IDOK, 0);
  for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) {
    std::fprintf(out, "message: %s\n", HostToUtf8(box.text.c_str()).c_str());
  }
  HostUiScriptReset();
  if (refused != 0) return 1;
  const auto code = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo));
  // The entry of that name, or below 0 for a new one.
  const int named = code - kPresetCodeFirst;
  int index = named;
  if (named < 0) {
    WCHAR path[kPresetTextChars] = {};
    ListNewUserFileName(instance, path);
    if (path[0] == 0 || UcfPresetListAdd(instance, path, wide.c_str(), u"") == 0) return 1;
    index = static_cast<int>(ListGetPresetCount(instance)) - 1;
  }
  // Entry 0, the defaults, is never stored over: refused before its file
  // is touched.
  if (index < 1 || index >= kPresetMaxEntries) return 1;
  if (named >= 0) ListAssignUserFile(instance, index);
  ListSavePreset(instance, index);
  std::fprintf(out, "saved as entry %d\n", index);
  return 0;
}

}  // namespace

int HostEnsureDefaultPackage(SettingsInstance* instance, const std::string& packagesDir) {
  WCHAR package[MAX_PATH] = {};
  if (SettingsReadDefaultYst(package, instance) && package[0] != 0) return 1;
  if (!HostInstallDefaultPackage(instance, packagesDir, nullptr, nullptr)) return 0;
  return SettingsReadDefaultYst(package, instance) && package[0] != 0 ? 1 : 0;
}

void HostPrintPresets(SettingsInstance* instance, FILE* out) {
  const uint32_t count = ListGetPresetCount(instance);
  std::fprintf(out, "presets: %u\n", count);
  for (uint32_t n = 0; n < count && n < static_cast<uint32_t>(kPresetMaxEntries); ++n) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, n, 0);
    WCHAR parts[3][kPresetTextChars];
    for (int part = 0; part < 3; ++part) PresetReadListText(instance, nullptr, static_cast<int>(n), part, parts[part]);
    const bool readOnly = parts[0][0] != 0 && ListPresetIsWritable(instance, parts[0]) == 0;
    std::fprintf(out, "%u %s \"%s\" \"%s\" %s%s\n", n, Text(key).c_str(), Text(parts[1]).c_str(),
                 Text(parts[2]).c_str(), Text(parts[0]).c_str(), readOnly ? " read-only" : "");
  }
}

void HostPrintWatermarks(SettingsInstance* instance, FILE* out) {
  const uint32_t count = ListGetStampCount(instance);
  std::fprintf(out, "watermarks: %u\n", count);
  // Each stamp is loaded into the settings to read it; the job stores
  // nothing afterwards.
  for (uint32_t n = 0; n < count && n < kListedWatermarks; ++n) {
    // A stamp without one of the names leaves that item as it was.
    for (ItemId id : {Item::wdmWmCharName, Item::wdmWmImageName}) {
      if (SettingItem* item = ItemFind(instance, id); item != nullptr) ItemSetString(instance, item, u"");
    }
    ListLoadStamp(instance, static_cast<int>(n));
    WCHAR text[kPresetTextChars] = {};
    WCHAR image[kPresetTextChars] = {};
    for (auto [id, buffer] : {std::pair{Item::wdmWmCharName, text}, std::pair{Item::wdmWmImageName, image}}) {
      SettingItem* item = ItemFind(instance, id);
      if (item != nullptr && ItemLength(item) < kPresetTextChars) ItemGetString(instance, item, buffer);
    }
    std::fprintf(out, "%u kind %llu text \"%s\" image \"%s\"\n", n,
                 static_cast<unsigned long long>(ItemGetValue(instance, Item::zdmWmKind)), Text(text).c_str(),
                 Text(image).c_str());
  }
}

int HostRunPresetAction(SettingsInstance* instance, const std::string& action, const std::string& argument,
                        FILE* out) {
  PageBindControls(instance, nullptr);
  // As a sheet does when it opens: the defaults are put in place first.
  InstallDefaultPresetsOnce(instance, 0);
  int rc = 0;
  if (action.empty()) {
    rc = 0;
  } else if (action == "save") {
    rc = SaveAs(instance, argument, out);
  } else {
    const int n = EntryNumber(argument);
    if (n < 0 || (action != "delete" && action != "up" && action != "down")) {
      std::fprintf(stderr, "zelt-host: presets takes save NAME, delete N, up N or down N (N 0-15)\n");
      return 2;
    }
    bool done = false;
    if (action == "delete") {
      done = PresetRemoveEntry(instance, nullptr, n) >= 0;
    } else {
      // Entry 0 keeps its place, as the manager's buttons do.
      const int target = action == "up" ? n - 1 : n + 1;
      done = target >= 1 && SwapPresetEntries(instance, nullptr, n, target) != 0;
    }
    if (!done) std::fprintf(out, "refused: %s %d\n", action.c_str(), n);
    rc = done ? 0 : 1;
  }
  HostPrintPresets(instance, out);
  HostPrintWatermarks(instance, out);
  return rc;
}
