/*
 * Maintains the lists the settings pages offer: presets, quality sets, stamps and free sizes. An
 * entry is found through a key in the printer section of the settings INI, or through a section of
 * its own, and its contents are loaded into the instance's current settings or saved from them.
 * Since loading overwrites those settings, loops that walk a whole list run inside an UndoPoint.
 * SectionSwap puts another section name in force while a file is loaded. Preset snapshots stand in
 * for reading a file again, so saving a preset or deleting a stamp has to free them. ListReloadAll
 * runs the reloads of all four lists in turn.
 */
#include "ui/services/ui_lists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/user.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/model/upcalls.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/driver_paths.h"
#include "ui/services/instance_guards.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/printer_items.h"
#include "ui/services/setting_file_ui.h"

namespace {

constexpr int kPathChars = 260;
constexpr int kTextChars = 1025;
constexpr int kKeyChars = 48;
// Valid preset slots are 0 to 15; slot 0 also serves as the fallback when another preset cannot be
// loaded.
constexpr int kPresetSlots = 16;
constexpr int kQualitySlots = 8;
// The sizes count the terminating zero: 36 bytes of name, and 512 bytes of comment below.
constexpr uint32_t kPresetNameBytes = 37;
constexpr uint32_t kPresetCommentBytes = 513;
constexpr uint32_t kFreeSizeNameBytes = 64;
// The names run from user0000.yst to user9999.yst, which is as far as four digits go.
constexpr uint32_t kUserFileNames = 10000;

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }
bool IsSlot(int slot) { return slot >= 0 && slot < kPresetSlots; }

// The settings INI and the printer section of the instance; false when
// either is unknown.
bool Place(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH], const WCHAR** section) {
  if (!Ready(inst)) return false;
  const WCHAR* path = PathGetSettingsIni(inst);
  // The path is copied into the caller's array, so later calls need not rely on how long the
  // returned pointer stays valid.
  if (path == nullptr || path[0] == 0 || !StrCopyW(ini, MAX_PATH, path)) return false;
  *section = IniGetPrinterSectionCached(inst);
  return *section != nullptr && (*section)[0] != 0;
}

void ReadKey(SettingsInstance* inst, const WCHAR* key, WCHAR* out, int size) {
  // Emptied first, so a null key or an unknown INI or section reads as an empty string, just like
  // a missing entry. size must be at least 1.
  out[0] = 0;
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (key != nullptr && Place(inst, ini, &section)) IniReadString(section, key, u"", out, static_cast<DWORD>(size), ini);
}

void WriteKey(SettingsInstance* inst, const WCHAR* key, const WCHAR* value) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  // With no INI or section the write is dropped without notice, so callers cannot tell that
  // nothing was stored.
  if (key != nullptr && Place(inst, ini, &section)) IniWriteString(section, key, value, ini);
}

// key + suffix ("Name", "Comment") into out; false when it does not fit.
bool KeyWith(const WCHAR* key, const WCHAR* suffix, WCHAR (&out)[kKeyChars]) {
  // The joined key must fit kKeyChars with its terminator; when it does not, callers skip that
  // entry and do not use a truncated key.
  return StrCopyW(out, kKeyChars, key) && StrCatW(out, kKeyChars, suffix);
}

void PresetKey(WCHAR (&out)[kKeyChars], int slot) { ListFormatPresetKey(out, kKeyChars, static_cast<uint32_t>(slot), 0); }

// The path of a list key: empty when missing or when it is no setting file
// the lists may use (the library's rule for every list path).
void ReadPath(SettingsInstance* inst, const WCHAR* key, WCHAR (&path)[kPathChars]) {
  ReadKey(inst, key, path, kPathChars);
  if (path[0] != 0 && !ListIsSafeSettingPath(path)) path[0] = 0;
}

// The item's bytes in the current settings and their count.
uint8_t* ItemBytes(SettingsInstance* inst, uint32_t id, uint32_t* length) {
  SettingItem* item = ItemFind(inst, id);
  // *length is left untouched here, so callers set it to 0 beforehand.
  if (item == nullptr) return nullptr;
  *length = ItemLength(item);
  // The pointer goes straight into the current settings, so writing through it changes them.
  return ItemAddrCurrent(inst, item);
}

// Stores text as ANSI of at most size - 1 bytes into an ANSI text item.
void PutAnsiItem(SettingsInstance* inst, uint32_t id, const WCHAR* text, uint32_t size) {
  uint32_t length = 0;
  uint8_t* at = ItemBytes(inst, id, &length);
  if (at == nullptr || length == 0) return;
  char ansi[kPresetCommentBytes] = {};
  // The smallest of the three limits holds. With a size of 37 and an item of 64 bytes, at most 36
  // bytes of text and a zero are converted.
  StrWideToAnsi(ansi, text, static_cast<int>(std::min({size, length, kPresetCommentBytes})));
  // The whole item is cleared, so a shorter text leaves no tail of the old one behind.
  std::memset(at, 0, length);
  std::memcpy(at, ansi, std::min(length, kPresetCommentBytes));
}

