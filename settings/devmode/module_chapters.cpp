// The chapters and cover media feature module (row 4 of the feature-module
// table).
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stored_items.h"

namespace {

// The upper bound of UcfIsChapterItem, equal to the last of the eight use-tray items.
constexpr uint32_t kItemChapterLast = 1009;
// wdmChapterUseTray1 to wdmChapterUseTray8.
constexpr uint32_t kUseTrays[8] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};
// Indexed by the command's offset in UcfChapterCommand, so the order has to follow the command
// ids. Id 408 is not among them.
constexpr uint32_t kMediaItems[5] = {404, 405, 406, 407, 409};

constexpr uint16_t kDialogChapter = 1044;
constexpr uint16_t kControlChapterList = 2800;

constexpr uint32_t kCoverNoPrint = 1;
constexpr uint32_t kPrintSingle = 1;
constexpr uint32_t kPrintDouble = 2;
constexpr uint32_t kDeviceTrayDefault = 3;


constexpr uint32_t kTransferRead = 1;
constexpr uint32_t kTransferWrite = 2;
constexpr uint32_t kTransferPreset = 4;
// Either bit in the state of wdmChapterNum lets a preset transfer load or save the list.
constexpr uint64_t kPresetStateBits = 0x0c;

// Characters of a range text that are kept: the INI key holds at most 15.
constexpr size_t kRangeChars = 16;

// Searched by code, yielding the group. Codes 7, 169, 800, 801 and 13113 all give group 25, so
// chapters fed from them take up one place in the tray map.
struct TrayGroupRow {
  uint32_t group;
  uint16_t code;
  uint16_t same;
};
// Tray option codes and the group of trays that count as one chapter tray.
constexpr TrayGroupRow kTrayGroups[31] = {
    {0, 2, 2},           {1, 3, 3},           {2, 5, 5},           {3, 6, 6},           {25, 7, 7},
    {25, 169, 169},      {27, 4, 4},          {27, 618, 618},      {28, 8, 8},          {25, 800, 800},
    {25, 801, 801},      {29, 823, 823},      {4, 439, 439},       {5, 839, 839},       {6, 837, 837},
    {3, 865, 865},       {4, 866, 866},       {16, 13260, 13260},  {17, 13261, 13261},  {18, 13262, 13262},
    {19, 13263, 13263},  {14, 13254, 13254},  {15, 13255, 13255},  {286, 13551, 13551}, {299, 13552, 13552},
    {1, 13624, 13624},   {2, 13625, 13625},   {3, 13626, 13626},   {4, 13627, 13627},   {13, 13114, 13114},
    {25, 13113, 13113},
};

// The block behind the instance's chapter list pointer: its capacity in
// entries (the maximum + 1, the last place always empty), then the entries.
struct ChapterBlock {
  uint32_t capacity;
  uint32_t reserved;
};
// The entries start directly behind the header, so the header's size must keep them aligned.
static_assert(sizeof(ChapterBlock) % alignof(ChapterEntry) == 0);

ChapterEntry* EntriesOf(ChapterBlock* block) {
  return reinterpret_cast<ChapterEntry*>(reinterpret_cast<uint8_t*>(block) + sizeof(ChapterBlock));
}

struct ChapterArray {
  ChapterEntry* entries = nullptr;
  uint32_t max = 0;  // places in use at most; entries[max] stays empty
  uint32_t count = 0;  // wdmChapterNum, at most max
};

// The cap at 0xFFFF keeps max + 1 from wrapping and bounds the size of the list allocation.
uint32_t Code(SettingsInstance* inst, uint32_t id) {
  return static_cast<uint32_t>(std::min<uint64_t>(ItemGetCodeById(inst, id), 0xFFFF));
}

// The instance's array for the current wdmChapterMax, made (zero-filled) on
// first use. When the maximum changed it is made again with what fits, and
// wdmChapterNum is cut to the new maximum. The count handed out never
// exceeds the maximum, also while wdmChapterNum is not yet in step with it.
ChapterArray Array(SettingsInstance* inst) {
  ChapterArray a;
  // Without a state, or when memory runs out, entries stays null; callers test that before they
  // touch the list.
  if (inst == nullptr || inst->state == nullptr) return a;
  const uint32_t max = Code(inst, Item::wdmChapterMax);
  auto* block = static_cast<ChapterBlock*>(inst->state->chapterList);
  // A maximum of 10 needs a capacity of 11. Replacing the block ends the life of entry pointers
  // handed out earlier, so none may be kept across a change of wdmChapterMax.
  if (block == nullptr || block->capacity != max + 1) {
    auto* fresh = static_cast<ChapterBlock*>(
        MemAllocZeroed(sizeof(ChapterBlock) + (static_cast<size_t>(max) + 1) * sizeof(ChapterEntry)));
    // The old block is still in place at this point, so a failed allocation loses no chapters.
    if (fresh == nullptr) return a;
    fresh->capacity = max + 1;
    if (block != nullptr) {
      // The spare last place is not counted. Going from a capacity of 11 to a maximum of 5 copies
      // 5 entries, and to a maximum of 20 copies 10; the rest stays zero.
      const uint32_t keep = std::min(block->capacity - 1, max);
      std::memcpy(EntriesOf(fresh), EntriesOf(block), static_cast<size_t>(keep) * sizeof(ChapterEntry));
      MemFree(block);
      if (Code(inst, Item::wdmChapterNum) > max) ItemSetValue(inst, Item::wdmChapterNum, max);
    }
    // The instance state owns the block from here on, until UcfChapterFreeList or a replacement
    // frees it.
    inst->state->chapterList = fresh;
    block = fresh;
  }
  a.entries = EntriesOf(block);
  a.max = max;
  a.count = std::min(Code(inst, Item::wdmChapterNum), max);
  return a;
}

