// Preset and quality-set lists of the printer section of the settings INI,
// and the preset snapshots an instance keeps.
#include "settings/storage/setting_lists.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/upcalls.h"
#include "settings/settings_flavour.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Keeps the numbered preset and quality lists in the printer section of the settings INI and loads
// or saves the files they name. Most calls first resolve the INI path and section, then build a
// numbered key, and a path read from the list is checked before a setting file is opened. Loading
// a preset also stores the resulting item values in a snapshot slot of the instance, from which
// they can be applied again without the file. Adding to or resetting the preset list frees these
// snapshots, because they are tied to list numbers.
constexpr int kPathChars = 260;

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

// The settings INI and printer section of the instance; 0 when either is
// unknown.
int Place(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH], const WCHAR** section) {
  if (!Ready(inst)) return 0;
  const WCHAR* path = PathGetSettingsIni(inst);
  if (path == nullptr || path[0] == 0 || !StrCopyW(ini, MAX_PATH, path)) return 0;
  *section = IniGetPrinterSectionCached(inst);
  return *section != nullptr && (*section)[0] != 0 ? 1 : 0;
}

void FreeSnapshots(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  for (uint8_t*& slot : inst->state->presetSnapshots) {
    MemFree(slot);
    slot = nullptr;
  }
}

// Bytes before the values of a snapshot block: their count.
constexpr size_t kSnapshotHeader = 8;
// The count excludes the header itself: a block for 70 bytes of values is 78 bytes long and starts
// with 70.
size_t SnapshotBytes(const uint8_t* block) {
  uint64_t bytes = 0;
  std::memcpy(&bytes, block, kSnapshotHeader);
  return static_cast<size_t>(bytes);
}

// Either bit pair is enough: 0x04 or 0x80 qualifies, 0x30 does not. Sizing, capture and apply must
// all use this one test, because a snapshot holds bare values with nothing to say which item they
// belong to.
bool PresetRelevant(const SettingItem& item) { return (item.stateBits & 0x0c) != 0 || (item.stateBits & 0xc0) != 0; }

// Slot of a preset key P(0) to P(15), or -1.
int SnapshotSlot(const WCHAR* key) {
  if (key == nullptr) return -1;
  for (int n = 0; n < kInstPresetSnapshots; ++n) {
    WCHAR name[40];
    ListFormatPresetKey(name, 40, static_cast<uint32_t>(n), 0);
    // The comparison is case-sensitive, so a key spelled in another case has no slot and gets no
    // snapshot, although its preset can still be read.
    if (lstrcmpW(name, key) == 0) return n;
  }
  return -1;
}

// The path under key of the printer section, checked; 0 when there is none
// that may be used.
int ReadListPath(SettingsInstance* inst, const WCHAR* key, WCHAR (&path)[kPathChars]) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  path[0] = 0;
  if (key == nullptr || !Place(inst, ini, &section)) return 0;
  IniReadString(section, key, u"", path, kPathChars, ini);
  // A missing key reads as an empty string, which this check refuses as well. The buffer is
  // cleared on refusal so that no rejected path is left for the caller.
  if (!ListIsSafeSettingPath(path)) {
    path[0] = 0;
    return 0;
  }
  return 1;
}

bool EqualsNoCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

}  // namespace