// An ANSI text item as UTF-16.
void GetAnsiItem(SettingsInstance* inst, uint32_t id, WCHAR* out, int size) {
  out[0] = 0;
  uint32_t length = 0;
  const uint8_t* at = ItemBytes(inst, id, &length);
  if (at == nullptr || length == 0) return;
  // One byte more than is ever copied, so an item filled to its last byte still ends in a zero.
  char ansi[kPresetCommentBytes + 1] = {};
  std::memcpy(ansi, at, std::min(length, kPresetCommentBytes));
  StrAnsiToWide(out, ansi, size);
}

// Items 925 and 926 from <key>Name and <key>Comment.
void LoadPresetNames(SettingsInstance* inst, const WCHAR* key) {
  WCHAR nameKey[kKeyChars], commentKey[kKeyChars];
  WCHAR text[kTextChars];
  if (KeyWith(key, u"Name", nameKey)) {
    // A missing entry reads as empty and is stored as such, so the name of the preset loaded
    // before does not linger.
    ReadKey(inst, nameKey, text, kTextChars);
    PutAnsiItem(inst, Item::wdmPresetName, text, kPresetNameBytes);
  }
  if (KeyWith(key, u"Comment", commentKey)) {
    ReadKey(inst, commentKey, text, kTextChars);
    PutAnsiItem(inst, Item::wdmPresetComment, text, kPresetCommentBytes);
  }
}

// The watermark of a loaded preset: its stamp is loaded again when it is
// still in the list, else the watermark is switched off.
void CheckPresetStamp(SettingsInstance* inst) {
  const uint64_t stamp = ItemGetCodeById(inst, Item::zdmWmID);
  // Stamps are indexed from 0, so with three in the list 0 to 2 pass, while 3 switches the
  // watermark off.
  if (ItemGetCodeById(inst, Item::zdmFuncSelectWaterMark) != 0 && stamp < ListGetStampCount(inst)) {
    const uint64_t kind = ItemGetCodeById(inst, Item::zdmWmKind);
    // A kind outside 1 to 3 loads no stamp but leaves the watermark switched on.
    if (kind >= 1 && kind <= 3) {
      ListLoadStamp(inst, static_cast<int>(stamp));
      // Written again after the load, so the item holds the index read above whatever the loaded
      // stamp brought with it.
      ItemSetCodeById(inst, Item::zdmWmID, stamp);
    }
  } else {
    ItemSetCodeById(inst, Item::zdmFuncSelectWaterMark, 0);
    ItemSetCodeById(inst, Item::zdmWmID, 0);
  }
}

// Message 10023 about file. A "%s" in the text names the file; the text is
// never used as a format of its own.
void ShowPresetWarning(SettingsInstance* inst, const WCHAR* file) {
  WCHAR text[kTextChars] = {};
  ResLoadString(inst, kMsgPresetFileUnusable, text, kTextChars, 1);
  std::u16string shown(text);
  const size_t at = shown.find(u"%s");
  // Just the first "%s" is replaced, by plain text substitution, so percent signs in the file name
  // have no effect.
  if (at != std::u16string::npos) shown.replace(at, 2, file != nullptr ? file : u"");
  // The message is cut to 1024 characters, for instance when a long path was inserted.
  if (shown.size() >= static_cast<size_t>(kTextChars)) shown.resize(kTextChars - 1);
  MessageBoxW(GetActiveWindow(), shown.c_str(), IniGetPrinterSectionCached(inst), MB_OK | MB_ICONWARNING);
}

// The language section of a file: its "key" value.
void ReadLanguageValue(SettingsInstance* inst, const WCHAR* file, const WCHAR* key, WCHAR* out, int size) {
  out[0] = 0;
  const WCHAR* language = IniGetLanguageSection(inst);
  if (file != nullptr && file[0] != 0 && language != nullptr && language[0] != 0)
    IniReadString(language, key, u"", out, static_cast<DWORD>(size), file);
}

// The model-info INI (through the cached driver record), copied.
bool ModelInfoIni(SettingsInstance* inst, WCHAR (&out)[MAX_PATH]) {
  const WCHAR* path = PathGetModelInfoIniWithInfo(inst, inst->state->driverInfo);
  return path != nullptr && path[0] != 0 && StrCopyW(out, MAX_PATH, path);
}

