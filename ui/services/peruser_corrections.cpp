/*
 * Brings a printer's per-user settings INI up to date from the common settings INI, from an older
 * folder under LocalLow, or from an installed package. Each public function first resolves both
 * INI paths and the printer's section name, then walks the preset and quality lists, points the
 * entries at files in the per-user folder and copies the INI sections those files need. Two of the
 * corrections leave a marker key in the per-user INI when they finish. The package copy runs under
 * the shared lock and also loads the package into a temporary instance, whose items it saves to
 * the printer.
 */
#include "ui/services/peruser_corrections.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/languages.h"
#include "ui/services/default_package.h"
#include "ui/services/driver_paths.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/printer_info_hold.h"
#include "ui/services/shared_root.h"

namespace {

constexpr int kKeyChars = 64;
constexpr int kSectionNameChars = 600;

// Both INIs use the same section name for a printer, so one name serves for reading the common
// file and writing the per-user one.
struct Places {
  WCHAR user[MAX_PATH] = {};    // the per-user settings INI
  WCHAR common[MAX_PATH] = {};  // the common settings INI
  WCHAR section[kSectionNameChars] = {};
};

// True means that both paths and the section name are filled in. The chain stops at the first
// failure and can leave p half filled, so callers return at once on false.
bool GetPlaces(HANDLE printer, const PRINTER_INFO_2W* given, Places* p) {
  PrinterInfoHold record(printer, given);
  const PRINTER_INFO_2W* info = record.get();
  return info != nullptr && PathGetSettingsIniForPrinterWithInfo(p->user, MAX_PATH, 1, printer, info) && p->user[0] != 0 &&
         PathGetSettingsIniForPrinterWithInfo(p->common, MAX_PATH, 0, printer, info) && p->common[0] != 0 &&
         IniGetPrinterSectionForPrinter(printer, p->section, kSectionNameChars, info) != nullptr &&
         p->section[0] != 0;
}

// A missing key and an empty value both come back as an empty string, and callers treat the two
// alike.
std::u16string Read(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  WCHAR value[MAX_PATH] = {};
  IniReadString(section, key, u"", value, MAX_PATH, file);
  return value;
}

// The folder part of a path (without its last backslash); empty without one.
std::u16string FolderOf(const std::u16string& path) {
  const size_t at = path.rfind(u'\\');
  return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}

// Compares the text alone, without resolving parent steps. An empty first folder matches nothing,
// so two bare file names do not count as sharing a folder.
bool SameFolder(const std::u16string& a, const std::u16string& b) {
  return !a.empty() && StrEqualIW(a.c_str(), b.c_str());
}

// Copies one section from source to target when it is not empty.
void CopySection(const WCHAR* section, const WCHAR* source, const WCHAR* target, std::vector<WCHAR>& buffer) {
  // The profile call returns the buffer size minus 2 when a section does not fit, so such a
  // section is left out instead of being written cut short. The write replaces the whole target
  // section: keys that were there before and are not in the source are gone afterwards.
  const DWORD chars = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), source);
  if (chars > 0 && chars < buffer.size() - 2) WritePrivateProfileSectionW(section, buffer.data(), target);
}

// With index 3, PresetList%d and the suffix Name this gives PresetList3Name.
void ListKey(WCHAR (&key)[kKeyChars], const WCHAR* format, int index, const WCHAR* suffix) {
  StrFormatW(key, kKeyChars, format, index);
  if (suffix != nullptr) StrCatW(key, kKeyChars, suffix);
}

// A plain file name: no folder, drive or parent step in it.
bool IsPlainFileName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos &&
         name.find(u"..") == std::u16string::npos;
}

}  // namespace

// 1 means the places could not be resolved, 0 that the marker is present with any text, and 2 that
// a preset count exists but the correction has not run. 3 means there is no per-user file or no
// count in it, so there is nothing to correct.
uint8_t InstallTsIniState(HANDLE printer, const PRINTER_INFO_2W* info) {
  Places p;
  if (!GetPlaces(printer, info, &p)) return 1;
  if (!PathFileExists(p.user)) return 3;
  if (!Read(p.user, p.section, u"TSIniCorrectDone").empty()) return 0;
  return Read(p.user, p.section, u"Count").empty() ? 3 : 2;
}

