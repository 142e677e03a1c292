// Installing the default presets of the driver package.
#include "settings/storage/default_presets.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"

namespace {

// Passed as the default when "NumDeficonfiles" is read, so a missing key differs from a stored 0.
// The rebuild fails on a missing key but goes on with 0, while the install walk ends with 1 for
// both.
constexpr uint32_t kListMissing = 0xFFFF;
constexpr uint32_t kListMaxKeys = 65534;
// A preset list read back for a rebuild holds at most this many entries;
// a larger "Count" is not a list these operations wrote.
constexpr uint32_t kRebuildMaxEntries = 1024;
// Both buffers handed to SetFileReadPresetName must have this size, because it passes the size on
// without knowing the real one.
constexpr int kNameChars = 261;

// Listed files are numbered from 1, so the first key is "Deficonfiles1". The 12 letters, at most
// 10 digits and the terminator need 23 characters, which fit the 32.
void FormatListKey(WCHAR (&key)[32], uint32_t i) { StrFormatW(key, 32, u"Deficonfiles%u", i); }

// The settings INI path and printer section; 0 when either is unknown.
int SettingsPlace(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH], WCHAR (&section)[kInstNameChars]) {
  // Both outputs are emptied before anything can fail. The install walk ignores the result and
  // tests the two texts instead, so they must hold valid text on every return.
  ini[0] = 0;
  section[0] = 0;
  const WCHAR* path = PathGetSettingsIniWithInfo(inst, nullptr, nullptr);
  if (path == nullptr || !StrCopyW(ini, MAX_PATH, path)) return 0;
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (printer == nullptr || !StrCopyW(section, kInstNameChars, printer)) return 0;
  return ini[0] != 0 && section[0] != 0 ? 1 : 0;
}

// 1 when a path component is "..".
bool HasParentStep(const WCHAR* path) {
  // Components are measured between separators, and the terminator closes the last one, so a
  // trailing ".." counts too. In "C:\a\..\b" the third component has length 2 and matches, while a
  // name such as "a..b" does not.
  const WCHAR* start = path;
  for (const WCHAR* p = path;; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == 0) {
      if (p - start == 2 && start[0] == u'.' && start[1] == u'.') return true;
      if (*p == 0) return false;
      start = p + 1;
    }
  }
}

// 1 when path lies inside folder (compared without regard to case).
bool IsInFolder(const WCHAR* path, const WCHAR* folder) {
  size_t n = StrLenW(folder, MAX_PATH);
  while (n > 0 && folder[n - 1] == u'\\') --n;
  // An empty folder would match any path. A path must have at least one character after the
  // separator, so the folder itself is refused; the length test also keeps the indexes below
  // within the path.
  if (n == 0 || StrLenW(path, MAX_PATH) <= n + 1) return false;
  for (size_t i = 0; i < n; ++i) {
    if (StrFoldW(path[i]) != StrFoldW(folder[i])) return false;
  }
  // The separator check stops a longer sibling name from matching: for the folder "C:\set" n is 6,
  // and "C:\setup\a" agrees in six characters but has "u" at index 6.
  return path[n] == u'\\';
}

// Copy targets of the walk lie in the settings, per-user or driver folder.
bool IsAllowedCopyTarget(const WCHAR* target, SettingsInstance* inst) {
  // IsInFolder compares text only, so a path that starts with an allowed folder and then climbs
  // out through ".." has to be refused first.
  if (!PathHasDrive(target) || HasParentStep(target)) return false;
  WCHAR folder[MAX_PATH];
  if (PathGetSettingsFolder(inst, folder, MAX_PATH) > 0 && IsInFolder(target, folder)) return true;
  if (PathGetUserFolder(inst, folder, MAX_PATH) > 0 && IsInFolder(target, folder)) return true;
  // The driver directory is read from the state only after PathGetDriverDir has reported a
  // positive result.
  if (PathGetDriverDir(inst) > 0 && IsInFolder(target, inst->state->driverDir)) return true;
  return false;
}