// Loads a section of a file into the instance under the given section name.
int LoadSectionOf(SettingsInstance* inst, const WCHAR* file, const WCHAR* section, uint32_t flags) {
  if (!Ready(inst) || file == nullptr || file[0] == 0) return 0;
  // The swap lasts until the return, so the load runs while the other section name is in force. If
  // it fails, nothing is loaded and the result is 0.
  SectionSwap swap(inst, section);
  return swap.ok() ? SetFileLoadUi(inst->printer, file, flags, inst) : 0;
}

}  // namespace

// ---- Presets ---------------------------------------------------------------

int ListPresetIsWritable(SettingsInstance* inst, const WCHAR* presetFile) {
  // Without a file or printer section there is no mark to read, and the preset counts as writable.
  // Only a Readonly value of exactly 1 makes it read-only.
  if (!Ready(inst) || presetFile == nullptr) return 1;
  const WCHAR* section = IniGetPrinterSection(inst);
  if (section == nullptr || section[0] == 0) return 1;
  return IniReadInt(section, u"Readonly", 0, presetFile) == 1 ? 0 : 1;
}

int ListPresetIsWritableByIndex(SettingsInstance* inst, int slot) {
  // An index outside the slots is not writable, the opposite of the default for a missing file in
  // ListPresetIsWritable.
  if (!IsSlot(slot)) return 0;
  WCHAR key[kKeyChars];
  PresetKey(key, slot);
  WCHAR path[kPathChars];
  ReadKey(inst, key, path, kPathChars);
  return ListPresetIsWritable(inst, path);
}

// buffer must hold kTextChars characters. It comes back empty when the folder or section is
// unknown, when the path does not fit, or when no name is free.
void ListNewUserFileName(SettingsInstance* inst, WCHAR* buffer) {
  if (buffer == nullptr) return;
  buffer[0] = 0;
  if (!Ready(inst)) return;
  WCHAR folder[MAX_PATH] = {};
  // On a terminal server users get their own folder, except when setup is the caller; otherwise
  // the settings folder is used.
  const bool perUser =
      EnvIsTerminalServerCached(inst->printer) != 0 && (inst->state->callerKind & kCallerKindSetup) == 0;
  const int n = perUser ? PathGetUserFolder(inst, folder, MAX_PATH) : PathGetSettingsFolder(inst, folder, MAX_PATH);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (n <= 0 || section == nullptr) return;
  for (uint32_t i = 0; i < kUserFileNames; ++i) {
    WCHAR candidate[kTextChars];
    if (StrFormatW(candidate, kTextChars, u"%s\\user%04u.yst", folder, i) < 0) return;
    // A name is free when its file has no YstMachine value, or 0, in this printer's section.
    // Nothing is reserved here: the name stays free until a file with that value is written.
    if (IniReadInt(section, u"YstMachine", 0, candidate) == 0) {
      StrCopyW(buffer, kTextChars, candidate);
      return;
    }
  }
  // Every name is in use: none is handed out, so no preset is overwritten.
}

void ListAssignUserFile(SettingsInstance* inst, int slot) {
  // Entry 0 names the driver's defaults and keeps its file.
  if (!Ready(inst) || !IsSlot(slot) || slot == 0) return;
  WCHAR key[kKeyChars];
  PresetKey(key, slot);
  // The path is built in the state's shared text buffer, so it overwrites what was there and
  // remains there afterwards.
  WCHAR* path = inst->state->text;
  ReadKey(inst, key, path, kPathChars);
  if (path[0] == 0) {
    ListNewUserFileName(inst, path);
    if (path[0] != 0) WriteKey(inst, key, path);
  }
  const size_t length = StrLenW(path, kInstTextChars);
  // A path ending in R or r is replaced by a new user file even though the entry was filled: one
  // ending in ".ysr" is replaced, one ending in ".yst" is kept. If no name is free, the entry
  // keeps its old path.
  if (length >= 3 && (path[length - 1] == u'R' || path[length - 1] == u'r')) {
    ListNewUserFileName(inst, path);
    if (path[0] != 0) WriteKey(inst, key, path);
  }
}

// Hands out the item's own bytes in the current settings, or null when the item is missing. The
// length is not passed on, so a writer has to keep within the item's size.
uint8_t* ListPresetNameBuffer(SettingsInstance* inst) {
  uint32_t length = 0;
  return ItemBytes(inst, Item::wdmPresetName, &length);
}

uint8_t* ListPresetCommentBuffer(SettingsInstance* inst) {
  uint32_t length = 0;
  return ItemBytes(inst, Item::wdmPresetComment, &length);
}