// Accepts only an absolute path on a drive letter, shorter than 260 characters, without a ".."
// component and with one of the four setting-file extensions in any case. It looks at the text
// alone and does not ask whether the file exists.
int ListIsSafeSettingPath(const WCHAR* path) {
  if (path == nullptr) return 0;
  const WCHAR d = path[0];
  // The tests run left to right and stop at the first mismatch, so a string shorter than three
  // characters is not read past its terminator.
  if (!((d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z')) || path[1] != u':' || path[2] != u'\\') return 0;
  const size_t length = StrLenW(path, kPathChars);
  if (length >= kPathChars) return 0;
  // No ".." component.
  size_t start = 3;
  // Running to i == length closes the last component too. In "C:\a\..\b.yst" the component from 5
  // to 7 is two dots and the path is refused, while a name such as "a..b" passes because only
  // whole components count.
  for (size_t i = 3; i <= length; ++i) {
    if (i == length || path[i] == u'\\' || path[i] == u'/') {
      if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.') return 0;
      start = i + 1;
    }
  }
  if (length < 4 || path[length - 4] != u'.') return 0;
  const WCHAR* ext = path + length - 3;
  return EqualsNoCase(ext, u"yst") || EqualsNoCase(ext, u"ysr") || EqualsNoCase(ext, u"ysd") ||
                 EqualsNoCase(ext, u"ysq")
             ? 1
             : 0;
}

WCHAR* IniGetPrinterSectionCached(SettingsInstance* inst) {
  if (!Ready(inst)) return nullptr;
  return IniGetPrinterSectionWithInfo(inst, inst->state->printerInfo);
}

WCHAR* IniGetLanguageSection(SettingsInstance* inst) { return IniCopyLanguageCode(inst); }

// ---------------------------------------------------------------------------
// Presets

uint32_t ListGetPresetCount(SettingsInstance* inst) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (!Place(inst, ini, &section)) return 0;
  return IniReadInt(section, u"Count", 0, ini);
}

uint32_t ListGetPresetRows(SettingsInstance* inst) {
  const uint32_t count = ListGetPresetCount(inst);
  return count < kPresetListMax ? count : kPresetListMax;
}

void ListFormatPresetKey(WCHAR* buffer, int size, uint32_t n, int part) {
  static constexpr const WCHAR* kFormats[] = {u"PresetList%u", u"PresetList%uName", u"PresetList%uComment"};
  if (buffer == nullptr || size <= 0) return;
  // For n = 3 the keys are "PresetList3" for the path, "PresetList3Name" for part 1 and
  // "PresetList3Comment" for part 2. Any other part falls back to the path key.
  StrFormatW(buffer, static_cast<size_t>(size), kFormats[part == 1 ? 1 : part == 2 ? 2 : 0], n);
}

int UcfPresetListAdd(SettingsInstance* inst, const WCHAR* path, const WCHAR* name, const WCHAR* comment) {
  // A path that loading would refuse is not listed at all: an entry without
  // its file would show a preset that cannot be chosen.
  if (!Ready(inst) || !ListIsSafeSettingPath(path)) return 0;
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  int added = 0;
  if (Place(inst, ini, &section)) {
    // The old count is the number of the new entry, as entries start at 0: with Count = 2 the keys
    // of PresetList2 are written and Count becomes 3.
    const uint32_t n = IniReadInt(section, u"Count", 0, ini);
    const WCHAR* values[] = {path, name, comment};
    for (int part = 0; part < 3; ++part) {
      WCHAR key[40];
      ListFormatPresetKey(key, 40, n, part);
      IniWriteString(section, key, values[part] != nullptr ? values[part] : u"", ini);
    }
    // Written last, so readers that go by Count do not see the entry before its three keys are
    // there. Only this write decides the result.
    added = IniWriteInt(ini, section, static_cast<int32_t>(n + 1), u"Count") != 0 ? 1 : 0;
  }
  FreeSnapshots(inst);
  return added;
}

void UcfPresetListReset(SettingsInstance* inst) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  // Only the count is cleared. The old entry keys stay in the file and are overwritten as new
  // presets are added from number 0.
  if (Place(inst, ini, &section)) IniWriteString(section, u"Count", u"0", ini);
  FreeSnapshots(inst);
}

// Returns 1 only when a snapshot was really applied; capture, free and forget return 0 even when
// they succeed.
int ListPresetSnapshot(SettingsInstance* inst, const WCHAR* presetKey, int mode) {
  if (!Ready(inst)) return 0;
  InstanceState& st = *inst->state;
  if (mode == kPresetSnapshotForget) {
    // Only clears the pointers and leaves the blocks allocated, unlike the free mode below.
    for (uint8_t*& slot : st.presetSnapshots) slot = nullptr;
    return 0;
  }
  if (mode == kPresetSnapshotFree) {
    FreeSnapshots(inst);
    return 0;
  }
  const int n = SnapshotSlot(presetKey);
  if (n < 0 || inst->items == nullptr || InstGetSettingsBuffer(inst) == nullptr) return 0;
  // A block starts with the byte count of the values that follow it: the
  // set of preset-relevant items can grow after a capture (a stamp load
  // marks the stamp items), so neither an overwrite nor an apply may trust
  // the current item set to fit the block.
  size_t total = 0;
  for (uint32_t r = 0; r < inst->itemCount; ++r) {
    if (PresetRelevant(inst->items[r])) total += ItemLength(&inst->items[r]);
  }
  if (mode == kPresetSnapshotCapture) {
    uint8_t*& slot = st.presetSnapshots[n];
    // A block of the right size is reused in place; one of another size is replaced, as the values
    // would run past its end or leave a tail.
    if (slot != nullptr && SnapshotBytes(slot) != total) {
      MemFree(slot);
      slot = nullptr;
    }
    if (slot == nullptr) {
      slot = static_cast<uint8_t*>(MemAllocZeroed(kSnapshotHeader + total));
      if (slot == nullptr) return 0;
      const uint64_t bytes = total;
      std::memcpy(slot, &bytes, kSnapshotHeader);
    }
    uint8_t* out = slot + kSnapshotHeader;
    for (uint32_t r = 0; r < inst->itemCount; ++r) {
      const SettingItem& item = inst->items[r];
      if (!PresetRelevant(item)) continue;
      const uint32_t length = ItemLength(&item);
      const uint8_t* at = ItemAddrCurrent(inst, &item);
      if (at != nullptr) std::memcpy(out, at, length);
      // Advances even when the item had no address, because apply walks the same lengths and every
      // later value would otherwise be read from the wrong offset.
      out += length;
    }
    return 0;
  }
  if (mode != kPresetSnapshotApply || st.presetSnapshots[n] == nullptr) return 0;
  // A block of another item set no longer lines up with the items.
  if (SnapshotBytes(st.presetSnapshots[n]) != total) return 0;
  const uint8_t* in = st.presetSnapshots[n] + kSnapshotHeader;
  for (uint32_t r = 0; r < inst->itemCount; ++r) {
    SettingItem& item = inst->items[r];
    if (!PresetRelevant(item)) continue;
    const uint32_t length = ItemLength(&item);
    uint8_t* at = ItemAddrCurrent(inst, &item);
    const uint32_t type = ItemType(&item);
    if (at != nullptr) {
      // Bit items can share one word with others, so only the item's own bit is taken from the
      // snapshot. With the type three above the first, the bit is 8: stored 0x08 over a current
      // 0x01 gives 0x09, and the neighbour's bit survives.
      if (type >= kItemTypeBitFirst && type <= kItemTypeBitLast && length <= 4) {
        const uint32_t bit = 1u << (type - kItemTypeBitFirst);
        uint32_t stored = 0, word = 0;
        std::memcpy(&stored, in, length);
        std::memcpy(&word, at, length);
        word = (stored & bit) != 0 ? (word | bit) : (word & ~bit);
        std::memcpy(at, &word, length);
      } else {
        std::memcpy(at, in, length);
      }
    }
    in += length;
  }
  return 1;
}

// Loads the file, brings the watermark selection in line with the stamp list, then captures the
// snapshot and has the chapters revalidated. The capture must follow the watermark step, or
// applying the snapshot later would bring back the uncorrected selection.
int ListLoadPresetByKey(SettingsInstance* inst, const WCHAR* key) {
  if (!Ready(inst) || key == nullptr) return 0;
  // An entry whose path is empty or refused names no file of its own: it
  // fails and changes nothing rather than applying another preset.
  WCHAR path[kPathChars];
  if (!ReadListPath(inst, key, path)) return 0;
  // Cleared before the load so that a status left by an earlier file is not taken for this one's.
  InstSetFileLoadStatus(inst, 0);
  SetFileLoad(inst->printer, path, kSetFileNotPlain | kSetFilePreset, inst);
  const uint64_t w = ItemGetCodeById(inst, Item::zdmWmID);
  // The stored id is an index into the current stamp list, which may be shorter than when the
  // preset was saved. With 3 stamps, ids 0 to 2 are usable; id 3 turns the watermark off and
  // resets the id to 0.
  if (ItemGetValue(inst, Item::zdmFuncSelectWaterMark) != 0 && w < ListGetStampCount(inst)) {
    const uint64_t kind = ItemGetValue(inst, Item::zdmWmKind);
    if (kind >= 1 && kind <= 3) {
      ListLoadStamp(inst, static_cast<int>(w));
      // Set again after the stamp load, so the selection is w whatever the load did to the item.
      ItemSetCodeById(inst, Item::zdmWmID, w);
    }
  } else {
    ItemSetValue(inst, Item::zdmFuncSelectWaterMark, 0);
    ItemSetValue(inst, Item::zdmWmID, 0);
  }
  ListPresetSnapshot(inst, key, kPresetSnapshotCapture);
  // Event 11 has no record: its answer is the module's own.
  return kSettingsUpcalls.UcfRevalidateChapters(inst);
}

void ListLoadPreset(SettingsInstance* inst, int n) {
  // The limit is the number of snapshot slots, so each preset loaded by number also has a slot to
  // be captured in.
  if (n < 0 || n >= kInstPresetSnapshots) return;
  WCHAR key[40];
  ListFormatPresetKey(key, 40, static_cast<uint32_t>(n), 0);
  ListLoadPresetByKey(inst, key);
}

// ---------------------------------------------------------------------------
// Quality sets

uint32_t ListGetQualityCount(SettingsInstance* inst) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (!Place(inst, ini, &section)) return 0;
  return IniReadInt(section, u"QualityCount", 0, ini);
}

