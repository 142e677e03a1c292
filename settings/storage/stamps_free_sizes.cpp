// Stamps and custom paper size slots of the settings INI, and the slot
// cache of the instance.
#include "settings/storage/stamps_free_sizes.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/settings_flavour.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"

namespace {

// Stamp number with a section of its own outside the counted list: ListSaveStamp stores it without
// raising StampCount.
constexpr int kStampOwnSection = 256;

struct SlotPaper {
  uint16_t slot;
  uint16_t paper;
};
// Slots 0 to 9 pair with papers 384 to 393, the user slots; rows 10 and 11 are the two standard
// custom sizes. ListPaperOfFreeSizeSlot walks up to kFreeSizeSlotCount rows, so that constant must
// not exceed the 12 rows here.
constexpr SlotPaper kSlotPapers[12] = {{0, 384}, {1, 385}, {2, 386},  {3, 387},  {4, 388},  {5, 389},
                                       {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448}};
// Quartet of slot i: width, length, tray, orientation; ended by zeros.
constexpr uint16_t kQuartets[11][4] = {{1118, 1119, 1120, 1121}, {1122, 1123, 1124, 1125}, {1126, 1127, 1128, 1129},
                                       {1130, 1131, 1132, 1133}, {1134, 1135, 1136, 1137}, {1138, 1139, 1140, 1141},
                                       {1142, 1143, 1144, 1145}, {1146, 1147, 1148, 1149}, {1150, 1151, 1152, 1153},
                                       {1154, 1155, 1156, 1157}, {0, 0, 0, 0}};

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

// The settings INI path, copied.
bool SettingsIni(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH]) {
  const WCHAR* path = PathGetSettingsIni(inst);
  return path != nullptr && path[0] != 0 && StrCopyW(ini, MAX_PATH, path);
}

// The language section, copied.
bool Language(SettingsInstance* inst, WCHAR (&out)[kInstNameChars]) {
  const WCHAR* code = IniGetLanguageSection(inst);
  return code != nullptr && code[0] != 0 && StrCopyW(out, kInstNameChars, code);
}

// Runs a load or save of the settings INI with section as the printer
// section for the call.
void WithSection(SettingsInstance* inst, const WCHAR* section, uint32_t flags, bool save) {
  if (!Ready(inst) || section == nullptr) return;
  WCHAR ini[MAX_PATH];
  // The path is settled while printerName still holds the printer's own name, before the swap
  // below.
  if (!SettingsIni(inst, ini)) return;
  WCHAR saved[kInstNameChars];
  // The whole array is kept, not just the text, so the restore puts back exactly what was there.
  std::memcpy(saved, inst->state->printerName, sizeof(saved));
  if (StrCopyW(inst->state->printerName, kInstNameChars, section)) {
    if (save) {
      SetFileSave(inst->printer, ini, flags, inst);
    } else {
      SetFileLoad(inst->printer, ini, flags, inst);
    }
  }
  // Reached after a failed copy too. A return added between the swap and this line would leave the
  // instance with a stamp or paper size section as its printer name.
  std::memcpy(inst->state->printerName, saved, sizeof(saved));
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kFreeSizeSlotCount; }
bool ValidUserSlot(int slot) { return slot >= 0 && slot < kFreeSizeUserSlots; }

// ANSI text of at most size - 1 bytes, never splitting a double-byte character.
void Narrow(const WCHAR* text, uint8_t* out, int size) {
  // Room for 259 double-byte characters and a zero, the most that the 260-character buffers of
  // Capture can hold.
  char buffer[520] = {};
  StrWideToAnsi(buffer, text, static_cast<int>(sizeof(buffer)));
  buffer[sizeof(buffer) - 1] = 0;
  // For size 64 the limit is 63 bytes: 40 double-byte characters are cut to 31 of them, 62 bytes,
  // as the 32nd would be split.
  const uint32_t keep = ItemAnsiCutLength(buffer, static_cast<uint32_t>(size - 1));
  // Clears the whole field first, which removes the rest of a longer earlier text and supplies the
  // terminator.
  std::memset(out, 0, static_cast<size_t>(size));
  std::memcpy(out, buffer, keep);
}