// Widens without sign extension: -1 is handed on as 0xFFFFFFFF, not as 64 set bits.
uint64_t Stored(int32_t value) { return static_cast<uint32_t>(value); }

// Where the keys of one load or save are: the file and the section.
struct KeyPlace {
  WCHAR file[MAX_PATH] = {};
  WCHAR section[kInstNameChars] = {};
  bool ok = false;
};

// No file name means the instance's own settings INI. ok turns true after both the file and the
// section were found, not empty and copied; callers must not use the place otherwise.
KeyPlace PlaceOf(SettingsInstance* inst, const WCHAR* iniFile, bool language) {
  KeyPlace p;
  const WCHAR* file = iniFile != nullptr ? iniFile : PathGetSettingsIni(inst);
  if (file == nullptr || file[0] == 0 || !StrCopyW(p.file, MAX_PATH, file)) return p;
  const WCHAR* section = language ? IniGetLanguageSection(inst) : IniGetPrinterSection(inst);
  if (section == nullptr || section[0] == 0 || !StrCopyW(p.section, kInstNameChars, section)) return p;
  p.ok = true;
  return p;
}

int32_t ReadInt(SettingsInstance* inst, const KeyPlace& p, int32_t index, int field) {
  // Room for the longest key: 19 characters of wdmChapterPageRange, up to 11 for the number and
  // the closing zero.
  WCHAR key[64];
  UcfChapterKeyName(inst, key, 64, index, field);
  // A missing key reads as 0. For a page that is below the smallest valid one, so UcfChapterLoad
  // takes it as the end of the list.
  return static_cast<int32_t>(IniReadInt(p.section, key, 0, p.file));
}

void ReadText(SettingsInstance* inst, const KeyPlace& p, int32_t index, int field, WCHAR* out, int chars) {
  WCHAR key[64];
  UcfChapterKeyName(inst, key, 64, index, field);
  IniReadString(p.section, key, u"", out, static_cast<DWORD>(chars), p.file);
}

int WriteInt(SettingsInstance* inst, const KeyPlace& p, int32_t index, int field, int32_t value) {
  WCHAR key[64];
  UcfChapterKeyName(inst, key, 64, index, field);
  // The argument order differs from IniWriteString below: file, section, value, key here, but
  // section, key, text, file there.
  return IniWriteInt(p.file, p.section, value, key);
}

int WriteText(SettingsInstance* inst, const KeyPlace& p, int32_t index, int field, const WCHAR* text) {
  WCHAR key[64];
  UcfChapterKeyName(inst, key, 64, index, field);
  return IniWriteString(p.section, key, text, p.file);
}

// The range text of an entry as a terminated copy.
void RangeOf(const ChapterEntry& e, WCHAR (&out)[kRangeChars + 1]) {
  // The stored text may fill its field without a closing zero, which is why the copy has one place
  // more.
  std::memcpy(out, e.range, sizeof(e.range));
  out[kRangeChars] = 0;
}

// Copies a caller's range text of at most 16 characters, keeping 15.
void SetRange(ChapterEntry& e, const WCHAR* text) {
  std::memset(e.range, 0, sizeof(e.range));
  if (text == nullptr) return;
  // Stops at 15 characters; the field was cleared before, so the 16th place remains the
  // terminator.
  for (size_t k = 0; k + 1 < kRangeChars && text[k] != 0; ++k) e.range[k] = text[k];
}

// The last page of an existing range entry (its page when the text names
// none before it).
int32_t EntryRangeEnd(const ChapterEntry& e) {
  // For page 5 the text "5-9" gives 9, while an empty text gives 0 and is raised to 5.
  const int32_t end = UcfChapterRangeEnd(e.range, kRangeChars);
  return end >= e.page ? end : e.page;
}

