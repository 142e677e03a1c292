// Batch install from the administrator's "ZELT.ini".
#include "ui/services/batch_install.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_scan.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/file_helpers.h"
#include "ui/services/install_defaults.h"
#include "ui/services/install_folders.h"
#include "ui/services/default_package.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/job_codes.h"
#include "ui/services/job_glue.h"

namespace {

constexpr WCHAR kBatchIniName[] = u"ZELT.ini";
// The same name is used twice, as a key in the INI files and as the printer-data value, so a
// change here moves both records and old marks are no longer found.
constexpr WCHAR kDoneKey[] = u"BatchInstallDone";
constexpr WCHAR kDrvInstSetKey[] = u"DrvInstSet";
constexpr WCHAR kDefaultYst[] = u"DefaultYst";
constexpr WCHAR kDefaultYstName[] = u"DefaultYstName";
// Stands in for a missing key, so an absent key and a literal "*" read alike. An empty value stays
// distinct from both and means removal, or 0 for a mode key.
constexpr WCHAR kNotGiven[] = u"*";
// Read as the default of a key whose presence matters: no INI value is a
// lone DEL character.
constexpr WCHAR kAbsent[] = u"\x7F";
// Read back when the mark is missing. A stored 32767 would therefore count as missing too.
constexpr int32_t kMarkAbsent = 0x7FFF;
// Job-control notification: the authentication user name was removed.
constexpr uint32_t kNotifyUserNameRemoved = 9;

// Stops at the first difference or at the end of a, then compares the two characters reached: "ab"
// against "abc" ends on 0 and 'c' and is unequal.
bool Equal(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}
bool Is(const WCHAR* value, const WCHAR* text) { return Equal(value, text); }

// A key's text (size characters with the end) of the section.
void Read(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, WCHAR* out, DWORD size) {
  // Leaves a valid empty text in out should the read store nothing.
  out[0] = 0;
  IniReadString(section, key, fallback, out, size, file);
}

void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  // A null value removes the key. Writing an empty text instead would leave it present, and the
  // next run would take that as a request to remove the value.
  IniWriteString(section, key, nullptr, file);
}

// The ANSI form of a value (at most bytes - 1 bytes) with its length.
size_t Ansi(const WCHAR* value, char* out, int bytes) {
  StrWideToAnsi(out, value, bytes);
  return std::strlen(out);
}

// ASCII letters and digits only (an empty text passes).
bool IsAlnum(const char* text) {
  // The ranges are spelled out, so the result does not depend on the locale. Callers that refuse
  // an empty text must test the length themselves, as the user ID does.
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

void SetText(SettingsInstance* inst, uint32_t id, const WCHAR* text) {
  // An item the instance does not have is skipped without a report, so one batch can serve models
  // with different items.
  if (SettingItem* item = ItemFind(inst, id)) ItemSetString(inst, item, text);
}
void GetText(SettingsInstance* inst, uint32_t id, WCHAR* out) {
  // A missing item reads as empty text, which ApplyBatchInstall takes as nothing to put back for
  // the user ID and the owner.
  out[0] = 0;
  if (SettingItem* item = ItemFind(inst, id)) ItemGetString(inst, item, out);
}
void WriteToData(SettingsInstance* inst, uint32_t id) {
  if (SettingItem* item = ItemFind(inst, id)) PrnWriteItemToData(inst->printer, inst, item);
}

// The user code and its use flag handed to the job-control plug-in, saved
// as a job code and written to printer data.
void HandOnUserCode(SettingsInstance* inst) {
  // All steps work on the items' current values, so callers set the use flag and the code before
  // they call this.
  PluginExportJobItems(inst, kBatchJobUserCode);
  JobCodeSaveItems(inst, kBatchJobUserCode);
  WriteToData(inst, Item::zdmLogCodeUse);
  WriteToData(inst, Item::zdmLogCode);
}

// The printer's section (printer name made a section name) from the record
// or, without one, from the handle.
WCHAR* PrinterSection(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer, int capacity) {
  buffer[0] = 0;
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, buffer, capacity, info);
  // Also reached when a record was given but yielded no section. If the handle gives none either,
  // callers see an empty buffer and must test for it.
  if (buffer[0] == 0) IniGetPrinterSectionByHandle(printer, buffer, capacity);
  return buffer;
}