uint32_t ListGetQualityRows(SettingsInstance* inst) {
  const uint32_t count = ListGetQualityCount(inst);
  return count < kQualityListMax ? count : kQualityListMax;
}

uint32_t ListRowsOfCount(const WCHAR* countKey, int64_t stored) {
  if (stored <= 0) return 0;
  struct Row {
    const WCHAR* key;
    uint32_t rows;
  };
  static constexpr Row kRows[] = {{u"Count", kPresetListMax},         {u"QualityCount", kQualityListMax},
                                  {u"StampCount", kStampListMax},     {u"FreeSizeCount", kFreeSizeListMax},
                                  {u"CmmCount", kCmmListMax}};
  // Stays in force for a null or unknown key. The comparison is done in 64 bits before narrowing:
  // a stored 4294967301 becomes 4294967295, where a plain cast would wrap it to 5.
  uint64_t limit = UINT32_MAX;
  for (const Row& row : kRows) {
    if (countKey != nullptr && StrEqualIW(countKey, row.key)) limit = row.rows;
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(stored) < limit ? static_cast<uint64_t>(stored) : limit);
}

int ListFormatQualityKey(WCHAR* buffer, int size, int n) {
  if (buffer == nullptr || size <= 0) return 0;
  const int length = StrFormatW(buffer, static_cast<size_t>(size), u"QualityList%d", n);
  // A failed format is turned into 0, so callers need only test for a positive length before using
  // the key.
  return length > 0 ? length : 0;
}