bool Fits(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The chapter tray count and the eight use-tray items, kept around a merge.
struct TrayItems {
  uint64_t values[9] = {};
  // Place 0 is the count and places 1 to 8 follow kUseTrays; Restore relies on this layout. It has
  // to be taken before CheckTrays, which writes these items while it is still checking.
  explicit TrayItems(SettingsInstance* inst) {
    values[0] = ItemGetValue(inst, Item::wdmChapterTrayNum);
    for (int k = 0; k < 8; ++k) values[k + 1] = ItemGetValue(inst, kUseTrays[k]);
  }
  void Restore(SettingsInstance* inst) const {
    auto put = [inst](uint32_t id, uint64_t v) {
      if (ItemGetValue(inst, id) != v) ItemSetValue(inst, id, v);
    };
    put(Item::wdmChapterTrayNum, values[0]);
    for (int k = 0; k < 8; ++k) put(kUseTrays[k], values[k + 1]);
  }
};

// Step 2 of the merge: the page list into the array, with the old list in
// work. 0 or 1 (refused).
int MergeList(SettingsInstance* inst, const ChapterArray& a, const ChapterEntry* work, const uint32_t* pages,
              const WCHAR* ranges, uint32_t* placed) {
  // Every chapter created by this merge gets these current settings, while old chapters on other
  // pages keep their own.
  const uint8_t kind = static_cast<uint8_t>(ItemGetValue(inst, Item::wdmChapterKind));
  const int16_t tray = static_cast<int16_t>(ItemGetValue(inst, Item::wdmChapterTray));
  const uint8_t print = static_cast<uint8_t>(ItemGetValue(inst, Item::wdmChapterPrint));
  const bool coverPrinted = ItemGetValue(inst, Item::zdmFuncSelectCover) != 0 && ItemGetValue(inst, Item::zdmCoverType) != kCoverNoPrint;
  ChapterEntry* array = a.entries;
  // i walks the new pages and their range texts, s the old list and j the output.
  uint32_t i = 0, s = 0, j = 0;
  // A merge of two ascending lists, each ended by page 0. Old pages 3 and 8 with the new page 5
  // give 3, 5, 8. The old list has its end mark because work is zeroed and one place longer than
  // the maximum; the caller's page list must bring its own.
  for (;;) {
    const uint32_t page = pages[i];
    if (work[s].page == 0 && page == 0) break;
    // Refusing here leaves the array partly overwritten; UcfChapterMergePages puts the old list
    // back.
    if (j >= a.max) return 1;
    // A page that does not fit an entry, or a list that goes back.
    if (page != 0 && (page > static_cast<uint32_t>(kChapterPageMax) || (i > 0 && page < pages[i - 1]))) return 1;
    if (page != 0 && ranges != nullptr) {
      const int32_t start = static_cast<int32_t>(page);
      int32_t end = start;
      if (kind == kChapterKindRange) {
        const WCHAR* text = ranges + kRangeChars * i;
        if (text[0] != 0) end = UcfChapterRangeEnd(text, kRangeChars);
        // A range may not end before its own page: page 7 with the text "7-5" gives the end 5 and
        // is refused.
        if (!Fits(end, start, kChapterPageMax)) return 1;
      }
      // Against the next chapter of the old list not yet placed.
      const ChapterEntry& old = work[s];
      if (old.page != 0) {
        if (old.kind == kChapterKindRange) {
          const int32_t first = old.page;
          const int32_t last = EntryRangeEnd(old);
          // The third test catches a new range that encloses the old one: for 3-10 against 5-8
          // neither 3 nor 10 lies inside, yet they overlap.
          if (Fits(start, first, last) || Fits(end, first, last) || (start < first && end > last)) return 1;
        } else if (kind == kChapterKindRange && Fits(old.page, start, end)) {
          return 1;
        }
      }
      // With a printed cover, a range chapter may not begin on page 1.
      if (kind == kChapterKindRange && coverPrinted && start == 1) return 1;
    }
    // Drops a page repeated in the request: for 4, 4 the second finds 4 as the last entry placed.
    if (j > 0 && page != 0 && static_cast<uint32_t>(array[j - 1].page) == page) {
      ++i;
      continue;
    }
    const int32_t c = work[s].page;
    // Both lists being at their end was handled above, so c == 0 means that a new page is left. On
    // equal pages the new one goes first.
    if (c == 0 || (page != 0 && c >= static_cast<int32_t>(page))) {
      ChapterEntry e{};
      e.page = static_cast<int16_t>(page);
      e.kind = kind;
      // Other kinds keep the tray and print mode of a blank entry.
      if (kind == 0 || kind == kChapterKindRange) {
        e.tray = tray;
        e.print = print;
      }
      if (kind == kChapterKindRange && ranges != nullptr) SetRange(e, ranges + kRangeChars * i);
      // The new chapter replaces the old one on the same page, so the old one is passed over. At
      // the end of the old list c is 0 and page is not, so s stays on the end mark.
      if (c == static_cast<int32_t>(page)) ++s;
      array[j++] = e;
      ++i;
    } else {
      array[j++] = work[s++];
    }
  }
  *placed = j;
  return 0;
}

// Step 3: the distinct trays of kind-0 chapters into the tray items, and the
// print modes per tray.
int CheckTrays(SettingsInstance* inst, const ChapterEntry* list, uint32_t count) {
  const uint32_t limit = Code(inst, Item::wdmChapterTrayMax);
  uint32_t mask = 0;
  uint32_t n = 0;
  for (uint32_t k = 0; k < count && list[k].page != 0; ++k) {
    const ChapterEntry& e = list[k];
    if (e.kind == 0) {
      // Groups share a 32-bit mask by their remainder: 286 falls on bit 30 and 299 on bit 11. The
      // groups in the table give different bits, and a new group has to as well, or two trays
      // would count as one.
      const uint32_t bit = 1u << (UcfChapterTrayCodeOfValue(inst, e.tray) % 32);
      if ((mask & bit) == 0) {
        mask |= bit;
        ++n;
        // The tray map has eight items.
        if (n > limit || n > 8) return kChapterTooManyTrays;
        ItemSetValue(inst, Item::wdmChapterTrayNum, n);
        ItemSetValue(inst, kUseTrays[n - 1], Stored(e.tray));
      }
    }
    if (e.print == kPrintDouble) {
      // Looks through the whole list, before and after this entry, for single-sided printing from
      // the same tray. Here the tray values themselves are compared, not their groups.
      for (uint32_t q = 0; q < count && list[q].page != 0; ++q) {
        if (list[q].print == kPrintSingle && list[q].tray == e.tray) return kChapterPrintConflict;
      }
    }
  }
  return 0;
}

}  // namespace

