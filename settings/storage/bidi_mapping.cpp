// Device tray and option codes as printer-level setting items.
#include "settings/storage/bidi_mapping.h"

#include <array>

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"

namespace {

// Table results that stand for no paper. They differ from 0, the answer for a code without a row,
// and BidiMapPaperCode turns them into 0 only at its end.
constexpr uint16_t kPaperNone = 2048;
constexpr uint16_t kPaperNoneAlt = 2049;
constexpr uint16_t kMediaNone = 2048;

// Lock item that takes bit 0 of a chapter mask; the item 10240 therefore takes bit 1.
constexpr uint32_t kItemTrayLockFirst = 10239;

// A device tray code, not an input tray value: it still goes through BidiMapTraySource when no
// candidate was found.
constexpr uint32_t kDefaultTrayCode = 3;

// Device tray codes, most preferred first. The order is not numeric: 2 and 1 come after 11, so
// sorting the list would change which default tray is picked.
constexpr std::array<uint16_t, 19> kTrayPreference = {3, 4,  5,  6,  7,  8,  9,  11, 2,  1,
                                                      10, 12, 51, 52, 53, 54, 60, 61, 101};

// The model's override when its first row is not all zero, else the default.
uint16_t TrayLookup(const BidiCodeEntry* override, const BidiCodeEntry* standard, uint32_t code) {
  // The choice is for the whole table: a code missing from a filled override is not looked up in
  // the default table afterwards.
  const BidiCodeEntry* table =
      (override != nullptr && (override[0].result != 0 || override[0].deviceCode != 0)) ? override : standard;
  return BidiCodeLookup(table, code);
}

// Item id 0 is how the mapping functions say that a code has no item, so such codes are passed
// over here and callers need no check.
void SetItem(SettingsInstance* inst, uint32_t id, uint64_t value) {
  if (id != 0) ItemSetValue(inst, id, value);
}

// One zero-filled list of a u32 per tray.
struct TrayList {
  uint32_t* codes = nullptr;
  // A count of 0 still allocates one entry, so a null pointer can only mean that memory ran out.
  // BidiReadTrays tests for that before it writes to the list.
  explicit TrayList(uint32_t count) {
    codes = static_cast<uint32_t*>(MemAllocZeroed(static_cast<size_t>(count == 0 ? 1 : count) * sizeof(uint32_t)));
  }
  ~TrayList() { MemFree(codes); }
  TrayList(const TrayList&) = delete;
  TrayList& operator=(const TrayList&) = delete;
};

// The answer starts at 0, so a question that no module answers counts as no. Only the low 16 bits
// are looked at: an answer of 0x10000 is also a no.
bool Yes(SettingsInstance* inst, uint64_t flags, uint64_t question) {
  BidiTrayQuestion q{flags, question, 0};
  UcfSendEvent(inst, kUcfEventBidiTrayQuestion, &q);
  return (q.answer & 0xFFFF) != 0;
}

// For the candidates {0, 5, 4, 0} the preferred device code is 4, which the default source table
// turns into input tray 3. A list without a known code falls back to kDefaultTrayCode.
uint16_t DefaultTrayValue(const uint32_t* codes, uint32_t count) {
  uint16_t winner = BidiPickPreferredTray(codes, count);
  return BidiMapTraySource(winner != 0 ? winner : kDefaultTrayCode);
}

}  // namespace

uint16_t BidiMapTrayInstalledItem(uint32_t trayCode) {
  return TrayLookup(BidiTrayInstalledItemOverride(), BidiTrayInstalledItemTable(), trayCode);
}
uint16_t BidiMapTrayOrientItem(uint32_t trayCode) {
  return TrayLookup(BidiTrayOrientItemOverride(), BidiTrayOrientItemTable(), trayCode);
}
uint16_t BidiMapTrayPaperItem(uint32_t trayCode) {
  return TrayLookup(BidiTrayPaperItemOverride(), BidiTrayPaperItemTable(), trayCode);
}
uint16_t BidiMapTrayMediaItem(uint32_t trayCode) {
  return TrayLookup(BidiTrayMediaItemOverride(), BidiTrayMediaItemTable(), trayCode);
}
uint16_t BidiMapTrayLockItem(uint32_t trayCode) {
  return TrayLookup(BidiTrayStateItemOverride(), BidiTrayStateItemTable(), trayCode);
}
uint16_t BidiMapTraySource(uint32_t trayCode) {
  return TrayLookup(BidiTraySourceOverride(), BidiTraySourceTable(), trayCode);
}