// Copies the five consecutive items from base on into the cache slot: name, width, length, tray
// and orientation. Base 915 is the paper size, 920 the source size, and both share the same slots,
// so the later capture wins. Only user slots are accepted; the standard sizes go through
// ListCaptureStandardFreeSize.
void Capture(SettingsInstance* inst, int slot, uint32_t base) {
  if (!Ready(inst) || !ValidUserSlot(slot)) return;
  FreeSizeSlot& cache = inst->state->freeSizeSlots[slot];
  cache.width = static_cast<int32_t>(ItemGetCodeById(inst, base + 1));
  cache.length = static_cast<int32_t>(ItemGetCodeById(inst, base + 2));
  cache.tray = static_cast<int16_t>(ItemGetValue(inst, base + 3));
  cache.orientation = static_cast<int16_t>(ItemGetValue(inst, base + 4));
  SettingItem* name = ItemFind(inst, base);
  WCHAR text[260] = {};
  // A name of 260 or more is not read at all, and the slot then gets an empty user name.
  if (name != nullptr && ItemLength(name) < 260) ItemGetString(inst, name, text);
  Narrow(text, reinterpret_cast<uint8_t*>(cache.userName), static_cast<int>(sizeof(cache.userName)));
  // The graphics DLL names the slot by its user name.
  WCHAR caption[260] = {};
  if (SettingsGetFlavour() == SettingsFlavour::Graphics) {
    StrCopyW(caption, 260, text);
  } else {
    // The captions are consecutive strings: slot 0 uses 109 and slot 9 uses 118.
    ResLoadString(inst, 109 + static_cast<uint32_t>(slot), caption, 260, 1);
  }
  Narrow(caption, cache.displayName, 64);
  Narrow(caption, cache.displayName2, 64);
}