int UcfIsChapterItem(uint64_t id) { return (id >= Item::wdmChapterNum && id <= kItemChapterLast) ? 1 : 0; }

void UcfChapterFreeList(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  MemFree(inst->state->chapterList);
  inst->state->chapterList = nullptr;
  // Clearing the flag lets UcfChapterLoadOnce read the list again.
  inst->state->chapterListFlag = 0;
}

// A copy is a whole chapter block: the header with its capacity, then the
// entries.
struct UcfChapterListCopy {
  // Must stay the first member: restoring hands this address to the state as the list itself, and
  // it is later freed through that pointer.
  ChapterBlock block;
};

UcfChapterListCopy* UcfChapterCopyList(SettingsInstance* inst) {
  // Besides checking for a list, this brings the block in step with wdmChapterMax before its
  // capacity is used for the size.
  if (Array(inst).entries == nullptr) return nullptr;
  const auto* block = static_cast<const ChapterBlock*>(inst->state->chapterList);
  const size_t bytes = sizeof(ChapterBlock) + static_cast<size_t>(block->capacity) * sizeof(ChapterEntry);
  auto* copy = static_cast<UcfChapterListCopy*>(MemAllocZeroed(bytes));
  if (copy != nullptr) std::memcpy(&copy->block, block, bytes);
  return copy;
}

const ChapterEntry* UcfChapterCopyEntries(const UcfChapterListCopy* copy) {
  if (copy == nullptr) return nullptr;
  return EntriesOf(const_cast<ChapterBlock*>(&copy->block));
}

// Takes over the copy in both cases, so the caller must not use or free it afterwards.
// wdmChapterNum is not part of the copy. If the maximum has changed since, the next call of Array
// resizes the restored block.
void UcfChapterRestoreList(SettingsInstance* inst, UcfChapterListCopy* copy, int restore) {
  if (copy == nullptr) return;
  if (restore != 0 && inst != nullptr && inst->state != nullptr) {
    // The copy's block takes the list's place whole, so the capacity it
    // carries always matches its entries.
    MemFree(inst->state->chapterList);
    inst->state->chapterList = &copy->block;
    return;
  }
  MemFree(copy);
}

// The pointer leads into the live list and holds until the block is replaced or freed. The index
// must lie below the chapter count, not just below the maximum.
ChapterEntry* UcfChapterEntry(SettingsInstance* inst, int32_t index) {
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr || index < 0 || static_cast<uint32_t>(index) >= a.count) return nullptr;
  return &a.entries[index];
}

// Keys count from 1: index 0 of the page field gives wdmChapterPage1. A field that is not listed
// falls back to the print key.
void UcfChapterKeyName(SettingsInstance*, WCHAR* out, int chars, int32_t index, int field) {
  if (out == nullptr || chars <= 0) return;
  const WCHAR* format = u"wdmChapterPrint%d";
  switch (field) {
    case kChapterFieldPage: format = u"wdmChapterPage%d"; break;
    case kChapterFieldTray: format = u"wdmChapterTray%d"; break;
    case kChapterFieldKind: format = u"wdmChapterKind%d"; break;
    case kChapterFieldRange: format = u"wdmChapterPageRange%d"; break;
    default: break;
  }
  // The entry number wraps instead of overflowing for an index from outside
  // (INT32_MAX names no stored entry either way).
  StrFormatW(out, static_cast<size_t>(chars), format, static_cast<int32_t>(static_cast<uint32_t>(index) + 1u));
}

// A missing place and a missing key both give 0, so the caller cannot tell them apart.
int32_t UcfChapterReadInt(SettingsInstance* inst, const WCHAR* iniFile, int32_t index, int field, int flags) {
  const KeyPlace p = PlaceOf(inst, iniFile, (static_cast<uint32_t>(flags) & kChapterReadLanguage) != 0);
  return p.ok ? ReadInt(inst, p, index, field) : 0;
}

int UcfChapterReadText(SettingsInstance* inst, const WCHAR* iniFile, int32_t index, int field, int flags, WCHAR* out,
                       int chars) {
  if (out == nullptr || chars <= 0) return 0;
  // Emptied first, so the caller has a valid text on failure too.
  out[0] = 0;
  const KeyPlace p = PlaceOf(inst, iniFile, (static_cast<uint32_t>(flags) & kChapterReadLanguage) != 0);
  if (!p.ok) return 0;
  ReadText(inst, p, index, field, out, chars);
  return static_cast<int>(std::char_traits<WCHAR>::length(out));
}

// Writes go to the printer section; the language section is used for reading alone.
int UcfChapterWriteInt(SettingsInstance* inst, const WCHAR* iniFile, int32_t index, int field, int32_t value) {
  const KeyPlace p = PlaceOf(inst, iniFile, false);
  return p.ok ? WriteInt(inst, p, index, field, value) : 0;
}