void ListLoadQualityName(SettingsInstance* inst, const WCHAR* key) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (key == nullptr || !Place(inst, ini, &section)) return;
  WCHAR nameKey[48];
  // Builds for example "QualityList2Name". If the text does not fit, nothing is read, since a
  // shortened key could name another entry.
  if (!StrCopyW(nameKey, 48, key) || !StrCatW(nameKey, 48, u"Name")) return;
  WCHAR name[kPathChars] = {};
  IniReadString(section, nameKey, u"", name, kPathChars, ini);
  SettingItem* item = ItemFind(inst, Item::wdmUserSetName);
  // A missing name is stored as an empty string, so the name of the previously loaded set does not
  // linger.
  if (item != nullptr) ItemSetString(inst, item, name);
}

void ListLoadQualityByKey(SettingsInstance* inst, const WCHAR* key) {
  WCHAR path[kPathChars];
  // The name is handled apart from the file: it is loaded after it, and also when the path is
  // refused.
  if (ReadListPath(inst, key, path)) SetFileLoad(inst->printer, path, kSetFileQuality, inst);
  // The graphics DLL loads the file but not the name.
  if (key != nullptr && SettingsGetFlavour() != SettingsFlavour::Graphics) ListLoadQualityName(inst, key);
}

void ListLoadQuality(SettingsInstance* inst, int n) {
  WCHAR key[40];
  if (ListFormatQualityKey(key, 40, n) > 0) ListLoadQualityByKey(inst, key);
}

void ListSaveQualityByKey(SettingsInstance* inst, const WCHAR* key) {
  WCHAR path[kPathChars];
  if (ReadListPath(inst, key, path)) SetFileSave(inst->printer, path, kSetFileQuality, inst);
  // The printer interface keeps the set's name (item 927) beside its path.
  if (key == nullptr || SettingsGetFlavour() != SettingsFlavour::Interface) return;
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  WCHAR nameKey[48];
  SettingItem* item = ItemFind(inst, Item::wdmUserSetName);
  if (item == nullptr || !Place(inst, ini, &section) || !StrCopyW(nameKey, 48, key) || !StrCatW(nameKey, 48, u"Name"))
    return;
  WCHAR name[kPathChars] = {};
  // An item too long for the buffer is not read, and the name is then written as empty.
  if (ItemLength(item) < kPathChars) ItemGetString(inst, item, name);
  IniWriteString(section, nameKey, name, ini);
}

void ListSaveQuality(SettingsInstance* inst, int n) {
  WCHAR key[40];
  if (ListFormatQualityKey(key, 40, n) > 0) ListSaveQualityByKey(inst, key);
}

void ListLoadUserQuality(SettingsInstance* inst, int n) {
  WCHAR key[40];
  if (ListFormatQualityKey(key, 40, n) <= 0) return;
  WCHAR path[kPathChars];
  if (ReadListPath(inst, key, path)) {
    WCHAR local[MAX_PATH] = {};
    WCHAR quality[MAX_PATH] = {};
    // The listed path is not loaded itself: a local path is derived from it and given the quality
    // extension. If either step fails no file is loaded.
    if (PathBuildLocalSettingFile(local, path, MAX_PATH, inst) && PathSetQualityExt(quality, local, MAX_PATH)) {
      SetFileLoad(inst->printer, quality, kSetFileImportFlag | kSetFileQuality, inst);
    }
  }
  // Runs whether or not a file was loaded, and in every flavour, unlike in ListLoadQualityByKey.
  ListLoadQualityName(inst, key);
}