// The way back from Capture, with the same item order and the same accessors: codes for width and
// length, values for tray and orientation. Unlike Capture it also takes the standard slots.
// Nothing is written to the INI or the quartets here.
void Apply(SettingsInstance* inst, int slot, uint32_t base) {
  if (!Ready(inst) || !ValidSlot(slot)) return;
  const FreeSizeSlot& cache = inst->state->freeSizeSlots[slot];
  char name[64] = {};
  // Copies one byte less than the buffer, so the zero at the end stays even when the cached name
  // fills its field.
  std::memcpy(name, cache.userName, sizeof(name) - 1);
  WCHAR wide[64] = {};
  StrAnsiToWide(wide, name, 64);
  wide[63] = 0;
  SettingItem* item = ItemFind(inst, base);
  if (item != nullptr) ItemSetString(inst, item, wide);
  // The cast by way of int64_t keeps the sign: a cached -1 becomes all 64 bits set, not
  // 4294967295.
  ItemSetCodeById(inst, base + 1, static_cast<uint64_t>(static_cast<int64_t>(cache.width)));
  ItemSetCodeById(inst, base + 2, static_cast<uint64_t>(static_cast<int64_t>(cache.length)));
  ItemSetValue(inst, base + 3, static_cast<uint64_t>(static_cast<int64_t>(cache.tray)));
  ItemSetValue(inst, base + 4, static_cast<uint64_t>(static_cast<int64_t>(cache.orientation)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Stamps

uint32_t ListGetStampCount(SettingsInstance* inst) {
  // Gives the stored number as it stands, without an upper limit; a loop over stamps takes
  // ListGetStampRows instead. An unknown INI or language reads as no stamps.
  if (!Ready(inst)) return 0;
  WCHAR ini[MAX_PATH], language[kInstNameChars];
  if (!SettingsIni(inst, ini) || !Language(inst, language)) return 0;
  return IniReadInt(language, u"StampCount", 0, ini);
}

// Holds a count to the list: -3 gives 0, 5 gives 5 and 40 gives 32. The 64-bit parameter matters,
// because a stored 0xFFFFFFFF arrives as 4294967295 and gives 32 instead of turning negative.
uint32_t ListStampRowsOf(int64_t count) {
  if (count <= 0) return 0;
  return count < kStampListMax ? static_cast<uint32_t>(count) : kStampListMax;
}

uint32_t ListGetStampRows(SettingsInstance* inst) { return ListStampRowsOf(ListGetStampCount(inst)); }

void ListSetStampCount(SettingsInstance* inst, int n) {
  if (!Ready(inst)) return;
  WCHAR ini[MAX_PATH], language[kInstNameChars];
  if (!SettingsIni(inst, ini) || !Language(inst, language)) return;
  IniWriteInt(ini, language, n, u"StampCount");
}

void ListFormatStampSection(WCHAR* buffer, int size, int n, SettingsInstance* inst) {
  if (buffer == nullptr || size <= 0) return;
  // An empty buffer is the failure signal that the callers test, so it is set before anything can
  // fail. On success n 3 and a language text ABC give "Stamp3ABC".
  buffer[0] = 0;
  WCHAR language[kInstNameChars];
  if (!Ready(inst) || !Language(inst, language)) return;
  StrFormatW(buffer, static_cast<size_t>(size), u"Stamp%d%s", n, language);
}

void ListLoadStampSection(SettingsInstance* inst, const WCHAR* section) {
  WithSection(inst, section, kSetFileStamp, false);
}

void ListLoadStamp(SettingsInstance* inst, int n) {
  WCHAR section[kInstNameChars];
  ListFormatStampSection(section, kInstNameChars, n, inst);
  if (section[0] == 0) return;
  ListLoadStampSection(inst, section);
  // Set after the load, so the item names the stamp just loaded whatever the load put there.
  ItemSetCodeById(inst, Item::zdmWmID, static_cast<uint64_t>(n));
}

void ListSaveStampSection(SettingsInstance* inst, const WCHAR* section) {
  WithSection(inst, section, kSetFileStamp, true);
  ListPresetSnapshot(inst, nullptr, kPresetSnapshotFree);
}

void ListSaveStamp(SettingsInstance* inst, int n) {
  // A negative n has to stop here: as an unsigned number it would pass the count test below, and n
  // + 1 would overwrite StampCount with zero or less.
  if (!Ready(inst) || n < 0) return;
  // The count only grows: with 3 stored, saving stamp 5 makes it 6 and saving stamp 2 leaves it at
  // 3.
  if (n != kStampOwnSection && static_cast<uint32_t>(n) >= ListGetStampCount(inst)) ListSetStampCount(inst, n + 1);
  // Set before the save, so the items already carry the new number when the section is written.
  ItemSetCodeById(inst, Item::zdmWmID, static_cast<uint64_t>(n));
  WCHAR section[kInstNameChars];
  ListFormatStampSection(section, kInstNameChars, n, inst);
  if (section[0] != 0) ListSaveStampSection(inst, section);
}

// Leaves the current items alone when no watermark is selected or when the kind is outside its
// domain; otherwise the stamp named by zdmWmID is read from the INI again, replacing unsaved edits
// of its items.
void ListReloadCurrentStamp(SettingsInstance* inst) {
  if (!Ready(inst) || ItemGetValue(inst, Item::zdmFuncSelectWaterMark) == 0) return;
  if (!ItemIsValueInDomain(Item::zdmWmKind, static_cast<int32_t>(ItemGetCodeById(inst, Item::zdmWmKind)))) return;
  ListLoadStamp(inst, static_cast<int>(ItemGetCodeById(inst, Item::zdmWmID)));
}

// ---------------------------------------------------------------------------
// Custom paper size slots

int ListGetFreeSizeSlotCount(SettingsInstance*) { return kFreeSizeUserSlots; }
int ListGetFreeSizePairCount(SettingsInstance*) { return kFreeSizeSlotCount; }

void ListFormatFreeSizeSection(WCHAR* buffer, int size, int slot, SettingsInstance* inst) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = 0;
  WCHAR language[kInstNameChars];
  if (!Ready(inst) || !Language(inst, language)) return;
  StrFormatW(buffer, static_cast<size_t>(size), u"FreeSize%d%s", slot, language);
}

void ListLoadFreeSizeSection(SettingsInstance* inst, const WCHAR* section) {
  if (!Ready(inst) || section == nullptr) return;
  // Zeroed before the load, so that a value the section lacks does not stay behind from the slot
  // loaded before.
  for (uint32_t id = 915; id <= 919; ++id) {
    SettingItem* item = ItemFind(inst, id);
    if (item != nullptr) ItemWriteCurrent(inst, item, 0);
  }
  WithSection(inst, section, kSetFileFreeSize, false);
  // Keeps the slot's quartet in step with items 916 to 919; a section that is no user slot changes
  // no quartet.
  ListApplyFreeSizeToQuartet(inst, section);
}

// Same steps for the source size in items 920 to 924, but the quartets are left alone, as they
// follow the paper size only.
void ListLoadSourceFreeSizeSection(SettingsInstance* inst, const WCHAR* section) {
  if (!Ready(inst) || section == nullptr) return;
  for (uint32_t id = 920; id <= 924; ++id) {
    SettingItem* item = ItemFind(inst, id);
    if (item != nullptr) ItemWriteCurrent(inst, item, 0);
  }
  WithSection(inst, section, kSetFileSourceFreeSize, false);
}

void ListLoadFreeSize(SettingsInstance* inst, int slot) {
  WCHAR section[kInstNameChars];
  ListFormatFreeSizeSection(section, kInstNameChars, slot, inst);
  if (section[0] != 0) ListLoadFreeSizeSection(inst, section);
}

void ListLoadSourceFreeSize(SettingsInstance* inst, int slot) {
  WCHAR section[kInstNameChars];
  ListFormatFreeSizeSection(section, kInstNameChars, slot, inst);
  if (section[0] != 0) ListLoadSourceFreeSizeSection(inst, section);
}

void ListSaveFreeSizeSection(SettingsInstance* inst, const WCHAR* section) {
  WithSection(inst, section, kSetFileFreeSize, true);
  ListApplyFreeSizeToQuartet(inst, section);
}

void ListSaveFreeSize(SettingsInstance* inst, int slot) {
  WCHAR section[kInstNameChars];
  ListFormatFreeSizeSection(section, kInstNameChars, slot, inst);
  if (section[0] != 0) ListSaveFreeSizeSection(inst, section);
}

// Finds the slot by formatting each user slot's section name and comparing, since callers pass
// only a name. For slot 3 items 916 to 919 go to 1130 to 1133; the name in 915 has no place in a
// quartet. The slot count must stay within the ten filled rows of kQuartets.
void ListApplyFreeSizeToQuartet(SettingsInstance* inst, const WCHAR* section) {
  if (!Ready(inst) || section == nullptr) return;
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    WCHAR name[kInstNameChars];
    ListFormatFreeSizeSection(name, kInstNameChars, i, inst);
    // Without a language every formatted name is empty; skipping those keeps an empty section from
    // matching slot 0.
    if (name[0] == 0 || lstrcmpW(name, section) != 0) continue;
    for (int k = 0; k < 4; ++k) ItemSetValue(inst, kQuartets[i][k], ItemGetValue(inst, 916 + static_cast<uint32_t>(k)));
    return;
  }
}

void ListMirrorFreeSizeSlot(SettingsInstance* inst, int slot) {
  if (!Ready(inst) || !ValidUserSlot(slot)) return;
  const FreeSizeSlot& cache = inst->state->freeSizeSlots[slot];
  // In the column order of kQuartets. The source is the cache, so items 915 to 919 need not hold
  // this slot.
  const int64_t values[4] = {cache.width, cache.length, cache.tray, cache.orientation};
  for (int k = 0; k < 4; ++k) ItemSetValue(inst, kQuartets[slot][k], static_cast<uint64_t>(values[k]));
}

// Fills the cache once per instance. Each slot passes through items 915 to 919 on its way from the
// INI to the cache, so the loop sits between an undo push and pop that keep the user's current
// size. Clearing kChangeFreeSizesLoaded makes the next call read again.
void ListLoadFreeSizes(SettingsInstance* inst) {
  if (!Ready(inst) || (InstGetChangeFlags(inst) & kChangeFreeSizesLoaded) != 0) return;
  InstPushUndo(inst);
  for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) {
    ListLoadFreeSize(inst, slot);
    ListCaptureFreeSize(inst, slot);
  }
  InstPopUndo(inst, 1);
  // The loads wrote the quartets inside the undo bracket, so they are written from the cache once
  // more after it.
  for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) ListMirrorFreeSizeSlot(inst, slot);
  InstSetChangeFlags(inst, kChangeFreeSizesLoaded);
}