int UcfChapterWriteText(SettingsInstance* inst, const WCHAR* iniFile, int32_t index, int field, const WCHAR* text) {
  const KeyPlace p = PlaceOf(inst, iniFile, false);
  return p.ok ? WriteText(inst, p, index, field, text) : 0;
}

int32_t UcfChapterRangeEnd(const WCHAR* text, size_t chars) {
  if (text == nullptr) return 0;
  size_t k = 0;
  while (k < chars && text[k] != 0 && text[k] != u'-') ++k;
  // Reading starts behind the first dash, or at the beginning when there is none: "12-30" gives
  // 30, "12" gives 12 and "12-" gives 0. The limit in characters makes texts without a closing
  // zero usable.
  k = (k < chars && text[k] == u'-') ? k + 1 : 0;
  int64_t v = 0;
  for (; k < chars && text[k] >= u'0' && text[k] <= u'9'; ++k) {
    v = v * 10 + (text[k] - u'0');
    // Stops at the largest int32_t, so a long row of digits cannot overflow and is then refused by
    // the callers' page limit.
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int32_t>(v);
}

// wdmChapterNum must be loaded beforehand, as it says how many entries to read. The answer is that
// count even when fewer entries proved valid; the item itself is then corrected.
int32_t UcfChapterLoad(SettingsInstance* inst, const WCHAR* iniFile, uint32_t flags) {
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr) return 0;
  const int32_t count = static_cast<int32_t>(a.count);
  // An empty list keeps no entries from before, so that none comes back in
  // a later merge.
  if (count == 0) {
    std::memset(a.entries, 0, (static_cast<size_t>(a.max) + 1) * sizeof(ChapterEntry));
    return 0;
  }
  SharedLockHold hold(inst);
  // Without the lock the entries in memory stay as they were.
  if (!hold.held()) return count;
  const KeyPlace p = PlaceOf(inst, iniFile, (flags & kChapterReadLanguage) != 0);
  int32_t loaded = 0;
  int32_t previous = 0;
  bool ended = !p.ok;
  // Runs through the spare place and past the end of the data, so that each place not filled is
  // blanked. Without a usable file or section the whole list is cleared and the count becomes 0.
  for (int32_t i = 0; i <= static_cast<int32_t>(a.max); ++i) {
    ChapterEntry& e = a.entries[i];
    e = ChapterEntry{};
    if (ended || i >= count) continue;
    const int32_t page = ReadInt(inst, p, i, kChapterFieldPage);
    const int32_t kind = ReadInt(inst, p, i, kChapterFieldKind);
    const int32_t tray = ReadInt(inst, p, i, kChapterFieldTray);
    const int32_t print = ReadInt(inst, p, i, kChapterFieldPrint);
    // Pages must rise strictly, as the merge expects. Stored pages 3, 7, 7 end the list after two
    // entries and set wdmChapterNum to 2. The other bounds make sure that the narrowing casts
    // below lose nothing.
    if (!Fits(page, previous + 1, kChapterPageMax) || !Fits(kind, 0, 0xFF) || !Fits(print, 0, 0xFF) ||
        !Fits(tray, INT16_MIN, INT16_MAX)) {
      ended = true;
      continue;
    }
    e.page = static_cast<int16_t>(page);
    e.kind = static_cast<uint8_t>(kind);
    e.tray = static_cast<int16_t>(tray);
    e.print = static_cast<uint8_t>(print);
    WCHAR text[kRangeChars] = {};
    ReadText(inst, p, i, kChapterFieldRange, text, static_cast<int>(kRangeChars));
    SetRange(e, text);
    previous = page;
    ++loaded;
  }
  if (loaded != count) ItemSetValue(inst, Item::wdmChapterNum, static_cast<uint64_t>(loaded));
  return count;
}

// Answers 0 when the list was written and 1 when there is no list, lock or place. Keys of a longer
// list saved earlier remain in the file; loading stops at wdmChapterNum and does not read them.
int UcfChapterSave(SettingsInstance* inst, const WCHAR* iniFile) {
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr) return 1;
  // All keys of the list in one hold, so that no other process reads or
  // writes a half-written list.
  SharedLockHold hold(inst);
  if (!hold.held()) return 1;
  const KeyPlace p = PlaceOf(inst, iniFile, false);
  if (!p.ok) return 1;
  for (uint32_t i = 0; i < a.count; ++i) {
    const ChapterEntry& e = a.entries[i];
    const int32_t n = static_cast<int32_t>(i);
    WriteInt(inst, p, n, kChapterFieldPage, e.page);
    WriteInt(inst, p, n, kChapterFieldKind, e.kind);
    WriteInt(inst, p, n, kChapterFieldTray, e.tray);
    WriteInt(inst, p, n, kChapterFieldPrint, e.print);
    WCHAR range[kRangeChars + 1];
    RangeOf(e, range);
    WriteText(inst, p, n, kChapterFieldRange, range);
    // A blank entry inside the count ends the list. With a count of 4 and the third entry blank,
    // its page 0 is still written and wdmChapterNum becomes 2.
    if (e.page == 0) {
      ItemSetValue(inst, Item::wdmChapterNum, i);
      break;
    }
  }
  return 0;
}