// Brings the listed file's name from the driver directory to target (mode
// 2: when out of date). A target already up to date counts as done.
int CopyListedFile(const WCHAR* target, const WCHAR* name, SettingsInstance* inst) {
  // The target is checked before the copy and before the up-to-date test, so a refused path can
  // neither be written nor count as done.
  if (!IsAllowedCopyTarget(target, inst)) return 0;
  if (PathCopyDriverFile(target, name, 2, inst)) return 1;
  const WCHAR* source = PathBuildDriverDirFile(inst, name);
  return source != nullptr && source[0] != 0 && PathFileExists(target) &&
                 PathCompareFileTimes(source, target, 0)
             ? 1
             : 0;
}

// Folders are ignored: "D:\x\a.ysr" and "C:\y\A.YSR" are equal.
bool FileNamesEqual(const WCHAR* a, const WCHAR* b) { return StrEqualIW(PathGetFileName(a), PathGetFileName(b)); }

}  // namespace

// ---------------------------------------------------------------------------

int ListAcceptPresetFile(const WCHAR*, SettingsInstance*) { return 1; }

// Either output may be null and is then skipped. The others are emptied first, so a null file or
// section still leaves valid empty text.
void SetFileReadPresetName(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment) {
  if (name != nullptr) name[0] = 0;
  if (comment != nullptr) comment[0] = 0;
  if (file == nullptr || section == nullptr) return;
  if (name != nullptr) IniReadString(section, u"setname", u"", name, kNameChars, file);
  if (comment != nullptr) IniReadString(section, u"setcomment", u"", comment, kNameChars, file);
}

// Null entries or a count of 0 find nothing, which makes every listed file look new to the install
// walk. The index is written only on a match.
int ListFindPresetEntry(const WCHAR* path, uint32_t entryCount, const PresetListEntry* entries, uint32_t* index) {
  if (path == nullptr || entries == nullptr) return 0;
  for (uint32_t i = 0; i < entryCount; ++i) {
    if (FileNamesEqual(entries[i].path, path)) {
      if (index != nullptr) *index = i;
      return 1;
    }
  }
  return 0;
}

int ListGetDefaultListFile(WCHAR* buffer, SettingsInstance* inst) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  WCHAR ini[MAX_PATH];
  WCHAR section[kInstNameChars];
  if (!SettingsPlace(inst, ini, section) || !PathHasDrive(ini)) return 0;
  IniReadString(section, u"DefaultYst", u"", buffer, MAX_PATH, ini);
  return buffer[0] != 0 ? 1 : 0;
}

// The INI path is built from the model's INI name with PathBuildSettingsFile, whereas "DefaultYst"
// is read from the path that SettingsPlace gives. The buffer starts empty, so a build that writes
// nothing ends in 0.
int ListHasBatchInstallFile(SettingsInstance* inst) {
  if (inst == nullptr || inst->model == nullptr || inst->model->settingsIniName == nullptr) return 0;
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (printer == nullptr || printer[0] == 0) return 0;
  WCHAR ini[MAX_PATH] = {};
  PathBuildSettingsFile(ini, MAX_PATH, inst->model->settingsIniName, inst);
  if (ini[0] == 0) return 0;
  WCHAR value[MAX_PATH];
  IniReadString(printer, u"BatchInstYst", u"", value, MAX_PATH, ini);
  return value[0] != 0 ? 1 : 0;
}