// The second table is tried only when the first has no result. Code 8 is found there as paper 9
// with direction 1. An unknown code such as 999 gives paper 0 and also direction 1, so the
// direction alone does not show that a paper was found.
uint16_t BidiMapPaperCode(uint32_t paperCode, int32_t* direction) {
  int32_t dir = 0;
  uint16_t paper = BidiCodeLookup(BidiPaperCodeTable(), paperCode);
  if (paper == 0) {
    dir = 1;
    paper = BidiCodeLookup(BidiPaperCodeTableRotated(), paperCode);
  }
  if (direction != nullptr) *direction = dir;
  // Converted last on purpose: a none value from the first table must count as found, or the
  // rotated table would be searched and the direction become 1.
  return (paper == kPaperNone || paper == kPaperNoneAlt) ? 0 : paper;
}

uint16_t BidiMapMediaCode(uint32_t mediaCode) {
  uint16_t media = BidiCodeLookup(BidiMediaCodeTable(), mediaCode);
  return media == kMediaNone ? 0 : media;
}

uint16_t BidiMapOptionCode(uint32_t optionCode, SettingsInstance*) {
  return BidiCodeLookup(ModelGetBidiCodeTable(), optionCode);
}

// The variable best is both the result so far and the limit of the inner search, so a later code
// wins only with a better position. For {0, 5, 4, 0}, code 5 sets best to 2, then code 4 is found
// at position 1 and wins.
uint16_t BidiPickPreferredTray(const uint32_t* codes, uint32_t count) {
  if (codes == nullptr) return 0;
  size_t best = kTrayPreference.size();
  for (uint32_t i = 0; i < count; ++i) {
    if (codes[i] == 0) continue;
    for (size_t p = 0; p < best; ++p) {
      if (kTrayPreference[p] == codes[i]) {
        best = p;
        break;
      }
    }
  }
  return best < kTrayPreference.size() ? kTrayPreference[best] : 0;
}

