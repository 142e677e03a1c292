// Install defaults of "zeltdefs.ini" and of the user's locale.
#include "ui/services/install_defaults.h"

#include <memory>
#include <new>

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/languages.h"

namespace {

constexpr WCHAR kFileName[] = u"zeltdefs.ini";
constexpr WCHAR kDone[] = u"ZeltInstDone";
constexpr WCHAR kLanguage[] = u"DispLang";
constexpr WCHAR kPaper[] = u"DefPaper";
constexpr WCHAR kUnit[] = u"DefUnit";
constexpr WCHAR kUse[] = u"UserCode";
constexpr WCHAR kFixed[] = u"UserCodeFIX";
constexpr WCHAR kCode[] = u"UserCodeString";
constexpr WCHAR kMachineSection[] = u"VARKO UserCode";
constexpr WCHAR kRecent[] = u"MRUUserCode";
// Fallback that tells an absent key from a stored 0; a key that really holds 32767 counts as
// absent too.
constexpr int kMissing = 0x7FFF;
constexpr uint16_t kPaperLetter = 1;
constexpr uint16_t kPaperA4 = 9;
// The model family's default-paper switch: 1 in this build, so the locale's
// or the installer's paper stands.
constexpr int kModelDefaultPaperSwitch = 1;

// The install-defaults INI and the instance's own printer section.
struct Place {
  std::unique_ptr<WCHAR[]> path{new (std::nothrow) WCHAR[MAX_PATH]()};
  WCHAR section[kInstNameChars] = {};
  // Leaves path or section empty when the instance, its state or the memory is missing. ok()
  // therefore also proves that inst and inst->state are not null, and the functions below
  // dereference them on its word alone.
  explicit Place(SettingsInstance* inst) {
    if (path == nullptr || inst == nullptr || inst->state == nullptr) return;
    PathBuildSettingsFile(path.get(), MAX_PATH, kFileName, inst);
    if (const WCHAR* s = IniGetPrinterSection(inst)) lstrcpynW(section, s, kInstNameChars);
  }
  bool ok() const { return path != nullptr && path[0] != 0 && section[0] != 0; }
  const WCHAR* file() const { return path.get(); }
};

void WriteNumber(const Place& place, const WCHAR* key, uint32_t value) {
  IniWriteInt(place.file(), place.section, static_cast<int32_t>(value), key);
}

}  // namespace

// Takes a pending set over once. All values go into the instance state only; copying them into the
// items is left to InstallDefaultsIni.
BOOL ReadInstallDefaults(const WCHAR*, SettingsInstance* inst) {
  Place place(inst);
  if (!place.ok() || !PathFileExists(place.file())) return FALSE;
  const WCHAR* file = place.file();
  const WCHAR* section = place.section;
  // Only a stored 0 means pending: an absent key reads as kMissing, which is not 0 either and ends
  // here.
  if (IniReadInt(section, kDone, kMissing, file) != 0) return FALSE;
  // A set without a language is not taken, and its flag stays 0.
  if (IniReadInt(section, kLanguage, kMissing, file) == kMissing) return FALSE;
  InstanceState* state = inst->state;
  state->defaultsUserCodeOn = static_cast<uint8_t>(IniReadInt(section, kUse, 0, file));
  state->defaultsUserCodeFixed = static_cast<uint8_t>(IniReadInt(section, kFixed, 0, file));
  // The 9 counts the terminator, so at most eight characters of the code reach the state.
  IniReadString(section, kCode, u"", state->defaultsUserCode, 9, file);
  state->defaultsLanguage = static_cast<uint16_t>(IniReadInt(section, kLanguage, 0, file));
  state->defaultsPaper = static_cast<uint16_t>(IniReadInt(section, kPaper, 0, file));
  state->defaultsUnit = static_cast<uint16_t>(IniReadInt(section, kUnit, 0, file));
  // Marked as taken only after everything has been read, so the next call returns FALSE and later
  // user changes are not overwritten by the installer's values.
  IniWriteString(section, kDone, u"1", file);
  return TRUE;
}

// Leaves the user-code fields of the state alone; only language, region, paper and unit come from
// the locale.
BOOL LocaleInstallDefaults(const WCHAR*, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return TRUE;
  InstanceState* state = inst->state;
  uint16_t language = ResLanguageIdFromUserLocale();
  if (language == kLanguageNoMatch) language = ResLanguageIdFromHelpFile(inst);
  const uint32_t region = DevmodeRegionFromLocale();
  state->defaultsLanguage = language;
  state->defaultsRegion = static_cast<uint16_t>(region);
  // Any region other than 0 means Letter and unit 1: region 5 gives paper 1, region 0 gives paper
  // 9 and unit 0.
  state->defaultsPaper = region != 0 ? kPaperLetter : kPaperA4;
  state->defaultsUnit = region != 0 ? 1 : 0;
  return TRUE;
}