void ListCaptureFreeSize(SettingsInstance* inst, int slot) { Capture(inst, slot, 915); }
void ListCaptureSourceFreeSize(SettingsInstance* inst, int slot) { Capture(inst, slot, 920); }

// Fills a slot from the four items of a standard size: paper 256 reads 340 to 343, paper 448 reads
// 344 to 347. Any other paper leaves the slot as it was. The caller picks the slot; it is not
// checked against the pair table, which gives 10 and 11.
void ListCaptureStandardFreeSize(SettingsInstance* inst, int32_t paper, int slot) {
  if (!Ready(inst) || !ValidSlot(slot)) return;
  uint32_t string = 0, first = 0;
  if (paper == 256) {
    string = 752;
    first = 340;
  } else if (paper == 448) {
    string = 753;
    first = 344;
  } else {
    return;
  }
  FreeSizeSlot& cache = inst->state->freeSizeSlots[slot];
  WCHAR caption[260] = {};
  ResLoadString(inst, string, caption, 260, 1);
  WCHAR shortCaption[32] = {};
  StrCopyW(shortCaption, 32, caption);
  std::memset(cache.displayName, 0, sizeof(cache.displayName));
  // Copies 32 UTF-16 units, 64 bytes, as they are, whereas Capture stores ANSI bytes in this
  // field; the field must not be smaller than that.
  std::memcpy(cache.displayName, shortCaption, sizeof(shortCaption));
  cache.width = static_cast<int32_t>(ItemGetCodeById(inst, first));
  cache.length = static_cast<int32_t>(ItemGetCodeById(inst, first + 1));
  cache.tray = static_cast<int16_t>(ItemGetValue(inst, first + 2));
  cache.orientation = static_cast<int16_t>(ItemGetValue(inst, first + 3));
}