// Moves list entries that still point into the common folder over to per-user files. It does not
// look at the marker itself; InstallTsIniState does. A return of 3 can come midway, with earlier
// entries already rewritten. The marker is written last, so a later run starts over and passes by
// entries whose folder no longer matches the common one.
int InstallCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info) {
  Places p;
  if (!GetPlaces(printer, info, &p)) return 1;
  std::vector<WCHAR> buffer(kPerUserSectionChars);
  const std::u16string commonFolder = FolderOf(p.common);
  struct List {
    const WCHAR* countKey;
    const WCHAR* fileKey;
    std::vector<const WCHAR*> sections;
  } const lists[] = {{u"Count", u"PresetList%d", {p.section, u"condition", u"disable"}},
                     {u"QualityCount", u"QualityList%d", {p.section}}};
  for (const List& list : lists) {
    const int count = static_cast<int>(ListRowsOfCount(list.countKey, IniReadInt(p.section, list.countKey, 0, p.user)));
    for (int i = 0; i < count; ++i) {
      WCHAR key[kKeyChars];
      ListKey(key, list.fileKey, i, nullptr);
      const std::u16string entry = Read(p.user, p.section, key);
      if (entry.empty() || FolderOf(entry).empty() || commonFolder.empty()) return 3;
      if (SameFolder(FolderOf(entry), commonFolder)) {
        WCHAR moved[MAX_PATH] = {};
        PathBuildUserFileForPrinter(moved, MAX_PATH, PathGetFileName(entry.c_str()), printer);
        IniWriteString(p.section, key, moved, p.user);
        if (moved[0] != 0) {
          for (const WCHAR* section : list.sections) CopySection(section, entry.c_str(), moved, buffer);
        }
      }
      WCHAR nameKey[kKeyChars];
      ListKey(nameKey, list.fileKey, i, u"Name");
      if (Read(p.user, p.section, nameKey).empty()) return 3;
    }
  }
  if (!InstallWriteJobMergeDefaults(printer)) return 3;
  IniWriteString(p.section, u"TSIniCorrectDone", u"1", p.user);
  return 0;
}