const WCHAR* SectionOf(SettingsInstance* inst) {
  // Folds an empty name into null so that callers need one test. The text belongs to the instance
  // side; code that goes on to change the instance copies it first.
  const WCHAR* section = IniGetPrinterSection(inst);
  return section != nullptr && section[0] != 0 ? section : nullptr;
}

// Working copies for the package load: the name buffer and a copy of the
// settings buffer.
struct Scratch {
  std::unique_ptr<WCHAR[]> name{new (std::nothrow) WCHAR[MAX_PATH]()};
  // Left uninitialised, unlike the name, because ApplyBatchInstall copies a full settings buffer
  // into it before anything reads it. Both allocations can yield null, so ok() must be asked
  // first.
  std::unique_ptr<uint8_t[]> settings{new (std::nothrow) uint8_t[kSettingsBufferSize]};
  bool ok() const { return name != nullptr && settings != nullptr; }
};

}  // namespace

const WCHAR* BatchInstallIniName() { return kBatchIniName; }

WCHAR* BatchInstallIni(WCHAR* buffer, int size) {
  // A short buffer comes back unchanged and not emptied, so callers start with a zeroed buffer and
  // test its first character.
  if (buffer == nullptr || size < MAX_PATH) return buffer;
  buffer[0] = 0;
  return PathBuildSystemFile(buffer, size, kBatchIniName);
}

WCHAR* PathGetBatchIni(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  // The path is built anew on each call into the state's own buffer. The returned pointer lives as
  // long as the state, and a changed system directory takes effect at once.
  return BatchInstallIni(inst->state->batchIniPath, MAX_PATH);
}

// Reads each key with its own fallback and stops at the first value that differs from it.
// "SetUserCode=" with no text differs from "*" and counts as a setting, while "DefaultYst=" with
// no text equals its fallback and does not.
BOOL BatchInstallIsEmpty(const WCHAR* file, const WCHAR* section) {
  if (section == nullptr || file == nullptr) return FALSE;
  WCHAR value[MAX_PATH];
  struct Key {
    const WCHAR* name;
    const WCHAR* fallback;
    // Characters to read, including the end; it must not exceed the MAX_PATH buffer that the keys
    // share.
    DWORD size;
  };
  static constexpr Key kKeys[] = {
      {kDefaultYst, u"", MAX_PATH},
      {u"SetUserCode", kNotGiven, 9},
      {u"SetUserID", u"", 10},
      {u"SetOwnerID", u"", 18},
      {u"SetAuthenticationMode", kNotGiven, 3},
      {u"SetAuthenticationSecureMode", kNotGiven, 3},
      {u"SetAuthenticationNetworkKey", kNotGiven, 34},
      {u"SetAuthenticationUserName", kNotGiven, 130},
      {u"ZELTDirectory", kNotGiven, MAX_PATH},
      {u"ZELTDirectoryClient", kNotGiven, MAX_PATH},
  };
  for (const Key& key : kKeys) {
    Read(file, section, key.name, key.fallback, value, key.size);
    if (!Is(value, key.fallback)) return FALSE;
  }
  return TRUE;
}

BOOL InstallBatchIniHasSettings(const WCHAR* section) {
  WCHAR ini[MAX_PATH] = {};
  BatchInstallIni(ini, MAX_PATH);
  if (ini[0] == 0 || !PathFileExists(ini)) return FALSE;
  return BatchInstallIsEmpty(ini, section) ? FALSE : TRUE;
}

BOOL InstallBatchIniHasSettings(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR section[MAX_PATH];
  PrinterSection(printer, info, section, MAX_PATH);
  return section[0] != 0 ? InstallBatchIniHasSettings(section) : FALSE;
}