void ListApplyFreeSize(SettingsInstance* inst, int slot) { Apply(inst, slot, 915); }
void ListApplySourceFreeSize(SettingsInstance* inst, int slot) { Apply(inst, slot, 920); }

// True for the ten user slots only: 256 and 448 answer 0 although the pair table lists them.
int ListIsFreeSizePaper(int32_t paper) { return paper >= 384 && paper <= 393 ? 1 : 0; }

int32_t ListPaperOfFreeSizeSlot(int slot, int count, SettingsInstance*) {
  if (count < slot) return 0;
  // Only the first count rows are searched: slot 9 with count 12 gives 393, while slot 10 with
  // count 10 gives 0 because its row is not reached.
  const int rows = count < kFreeSizeSlotCount ? count : kFreeSizeSlotCount;
  for (int i = 0; i < rows; ++i) {
    if (kSlotPapers[i].slot == slot) return kSlotPapers[i].paper;
  }
  return 0;
}

// Paper 384 is slot 0, the same answer as for an unknown paper, so a caller that must tell them
// apart checks the paper first. Paper 448 gives 11.
int ListFreeSizeSlotOfPaper(int32_t paper, SettingsInstance*) {
  for (const SlotPaper& row : kSlotPapers) {
    if (row.paper == paper) return row.slot;
  }
  return 0;
}

int ListFreeSizeCachedExtent(SettingsInstance* inst, int slot, uint32_t* width, uint32_t* length) {
  // Both outputs are optional and are zeroed ahead of the checks, so a 0 answer never leaves old
  // extents behind.
  if (width != nullptr) *width = 0;
  if (length != nullptr) *length = 0;
  if (!Ready(inst) || !ValidSlot(slot)) return 0;
  const FreeSizeSlot& cache = inst->state->freeSizeSlots[slot];
  // One missing extent makes the slot count as empty: width 5000 with length 0 gives 0 for both.
  if (cache.width <= 0 || cache.length <= 0) return 0;
  if (width != nullptr) *width = static_cast<uint32_t>(cache.width);
  if (length != nullptr) *length = static_cast<uint32_t>(cache.length);
  return 1;
}

int ListIsUserPaperSelected(SettingsInstance* inst) {
  return ItemIsMetric(inst) == 0 && ItemGetValue(inst, Item::dmPaperSize) == 256 ? 1 : 0;
}

void FontGetDefaultFace(SettingsInstance* inst, WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // "ＭＳ Ｐゴシック" in UTF-16.
  static constexpr WCHAR kJapanese[] = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF, 0};
  // size counts characters, not bytes; the Japanese name needs 9 with its zero.
  StrCopyW(buffer, static_cast<size_t>(size), ResIsJapanese(inst) ? kJapanese : u"Arial");
}