void ListLoadPresetByKeyUi(SettingsInstance* inst, const WCHAR* key) {
  if (!Ready(inst) || key == nullptr) return;
  // When the snapshot can be applied, neither the file nor the name keys are read. This works
  // because the capture below is made after the names and the stamp check.
  if (ListPresetSnapshot(inst, key, kPresetSnapshotApply) == 1) return;
  WCHAR firstKey[kKeyChars];
  PresetKey(firstKey, 0);
  WCHAR path[kPathChars];
  // Read with ReadKey and not ReadPath: a path the lists may not use must stay visible here, so
  // that it leads to the warning and does not pass for an empty entry.
  ReadKey(inst, key, path, kPathChars);
  // An entry without a file falls back to slot 0, the driver's defaults.
  if (path[0] == 0) ReadKey(inst, firstKey, path, kPathChars);
  // Reset first, so that the status read below belongs to this load and not to an earlier one.
  InstSetFileLoadStatus(inst, 0);
  if (ListIsSafeSettingPath(path))
    SetFileLoadUi(inst->printer, path, kSetFileNotPlain | kSetFilePreset, inst);
  else
    InstSetFileLoadStatus(inst, 1);  // no setting file the lists may use: it does not fit
  const uint32_t status = InstGetFileLoadStatus(inst);
  const bool warn = status != 0;
  if (warn) {
    // Only a file that does not fit loses its entry; one that cannot be read
    // just now (held by another process) stays listed.
    if (status == 1) WriteKey(inst, key, u"");
    // Cleared before the fallback load. The decision to warn was already taken from the failed
    // load, so the fallback cannot change it.
    InstSetFileLoadStatus(inst, 0);
    WCHAR first[kPathChars];
    ReadPath(inst, firstKey, first);
    if (first[0] != 0) SetFileLoadUi(inst->printer, first, kSetFilePreset, inst);
  }
  LoadPresetNames(inst, key);
  CheckPresetStamp(inst);
  ListPresetSnapshot(inst, key, kPresetSnapshotCapture);
  // The box holds up the call until the user closes it, so it comes after the fallback, the names
  // and the snapshot are settled.
  if (warn) ShowPresetWarning(inst, path);
  kSettingsUpcalls.UcfRevalidateChapters(inst);
}

void ListLoadPresetUi(SettingsInstance* inst, int slot) {
  if (!Ready(inst)) return;
  if (IsSlot(slot)) {
    WCHAR key[kKeyChars];
    PresetKey(key, slot);
    ListLoadPresetByKeyUi(inst, key);
    return;
  }
  // A slot outside 0 to 15 means no preset: its name and comment are blanked and the other
  // settings stay as they are.
  PutAnsiItem(inst, Item::wdmPresetName, u"", kPresetNameBytes);
  PutAnsiItem(inst, Item::wdmPresetComment, u"", kPresetCommentBytes);
}

void ListLoadPresetDataFile(SettingsInstance* inst, int slot) {
  if (!Ready(inst) || !IsSlot(slot)) return;
  WCHAR key[kKeyChars];
  PresetKey(key, slot);
  WCHAR path[kPathChars];
  ReadKey(inst, key, path, kPathChars);
  if (path[0] == 0) return;
  const WCHAR* name = PathGetFileName(path);
  int extLength = 0;
  if (PathGetExtension(name, &extLength) == name) return;  // a name without '.' has no data file
  WCHAR dataName[kPathChars];
  // The preset's file name, without its folder, gets the data file's extension and is then looked
  // up among the settings files. If that file does not exist, the function leaves before it
  // touches any setting.
  if (!PathSetDataFileExt(dataName, name, kPathChars)) return;
  WCHAR file[kTextChars] = {};
  PathBuildSettingsFile(file, kTextChars, dataName, inst);
  if (file[0] == 0 || !PathFileExists(file)) return;
  if (ListPresetSnapshot(inst, key, kPresetSnapshotApply) == 1) return;
  {
    WCHAR language[kInstNameChars] = {};
    const WCHAR* code = IniCopyLanguageCode(inst);
    if (code == nullptr || !StrCopyW(language, kInstNameChars, code)) return;
    // The data file is loaded under the language code as section name, copied above so the swap
    // has its own text. The inner block ends the swap before LoadPresetNames reads its keys.
    SectionSwap swap(inst, language);
    if (swap.ok()) SetFileLoadUi(inst->printer, file, kSetFileNotPlain | kSetFilePreset, inst);
  }
  LoadPresetNames(inst, key);
  CheckPresetStamp(inst);
  ListPresetSnapshot(inst, key, kPresetSnapshotCapture);
  kSettingsUpcalls.UcfRevalidateChapters(inst);
}