BOOL InstallModelInfoIniHasBatch(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR section[MAX_PATH];
  WCHAR ini[MAX_PATH] = {};
  PrinterSection(printer, info, section, MAX_PATH);
  // The section is tested before the path is asked for, and the path is tested both for null and
  // for empty text before the file is looked up.
  if (section[0] == 0 || PathGetModelInfoIniForPrinter(printer, ini, MAX_PATH) == nullptr || ini[0] == 0) return FALSE;
  if (!PathFileExists(ini)) return FALSE;
  return BatchInstallIsEmpty(ini, section) ? FALSE : TRUE;
}

BOOL InstallBatchSectionPending(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR ini[MAX_PATH] = {};
  BatchInstallIni(ini, MAX_PATH);
  if (ini[0] == 0 || !PathFileExists(ini)) return FALSE;
  WCHAR section[MAX_PATH];
  PrinterSection(printer, info, section, MAX_PATH);
  if (section[0] == 0) return FALSE;
  // Only zero or non-zero matters, so 16 characters are enough: Windows cuts a longer section to
  // 14 characters and returns that count, which is still non-zero.
  WCHAR probe[16] = {};
  // Changes the name in place before it goes straight to the Windows call, so the key test below
  // uses the normalised name as well.
  IniNormalizeSectionUi(section);
  if (GetPrivateProfileSectionW(section, probe, 16, ini) == 0) return FALSE;
  return BatchInstallIsEmpty(ini, section) ? FALSE : TRUE;
}

BOOL InstallBatchSectionHasSettings(SettingsInstance* inst) {
  const WCHAR* ini = PathGetBatchIni(inst);
  const WCHAR* section = inst != nullptr ? SectionOf(inst) : nullptr;
  // A null instance gives a null path and a null section, so this one test covers it along with a
  // missing file.
  if (ini == nullptr || ini[0] == 0 || section == nullptr || !PathFileExists(ini)) return FALSE;
  return BatchInstallIsEmpty(ini, section) ? FALSE : TRUE;
}

BOOL BatchReadDefaultYst(WCHAR* buffer, SettingsInstance* inst) {
  if (buffer == nullptr) return FALSE;
  buffer[0] = 0;
  const WCHAR* ini = PathGetBatchIni(inst);
  const WCHAR* section = inst != nullptr ? SectionOf(inst) : nullptr;
  // The buffer is already empty here, so a path without a drive, such as
  // "\\server\system32\ZELT.ini", returns FALSE with no stale name left behind.
  if (!PathHasDrive(ini) || section == nullptr) return FALSE;
  Read(ini, section, kDefaultYst, u"", buffer, MAX_PATH);
  return buffer[0] != 0 ? TRUE : FALSE;
}

int InstallSetBatchDone(const WCHAR* file, const WCHAR* section, int value) {
  // IniWriteInt takes the value ahead of the key, and the file first; IniReadInt takes the section
  // first and the file last.
  IniWriteInt(file, section, value, kDoneKey);
  return 1;
}

int InstallSetDrvInstSet(const WCHAR* file, const WCHAR* section, int value) {
  IniWriteInt(file, section, value, kDrvInstSetKey);
  return 1;
}

BOOL InstallIsDrvInstSet(const WCHAR* file, const WCHAR* section) {
  // A missing mark reads as 0x7FFF and gives FALSE, 0 gives FALSE, and 1 gives TRUE.
  const int32_t mark = static_cast<int32_t>(IniReadInt(section, kDrvInstSetKey, kMarkAbsent, file));
  return mark != kMarkAbsent && mark != 0 ? TRUE : FALSE;
}

int PrnWriteBatchInstallDone(HANDLE printer, uint32_t value) {
  // The cast only satisfies the API's non-const parameter. The value is stored as four raw bytes
  // in machine order, lowest byte first on Windows.
  return SetPrinterDataW(printer, const_cast<LPWSTR>(kDoneKey), REG_BINARY, reinterpret_cast<LPBYTE>(&value),
                         sizeof value) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PrnReadBatchInstallDone(HANDLE printer, uint32_t* value) {
  DWORD type = 0, needed = 0;
  // Starts at zero and is copied out only on success, so a failed read leaves the caller's value
  // as it was. Stored data longer than four bytes does not fit and counts as a failed read.
  uint32_t read = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDoneKey), &type, reinterpret_cast<LPBYTE>(&read), sizeof read,
                      &needed) != ERROR_SUCCESS)
    return 0;
  if (value != nullptr) *value = read;
  return 1;
}