BOOL InstallCorrectLocalLow(HANDLE printer, const PRINTER_INFO_2W* info) {
  Places p;
  if (!GetPlaces(printer, info, &p)) return TRUE;
  const std::u16string userFolder = FolderOf(p.user);
  if (userFolder.empty()) return TRUE;
  const WCHAR* code = ResLanguageCodeFromPrinterData(printer);
  WCHAR language[kKeyChars] = {};
  if (code == nullptr || !StrCopyW(language, kKeyChars, code)) return FALSE;
  // There are two markers because the language section is named by language alone and not by
  // printer. A second printer with the same language finds its own part due and the language part
  // done. A missing marker reads as 0 and so counts as due.
  const bool printerDue = IniReadInt(p.section, u"LocalLowCorrectDone", 0, p.user) == 0;
  const bool languageDue = IniReadInt(language, u"LocalLowCorrectDone", 0, p.user) == 0;
  if (!printerDue && !languageDue) return TRUE;

  // Writing an INI creates the file but not its folder. The call fails when the folder exists,
  // which needs no handling.
  CreateDirectoryW(userFolder.c_str(), nullptr);
  WCHAR lowFolder[MAX_PATH] = {};
  const ModelRecord* model = ModelGetRecord();
  if (PathGetLocalAppDataLow(lowFolder, MAX_PATH) && model != nullptr && model->settingsIniName != nullptr) {
    std::vector<WCHAR> buffer(kPerUserSectionChars);
    const std::u16string old = std::u16string(lowFolder) + u"\\_zelt";
    const std::u16string oldIni = old + u"\\" + model->settingsIniName;
    const auto nonEmpty = [&](const WCHAR* section) {
      return GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), oldIni.c_str()) > 0;
    };
    const bool printerCopied = printerDue && nonEmpty(p.section);
    if (printerCopied) CopySection(p.section, oldIni.c_str(), p.user, buffer);
    const bool languageCopied = languageDue && nonEmpty(language);
    if (languageCopied) CopySection(language, oldIni.c_str(), p.user, buffer);

    if (printerCopied) {
      struct List {
        const WCHAR* countKey;
        const WCHAR* fileKey;
        std::vector<const WCHAR*> sections;
      } const lists[] = {{u"Count", u"PresetList%d", {p.section, u"disable", u"condition"}},
                         {u"QualityCount", u"QualityList%d", {p.section, u"disable"}}};
      for (const List& list : lists) {
        const int count =
            static_cast<int>(ListRowsOfCount(list.countKey, IniReadInt(p.section, list.countKey, 0, oldIni.c_str())));
        for (int i = 0; i < count; ++i) {
          WCHAR key[kKeyChars];
          ListKey(key, list.fileKey, i, nullptr);
          // The printer section was copied just above, so the per-user INI now holds the old
          // entries. They are read from there and rewritten in place, while the count comes from
          // the old INI.
          const std::u16string entry = Read(p.user, p.section, key);
          // Only a plain file name of the LocalLow folder: its INI can be
          // written by low-integrity processes.
          const std::u16string name = PathGetFileName(entry.c_str());
          if (!SameFolder(FolderOf(entry), old) || !IsPlainFileName(name)) continue;
          const std::u16string moved = userFolder + u"\\" + name;
          IniWriteString(p.section, key, moved.c_str(), p.user);
          for (const WCHAR* section : list.sections) CopySection(section, entry.c_str(), moved.c_str(), buffer);
        }
      }
      for (const WCHAR* key : {u"DrvDefJobMergePath", u"DrvDefPreviewPath"}) {
        const std::u16string path = Read(p.user, p.section, key);
        if (SameFolder(FolderOf(path), old)) {
          // Swaps the folder part alone: the rest of the path still begins with its backslash, so
          // it can be appended directly. An empty path matches no folder and is left as it is.
          IniWriteString(p.section, key, (userFolder + path.substr(FolderOf(path).size())).c_str(), p.user);
        }
      }
    }
    if (languageCopied) {
      CopySection(u"PrinterInformation", oldIni.c_str(), p.user, buffer);
      struct Numbered {
        const WCHAR* countKey;
        const WCHAR* prefix;
      } const numbered[] = {{u"StampCount", u"Stamp"}, {u"FreeSizeCount", u"FreeSize"}, {u"CmmCount", u"ColorMatching"}};
      for (const Numbered& n : numbered) {
        const int count =
            static_cast<int>(ListRowsOfCount(n.countKey, IniReadInt(language, n.countKey, 0, oldIni.c_str())));
        for (int k = 0; k < count; ++k) {
          WCHAR section[kKeyChars];
          // The number stands between prefix and language, as in FreeSize9us, and counts from 0.
          StrFormatW(section, kKeyChars, u"%s%d%s", n.prefix, k, language);
          CopySection(section, oldIni.c_str(), p.user, buffer);
        }
      }
      const std::u16string list = Read(p.user, p.section, u"DefaultYst");
      if (!list.empty()) {
        for (const auto& [countKey, format] : {std::pair{u"NumDeficonfiles", u"Deficonfiles%u"},
                                               std::pair{u"NumDefqualityfiles", u"Defqualityfiles%u"}}) {
          const uint32_t count = IniReadInt(language, countKey, 0, list.c_str());
          // These entries count from 1. The fixed bound ends the loop after 65534 rounds at most:
          // a stored -1 would read as 4294967295 here.
          for (uint32_t n = 1; n <= count && n <= 0xFFFE; ++n) {
            WCHAR key[kKeyChars];
            StrFormatW(key, kKeyChars, format, n);
            const std::u16string entry = Read(list.c_str(), language, key);
            if (entry.find(u"%sysdir%") == std::u16string::npos) continue;
            // The name after the last '%', only as a file of the two folders.
            const std::u16string name = entry.substr(entry.rfind(u'%') + 1);
            if (!IsPlainFileName(name)) continue;
            // For %sysdir%target1.ysd the name is target1.ysd. FALSE lets the copy replace a file
            // that is already in the per-user folder; a file missing from the old folder is passed
            // over.
            CopyFileW((old + u"\\" + name).c_str(), (userFolder + u"\\" + name).c_str(), FALSE);
          }
        }
      }
    }
  }
  // Written last because copying a section replaces all of its keys, so a marker set earlier would
  // be lost. They are also set when the old folder held nothing, which keeps later calls from
  // searching again.
  if (printerDue) IniWriteString(p.section, u"LocalLowCorrectDone", u"1", p.user);
  if (languageDue) IniWriteString(language, u"LocalLowCorrectDone", u"1", p.user);
  return TRUE;
}

