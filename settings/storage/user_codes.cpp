// User-code defaults from the user-code INI.
#include "settings/storage/user_codes.h"

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

constexpr int kChars = 260;
constexpr WCHAR kMachineSection[] = u"VARKO UserCode";

// The build gate of the user-code load at the end of a devmode merge: off.
constexpr bool kUserCodeMergeGate = false;

// Owns the three work buffers, so each return frees them, including the early one after only some
// of the allocations succeeded.
struct Buffers {
  WCHAR* path = nullptr;
  WCHAR* code = nullptr;
  WCHAR* probe = nullptr;
  ~Buffers() {
    MemFree(path);
    MemFree(code);
    MemFree(probe);
  }
};

}  // namespace

int IniLoadUserCodeDefaults(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  Buffers b;
  b.path = static_cast<WCHAR*>(MemAllocZeroed(kChars * sizeof(WCHAR)));
  b.code = static_cast<WCHAR*>(MemAllocZeroed(kChars * sizeof(WCHAR)));
  b.probe = static_cast<WCHAR*>(MemAllocZeroed(kChars * sizeof(WCHAR)));
  if (b.path == nullptr || b.code == nullptr || b.probe == nullptr) return 0;

  PathBuildSettingsFile(b.path, kChars, u"zeltdefs.ini", inst);
  // Stays empty when the printer has no section name.
  WCHAR section[kInstNameChars] = {};
  if (const WCHAR* s = IniGetPrinterSection(inst)) StrCopyW(section, kInstNameChars, s);
  const bool usable = b.path[0] != 0;

  // Stays 0 unless the printer has a UserCode entry of its own.
  int useFlag = 0;
  if (usable && PathFileExists(b.path)) {
    // Only the returned length matters, so an entry with an empty value counts as missing, while
    // "0" has length 1 and counts as present.
    const bool printerCode = IniReadString(section, u"UserCode", u"", b.probe, kChars, b.path) > 0;
    if (printerCode) {
      useFlag = static_cast<int>(IniReadInt(section, u"UserCode", 0, b.path));
      IniReadString(section, u"UserCodeString", u"", b.code, kChars, b.path);
    } else {
      // The machine's code is copied into the printer's section together with a "0" flag. The next
      // load therefore takes the branch above, and a later change of MRUUserCode no longer reaches
      // this printer.
      IniReadString(kMachineSection, u"MRUUserCode", u"", b.code, kChars, b.path);
      IniWriteString(section, u"UserCode", u"0", b.path);
      IniWriteString(section, u"UserCodeString", b.code, b.path);
    }
  } else if (usable) {
    // With no file yet, these writes lay down the empty defaults; the code buffer is still zeroed,
    // so the items below get an empty text.
    IniWriteString(section, u"UserCode", u"0", b.path);
    IniWriteString(section, u"UserCodeString", u"", b.path);
    IniWriteString(kMachineSection, u"MRUUserCode", u"", b.path);
  }
  const uint32_t fixed = usable ? IniReadInt(section, u"UserCodeFIX", 0, b.path) : 0;

  ItemSetValue(inst, Item::zdmLogCodeUse, static_cast<uint32_t>(useFlag));
  // Both items take the same text, so they must be set together to stay equal.
  if (SettingItem* item = ItemFind(inst, Item::zdmLogCode)) ItemSetString(inst, item, b.code);
  if (SettingItem* item = ItemFind(inst, Item::zdmDllLogCode)) ItemSetString(inst, item, b.code);
  // Only the low byte is kept: 257 (0x101) becomes 1, and 256 becomes 0.
  ItemSetValue(inst, Item::zdmUserCodeFIX, fixed & 0xFF);
  return 1;
}

int IniLoadUserCodeIfLocal(SettingsInstance* inst) {
  if (PrnIsRemote(inst) && ItemGetValue(inst, Item::zdmServerLogCode) != 0) return 1;
  return IniLoadUserCodeDefaults(inst);
}

int IniLoadUserCodeGated(SettingsInstance* inst) {
  // The call is still compiled with the gate off, so a change to its signature shows up here.
  if constexpr (kUserCodeMergeGate) return IniLoadUserCodeIfLocal(inst);
  (void)inst;
  return 1;
}
