/*
 * Applies a batch-install INI to an instance's printer and reports what that changed.
 * HostBatchCommand copies the given file to the path BatchInstallIni names, reads the printer's
 * section, the listed items, the printer data and the registry values, runs the install steps and
 * then takes the same readings again. The report is the difference between the two, so a value
 * rewritten with the same content does not show. Section keys are matched by name, the other
 * readings by their position in the tables, so both readings must walk the same table.
 */
#include "tools/zelt-host/setup/show_batch.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "ui/services/batch_install.h"
#include "ui/services/install_folders.h"

namespace {

using Keys = std::map<std::u16string, std::u16string>;

// The items a batch section may change; secret ones are shown only as set
// or removed.
struct ShownItem {
  const char* name;
  uint32_t id;
  // Chooses the reader in ItemValues: ItemGetString for text, ItemGetValue for a number.
  bool text;
  bool secret;
};
// The row's index links a value from ItemValues to its name and its secret flag in the report. An
// item that is not listed here can change without being shown.
constexpr ShownItem kItems[] = {
    {"zdmUserID", Item::zdmUserID, true, false},
    {"zdmOwnerName", Item::zdmOwnerName, true, false},
    {"zdmUserCode", Item::zdmUserCode, true, true},
    {"zdmLogCode", Item::zdmLogCode, true, true},
    {"zdmLogCodeUse", Item::zdmLogCodeUse, false, false},
    {"zdmPrintLog", Item::zdmPrintLog, false, false},
    {"zdmUserCodeFIX", Item::zdmUserCodeFIX, false, false},
    {"wdmAuthenticationNetworkKey", Item::wdmAuthenticationNetworkKey, true, true},
    {"wdmAuthenticationUserName", Item::wdmAuthenticationUserName, true, false},
    {"zdmPrnFuncAuthenticationMode", Item::zdmPrnFuncAuthenticationMode, false, false},
    {"zdmPrnFuncAuthenticationSecureMode", Item::zdmPrnFuncAuthenticationSecureMode, false, false},
};
// Values kept with the printer, read by DataText; the next table holds values under kDriverKey,
// read by MachineText. SpoolDirectory stands in both because each place has its own copy.
constexpr const char16_t* kPrinterData[] = {u"BatchInstallDone", u"SpoolDirectory", u"_ZELTDirectoryClient"};
constexpr const char16_t* kRegistry[] = {u"_ZELTDirectory", u"SpoolDirectory"};
constexpr char16_t kDriverKey[] = u"SOFTWARE\\VARKO\\ZeltDrv";

// With a null key name the call returns all key names of the section, each ended by a zero. For
// "A", "BC" the index goes 0, 2, 5 and stops at n = 5. A missing section gives an empty map, and a
// value longer than 1023 characters is cut.
Keys SectionKeys(const WCHAR* ini, const WCHAR* section) {
  Keys keys;
  std::vector<WCHAR> names(32768);
  const DWORD n = GetPrivateProfileStringW(section, nullptr, u"", names.data(), 32768, ini);
  for (DWORD i = 0; i < n && names[i] != 0;) {
    const std::u16string key(&names[i]);
    WCHAR value[1024] = {};
    GetPrivateProfileStringW(section, key.c_str(), u"", value, 1024, ini);
    keys[key] = value;
    i += static_cast<DWORD>(key.size()) + 1;
  }
  return keys;
}

// Returns one entry for each row of kItems, in that order. A text item the instance does not have
// reads as empty, just like one that is not set, because the buffer is new and zeroed for each
// row.
std::vector<std::u16string> ItemValues(SettingsInstance* inst) {
  std::vector<std::u16string> values;
  for (const ShownItem& row : kItems) {
    if (row.text) {
      std::vector<WCHAR> text(1025);
      if (SettingItem* item = ItemFind(inst, row.id)) ItemGetString(inst, item, text.data());
      values.emplace_back(text.data());
    } else {
      values.push_back(HostToUtf16(std::to_string(ItemGetValue(inst, row.id))));
    }
  }
  return values;
}

// Any error reads as "<absent>", also when the value is larger than the 1024 bytes of room.
std::string DataText(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  std::vector<BYTE> bytes(1024);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, bytes.data(), 1024, &needed) != ERROR_SUCCESS)
    return "<absent>";
  bytes.resize(needed);
  if (type == REG_SZ) return "\"" + HostToUtf8(reinterpret_cast<const char16_t*>(bytes.data())) + "\"";
  uint32_t value = 0;
  // Puts the number together from the low byte up and accepts fewer than four bytes: 01 00 00 00
  // gives "1 (4 bytes)". Every type but REG_SZ comes this way.
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return std::to_string(value) + " (" + std::to_string(bytes.size()) + " bytes)";
}