int PrnBatchInstallDone(HANDLE printer) {
  uint32_t value = 0;
  return PrnReadBatchInstallDone(printer, &value) != 0 && value != 0 ? 1 : 0;
}

int InstallSetBatchDoneEverywhere(const WCHAR* settingsIni, const WCHAR* section, int value, BOOL alsoPrinterData,
                                  SettingsInstance* inst) {
  // The two records are independent: without a settings INI or a section the printer-data mark is
  // still written, and the result is 1 either way.
  if (settingsIni != nullptr && section != nullptr) InstallSetBatchDone(settingsIni, section, value);
  if (alsoPrinterData && inst != nullptr) PrnWriteBatchInstallDone(inst->printer, static_cast<uint32_t>(value));
  return 1;
}

BOOL PathIsUsableFile(const WCHAR* path) {
  return path != nullptr && PathHasShortExtension(path) && PathFileExists(path) ? TRUE : FALSE;
}

// "1234" sets both code items, the use flag and the print log, and marks the code as decided. An
// empty value clears the code and also marks it. "12a4" leaves the code items alone but reports
// taken. An absent key or "*" only turns the print log off. The key is deleted on each of these
// paths, so a second run finds nothing to decide.
BOOL ApplyBatchUserCode(const WCHAR* file, const WCHAR* section, BOOL* taken, SettingsInstance* inst) {
  if (taken != nullptr) *taken = FALSE;
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  InstanceState* state = inst->state;
  // Reset first, because ApplyBatchInstall lets a package's own user code count only while this is
  // 0. A leftover 1 would block it.
  state->batchUserCodeMark = 0;
  constexpr WCHAR kKey[] = u"SetUserCode";
  WCHAR code[9];
  Read(file, section, kKey, kNotGiven, code, 9);
  char ansi[9];
  Ansi(code, ansi, sizeof ansi);
  BOOL took = FALSE;
  if (!Is(code, kNotGiven) && code[0] != 0 && TextIsAllDigits(ansi)) {
    // The items are filled before HandOnUserCode, which exports and saves what they hold at that
    // moment.
    ItemSetValue(inst, Item::zdmLogCodeUse, 1);
    SetText(inst, Item::zdmLogCode, code);
    SetText(inst, Item::zdmUserCode, code);
    HandOnUserCode(inst);
    state->batchUserCodeMark = 1;
    // ApplyBatchInstallOnInit reads the print log right after this call as one of its two signs
    // that the batch supplied a code.
    ItemSetValue(inst, Item::zdmPrintLog, 1);
    DeleteKey(file, section, kKey);
    if (taken != nullptr) *taken = TRUE;
    return TRUE;
  }
  if (code[0] == 0) {
    // The batch removes the user code.
    SaveUserCode(section, kSaveUserCodeClear, inst);
    ItemSetValue(inst, Item::zdmLogCodeUse, 0);
    ItemSetValue(inst, Item::zdmUserCodeFIX, 0);
    SetText(inst, Item::zdmLogCode, u"");
    SetText(inst, Item::zdmUserCode, u"");
    // With the items now empty and the flag 0, the same hand-on carries the removal to the
    // plug-in, the job code and printer data.
    HandOnUserCode(inst);
    state->batchUserCodeMark = 1;
    took = TRUE;
  } else if (!Is(code, kNotGiven)) {
    // A code that is not all digits is dropped, but the key decided.
    took = TRUE;
  }
  // Reached by each case but an accepted code, so even a section without the key switches the
  // print log off.
  ItemSetValue(inst, Item::zdmPrintLog, 0);
  DeleteKey(file, section, kKey);
  if (taken != nullptr) *taken = took;
  return TRUE;
}