void SavePreset(SettingsInstance* inst, const WCHAR* key) {
  if (!Ready(inst) || key == nullptr) return;
  WCHAR path[kPathChars];
  ReadPath(inst, key, path);
  // An empty or unusable path skips just the file; the name and comment are still written to the
  // INI.
  if (path[0] != 0) SetFileSave(inst->printer, path, kSetFilePreset, inst);
  WCHAR nameKey[kKeyChars], commentKey[kKeyChars];
  WCHAR text[kTextChars];
  if (KeyWith(key, u"Name", nameKey)) {
    GetAnsiItem(inst, Item::wdmPresetName, text, kTextChars);
    WriteKey(inst, nameKey, text);
  }
  if (KeyWith(key, u"Comment", commentKey)) {
    GetAnsiItem(inst, Item::wdmPresetComment, text, kTextChars);
    WriteKey(inst, commentKey, text);
  }
  // Captured settings may predate this save, so they are dropped and the next load has to read the
  // file.
  ListPresetSnapshot(inst, nullptr, kPresetSnapshotFree);
}

void ListSavePreset(SettingsInstance* inst, int slot) {
  if (!IsSlot(slot)) return;
  WCHAR key[kKeyChars];
  PresetKey(key, slot);
  SavePreset(inst, key);
}

void ReloadPresetList(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  UndoPoint undo(inst);
  // Indexes past the last slot name no preset: nothing would be loaded or saved.
  const int count = static_cast<int>(std::min<uint32_t>(ListGetPresetCount(inst), kPresetSlots));
  for (int i = 0; i < count; ++i) {
    WCHAR key[kKeyChars];
    PresetKey(key, i);
    WCHAR path[kPathChars];
    ReadPath(inst, key, path);
    WCHAR readOnly[16] = {};
    const WCHAR* section = IniGetPrinterSectionCached(inst);
    // The Readonly mark is fetched as text before the save rewrites the file and put back
    // afterwards. An absent mark stays absent, because an empty value is not written.
    if (path[0] != 0 && section != nullptr) IniReadString(section, u"Readonly", u"", readOnly, 16, path);
    // The order matters. ListLoadPresetUi first asks for the key's snapshot, so one captured by
    // this data-file load can answer it, and the save then writes the data file's settings into
    // the preset's own file.
    ListLoadPresetDataFile(inst, i);
    ListLoadPresetUi(inst, i);
    ListSavePreset(inst, i);
    if (readOnly[0] != 0 && section != nullptr) IniWriteString(section, u"Readonly", readOnly, path);
  }
}

// ---- Quality sets ------------------------------------------------------------

void ListFormatQualityKeyUi(WCHAR* buffer, int index, int part) {
  if (buffer == nullptr) return;
  // Index 3 gives "QualityList3Name" for part 1 and "QualityList3" for other parts. The buffer
  // must hold kQualityKeyChars characters.
  StrFormatW(buffer, kQualityKeyChars, part == 1 ? u"QualityList%dName" : u"QualityList%d", index);
}

void ListAppendQuality(SettingsInstance* inst, const WCHAR* path, const WCHAR* name) {
  if (!Ready(inst) || !ListIsSafeSettingPath(path)) return;
  const WCHAR* iniPath = PathGetSettingsIniWithInfo(inst, inst->state->printerInfo, inst->state->driverInfo);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  WCHAR ini[MAX_PATH];
  if (iniPath == nullptr || iniPath[0] == 0 || !StrCopyW(ini, MAX_PATH, iniPath) || section == nullptr ||
      section[0] == 0)
    return;
  // The count is also the index of the new entry: with a count of 2 the set goes to QualityList2
  // and QualityList2Name, and the count becomes 3.
  const int n = static_cast<int>(IniReadInt(section, u"QualityCount", 0, ini));
  WCHAR key[kQualityKeyChars];
  ListFormatQualityKeyUi(key, n, 0);
  IniWriteString(section, key, path, ini);
  ListFormatQualityKeyUi(key, n, 1);
  IniWriteString(section, key, name != nullptr ? name : u"", ini);
  // Written last, so the count does not cover the entry before its path and name are stored.
  IniWriteInt(ini, section, n + 1, u"QualityCount");
}