// Loads the preset into the live instance, asks for the first alert of the preset control's
// feature, and then copies the saved settings buffer back. The alert is not asked for after load
// status 1 or 3, and the preset then passes.
int ListPresetPassesAlert(const WCHAR* path, SettingsInstance* inst) {
  if (inst == nullptr || inst->buffer == nullptr) return 0;
  auto* saved = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (saved == nullptr) return 0;
  std::memcpy(saved, inst->buffer, kSettingsBufferSize);
  int passes = 1;
  SetFileLoad(inst->printer, path, 0x8004, inst);
  const uint32_t status = InstGetFileLoadStatus(inst);
  if (status != 1 && status != 3) {
    // Each lookup needs the one before it. If the map entry, dialog, control or feature is missing
    // there is no alert to ask for, and the preset passes.
    if (const ControlMapEntry* map = ModelFindControlMap(Item::zdmPresetNo)) {
      DialogDescriptor* dialog = DialogFindById(inst, map->dialogId);
      ControlDescriptor* control = dialog != nullptr ? DialogFindControlById(inst, dialog, map->controlId) : nullptr;
      const uint8_t* feature = control != nullptr ? ModelFindFeatureByKeyword(control->keywordId, inst) : nullptr;
      if (feature != nullptr && CondFirstAlert(feature, inst) != 0) passes = 0;
    }
  }
  // No path returns between the load and this point, so the settings are put back whatever the
  // test found.
  std::memcpy(inst->buffer, saved, kSettingsBufferSize);
  MemFree(saved);
  return passes;
}

// First brings the shipped file to its listed place, then sees to the local preset. With an
// existing local file the first copy's result stands, so a refused target gives 0; without one the
// result ends as 1.
int SetFileInstallListedCopy(const WCHAR* listed, const WCHAR* local, uint32_t flags, SettingsInstance* inst) {
  const WCHAR* fileName = PathGetFileName(listed);
  int result = CopyListedFile(listed, fileName, inst);
  if (!result && (flags & kInstallSetup) != 0) result = CopyListedFile(listed, fileName, inst);
  if (PathFileExists(local)) {
    if ((flags & kInstallKeepExisting) == 0) SetFileImport(local, listed, 4, inst);
  } else {
    result = 1;
    if ((flags & kInstallSetup) != 0) result = PathCopyDriverFile(local, fileName, 1, inst);
    // A raw copy from the driver directory may lack this printer's data, and without the setup
    // flag nothing was copied at all. The import fills the local file in both cases.
    if (!SetFileHasPrinterVersion(local, inst)) SetFileImport(local, listed, 4, inst);
    if (result == 0) result = 1;
  }
  return result;
}