namespace {

constexpr uint16_t kPackageInstanceFlags = 0x301;
constexpr uint16_t kReleaseTypeSetup = 1;

// Copies one list of the common settings INI into the per-user one: its
// count, then each entry re-pointed into the per-user folder with its
// sections copied into the new file and its other keys copied when present.
void CopyListToUser(HANDLE printer, const Places& p, const WCHAR* countKey, const WCHAR* fileKey,
                    std::initializer_list<const WCHAR*> sections, std::initializer_list<const WCHAR*> suffixes,
                    std::vector<WCHAR>& buffer) {
  const std::u16string count = Read(p.common, p.section, countKey);
  if (!count.empty()) IniWriteString(p.section, countKey, count.c_str(), p.user);
  const int n = static_cast<int>(ListRowsOfCount(countKey, IniReadInt(p.section, countKey, 0, p.common)));
  for (int i = 0; i < n; ++i) {
    WCHAR key[kKeyChars];
    ListKey(key, fileKey, i, nullptr);
    const std::u16string entry = Read(p.common, p.section, key);
    WCHAR moved[MAX_PATH] = {};
    if (!entry.empty()) PathBuildUserFileForPrinter(moved, MAX_PATH, PathGetFileName(entry.c_str()), printer);
    IniWriteString(p.section, key, moved, p.user);
    if (moved[0] != 0) {
      for (const WCHAR* section : sections) {
        // A null section name stands for the printer's own section, which is known only at run
        // time.
        CopySection(section == nullptr ? p.section : section, entry.c_str(), moved, buffer);
      }
    }
    for (const WCHAR* suffix : suffixes) {
      WCHAR other[kKeyChars];
      ListKey(other, fileKey, i, suffix);
      const std::u16string value = Read(p.common, p.section, other);
      if (!value.empty()) IniWriteString(p.section, other, value.c_str(), p.user);
    }
  }
}

}  // namespace

// Returns 1 only when the places cannot be resolved. A common INI without DefaultYst changes
// nothing, and one without BatchInstYst passes on DefaultYst alone; both give 0, and the lists are
// not copied.
int InstallCopyPackageSettings(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  // One record for the paths and the instance.
  PrinterInfoHold record(printer, info);
  Places p;
  if (!GetPlaces(printer, record.get(), &p)) return 1;
  // Held to the end, the instance's work included, and released on every path.
  SharedLockHold hold(nullptr);
  const std::u16string defaultYst = Read(p.common, p.section, u"DefaultYst");
  if (defaultYst.empty()) return 0;
  IniWriteString(p.section, u"DefaultYst", defaultYst.c_str(), p.user);
  const std::u16string batchYst = Read(p.common, p.section, u"BatchInstYst");
  if (batchYst.empty()) return 0;
  IniWriteString(p.section, u"BatchInstYst", batchYst.c_str(), p.user);

  // The flag saying that the mutex is held is passed on only if this thread really holds it at
  // this point.
  const uint16_t flags = LockHeldByThisThread() ? kPackageInstanceFlags
                                                : static_cast<uint16_t>(kPackageInstanceFlags & ~kInstFlagHoldsMutex);
  SettingsInstance* inst = InstCreateWithFlags(printer, printer, nullptr, flags, kInstKindInterface, record.get(), driver);
  if (inst == nullptr) return 0;
  WCHAR package[MAX_PATH] = {};
  lstrcpynW(package, batchYst.c_str(), MAX_PATH);
  PathMakeDriverFileAbsolute(package, MAX_PATH, inst);
  WCHAR language[kKeyChars] = {};
  if (const WCHAR* code = IniCopyLanguageCode(inst)) lstrcpynW(language, code, kKeyChars);
  // The three loads fill the instance, and the save then stores its items for the printer. Without
  // a language code or a package file this part is skipped, but the two lists below are still
  // copied.
  if (language[0] != 0 && PathFileExists(package)) {
    SetFileLoadPackageSettings(package, language, inst);
    ListLoadFreeSizesFromFile(package, language, inst);
    ListLoadStampsFromFile(package, language, inst);
    PrnSaveItems(printer, inst, kPrnClassWorking, 0);
  }
  std::vector<WCHAR> buffer(kPerUserSectionChars);
  CopyListToUser(printer, p, u"Count", u"PresetList%d", {nullptr, u"condition", u"disable"}, {u"Name", u"Comment"},
                 buffer);
  CopyListToUser(printer, p, u"QualityCount", u"QualityList%d", {nullptr}, {u"Name"}, buffer);
  // Destroyed while the mutex is still held: its release may write.
  InstDestroyAs(inst, kReleaseTypeSetup);
  return 0;
}