// Reads the keys in a fixed order in which an earlier one can overrule a later one by deleting it
// unread: network key, secure mode, user name, mode. With a user name and
// "SetAuthenticationMode=0" the mode ends as 1. The local mask collects job codes to hand on,
// while the state's mask tells ApplyBatchInstall which values must survive the package load.
BOOL ApplyBatchIdentity(const WCHAR* file, const WCHAR* section, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  InstanceState* state = inst->state;
  // Cleared before any key is read, so bits from an earlier run cannot protect values this section
  // did not give.
  state->batchIdentityMask = 0;
  uint32_t mask = 0;
  bool changed = false;
  BOOL answer = FALSE;
  constexpr WCHAR kUserId[] = u"SetUserID";
  constexpr WCHAR kOwnerId[] = u"SetOwnerID";
  constexpr WCHAR kMode[] = u"SetAuthenticationMode";
  constexpr WCHAR kSecure[] = u"SetAuthenticationSecureMode";
  constexpr WCHAR kKey[] = u"SetAuthenticationNetworkKey";
  constexpr WCHAR kName[] = u"SetAuthenticationUserName";
  WCHAR value[130];
  char ansi[130];

  // Room for nine characters, one more than allowed, so "ABCDEFGHI" arrives with length 9 and is
  // refused instead of being cut to a valid eight. The DEL fallback keeps an empty key apart from
  // an absent one, so that an empty key is deleted too.
  Read(file, section, kUserId, kAbsent, value, 10);
  if (!Is(value, kAbsent)) {
    const size_t n = Ansi(value, ansi, 11);
    if (n > 0 && n <= 8 && IsAlnum(ansi)) {
      SetText(inst, Item::zdmUserID, value);
      mask = kBatchJobUserName;
    }
    DeleteKey(file, section, kUserId);
    answer = TRUE;
  }
  Read(file, section, kOwnerId, kAbsent, value, 18);
  if (!Is(value, kAbsent)) {
    // The limit counts ANSI bytes, so a character that takes two bytes counts twice. Spaces and
    // punctuation are accepted, unlike in the user ID.
    const size_t n = Ansi(value, ansi, 18);
    if (n > 0 && n <= 16) {
      SetText(inst, Item::zdmOwnerName, value);
      mask |= kBatchJobOwner;
    }
    DeleteKey(file, section, kOwnerId);
    answer = TRUE;
  }

  // The network key: it turns authentication and its secure mode on, so
  // the two mode keys go unread.
  Read(file, section, kKey, kNotGiven, value, 34);
  if (!Is(value, kNotGiven)) {
    const size_t n = Ansi(value, ansi, 34);
    if (value[0] == 0) {
      SetText(inst, Item::wdmAuthenticationNetworkKey, u"");
      // A removal sets the given bit as well, so that the empty text is put back after a package
      // brings a key of its own.
      state->batchIdentityMask |= kBatchIdAuthMode | kBatchIdSecureMode | kBatchIdKeyGiven | kBatchIdKeyRemoved;
      mask |= kBatchJobNetworkKey;
    } else if (n <= 32 && IsAlnum(ansi)) {
      SetText(inst, Item::wdmAuthenticationNetworkKey, value);
      state->batchIdentityMask |= kBatchIdAuthMode | kBatchIdSecureMode | kBatchIdKeyGiven;
      mask |= kBatchJobNetworkKey;
    }
    // Both modes go on even for a refused key such as "bad key!", but then without identity bits,
    // so a package loaded later may still change them.
    ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, 1);
    ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, 1);
    // Deleting the two mode keys here makes the reads below return "*", which skips their blocks.
    DeleteKey(file, section, kSecure);
    DeleteKey(file, section, kMode);
    // The key does not stay readable in the file between the two writes.
    IniWriteString(section, kKey, u" ", file);
    DeleteKey(file, section, kKey);
    std::memset(ansi, 0, sizeof ansi);
    answer = TRUE;
  }

  // Room for two characters, so "10" is seen whole and refused rather than taken for "1".
  Read(file, section, kSecure, kNotGiven, value, 3);
  if (!Is(value, kNotGiven)) {
    if (value[0] == 0 || Is(value, u"0") || Is(value, u"1")) {
      ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, value[0] == u'1' ? 1 : 0);
      changed = true;
      state->batchIdentityMask |= kBatchIdAuthMode | kBatchIdSecureMode;
      // Giving a secure mode turns authentication itself on, even when the secure mode is 0. The
      // mode key is then deleted unread.
      ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, 1);
      DeleteKey(file, section, kMode);
    }
    DeleteKey(file, section, kSecure);
    answer = TRUE;
  }

  Read(file, section, kName, kNotGiven, value, 130);
  if (!Is(value, kNotGiven)) {
    const size_t n = Ansi(value, ansi, 130);
    if (value[0] == 0) {
      SetText(inst, Item::wdmAuthenticationUserName, u"");
      state->batchIdentityMask |= kBatchIdAuthMode | kBatchIdNameGiven | kBatchIdNameRemoved;
      mask |= kBatchJobAuthUserName;
    } else if (n <= 128 && IsAlnum(ansi)) {
      SetText(inst, Item::wdmAuthenticationUserName, value);
      state->batchIdentityMask |= kBatchIdAuthMode | kBatchIdNameGiven;
      mask |= kBatchJobAuthUserName;
    }
    ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, 1);
    DeleteKey(file, section, kMode);
    DeleteKey(file, section, kName);
    answer = TRUE;
  }

  // Read last: it counts only if no network key, valid secure mode or user name has already
  // deleted it.
  Read(file, section, kMode, kNotGiven, value, 3);
  if (!Is(value, kNotGiven)) {
    if (value[0] == 0 || Is(value, u"0") || Is(value, u"1")) {
      ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, value[0] == u'1' ? 1 : 0);
      changed = true;
      state->batchIdentityMask |= kBatchIdAuthMode;
    }
    DeleteKey(file, section, kMode);
    answer = TRUE;
  }

  // The two modes have no job code of their own. A change of mode alone skips the hand-on but
  // still sets the "DrvInstSet" mark.
  if (mask != 0 || changed) {
    if (mask != 0) {
      // Removed values reach the plug-in as removals; the stored job codes
      // are emptied too, so that the next hand-on does not bring them back.
      // The notification goes first: it needs the session that set-up
      // opened, which an export cycle closes.
      uint32_t cleared = 0;
      if ((state->batchIdentityMask & kBatchIdNameRemoved) != 0) {
        PluginJobNotify(inst, kNotifyUserNameRemoved);
        // Taken out of the export mask but kept in cleared, so the name is not exported after its
        // removal and its stored code is still overwritten. With owner, name and key bits (0x2802)
        // and both removals, the key is exported alone, then the owner, and all three are saved.
        mask &= ~kBatchJobAuthUserName;
        cleared |= kBatchJobAuthUserName;
      }
      if ((state->batchIdentityMask & kBatchIdKeyRemoved) != 0) {
        SetText(inst, Item::wdmAuthenticationNetworkKey, u"");
        PluginExportJobItems(inst, kBatchJobNetworkKey);
        mask &= ~kBatchJobNetworkKey;
        cleared |= kBatchJobNetworkKey;
      }
      if (mask != 0) PluginExportJobItems(inst, mask);
      if ((mask | cleared) != 0) JobCodeSaveItems(inst, mask | cleared);
    }
    PathClearReadOnly(file);
    InstallSetDrvInstSet(file, section, 1);
  }
  return answer;
}