int SetFileInstallDefaults(const WCHAR* listFile, const WCHAR* section, uint32_t flags, SettingsInstance* inst,
                           uint32_t entryCount, const PresetListEntry* entries) {
  if (listFile == nullptr || section == nullptr || inst == nullptr || inst->state == nullptr) return 0;
  int result = 1;
  const bool registering = (flags & kInstallRegister) != 0;
  // The old list is cleared only when the walk writes it anew. Flags 0x1 clear it; 0xC1 keeps it
  // because only new files are added, and 0x141 keeps it because setup with filtering adds to it.
  if (registering && (flags & kInstallOnlyNew) == 0 &&
      ((flags & kInstallSetup) == 0 || (flags & kInstallFiltered) == 0)) {
    UcfPresetListReset(inst);
  }
  WCHAR ini[MAX_PATH];
  WCHAR printer[kInstNameChars];
  SettingsPlace(inst, ini, printer);
  // Read after the possible reset, so the slot count starts from the list as it now stands.
  uint32_t count = printer[0] != 0 ? IniReadInt(printer, u"Count", 0, ini) : 0;
  const uint32_t n = IniReadInt(section, u"NumDeficonfiles", static_cast<int>(kListMissing), listFile);
  // This return comes after the reset and before the "DrvInstPresetDone" mark, so a list without
  // files can clear the presets but is not marked as installed.
  if (n == 0 || n == kListMissing) return 1;

  if (!PathHasDrive(ini)) {
    result = 0;
  } else {
    for (uint32_t i = 1; i <= n && i <= kListMaxKeys; ++i) {
      WCHAR key[32];
      FormatListKey(key, i);
      WCHAR listed[MAX_PATH];
      IniReadString(section, key, u"", listed, MAX_PATH, listFile);
      // An unreadable entry is passed over and the walk goes on, whereas the rebuild gives up on
      // one. The reference is resolved in place, so the steps below see the resolved path.
      if (listed[0] == 0 || !PathResolveFileRef(listed, MAX_PATH, inst)) continue;
      WCHAR local[MAX_PATH] = {};
      if (!PathBuildLocalSettingFile(local, listed, MAX_PATH, inst) || local[0] == 0) continue;
      if (!ListAcceptPresetFile(local, inst)) continue;

      if (registering) {
        WCHAR name[kNameChars];
        WCHAR comment[kNameChars];
        SetFileReadPresetName(listed, section, name, comment);
        bool full = false;
        if ((flags & kInstallFiltered) != 0) {
          if (SetFilePassesFilters(listed, inst)) {
            // With filtering, setup registers each file that passes. Otherwise a file is added
            // only under the only-new flag, when its local name is not among the entries and it is
            // not the first in the list.
            if ((flags & kInstallSetup) != 0) {
              full = count + 1 > kPresetListMax;
              if (!full) count += ListAddPresetIfAllowed(local, name, comment, flags, inst);
            } else if (!ListFindPresetEntry(local, entryCount, entries, nullptr) && i != 1 &&
                       (flags & kInstallOnlyNew) != 0) {
              // The limit is tested before adding: with 15 entries 15 + 1 is not above 16 and the
              // file goes in, but the next one meets 16 + 1 and ends the walk.
              full = count + 1 > kPresetListMax;
              if (!full) {
                count += ListAddPresetIfAllowed(local, name, comment, flags, inst);
                // Flags 0xC1 have no import flag, so this is where a newly added preset gets its
                // local file, unless the header check already accepts one.
                if (!SetFileCheckHeader(local, printer, 1, inst, nullptr, nullptr, 0, 0)) {
                  SetFileImport(local, listed, 4, inst);
                }
              }
            }
          }
        } else if (SetFileIsEnabled(listed, inst)) {
          // Without filtering only the file's enabled state decides. A disabled file is left out
          // of the list but still reaches the import, copy and delete steps.
          full = count + 1 > kPresetListMax;
          if (!full) count += ListAddPresetIfAllowed(local, name, comment, flags, inst);
        }
        // Leaves the whole walk, so the import, copy and delete steps are skipped for this file as
        // well as for those after it.
        if (full) break;
        if ((flags & kInstallImport) != 0) SetFileImport(local, listed, 4, inst);
      }

      if ((flags & kInstallCopy) != 0) result = SetFileInstallListedCopy(listed, local, flags, inst);
      // Deletion comes last because the steps above may have just created or updated the local
      // file.
      if ((flags & kInstallDeleteLocal) != 0) PathDeleteFile(local);
    }
  }
  if ((flags & kInstallSetup) != 0 && result != 0) IniWriteInt(listFile, section, 1, u"DrvInstPresetDone");
  return result;
}

int ListRebuildPresets(SettingsInstance* inst) { return ListRebuildPresetsWithSteps(inst, nullptr); }