// The merge writes straight into the live list and keeps the old one in work, so a refusal can be
// undone in full. Returns 0, 1 for a refused page list, or one of the two tray results of
// CheckTrays.
int UcfChapterMergePages(SettingsInstance* inst, const uint32_t* pages, const WCHAR* ranges) {
  if (pages == nullptr) return 1;
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr) return 1;
  const size_t places = static_cast<size_t>(a.max) + 1;
  auto* work = static_cast<ChapterEntry*>(MemAllocZeroed(places * sizeof(ChapterEntry)));
  if (work == nullptr) return 1;
  // Only the list itself: places past wdmChapterNum count as empty.
  std::memcpy(work, a.entries, static_cast<size_t>(a.count) * sizeof(ChapterEntry));
  const TrayItems trays(inst);

  uint32_t placed = 0;
  int result = MergeList(inst, a, work, pages, ranges, &placed);
  // Needs the merged list, and is given its length because entries of the old list may still lie
  // behind it.
  if (result == 0) result = CheckTrays(inst, a.entries, placed);
  if (result == 0) {
    std::memset(a.entries + placed, 0, (places - placed) * sizeof(ChapterEntry));
    ItemSetValue(inst, Item::wdmChapterNum, placed);
  } else {
    // The tray items go back together with the list, since CheckTrays may have changed some before
    // it refused; wdmChapterNum has not been touched yet.
    std::memcpy(a.entries, work, places * sizeof(ChapterEntry));
    trays.Restore(inst);
  }
  MemFree(work);
  return result;
}

int UcfChapterApplyPages(SettingsInstance* inst, DialogDescriptor*, const uint32_t* pages, int, const WCHAR* ranges) {
  // Folds the different refusals into 1; callers that need the reason use UcfChapterMergePages.
  return UcfChapterMergePages(inst, pages, ranges) == 0 ? 0 : 1;
}

int UcfChapterSelect(SettingsInstance* inst, int32_t index) {
  if (inst == nullptr || inst->state == nullptr || inst->state->callerState == nullptr) return 0;
  // Copied bytewise, so the offset in the caller's block need not be aligned. UcfChapterDelete
  // reads the index back from the same place.
  std::memcpy(static_cast<uint8_t*>(inst->state->callerState) + kCallerStateChapterIndexOffset, &index, sizeof index);
  return 1;
}

int UcfChapterDelete(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || inst->state->callerState == nullptr) return 1;
  int32_t index = 0;
  std::memcpy(&index, static_cast<const uint8_t*>(inst->state->callerState) + kCallerStateChapterIndexOffset, sizeof index);
  return UcfChapterDeleteAt(inst, index);
}

// Works solely for a model whose chapter dialog has the list control; otherwise nothing changes
// and the answer is 1.
int UcfChapterDeleteAt(SettingsInstance* inst, int32_t index) {
  if (inst == nullptr || inst->state == nullptr) return 1;
  DialogDescriptor* dialog = DialogFindById(inst, kDialogChapter);
  if (dialog == nullptr || DialogFindControlById(inst, dialog, kControlChapterList) == nullptr) return 1;
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr) return 1;
  if (index < 0 || static_cast<uint32_t>(index) >= a.count) return 1;
  inst->state->chapterPreviousCount = static_cast<int32_t>(a.count);
  // Moves the blank spare place along too: with a maximum of 10 and index 3, the seven entries 4
  // to 10 go to 3 to 9, which leaves the last usable place blank.
  std::memmove(a.entries + index, a.entries + index + 1, (a.max - static_cast<uint32_t>(index)) * sizeof(ChapterEntry));
  a.entries[a.max] = ChapterEntry{};
  // The new count is taken from the entries, up to the first blank one, rather than by subtracting
  // 1.
  uint32_t first = 0;
  while (first < a.max && a.entries[first].page != 0) ++first;
  ItemSetValue(inst, Item::wdmChapterNum, first);
  return 0;
}

int UcfChapterClear(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  const ChapterArray a = Array(inst);
  // Remembered before the count is cleared. If the list could not be made, the count item itself
  // serves.
  inst->state->chapterPreviousCount = static_cast<int32_t>(a.entries != nullptr ? a.count : Code(inst, Item::wdmChapterNum));
  if (a.entries != nullptr) std::memset(a.entries, 0, (static_cast<size_t>(a.max) + 1) * sizeof(ChapterEntry));
  ItemSetValue(inst, Item::wdmChapterNum, 0);
  return 0;
}

// Answers 0 for equal and 1 for different; a missing list counts as different. Both lists must
// have room for as many entries as the instance's current count.
int UcfChapterCompare(SettingsInstance* inst, const void* first, const void* second) {
  if (first == nullptr || second == nullptr) return 1;
  const auto* a = static_cast<const ChapterEntry*>(first);
  const auto* b = static_cast<const ChapterEntry*>(second);
  const uint32_t count = std::min(Code(inst, Item::wdmChapterNum), Code(inst, Item::wdmChapterMax));
  for (uint32_t i = 0; i < count; ++i) {
    if (a[i].page != b[i].page || a[i].kind != b[i].kind || a[i].tray != b[i].tray || a[i].print != b[i].print) {
      return 1;
    }
  }
  return 0;
}