BOOL ApplyBatchInstallOnInit(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  WCHAR batch[MAX_PATH] = {};
  BatchInstallIni(batch, MAX_PATH);
  if (batch[0] == 0 || !PathFileExists(batch)) return FALSE;
  const WCHAR* cached = SectionOf(inst);
  if (cached == nullptr) return FALSE;
  // Copied because the calls below go on working with the instance, and the section name must stay
  // the same through all of them.
  WCHAR section[kInstNameChars] = {};
  lstrcpynW(section, cached, kInstNameChars);
  WCHAR language[kInstNameChars] = {};
  if (const WCHAR* code = IniCopyLanguageCode(inst)) lstrcpynW(language, code, kInstNameChars);

  BOOL answer = TRUE;
  // Tested before the user code and identity steps, since those delete their keys and could leave
  // the section looking empty.
  if (!BatchInstallIsEmpty(batch, section)) {
    WCHAR package[MAX_PATH] = {};
    if (BatchReadDefaultYst(package, inst)) {
      PathMakeDriverFileAbsolute(package, MAX_PATH, inst);
      if (package[0] != 0 && language[0] != 0) {
        // Only preset and quality files are dealt with here. "DefaultYst" stays in the section and
        // no done mark is set, because ApplyBatchInstall still has to load the package.
        SetFileInstallDefaults(package, language, kInstallCopy | kInstallSetup, inst, 0, nullptr);
        AddDefaultQualityFiles(package, language, kInstallCopy | kInstallSetup, inst);
      }
    } else {
      // Without a package nothing is left for the later step, so the section is marked done here.
      // The user code and identity values are still applied below, although the answer is already
      // 0.
      PathClearReadOnly(batch);
      InstallSetBatchDone(batch, section, 1);
      InstallSetBatchDoneEverywhere(PathGetSettingsIni(inst), section, 1, TRUE, inst);
      answer = FALSE;
    }
  }
  BOOL taken = FALSE;
  ApplyBatchUserCode(batch, section, &taken, inst);
  ApplyBatchIdentity(batch, section, inst);
  inst->state->userCodeFromBatch = ItemGetValue(inst, Item::zdmPrintLog) == 1 || taken ? 1 : 0;

  WCHAR modelIni[MAX_PATH] = {};
  if (const WCHAR* model = PathGetModelInfoIni(inst)) lstrcpynW(modelIni, model, MAX_PATH);
  // The spool directory is applied whatever the package branch did, so a section with nothing but
  // spool keys is consumed here as well.
  if (modelIni[0] != 0) InstallApplySpoolDirectory(modelIni, section, inst, kKeyDeleteKeepTime);
  InstallApplySpoolDirectory(batch, section, inst, kKeyDeletePlain);
  return answer;
}