void ListAssignQualityFile(SettingsInstance* inst, int slot) {
  if (!Ready(inst) || slot < 0 || slot >= kQualitySlots) return;
  const WCHAR* iniPath = PathGetSettingsIniWithInfo(inst, inst->state->printerInfo, inst->state->driverInfo);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  WCHAR ini[MAX_PATH];
  if (iniPath == nullptr || iniPath[0] == 0 || !StrCopyW(ini, MAX_PATH, iniPath) || section == nullptr ||
      section[0] == 0)
    return;
  WCHAR key[kQualityKeyChars];
  ListFormatQualityKeyUi(key, slot, 0);
  WCHAR path[kPathChars] = {};
  IniReadString(section, key, u"", path, kPathChars, ini);
  // An existing path is kept; only an empty slot gets a new user file. When no name is free, the
  // count is left alone too.
  if (path[0] == 0) {
    WCHAR fresh[kTextChars] = {};
    ListNewUserFileName(inst, fresh);
    if (fresh[0] == 0) return;
    IniWriteString(section, key, fresh, ini);
  }
  const int count = static_cast<int>(IniReadInt(section, u"QualityCount", 0, ini));
  // The count is raised but not lowered: with a count of 3, slot 5 makes it 6, while slot 1 leaves
  // it at 3.
  if (count <= slot) IniWriteInt(ini, section, slot + 1, u"QualityCount");
}

// Wraps ListAppendQuality in a signature with two ignored arguments. The result is 1 even when the
// path was refused and nothing was added.
int ListAppendQualityNamed(void*, const WCHAR* path, const WCHAR* name, void*, SettingsInstance* inst) {
  ListAppendQuality(inst, path, name != nullptr ? name : u"NoName");
  return 1;
}

void ListResetQualityCount(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  const WCHAR* ini = PathGetSettingsIniWithInfo(inst, inst->state->printerInfo, inst->state->driverInfo);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (ini != nullptr && ini[0] != 0 && section != nullptr && section[0] != 0)
    IniWriteString(section, u"QualityCount", u"0", ini);
}

// The result is 0 in either case; the name is returned in buffer, which must hold MAX_PATH
// characters and is empty when nothing was found.
int ListReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  if (file != nullptr && section != nullptr) IniReadString(section, u"qualityname", u"", buffer, MAX_PATH, file);
  return 0;
}

void ListReloadQualities(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  UndoPoint undo(inst);
  const int count = static_cast<int>(ListGetQualityRows(inst));
  for (int i = 0; i < count; ++i) {
    // Both loads fill the same current settings, and the save then stores the outcome under the
    // same index, so this order must be kept.
    ListLoadUserQuality(inst, i);
    ListLoadQuality(inst, i);
    ListSaveQuality(inst, i);
  }
}

void ListLoadQualityUi(SettingsInstance* inst, int index) {
  WCHAR key[kQualityKeyChars];
  ListFormatQualityKeyUi(key, index, 0);
  ListLoadQualityNameByKey(inst, key);
}

void ListLoadQualityNameByKey(SettingsInstance* inst, const WCHAR* key) {
  if (!Ready(inst) || key == nullptr) return;
  WCHAR path[kPathChars];
  ReadPath(inst, key, path);
  if (path[0] == 0) return;
  WCHAR local[MAX_PATH] = {}, quality[MAX_PATH] = {};
  // The name does not come from the listed file itself: its path is mapped to the local setting
  // file, then given the quality extension. If either step fails, the item keeps its old name.
  if (!PathBuildLocalSettingFile(local, path, MAX_PATH, inst) || !PathSetQualityExt(quality, local, MAX_PATH)) return;
  WCHAR name[kPathChars];
  ReadLanguageValue(inst, quality, u"qualityname", name, kPathChars);
  // If the file has no name for this language, the item is set to an empty string.
  if (SettingItem* item = ItemFind(inst, Item::wdmUserSetName)) ItemSetString(inst, item, name);
}

// ---- Stamps ----------------------------------------------------------------

void ListDeleteStamp(SettingsInstance* inst, int index) {
  if (!Ready(inst)) return;
  // The row count is taken before ListSetStampCount sets it to 0 below; both the loop bound and
  // the final count depend on it.
  const int count = static_cast<int>(ListGetStampRows(inst));
  if (index < 0 || index >= count) return;
  {
    UndoPoint undo(inst);
    ListSetStampCount(inst, 0);
    // Closes the gap by moving later stamps down one place. Deleting index 1 of 4 copies 2 to 1
    // and 3 to 2, and the count becomes 3. Going upwards ensures that a stamp is copied before its
    // place is overwritten.
    for (int c = index + 1; c < count; ++c) {
      ListLoadStamp(inst, c);
      ListSaveStamp(inst, c - 1);
    }
  }
  ListSetStampCount(inst, count - 1);
  // Presets refer to a stamp by its index, and the later indexes have just moved, so captured
  // settings could point to the wrong stamp.
  ListPresetSnapshot(inst, nullptr, kPresetSnapshotFree);
}

void ListReloadStamps(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  UndoPoint undo(inst);
  const int count = static_cast<int>(ListGetStampRows(inst));
  for (int i = 0; i < count; ++i) {
    // Each stamp is loaded and saved back under its own index, so the order and the count do not
    // change.
    ListLoadStamp(inst, i);
    ListSaveStamp(inst, i);
  }
}