// Works in stages: read the entries and the listed files into memory, judge each entry, ask for
// confirmation, and only then rewrite the list. Every return before the reset leaves the stored
// list as it was.
int ListRebuildPresetsWithSteps(SettingsInstance* inst, const PresetRebuildSteps* steps) {
  const PresetRebuildSteps none;
  if (steps == nullptr) steps = &none;
  if (inst == nullptr || inst->state == nullptr) return 0;
  WCHAR ini[MAX_PATH];
  WCHAR printer[kInstNameChars];
  if (!SettingsPlace(inst, ini, printer)) return 0;
  const uint32_t count = IniReadInt(printer, u"Count", 0, ini);
  if (count > kRebuildMaxEntries) return 0;

  WCHAR listFile[MAX_PATH];
  if (!ListGetDefaultListFile(listFile, inst)) return 0;
  WCHAR language[kInstNameChars];
  const WCHAR* code = IniCopyLanguageCode(inst);
  if (code == nullptr || !StrCopyW(language, kInstNameChars, code)) return 0;
  const uint32_t n = IniReadInt(language, u"NumDeficonfiles", static_cast<int>(kListMissing), listFile);
  if (n == kListMissing) return 0;
  const uint32_t listedCount = n < kListMaxKeys ? n : kListMaxKeys;

  // At least one element is requested, so a null pointer means a failed allocation even when the
  // list is empty.
  auto* entries = static_cast<PresetListEntry*>(MemAllocZeroed(sizeof(PresetListEntry) * (count > 0 ? count : 1)));
  auto* listed = static_cast<WCHAR*>(MemAllocZeroed(sizeof(WCHAR) * MAX_PATH * (listedCount > 0 ? listedCount : 1)));
  const auto done = [&](int r) {
    MemFree(entries);
    MemFree(listed);
    return r;
  };
  if (entries == nullptr || listed == nullptr) return done(0);

  for (uint32_t e = 0; e < count; ++e) {
    PresetListEntry& entry = entries[e];
    WCHAR key[40];
    ListFormatPresetKey(key, 40, e, 0);
    IniReadString(printer, key, u"", entry.path, MAX_PATH, ini);
    ListFormatPresetKey(key, 40, e, 1);
    IniReadString(printer, key, u"", entry.name, 513, ini);
    ListFormatPresetKey(key, 40, e, 2);
    IniReadString(printer, key, u"", entry.comment, 513, ini);
    // Listed files are named "ysd" and local presets "ysr". With the extension changed, an entry
    // "alpha.ysr" can be matched with the listed "alpha.ysd".
    PathSetDataFileExt(entry.dataPath, entry.path);
  }
  for (uint32_t i = 1; i <= listedCount; ++i) {
    WCHAR key[32];
    FormatListKey(key, i);
    WCHAR* slot = listed + static_cast<size_t>(i - 1) * MAX_PATH;
    IniReadString(language, key, u"", slot, MAX_PATH, listFile);
    if (slot[0] == 0 || !PathResolveFileRef(slot, MAX_PATH, inst)) return done(0);
  }

  bool anyDropped = false;
  for (uint32_t e = 0; e < count; ++e) {
    PresetListEntry& entry = entries[e];
    int extLength = 0;
    const WCHAR* ext = PathGetExtension(entry.path, &extLength);
    bool stays = true;
    if (!ListIsSafeSettingPath(entry.path)) {
      // A path no reader of the list may use is dropped.
      stays = false;
    } else if (extLength == 3 && ext[0] == u'y' && ext[1] == u's' && ext[2] == u'r') {
      bool fromList = false;
      for (uint32_t i = 0; i < listedCount && !fromList; ++i) {
        fromList = FileNamesEqual(entry.dataPath, listed + static_cast<size_t>(i) * MAX_PATH);
      }
      // Only a local preset that came from the default list is tested again; a user's own "ysr"
      // preset stays without a test.
      if (fromList) stays = SetFileEvalConditions(entry.path, inst) && SetFileAllowsTintBlock(entry.path, inst);
    } else if (steps->otherTest != nullptr) {
      stays = steps->otherTest(entry.path, inst) != 0;
    } else {
      stays = ListPresetPassesAlert(entry.path, inst) != 0;
    }
    entry.dropped = stays ? 0 : 1;
    anyDropped = anyDropped || !stays;
  }
  if (anyDropped && steps->confirmDrops != nullptr && !steps->confirmDrops(inst)) return done(0);

  UcfPresetListReset(inst);
  for (uint32_t e = 0; e < count; ++e) {
    if (entries[e].dropped == 0) UcfPresetListAdd(inst, entries[e].path, entries[e].name, entries[e].comment);
  }
  // Flags 0xC1 keep the list just written. The entries still include the dropped ones, so the walk
  // does not add a dropped preset again. The walk finishes before done frees the buffers.
  return done(SetFileInstallDefaults(listFile, language, 0xC1, inst, count, entries));
}