uint32_t UcfChapterTrayCode(uint64_t optionCode) {
  for (const TrayGroupRow& row : kTrayGroups) {
    if (row.code == optionCode) return row.group;
  }
  // 0 is also the group of option code 2, so this answer alone does not show that a code is
  // unknown; UcfChapterTrayListed does.
  return 0;
}

int UcfChapterTrayListed(uint64_t optionCode) {
  for (const TrayGroupRow& row : kTrayGroups) {
    if (row.code == optionCode) return 1;
  }
  return 0;
}

uint32_t UcfChapterTrayCodeOfValue(SettingsInstance* inst, int32_t trayValue) {
  const SettingItem* item = ItemFind(inst, Item::wdmChapterTray);
  const uint64_t value = Stored(trayValue);
  // Chapters store tray values, whereas the table is keyed by option codes, so the value is mapped
  // through wdmChapterTray first. Without that item the value is looked up as it is.
  return UcfChapterTrayCode(item != nullptr ? ItemMapToCode(inst, item, value) : value);
}

// Kinds 1, 2 and 3 ask for one bit each, 0x20, 0x40 and 0x80; kind 0 asks for any of them.
int UcfChapterTrayUsed(uint64_t trayFlags, uint64_t kind) {
  switch (kind) {
    case 0:
      if (trayFlags & 0x60) return 1;
      return (trayFlags & 0x80) ? 1 : 0;
    case 1: return (trayFlags & 0x20) ? 1 : 0;
    case 2: return (trayFlags & 0x40) ? 1 : 0;
    case 3: return (trayFlags & 0x80) ? 1 : 0;
    default: return 0;
  }
}

// The lowest of the three bits wins: flags 0x60 set the first default tray and leave the second
// alone. The mark bit is added to those already there, so one summary byte can collect several
// trays.
void UcfChapterSetDefaultTray(uint64_t trayFlags, uint64_t tray, uint8_t* mark, SettingsInstance* inst) {
  uint32_t item = 0;
  uint8_t bit = 0;
  if (trayFlags & 0x20) {
    item = Item::zdmChapterDefTray1;
    bit = 4;
  } else if (trayFlags & 0x40) {
    item = Item::zdmChapterDefTray2;
    bit = 8;
  } else if (trayFlags & 0x80) {
    item = Item::zdmChapterDefTray3;
    bit = 16;
  } else {
    return;
  }
  ItemSetValue(inst, item, tray);
  if (mark != nullptr) *mark |= bit;
}

void UcfChapterResetDefaultTrays(SettingsInstance* inst) {
  const uint16_t tray = BidiMapTraySource(kDeviceTrayDefault);
  for (uint32_t id : {Item::zdmChapterDefTray1, Item::zdmChapterDefTray2, Item::zdmChapterDefTray3}) ItemSetValue(inst, id, tray);
}

void UcfChapterRevalidate(SettingsInstance* inst) {
  const ChapterArray a = Array(inst);
  if (a.entries == nullptr) return;
  // The rules work on the items of the current chapter, so each entry is lent to these three items
  // in turn. Their own values are kept here and put back after the loop.
  const uint64_t kind = ItemGetValue(inst, Item::wdmChapterKind);
  const uint64_t tray = ItemGetValue(inst, Item::wdmChapterTray);
  const uint64_t print = ItemGetValue(inst, Item::wdmChapterPrint);
  // The graphics DLL keeps each chapter's kind as stored.
  const bool kinds = SettingsGetFlavour() != SettingsFlavour::Graphics;
  for (uint32_t i = 0; i < a.count; ++i) {
    ChapterEntry& e = a.entries[i];
    ItemSetValue(inst, Item::wdmChapterKind, e.kind);
    ItemSetValue(inst, Item::wdmChapterTray, Stored(e.tray));
    ItemSetValue(inst, Item::wdmChapterPrint, e.print);
    if (kinds) {
      DevmodeRunItemRules(inst, Item::wdmChapterKind);
      e.kind = static_cast<uint8_t>(ItemGetValue(inst, Item::wdmChapterKind));
    }
    // The order is kind, tray, print: each rule run sees the results of the ones before it.
    DevmodeRunItemRules(inst, Item::wdmChapterTray);
    const auto newTray = static_cast<int16_t>(ItemGetValue(inst, Item::wdmChapterTray));
    if (newTray != e.tray) {
      // The tray map must follow the changed tray. The first item that holds the old tray is
      // rewritten, and the search must come before e.tray takes the new value.
      for (uint32_t id : kUseTrays) {
        if (static_cast<int16_t>(ItemGetValue(inst, id)) == e.tray) {
          ItemSetValue(inst, id, Stored(newTray));
          break;
        }
      }
      e.tray = newTray;
    }
    DevmodeRunItemRules(inst, Item::wdmChapterPrint);
    e.print = static_cast<uint8_t>(ItemGetValue(inst, Item::wdmChapterPrint));
  }
  ItemSetValue(inst, Item::wdmChapterKind, kind);
  ItemSetValue(inst, Item::wdmChapterTray, tray);
  ItemSetValue(inst, Item::wdmChapterPrint, print);
}