int ListGetDefaultStampCount(SettingsInstance* inst) {
  if (!Ready(inst)) return 0;
  WCHAR ini[MAX_PATH];
  const WCHAR* language = IniGetLanguageSection(inst);
  // The count comes from the model-info INI under the language section, not from the user's own
  // list; anything missing gives 0.
  if (!ModelInfoIni(inst, ini) || language == nullptr || language[0] == 0) return 0;
  return static_cast<int>(IniReadInt(language, u"StampCount", 0, ini));
}

void ListLoadDefaultStamp(SettingsInstance* inst, int index) {
  if (!Ready(inst)) return;
  WCHAR section[kInstNameChars] = {};
  ListFormatStampSection(section, kInstNameChars, index, inst);
  // An empty section name means that none could be formed for this index, and then nothing is
  // loaded.
  if (section[0] != 0) ListLoadDefaultStampSection(inst, section);
}

void ListLoadDefaultStampSection(SettingsInstance* inst, const WCHAR* section) {
  if (!Ready(inst)) return;
  WCHAR ini[MAX_PATH];
  if (ModelInfoIni(inst, ini)) LoadSectionOf(inst, ini, section, kSetFileStamp);
}

// Works without an instance: the caller names the file and section, where ListGetDefaultStampCount
// finds both for itself.
int ListReadStampCount(const WCHAR* file, const WCHAR* section, void*) {
  if (file == nullptr || section == nullptr) return 0;
  return static_cast<int>(IniReadInt(section, u"StampCount", 0, file));
}

int ListLoadStampFromFile(const WCHAR* file, void* unused, int index, SettingsInstance* inst) {
  if (!Ready(inst)) return 0;
  WCHAR section[kInstNameChars] = {};
  ListFormatStampSection(section, kInstNameChars, index, inst);
  // 0 covers both an unformed section name and a section that could not be put in force; otherwise
  // the loader's own result is returned.
  return section[0] != 0 ? ListLoadStampSectionFromFile(file, unused, section, inst) : 0;
}

int ListLoadStampSectionFromFile(const WCHAR* file, void*, const WCHAR* section, SettingsInstance* inst) {
  return LoadSectionOf(inst, file, section, kSetFileStamp);
}

// ---- Free sizes --------------------------------------------------------------

void ListLoadFreeSizeDefaults(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  const WCHAR* info = PathGetModelInfoIni(inst);
  WCHAR ini[MAX_PATH] = {};
  // When the model-info path is unknown, ini stays empty and the slots are still filled, with the
  // names from the resources and the built-in numbers.
  if (info != nullptr) StrCopyW(ini, MAX_PATH, info);
  struct Key {
    uint32_t item;
    const WCHAR* fallback;
    int32_t defaultValue;
  };
  // The order is fixed: values[0] to values[3] are assigned below as width, length, tray and
  // orientation.
  static constexpr Key kKeys[] = {{Item::wdmFreeSizeWidth, u"wdmFreeSizeWidth", 9921},
                                  {Item::wdmFreeSizeLength, u"wdmFreeSizeLength", 14031},
                                  {Item::wdmFreeSizeTray, u"wdmFreeSizeTray", 4},
                                  {Item::wdmFreeSizeOrient, u"wdmFreeSizeOrient", 1}};
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    FreeSizeSlot& slot = inst->state->freeSizeSlots[i];
    WCHAR text[kFreeSizeNameBytes] = {};
    // String ids follow the slot number, so slot 2 takes string 111. The text fills displayName
    // and userName; a second load with a different last argument fills displayName2.
    ResLoadString(inst, 109 + static_cast<uint32_t>(i), text, kFreeSizeNameBytes, 0);
    StrWideToAnsi(reinterpret_cast<char*>(slot.displayName), text, kFreeSizeNameBytes);
    StrWideToAnsi(slot.userName, text, kFreeSizeNameBytes);
    ResLoadString(inst, 109 + static_cast<uint32_t>(i), text, kFreeSizeNameBytes, 1);
    StrWideToAnsi(reinterpret_cast<char*>(slot.displayName2), text, kFreeSizeNameBytes);
    WCHAR section[kInstNameChars] = {};
    ListFormatFreeSizeSection(section, kInstNameChars, i, inst);
    int32_t values[4];
    for (int k = 0; k < 4; ++k) {
      const WCHAR* name = ItemKeyName(inst, kKeys[k].item);
      // The item's own key name is preferred; the fallback spelling covers an item for which no
      // name is known.
      if (name == nullptr || name[0] == 0) name = kKeys[k].fallback;
      values[k] = kKeys[k].defaultValue;
      if (ini[0] != 0 && section[0] != 0)
        values[k] = static_cast<int32_t>(IniReadInt(section, name, kKeys[k].defaultValue, ini));
    }
    slot.width = values[0];
    slot.length = values[1];
    // Tray and orientation are narrowed to 16 bits, while width and length keep all 32.
    slot.tray = static_cast<int16_t>(values[2]);
    slot.orientation = static_cast<int16_t>(values[3]);
  }
}