void InstallDefaultsIni(const WCHAR* section, SettingsInstance* inst) {
  Place place(inst);
  if (!place.ok()) return;
  InstanceState* state = inst->state;
  if (ReadInstallDefaults(section, inst)) {
    ItemSetValue(inst, Item::zdmLogCodeUse, state->defaultsUserCodeOn);
    if (SettingItem* item = ItemFind(inst, Item::zdmLogCode)) ItemSetString(inst, item, state->defaultsUserCode);
    InstSetUserCodeFix(inst, state->defaultsUserCodeFixed);
    // The INI holds no region, so it comes from the locale even when the installer's values are
    // used.
    state->defaultsRegion = static_cast<uint16_t>(DevmodeRegionFromLocale());
  } else {
    LocaleInstallDefaults(section, inst);
    // Written without touching kDone, so values taken from the locale are not marked as pending by
    // this step.
    WriteNumber(place, kLanguage, state->defaultsLanguage);
    WriteNumber(place, kPaper, state->defaultsPaper);
    WriteNumber(place, kUnit, state->defaultsUnit);
  }

  // Runs after both branches, so the help file's language overrides the installer's as well as the
  // locale's. When the two differ and the help language is 0, paper and unit are reset too: a
  // locale with region 1 first gives paper 1 and unit 1, then ends with 9 and 0, while its region
  // stays 1.
  const uint16_t help = ResLanguageIdFromHelpFile(inst);
  if (help != state->defaultsLanguage) {
    state->defaultsLanguage = help;
    WriteNumber(place, kLanguage, help);
    if (help == 0) {
      state->defaultsPaper = kPaperA4;
      state->defaultsUnit = 0;
      WriteNumber(place, kPaper, kPaperA4);
      WriteNumber(place, kUnit, 0);
    }
  }
  if (kModelDefaultPaperSwitch == 0) {
    state->defaultsPaper = kPaperA4;
    WriteNumber(place, kPaper, kPaperA4);
  }

  // The items are set last, from the state, so they carry whatever the steps above decided; both
  // language items get the same value.
  ItemSetValue(inst, Item::zdmLanguageID, state->defaultsLanguage);
  ItemSetValue(inst, Item::zdmDspLanguageID, state->defaultsLanguage);
  ItemSetValue(inst, Item::zdmLocaleID, state->defaultsRegion);
  ItemSetValue(inst, Item::zdmDspUnit, state->defaultsUnit);
  ItemSetValue(inst, Item::dmPaperSize, state->defaultsPaper);
}

int InstallApplyDefaultsIni(const WCHAR* section, SettingsInstance* inst) {
  InstallDefaultsIni(section, inst);
  return 1;
}

BOOL WriteInstallDefaults(const WCHAR* section, SettingsInstance* inst) {
  Place place(inst);
  if (!place.ok()) return FALSE;
  WriteNumber(place, kLanguage, static_cast<uint32_t>(ItemGetValue(inst, Item::zdmLanguageID)));
  const uint64_t region = ItemGetValue(inst, Item::zdmLocaleID);
  // The paper follows from the region item, not from dmPaperSize: regions 1, 2 and 5 write Letter,
  // the others A4.
  WriteNumber(place, kPaper, region == 1 || region == 2 || region == 5 ? kPaperLetter : kPaperA4);
  WriteNumber(place, kUnit, static_cast<uint32_t>(ItemGetValue(inst, Item::zdmDspUnit)));
  // The result is ignored, because FALSE here merely means that there was no code to save.
  SaveUserCode(section, kSaveUserCodeReplace, inst);
  // The flag goes to 0 only once the values are in place; the read that follows needs it to accept
  // the set, and turns it into 1.
  IniWriteString(place.section, kDone, u"0", place.file());
  ReadInstallDefaults(section, inst);
  return TRUE;
}

BOOL SaveUserCode(const WCHAR*, int16_t mode, SettingsInstance* inst) {
  Place place(inst);
  if (!place.ok()) return FALSE;
  const WCHAR* file = place.file();
  const WCHAR* section = place.section;
  // Both modes reset the two flags, but only Replace empties the stored code; Clear leaves the old
  // string in the file. Remember changes nothing until a code is known to exist.
  if (mode == kSaveUserCodeReplace || mode == kSaveUserCodeClear) {
    IniWriteString(section, kUse, u"0", file);
    IniWriteString(section, kFixed, u"0", file);
    if (mode == kSaveUserCodeReplace) IniWriteString(section, kCode, u"", file);
  }
  if (mode == kSaveUserCodeClear) return TRUE;
  // ItemGetString is given no capacity, so this buffer has to be large enough for the item's text.
  WCHAR code[1025] = {};
  if (SettingItem* item = ItemFind(inst, Item::zdmLogCode)) ItemGetString(inst, item, code);
  // A code that is switched off or empty is not saved. After Replace the file then holds "0", "0"
  // and an empty code; after Remember it is as before.
  if (ItemGetValue(inst, Item::zdmLogCodeUse) == 0 || code[0] == 0) return FALSE;
  IniWriteString(section, kUse, u"1", file);
  IniWriteString(section, kFixed, u"1", file);
  IniWriteString(section, kCode, code, file);
  // Goes to a fixed section instead of the printer's own.
  if (mode == kSaveUserCodeRemember) IniWriteString(kMachineSection, kRecent, code, file);
  return TRUE;
}