// Finds the package name, saves the identity values, loads the package over the settings, puts
// those values back, hands on the job codes and marks the section done. ApplyBatchUserCode and
// ApplyBatchIdentity have to run earlier on the same instance, because their marks in the state
// decide what is kept.
BOOL ApplyBatchInstall(uint32_t flags, SettingsInstance* inst, BOOL fromMigration) {
  if (inst == nullptr || inst->state == nullptr || inst->buffer == nullptr) return FALSE;
  WCHAR batch[MAX_PATH] = {};
  BatchInstallIni(batch, MAX_PATH);
  const WCHAR* cached = SectionOf(inst);
  if (batch[0] == 0 || cached == nullptr) return FALSE;
  WCHAR section[kInstNameChars] = {};
  lstrcpynW(section, cached, kInstNameChars);

  const bool empty = BatchInstallIsEmpty(batch, section) != 0;
  const bool terminal = EnvIsTerminalServerCached(inst->printer) != 0;
  // An empty section goes on only in a migration on a terminal server where the batch was already
  // marked done. The package name then comes from the settings.
  if (empty && !(fromMigration && terminal && IniReadInt(section, kDoneKey, 0, batch) != 0)) return FALSE;

  Scratch scratch;
  if (!scratch.ok()) return FALSE;
  WCHAR* name = scratch.name.get();
  // Once past the test above, an empty section implies a terminal server, so this is false exactly
  // when the section is empty.
  const bool fromBatch = !(empty && terminal);
  const BOOL found = fromBatch ? BatchReadDefaultYst(name, inst) : SettingsReadDefaultYst(name, inst);
  if (!found) {
    // No package is named, so no done mark is written on this path.
    InstallCopyJobMergeKeys(inst, kJobMergeBatchPackage, nullptr);
    return FALSE;
  }

  PathMakeDriverFileAbsolute(name, MAX_PATH, inst);
  WCHAR language[kInstNameChars] = {};
  if (const WCHAR* code = IniCopyLanguageCode(inst)) lstrcpynW(language, code, kInstNameChars);
  BOOL answer = FALSE;
  // The language is needed because it names the section of the package file that is read.
  if (language[0] != 0 && PathIsUsableFile(name)) {
    answer = TRUE;
    const uint8_t mask = inst->state->batchIdentityMask;
    // A full copy for going back if the package defaults fail; the texts below are saved on their
    // own because they return after a successful load too.
    std::memcpy(scratch.settings.get(), inst->buffer, kSettingsBufferSize);
    WCHAR userId[1025], owner[1025], key[1025], authName[1025];
    GetText(inst, Item::zdmUserID, userId);
    GetText(inst, Item::zdmOwnerName, owner);
    GetText(inst, Item::wdmAuthenticationNetworkKey, key);
    GetText(inst, Item::wdmAuthenticationUserName, authName);
    const uint64_t authMode = ItemGetValue(inst, Item::zdmPrnFuncAuthenticationMode);
    const uint64_t secureMode = ItemGetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode);

    SetFileLoadPackageSettings(name, language, inst);
    // The user ID and owner have no bit in the mask, so any non-empty text is put back, whether or
    // not this batch gave it.
    if (userId[0] != 0) SetText(inst, Item::zdmUserID, userId);
    if (owner[0] != 0) SetText(inst, Item::zdmOwnerName, owner);
    // Decided by the bit and not by the text, so a key the batch removed is put back as empty.
    if ((mask & kBatchIdKeyGiven) != 0) SetText(inst, Item::wdmAuthenticationNetworkKey, key);
    if ((mask & kBatchIdNameGiven) != 0) SetText(inst, Item::wdmAuthenticationUserName, authName);
    if (!InstallPackageDefaults(name, language, flags | kInstallSetup, inst)) {
      // Undoes the load, but the section is still marked done below, so the same package is not
      // tried again.
      std::memcpy(inst->buffer, scratch.settings.get(), kSettingsBufferSize);
      answer = FALSE;
    }
    // Put back after both package steps and after a possible rollback, so neither can override the
    // batch's modes.
    if ((mask & kBatchIdAuthMode) != 0) ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, authMode);
    if ((mask & kBatchIdSecureMode) != 0) ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, secureMode);
    std::memset(key, 0, sizeof key);
    InstallCopyJobMergeKeys(inst, kJobMergePackages, name);
  } else {
    InstallCopyJobMergeKeys(inst, kJobMergeBatchPackage, nullptr);
  }

  if (answer) {
    ListLoadFreeSizesFromFile(name, language, inst);
    ListLoadStampsFromFile(name, language, inst);
    uint32_t jobMask = kBatchJobPackageMask;
    WCHAR named[MAX_PATH];
    // The package's code counts only if the batch decided none. The name is read just to see that
    // the section still has one, which holds until the key is deleted at the end; an empty section
    // in a migration has none.
    if (inst->state->batchUserCodeMark == 0 && BatchReadDefaultYst(named, inst)) {
      const WCHAR* codeKey = ItemKeyName(inst, Item::zdmUserCode);
      WCHAR code[9] = {};
      if (codeKey != nullptr && codeKey[0] != 0) IniReadString(language, codeKey, u"", code, 9, name);
      char ansi[9];
      Ansi(code, ansi, sizeof ansi);
      if (code[0] != 0 && TextIsAllDigits(ansi)) {
        ItemSetValue(inst, Item::zdmPrintLog, 0);
        // The package mask 0x389E leaves bit 0x01 clear, so the user code goes out only when added
        // here, making 0x389F.
        jobMask |= kBatchJobUserCode;
      }
    }
    PluginExportJobItems(inst, jobMask);
    JobCodeSaveItems(inst, jobMask);
    PathClearReadOnly(batch);
    // Set only after a successful load, while the done marks below are also written after a
    // failure.
    InstallSetDrvInstSet(batch, section, 1);
    if ((jobMask & kBatchJobUserCode) != 0) {
      WriteToData(inst, Item::zdmLogCodeUse);
      WriteToData(inst, Item::zdmLogCode);
    }
  }

  // The package was named: the section is done whether it loaded or not.
  PathClearReadOnly(batch);
  InstallSetBatchDone(batch, section, 1);
  InstallSetBatchDoneEverywhere(PathGetSettingsIni(inst), section, 1, TRUE, inst);
  // Records the absolute path that was tried. "DefaultYst" is deleted afterwards; if it stayed,
  // the section would still name a package and the next run would load it again.
  IniWriteString(section, kDefaultYstName, name, batch);
  DeleteKey(batch, section, kDefaultYst);
  return answer;
}