void ListRewriteFreeSizes(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  UndoPoint undo(inst);
  for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) {
    // Differs from ListReloadFreeSizes in this step alone: the slot is applied here, where the
    // other loads it before the save.
    ListApplyFreeSize(inst, slot);
    ListSaveFreeSize(inst, slot);
  }
}

void ListReloadFreeSizes(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  UndoPoint undo(inst);
  for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) {
    ListLoadFreeSize(inst, slot);
    ListSaveFreeSize(inst, slot);
  }
}

int ListGetDefaultFreeSizeCount(SettingsInstance* inst) {
  if (!Ready(inst)) return 0;
  WCHAR ini[MAX_PATH];
  const WCHAR* language = IniGetLanguageSection(inst);
  if (!ModelInfoIni(inst, ini) || language == nullptr || language[0] == 0) return 0;
  // All or nothing: a count of exactly 10 is accepted, while 9 or 12 is treated as no defaults at
  // all.
  return IniReadInt(language, u"FreeSizeCount", 0, ini) == 10 ? 10 : 0;
}

void ListSetFreeSizeCount(SettingsInstance* inst, int count) {
  if (!Ready(inst)) return;
  WCHAR ini[MAX_PATH];
  const WCHAR* path = PathGetSettingsIni(inst);
  const WCHAR* language = IniGetLanguageSection(inst);
  if (path == nullptr || path[0] == 0 || !StrCopyW(ini, MAX_PATH, path) || language == nullptr || language[0] == 0)
    return;
  // The count is kept under the language section of the settings INI, unlike QualityCount, which
  // is under the printer section.
  IniWriteInt(ini, language, count, u"FreeSizeCount");
}

void ListLoadDefaultFreeSize(SettingsInstance* inst, int slot) {
  if (!Ready(inst)) return;
  WCHAR section[kInstNameChars] = {};
  ListFormatFreeSizeSection(section, kInstNameChars, slot, inst);
  if (section[0] != 0) ListLoadDefaultFreeSizeSection(inst, section);
}

void ListLoadDefaultFreeSizeSection(SettingsInstance* inst, const WCHAR* section) {
  if (!Ready(inst)) return;
  WCHAR ini[MAX_PATH];
  if (!ModelInfoIni(inst, ini)) return;
  // Must stay in scope until SetFileLoadUi has run, because the load depends on the section name
  // it puts in force.
  SectionSwap swap(inst, section);
  if (!swap.ok()) return;
  // Name, width and length are zeroed first, so a section that lacks one of them does not leave
  // the previous size's value in place.
  for (uint32_t id : {Item::wdmFreeSizeName, Item::wdmFreeSizeWidth, Item::wdmFreeSizeLength})
    if (SettingItem* item = ItemFind(inst, id)) ItemWriteCurrent(inst, item, 0);
  SetFileLoadUi(inst->printer, ini, kSetFileFreeSize, inst);
}

BOOL CapsCustomSizeIsMetric(SettingsInstance* inst) {
  if (!Ready(inst)) return FALSE;
  // Both conditions must hold: metric units and a dmPaperSize of 256. Without a ready instance the
  // answer is FALSE.
  return ItemIsMetric(inst) == 1 && ItemGetValue(inst, Item::dmPaperSize) == 256 ? TRUE : FALSE;
}

// ---- Reload after a setting file changed ---------------------------------------

int ListReloadJobMergeKeys(SettingsInstance* inst) { return InstallCopyJobMergeKeys(inst, kJobMergeReset, nullptr); }

int ListReloadAll(HANDLE printer, SettingsInstance* inst) {
  // Returns 1 even when there is nothing to reload, so the result does not tell whether any work
  // was done.
  if (!Ready(inst)) return 1;
  // For a remote printer this step is skipped, but the lists below are still rewritten.
  if (!PrnIsRemote(inst)) PrnSaveItemsAndFonts(printer, inst);
  ListReloadJobMergeKeys(inst);
  // Presets are reloaded before stamps, so CheckPresetStamp compares their watermarks with the
  // stamp list as it stands before ListReloadStamps rewrites it.
  ReloadPresetList(inst);
  ListReloadQualities(inst);
  ListReloadStamps(inst);
  ListReloadFreeSizes(inst);
  return 1;
}
