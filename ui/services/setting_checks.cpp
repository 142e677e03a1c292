// Small tests of settings, files and the environment.
#include "ui/services/setting_checks.h"

#include <array>

#include "platform/modules.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"

namespace {

constexpr uint32_t kIniKeyUnset = 32767;
constexpr DWORD kPrinterInformationChars = 260;
constexpr std::array<uint8_t, 8> kSetupSwitches = {1, 0, 0, 0, 0, 0, 0, 0};

// 1 when the text item holds at least one character; it is read into a
// buffer of chars characters.
bool TextPresent(SettingsInstance* inst, uint32_t id, size_t chars) {
  SettingItem* item = ItemFind(inst, id);
  if (item == nullptr || ItemLength(item) > chars) return false;
  auto* text = static_cast<WCHAR*>(MemAllocZeroed((chars + 1) * sizeof(WCHAR)));
  if (text == nullptr) return false;
  ItemGetString(inst, item, text);
  const bool present = text[0] != 0;
  MemFree(text);
  return present;
}

}  // namespace

uint16_t ItemAuthFieldsPresent(SettingsInstance* instance, uint32_t mask) {
  if (ItemGetValue(instance, Item::zdmPrnFuncAuthenticationMode) == 0) return 0;
  uint16_t present = 0;
  if ((mask & 1) && TextPresent(instance, Item::wdmAuthenticationUserName, 129)) present |= 1;
  if ((mask & 2) && TextPresent(instance, Item::wdmAuthenticationPassword, 193)) present |= 2;
  if ((mask & 4) && ItemGetValue(instance, Item::zdmPrnFuncAuthenticationSecureMode) != 0 &&
      TextPresent(instance, Item::wdmAuthenticationNetworkKey, 33)) {
    present |= 4;
  }
  return present;
}

uint32_t PrnGetLockInfo(SettingsInstance* instance) {
  return static_cast<uint32_t>(ItemGetValue(instance, Item::zdmLockInfoLockInfo));
}

BOOL EnvIsExplorerHost() {
  WCHAR module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  WCHAR explorer[MAX_PATH] = {};
  PathBuildWindowsFile(explorer, MAX_PATH, u"explorer.exe");
  return explorer[0] != 0 && StrEqualIW(module, explorer) ? TRUE : FALSE;
}

BOOL DlgNotifiesParent(uint16_t dialogId) { return dialogId == 1020 || dialogId == 1025 ? FALSE : TRUE; }

BOOL IniKeyIsSet(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  if (section == nullptr) return FALSE;
  const uint32_t value = IniReadInt(section, key, static_cast<int>(kIniKeyUnset), file);
  return value != kIniKeyUnset && value != 0 ? TRUE : FALSE;
}

int IniCopyPrinterInformation(void*, const WCHAR* target, const WCHAR* source) {
  auto* text = static_cast<WCHAR*>(MemAllocZeroed(kPrinterInformationChars * sizeof(WCHAR)));
  if (text == nullptr) return 0;
  IniReadString(u"PrinterInformation", u"VARKOINFO", u"", text, kPrinterInformationChars, source);
  IniWriteString(u"PrinterInformation", u"VARKOINFO", text, target);
  MemFree(text);
  return 1;
}

BOOL EnvGlobalFlag() { return FALSE; }

BOOL SetupSwitchIsOn(uint16_t number) {
  if (number < 1 || number > kSetupSwitches.size()) return FALSE;
  return kSetupSwitches[number - 1] != 0 ? TRUE : FALSE;
}

BOOL SetupSyncWithManager(int, void*, SettingsInstance*) { return FALSE; }