int UcfChapterLoadOnce(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  if (inst->state->chapterListFlag != 0) return 1;
  // The limits first: the entries are read up to the maximum.
  ItemLoadChapterLimits(inst);
  // The entries themselves are read in UcfChapterEvent, when kUcfEventLoadEnd arrives for this
  // same class and flag. The chapters are then revalidated, which needs them in memory.
  const int result = PrnLoadItemsOfClass(inst->printer, inst, kPrnClassWorking, kPrnFlagModuleItems);
  UcfSendEvent(inst, kUcfEventRevalidateChapters, nullptr);
  // Set whatever the load answered, so later calls return 1 without reading again until
  // UcfChapterFreeList clears it.
  inst->state->chapterListFlag = 1;
  return result;
}

void UcfChapterEnsureLoaded(SettingsInstance* inst) {
  // Loading is left to the answer to kUcfEventRecalc below, and is not asked for while the chapter
  // function is off.
  if (ItemGetValue(inst, Item::zdmFuncSelectChapter) != 0) UcfNotifyRecalc(inst);
}

void UcfCopyMediaType(SettingsInstance* inst, uint32_t itemId) {
  const uint64_t value = ItemGetValue(inst, itemId);
  for (uint32_t id : kMediaItems) {
    if (id != itemId) ItemSetValue(inst, id, value);
  }
}

int UcfChapterCommand(SettingsInstance* inst, uint16_t command, void*) {
  // The range check also guards the table index that follows; the command range must not span more
  // than the five media items.
  if (command < kUcfCommandCoverMediaFirst || command > kUcfCommandCoverMediaLast) return 0;
  UcfCopyMediaType(inst, kMediaItems[command - kUcfCommandCoverMediaFirst]);
  return 1;
}

int UcfChapterEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  switch (event) {
    case kUcfEventSaveItem:
    case kUcfEventLoadItem: {
      auto* record = static_cast<UcfItemEventData*>(data);
      if (record == nullptr) return 0;
      const auto* item = reinterpret_cast<const SettingItem*>(static_cast<uintptr_t>(record->item));
      // Chapter items pass through unmarked. For other items, and for a record without an item,
      // skip is set.
      if (item != nullptr && UcfIsChapterItem(item->id)) return 0;
      record->skip = 1;
      return 1;
    }
    case kUcfEventBidiTrayQuestion: {
      auto* q = static_cast<BidiTrayQuestion*>(data);
      if (q != nullptr) q->answer = static_cast<uint64_t>(UcfChapterTrayUsed(q->trayFlags, q->question));
      return 1;
    }
    case kUcfEventBidiTrayFunc: {
      auto* f = static_cast<BidiTrayFunc*>(data);
      if (f != nullptr) UcfChapterSetDefaultTray(f->trayFlags, f->inputTray, f->summary, inst);
      return 1;
    }
    case kUcfEventBidiTraysBegin:
      // The graphics DLL leaves the default trays as they are, but the event still counts as
      // answered.
      if (SettingsGetFlavour() != SettingsFlavour::Graphics) UcfChapterResetDefaultTrays(inst);
      return 1;
    case kUcfEventRevalidateChapters:
      UcfChapterRevalidate(inst);
      return 1;
    case kUcfEventRecalc: {
      const int result = UcfChapterLoadOnce(inst);
      // The result slot is optional; the load takes place without it too.
      if (data != nullptr) *static_cast<uint64_t*>(data) = static_cast<uint64_t>(result);
      return 1;
    }
    case kUcfEventLoadChapters:
      UcfChapterEnsureLoaded(inst);
      return 1;
    case kUcfEventLoadEnd:
    case kUcfEventSaveEnd: {
      const auto* d = static_cast<const UcfClassEventData*>(data);
      // Other classes and modes must not touch the chapter keys. This is the pair that
      // UcfChapterLoadOnce passes.
      if (d == nullptr || d->itemClass != kPrnClassWorking || d->mode != kPrnFlagModuleItems) return 0;
      if (event == kUcfEventLoadEnd) {
        UcfChapterLoad(inst, nullptr, 0);
      } else {
        UcfChapterSave(inst, nullptr);
      }
      return 0;
    }
    case kUcfEventTransferDone: {
      const auto* d = static_cast<const UcfTransferDoneData*>(data);
      const SettingItem* num = ItemFind(inst, Item::wdmChapterNum);
      if (d == nullptr || num == nullptr) return 0;
      const uint64_t f = d->flags;
      const auto* file = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(d->file));
      const bool preset = (num->stateBits & kPresetStateBits) != 0;
      const bool read = (f & kTransferRead) != 0;
      const bool write = (f & kTransferWrite) != 0;
      // Flags of exactly 1 load the list and exactly 2 save it. With the preset bit, as in 5 or 6,
      // this also needs a preset state bit on wdmChapterNum. The flags are passed on because the
      // language bit chooses the section to read from.
      if (f == kTransferRead || (read && (f & kTransferPreset) && preset) || (read && (f & kChapterReadLanguage))) {
        UcfChapterLoad(inst, file, static_cast<uint32_t>(f));
      } else if (f == kTransferWrite || (write && (f & kTransferPreset) && preset)) {
        UcfChapterSave(inst, file);
      }
      return 0;
    }
    default:
      return 0;
  }
}