std::string MachineText(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<absent>";
  std::vector<BYTE> bytes(1024);
  DWORD type = 0, size = 1024;
  // Stays in place when the key opens but the value cannot be read, so a missing key and a missing
  // value look the same and a value's first appearance counts as a change.
  std::string text = "<absent>";
  if (RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS)
    text = "\"" + HostToUtf8(reinterpret_cast<const char16_t*>(bytes.data())) + "\"";
  RegCloseKey(key);
  return text;
}

// The source is read in full before the target is created, because CREATE_ALWAYS empties an
// existing INI; an unreadable source leaves the old one alone. A short write counts as failure.
// The target is opened without sharing, so it must be closed before the profile calls can read it.
bool PutInPlace(const std::string& file, const WCHAR* target) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HANDLE h = CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(h);
  return ok;
}

}  // namespace

// Answers 1 only when the INI cannot be put in place. Install steps that answer 0 are printed and
// the command still returns 0.
int HostBatchCommand(SettingsInstance* inst, const std::string& file, FILE* out) {
  WCHAR ini[MAX_PATH] = {};
  BatchInstallIni(ini, MAX_PATH);
  if (ini[0] == 0 || !PutInPlace(file, ini)) {
    std::fprintf(out, "cannot put %s in place\n", file.c_str());
    return 1;
  }
  const std::u16string section = IniGetPrinterSection(inst);
  std::fprintf(out, "batch INI: %s\nsection: [%s]\n", HostToUtf8(ini).c_str(), HostToUtf8(section).c_str());
  // These readings have to come after PutInPlace, since the section is read from the new INI, and
  // before the first install step, which may already change values.
  const Keys before = SectionKeys(ini, section.c_str());
  const std::vector<std::u16string> itemsBefore = ItemValues(inst);
  std::vector<std::string> dataBefore, machineBefore;
  for (const char16_t* name : kPrinterData) dataBefore.push_back(DataText(inst->printer, name));
  for (const char16_t* name : kRegistry) machineBefore.push_back(MachineText(name));

  // Set-up's order: the folder keys first, then the batch steps.
  InstallApplyDirsFromBatchIni(inst->printer, section.c_str(), nullptr);
  const BOOL onInit = ApplyBatchInstallOnInit(inst);
  // Runs only when the first step succeeded; otherwise the report shows 0 for the package as well.
  const BOOL loaded = onInit ? ApplyBatchInstall(0, inst, FALSE) : FALSE;
  std::fprintf(out, "first step: %d\npackage loaded: %d\n", onInit, loaded);

  const Keys after = SectionKeys(ini, section.c_str());
  std::fprintf(out, "keys read and deleted:\n");
  // A key that was in the section before and is gone now was deleted by the steps; one that was
  // read but left in place is not listed.
  for (const auto& [key, value] : before) {
    if (after.count(key) == 0) std::fprintf(out, "  %s\n", HostToUtf8(key).c_str());
  }
  std::fprintf(out, "items set:\n");
  const std::vector<std::u16string> itemsAfter = ItemValues(inst);
  for (size_t i = 0; i < std::size(kItems); ++i) {
    if (itemsAfter[i] == itemsBefore[i]) continue;
    // For a secret item only the state is printed: an empty value after the change means removed,
    // anything else means set.
    const std::string shown = kItems[i].secret ? (itemsAfter[i].empty() ? "removed" : "set")
                                               : HostToUtf8(itemsAfter[i]);
    std::fprintf(out, "  %s = %s\n", kItems[i].name, shown.c_str());
  }
  std::fprintf(out, "marks:\n");
  // Keys that are new in the section or hold another value than before are the marks the steps
  // left in the INI.
  for (const auto& [key, value] : after) {
    auto was = before.find(key);
    if (was == before.end() || was->second != value)
      std::fprintf(out, "  %s = %s\n", HostToUtf8(key).c_str(), HostToUtf8(value).c_str());
  }
  std::fprintf(out, "registry (HKLM\\SOFTWARE\\VARKO\\ZeltDrv):\n");
  for (size_t i = 0; i < std::size(kRegistry); ++i) {
    const std::string now = MachineText(kRegistry[i]);
    if (now != machineBefore[i]) std::fprintf(out, "  %s = %s\n", HostToUtf8(kRegistry[i]).c_str(), now.c_str());
  }
  std::fprintf(out, "printer data:\n");
  for (size_t i = 0; i < std::size(kPrinterData); ++i) {
    const std::string now = DataText(inst->printer, kPrinterData[i]);
    if (now != dataBefore[i]) std::fprintf(out, "  %s = %s\n", HostToUtf8(kPrinterData[i]).c_str(), now.c_str());
  }
  return 0;
}