// A block the device does not deliver ends the read with 1, as there is simply nothing to store. A
// return of 0 means that a block was too large or could not be allocated, and makes BidiReadAll
// put the old values back.
int BidiReadTrays(BidiFunctionTable* table, void* context, SettingsInstance* inst) {
  // Event records are 64-bit fields.
  uint64_t detailsAnswer = 0;
  UcfSendEvent(inst, kUcfEventBidiDetails, &detailsAnswer);
  const bool details = detailsAnswer != 0;

  BidiInfoBlock trays;
  if (!BidiReadInfo(table, context, kBidiInfoTrays, 0, trays)) return 0;
  if (trays.delivered == 0) return 1;
  const uint32_t count = trays.Count();

  BidiInfoBlock papers, media, flags;
  bool batch = false;
  // The three detail lists are fetched before the first item is set, so a missing one leaves the
  // tray items and the summary byte as they were on entry.
  if (details) {
    if (!BidiReadInfo(table, context, kBidiInfoTrayPapers, 0, papers)) return 0;
    if (papers.delivered == 0) return 1;
    if (!BidiReadInfo(table, context, kBidiInfoTrayMedia, 0, media)) return 0;
    if (media.delivered == 0) return 1;
    if (!BidiReadInfo(table, context, kBidiInfoTrayFlags, 0, flags)) return 0;
    if (flags.delivered == 0) return 1;
  }
  // Cover, insert and reverse-cover candidates, by tray position.
  TrayList cover(details ? count : 0), insert(details ? count : 0), reverse(details ? count : 0);
  if (details) {
    if (cover.codes == nullptr || insert.codes == nullptr || reverse.codes == nullptr) return 0;
    // With a batch-install file, the tray items are still filled, but the begin event, the module
    // questions, the default trays and the chapter masks are left out.
    batch = ListHasBatchInstallFile(inst) != 0;
    if (!batch) UcfSendEvent(inst, kUcfEventBidiTraysBegin, nullptr);
  }

  const uint32_t paperCount = papers.Count();
  const uint32_t mediaCount = media.Count();
  const uint32_t flagCount = flags.Count();
  uint32_t chapterMask[3] = {};
  uint8_t summary = 0;
  SettingItem* mediaTypeItem = ItemFind(inst, Item::zdmMediaType);

  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t code = trays.Entry(i);
    SetItem(inst, BidiMapTrayInstalledItem(code), 1);
    if (!details) continue;

    // The detail lists may be shorter than the tray list. A tray beyond their end gets flags 0,
    // paper code 0 and media code 0 instead of a read past the block.
    const uint32_t trayFlags = i < flagCount ? flags.Entry(i) : 0;
    int32_t direction = 0;
    uint64_t paper = BidiMapPaperCode(i < paperCount ? papers.Entry(i) : 0, &direction);
    const uint16_t paperItemId = BidiMapTrayPaperItem(code);
    SettingItem* paperItem = paperItemId != 0 ? ItemFind(inst, paperItemId) : nullptr;
    // A paper is kept only if this tray's paper item offers it; otherwise 0 is stored. The
    // direction is stored either way.
    if (paperItem == nullptr || !ItemHasCode(inst, paperItem, paper)) paper = 0;
    SetItem(inst, paperItemId, paper);
    SetItem(inst, BidiMapTrayOrientItem(code), static_cast<uint64_t>(direction));

    uint64_t mediaValue = BidiMapMediaCode(i < mediaCount ? media.Entry(i) : 0);
    if (mediaTypeItem == nullptr || !ItemHasCode(inst, mediaTypeItem, mediaValue)) mediaValue = 0;
    // Unlike paper, media that is unknown or not offered is stored as 1, not 0.
    SetItem(inst, BidiMapTrayMediaItem(code), mediaValue != 0 ? mediaValue : 1);

    const uint16_t lockItem = BidiMapTrayLockItem(code);
    SetItem(inst, lockItem, (trayFlags & kBidiTrayLocked) ? 1 : 0);
    if (batch) continue;

    for (uint32_t q = 1; q <= 3; ++q) {
      // Yes comes first, so a module sees all three questions for each tray, whatever its lock
      // item. The range test keeps the shift below 32 and drops trays without a lock item. Item
      // 10240 with a yes to question 2 sets bit 1 of chapterMask[1], which is the value 2.
      if (Yes(inst, trayFlags, q) && lockItem >= kItemTrayLockFirst && lockItem - kItemTrayLockFirst < 32)
        chapterMask[q - 1] |= 1u << (lockItem - kItemTrayLockFirst);
    }
    if (trayFlags & kBidiTrayCover) {
      // Positions that are not written stay 0, which BidiPickPreferredTray skips; the insert and
      // reverse lists work the same way.
      cover.codes[i] = code;
      summary |= 0x01;
    }
    if (trayFlags & kBidiTrayInsert) {
      insert.codes[i] = code;
      summary |= 0x02;
    }
    if (trayFlags & kBidiTrayReverseCover) {
      reverse.codes[i] = code;
      summary |= 0x40;
    }
    if (Yes(inst, trayFlags, 0)) {
      // The module gets the address of the local summary byte, so it may change it during the
      // event but must not keep the pointer.
      BidiTrayFunc func{trayFlags, BidiMapTraySource(code), &summary};
      UcfSendEvent(inst, kUcfEventBidiTrayFunc, &func);
    }
  }

  // The loop needs the three chapter items to have consecutive ids from zdmTrayChapterSep1 on. A
  // mask that is not zero sets summary bit 0x04, 0x08 or 0x10 for k of 0, 1 or 2.
  if (details && !batch) {
    ItemSetValue(inst, Item::zdmCoverDefTray, DefaultTrayValue(cover.codes, count));
    ItemSetValue(inst, Item::zdmMPDefTray, DefaultTrayValue(insert.codes, count));
    ItemSetValue(inst, Item::zdmReverseCoverDefTray, DefaultTrayValue(reverse.codes, count));
    for (uint32_t k = 0; k < 3; ++k) {
      ItemSetValue(inst, Item::zdmTrayChapterSep1 + k, chapterMask[k]);
      if (chapterMask[k] != 0) summary |= static_cast<uint8_t>(0x04 << k);
    }
  }
  // In a batch install the summary is still 0 at this point, so this clears an older value.
  if (details) InstSetBidiFunc(inst, summary);
  return 1;
}

// Only options that the device lists are set to 1. That the others read as 0 depends on
// BidiReadAll having cleared the option items first.
int ReadOptionInfo(BidiFunctionTable* table, void* context, SettingsInstance* inst) {
  BidiInfoBlock options;
  if (!BidiReadInfo(table, context, kBidiInfoOptions, 0, options)) return 0;
  const uint32_t count = options.Count();
  for (uint32_t i = 0; i < count; ++i) SetItem(inst, BidiMapOptionCode(options.Entry(i), inst), 1);
  return 1;
}

// The cover default serves both the front and the back cover, and the chapter tray takes the first
// chapter default only. With a batch-install file the job's trays keep their values.
void BidiApplyDefaultTrays(SettingsInstance* inst) {
  if (ListHasBatchInstallFile(inst)) return;
  const uint64_t cover = ItemGetValue(inst, Item::zdmCoverDefTray);
  ItemSetValue(inst, Item::zdmCoverInputTray, cover);
  ItemSetValue(inst, Item::zdmBackCoverInputTray, cover);
  ItemSetValue(inst, Item::zdmMPInputTray, ItemGetValue(inst, Item::zdmMPDefTray));
  ItemSetValue(inst, Item::zdmReverseCoverInputTray, ItemGetValue(inst, Item::zdmReverseCoverDefTray));
  ItemSetValue(inst, Item::wdmChapterTray, ItemGetValue(inst, Item::zdmChapterDefTray1));
}
