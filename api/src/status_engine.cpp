/*
 * Reads and writes a printer's status structures by id, finding for each id a record that supplies
 * the get, set and verify handlers. A set loads the printer's settings, takes a snapshot of values
 * and hidden/disabled flags, checks the gates, runs the handler, re-runs the feature rules and
 * then compares the result with the snapshot to fill the caller's bitmap of changed statuses. The
 * snapshot has to be taken after the load and before the handler, because the gates, both marking
 * rules and the undo of stores depend on it. A set that fails after the load gets its devmode,
 * work items and chapters back from copies, and its printer stores are written again with the
 * snapshot's values. The thread-local transaction is what connects those stores to the running
 * set.
 */
#include "api/src/status_engine.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/api_records.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "platform/spooler.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/stored_items.h"

namespace {

// ---- Structure sizes ----------------------------------------------------------

struct SizeGroup {
  // The rows of one status id lie together in kSizeRows and a row's place in its group is its
  // version: version 3 of status 16 is row 11 + 3 = 14, which holds {420, 10}.
  uint32_t statusId;
  int first;  // index of its version-0 row
  int rows;
};

// The {0, 0} rows are placeholders that keep version numbers equal to row offsets. Status 56 has
// two of them, so its first filled row is version 2. New versions go at the end of their group.
constexpr StatusSizeRow kSizeRows[kStatusSizeRows] = {
    // status 8
    {0, 0}, {32, 1}, {32, 10}, {32, 12},
    // status 10
    {0, 0}, {392, 1}, {408, 10}, {484, 14},
    // status 14
    {0, 0}, {32, 1}, {32, 10},
    // status 16
    {0, 0}, {372, 1}, {412, 3}, {420, 10},
    // status 19
    {0, 0}, {32, 1}, {32, 10},
    // status 47
    {0, 0}, {104, 8}, {108, 10},
    // status 56
    {0, 0}, {0, 0}, {824, 11},
    // status 28
    {0, 0}, {32, 1}, {32, 12}, {32, 14},
    // status 7
    {0, 0}, {32, 1}, {32, 12},
    // status 11
    {0, 0}, {32, 1}, {32, 14},
    // status 67
    {0, 0}, {36, 13}, {40, 15},
};

// Each first is the sum of the row counts before it, so adding a row to one group moves the first
// of all groups after it.
constexpr SizeGroup kSizeGroups[] = {
    {8, 0, 4},   {10, 4, 4},  {14, 8, 3},  {16, 11, 4}, {19, 15, 3}, {47, 18, 3},
    {56, 21, 3}, {28, 24, 4}, {7, 28, 3},  {11, 31, 3}, {67, 34, 3},
};
// Ties the end of the last group to the table size, 34 + 3 = 37. The index 10 has to move along
// when a group is appended, and a wrong first in the middle does not show up here.
static_assert(kSizeGroups[10].first + kSizeGroups[10].rows == kStatusSizeRows);

// Null means that the status has no size rows; StatusNewestVersion turns that into 0 and
// StatusFindSize into null.
const SizeGroup* GroupOf(uint32_t statusId) {
  for (const SizeGroup& g : kSizeGroups)
    if (g.statusId == statusId) return &g;
  return nullptr;
}

// ---- Small readers ------------------------------------------------------------------

uint32_t Field32(const void* data, size_t offset) {
  uint32_t v = 0;
  // Copied as bytes because a caller's structure need not be aligned for uint32_t. There is no
  // length to check against, so the caller must know that offset + 4 bytes are readable.
  std::memcpy(&v, static_cast<const uint8_t*>(data) + offset, sizeof v);
  return v;
}

// Keeps the low 32 bits, which lets an item be compared directly with a 32-bit field of the
// caller's data.
uint32_t Value32(SettingsInstance* session, uint16_t item) { return static_cast<uint32_t>(ItemGetValue(session, item)); }

// Compares the raw 64-bit values. For a text item that value is an address, so a change of its
// text has to be found with TextChanged.
bool ChangedAgainstSnapshot(SettingsInstance* session, uint16_t item) {
  return ItemGetSnapshotValue(session, item) != ItemGetValue(session, item);
}

// Any non-zero answer counts here and in Disabled, whereas StatusSnapshotFlags records a 1 just
// for an answer of exactly 1.
bool Hidden(const uint8_t* node, SettingsInstance* session) { return CondIsOptionHidden(node, 0, session) != 0; }
bool Disabled(const uint8_t* node, SettingsInstance* session) { return CondIsOptionDisabled(node, 0, session) != 0; }

// Runs the feature actions of every feature of the model whose item is one
// of items, in model order.
void RunItemFeatures(SettingsInstance* session, std::initializer_list<uint16_t> items) {
  if (session == nullptr || session->image == nullptr) return;
  for (ImageRef f = ImageHeader(session->image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) {
    const uint16_t id = f.U16(ImgFeature::kItemId);
    for (uint16_t item : items) {
      // Item 0 stands for no item and matches nothing. The break leaves the inner loop alone, so a
      // feature runs once even if the list repeats its item, while further features of the same
      // item still run.
      if (item != 0 && id == item) {
        ModelRunFeatureActions(f.address(), session);
        break;
      }
    }
  }
}
// Successive calls fix the order between items; one RunItemFeatures call with several items
// follows the model's order instead.
void RunItem(SettingsInstance* session, uint16_t item) { RunItemFeatures(session, {item}); }

// ---- Flag snapshot -------------------------------------------------------------------

struct FlagPair {
  // The flag snapshot is a plain byte buffer of such pairs, so they are moved in and out with
  // memcpy.
  uint32_t hidden;
  uint32_t disabled;
};

// Finds the pair in a table with one row per status id, starting at id 1: status 2, column 3 lies
// (1 * kApiFlagSnapshotColumns + 3) * 8 bytes in. Ids or columns outside the table give null, and
// the test for id 0 also keeps statusId - 1 from wrapping.
uint8_t* FlagEntry(SettingsInstance* session, uint32_t statusId, uint32_t position) {
  DrvApiState* st = ApiSessionState(session);
  if (st == nullptr || st->flagSnapshot == nullptr || statusId < 1 || statusId > kApiFlagSnapshotRows ||
      position >= kApiFlagSnapshotColumns)
    return nullptr;
  return st->flagSnapshot + ((statusId - 1) * kApiFlagSnapshotColumns + position) * sizeof(FlagPair);
}

// The status ids of the current level in walk order: 1 to lastLow, then
// 257 to lastHigh.
template <typename Visit>
void ForEachLevelStatus(Visit visit) {
  // Ids between lastLow and kStatusHighFirst are skipped, and a level whose lastHigh lies below
  // kStatusHighFirst has no high part at all.
  const ApiLevelRow& row = ApiStatusLevelRow(ApiGetLevel());
  for (uint32_t id = 1; id <= row.lastLow; ++id) visit(id);
  for (uint32_t id = kStatusHighFirst; id <= row.lastHigh; ++id) visit(id);
}

// ---- Stores remembered during a set ----------------------------------------------------

enum class StoreKind : uint8_t { Item, ActionWord };
// Holds no value, just which item was stored and by which writer; the old value comes from the
// snapshot when the store is undone.
struct RememberedStore {
  StoreKind kind;
  uint16_t item;
};
constexpr int kRememberedStores = 64;
// Longest item a remembered store lends its snapshot bytes to (a path).
constexpr size_t kStoreBytesMax = 1024;

// The set running on this thread: its session and the stores it made.
struct Transaction {
  SettingsInstance* session = nullptr;
  // Sets on one thread can nest, and this link makes them a stack. ZELTDrvSetStatus pushes its own
  // entry and pops it before returning.
  Transaction* outer = nullptr;
  RememberedStore stores[kRememberedStores] = {};
  int count = 0;
};
// Null while no set runs on the thread; stores made then are written without being remembered.
thread_local Transaction* t_transaction = nullptr;

// A store is noted just for the innermost running set, and just if that set belongs to the same
// session. Repeated stores of an item by the same writer take one entry, since undoing them means
// writing the snapshot value once.
void Remember(SettingsInstance* session, StoreKind kind, uint16_t item) {
  Transaction* tx = t_transaction;
  if (tx == nullptr || tx->session != session) return;
  for (int i = 0; i < tx->count; ++i)
    if (tx->stores[i].kind == kind && tx->stores[i].item == item) return;
  // A set stores a handful of items; the table has room for far more.
  if (tx->count < kRememberedStores) tx->stores[tx->count++] = {kind, item};
}

// The remembered stores made again with the values the set found: the
// snapshot, taken right after the stored items were reloaded, holds what
// the stores held when the set began. The item's bytes in the current
// buffer are lent the snapshot's for the store and put back afterwards, so
// a refused set leaves the store as another program may have left it.
void StoreAgain(SettingsInstance* session, const Transaction& tx) {
  WCHAR* ini = PathGetSettingsIni(session);
  uint8_t* buffer = InstGetSettingsBuffer(session);
  // The caller has already put the devmode copy back, so the current buffer dates from before the
  // settings were loaded from the printer. The snapshot was taken after that load, which is why
  // the bytes to write come from there.
  const uint8_t* snapshot = session->state != nullptr ? session->state->snapshot : nullptr;
  for (int i = 0; i < tx.count; ++i) {
    SettingItem* item = ItemFind(session, tx.stores[i].item);
    uint8_t* at = item != nullptr ? ItemAddrCurrent(session, item) : nullptr;
    if (at == nullptr) continue;
    // The snapshot has the layout of the settings buffer, so an item's distance from the buffer
    // start finds its old bytes too.
    const size_t offset = static_cast<size_t>(at - buffer);
    const size_t bytes = ItemLength(item);
    uint8_t kept[kStoreBytesMax];
    // If the bytes cannot be lent, because there is no snapshot or the item is longer than kept or
    // reaches past the buffer, the item is still stored, with what the current buffer holds.
    const bool lend = snapshot != nullptr && buffer != nullptr && bytes <= sizeof kept &&
                      offset + bytes <= SettingsBufferSize();
    if (lend) {
      std::memcpy(kept, at, bytes);
      std::memcpy(at, snapshot + offset, bytes);
    }
    // The undo takes the same writer as the original store, because the two kinds are written by
    // different functions.
    if (tx.stores[i].kind == StoreKind::Item)
      PrnWriteItem(session->printer, session, item, ini);
    else
      ApiStoreActionWord(session->printer, session, item, ini);
    if (lend) std::memcpy(at, kept, bytes);
  }
}

// ---- Change collection --------------------------------------------------------------------

constexpr uint16_t kSensitiveTexts[] = {Item::zdmUserID,       Item::zdmJOBPassword,  Item::zdmStoredPassword,
                                        Item::zdmOwnerName,    Item::zdmDocumentName, Item::zdmMergeFileName,
                                        Item::wdmOvlPath};

// For these four types TextChanged treats the item's value as the address of the text, not as a
// number.
bool IsTextType(uint32_t type) {
  return type == kItemTypeAnsiTextAlt || type == kItemTypeWideTextAlt || type == kItemTypeAnsiText ||
         type == kItemTypeWideText;
}

// Whether the text of a text item differs from its snapshot; a missing text
// on either side counts as unchanged. Each side is read within the item's
// length.
bool TextChanged(SettingsInstance* session, uint16_t id, const SettingItem* item) {
  const uint64_t current = ItemGetValue(session, id);
  const uint64_t snapshot = ItemGetSnapshotValue(session, id);
  if (current == 0 || snapshot == 0) return false;
  const auto* a = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(current));
  const auto* b = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(snapshot));
  // The length counts bytes, so a wide item of 8 bytes is compared in units at 0, 2, 4 and 6. The
  // loop condition keeps a last incomplete unit from being read.
  const uint32_t length = ItemLength(item);
  const bool wide = ItemType(item) == kItemTypeWideText || ItemType(item) == kItemTypeWideTextAlt;
  const uint32_t unit = wide ? 2 : 1;
  for (uint32_t at = 0; at + unit <= length; at += unit) {
    if (std::memcmp(a + at, b + at, unit) != 0) return true;
    bool end = true;
    for (uint32_t k = 0; k < unit; ++k) end = end && a[at + k] == 0;
    // Both sides are equal up to and including the terminator, so leftovers behind it do not
    // count: the bytes A, 0, X and A, 0, Y are the same text.
    if (end) return false;
  }
  return false;
}

// The order within a pair matters: {3, 2} matches a current value of 3 with a request for 2, not
// the reverse.
bool PairIn(uint32_t current, uint32_t requested, std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  for (const auto& p : pairs)
    if (p.first == current && p.second == requested) return true;
  return false;
}

// Rule A: whether the status just set is marked.
bool RuleAMarks(SettingsInstance* session, uint32_t id, const void* data, uint8_t* changed) {
  // Runs after the feature actions and the revalidation, so it compares what the caller asked for
  // with what the rules left in the items.
  switch (id) {
    case 14:
      // The first number is the item's value now, the second the requested one. A request for 3
      // that ended as 1 is marked; a request for 2 that ended as 1 is not, because {1, 2} is not
      // listed.
      return PairIn(Value32(session, Item::zdmNUPType), Field32(data, 4),
                    {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
    case 15:
      return PairIn(Value32(session, Item::zdmDuplexType), Field32(data, 4),
                    {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
    case 19: {
      constexpr int32_t kCapsSeparationCycle = 76;
      // All three must hold: the capability answers open, the separation sheet item is non-zero
      // and the cycle differs from the one requested at offset 12.
      return StatusCapabilityOpen(session, kCapsSeparationCycle) &&
             ItemGetValue(session, Item::zdmExtOutput2SeparationSheet) != 0 &&
             Value32(session, Item::zdmSeparationSheetCycle) != Field32(data, 12);
    }
    case 66:
      // Marks a different status directly and returns false, so rule A never marks 66 itself.
      // Status 65 gets its turn just when the item behind 64 is hidden or disabled. The walk in
      // StatusCollectChanges sets bits without clearing any, so these marks last.
      if (ChangedAgainstSnapshot(session, Item::zdmExtOutput2ReverseCoverOutside)) {
        if (ApiIsItemAllowed(session, Item::zdmFuncSelectBack, 0, kApiNotHidden | kApiNotDisabled))
          ApiBitmapSet(changed, 64);
        else if (ApiIsItemAllowed(session, Item::zdmFuncSelectReverseCover, 0, kApiNotHidden | kApiNotDisabled))
          ApiBitmapSet(changed, 65);
      }
      return false;
    case 67:
      return Value32(session, Item::zdmFuncSelectChapter) != Field32(data, 4);
    case 28: {
      constexpr int32_t kRotationLevel = 14;
      // A changed rotation mode is not enough; one of the two layout items must have changed along
      // with it.
      return ApiGetLevel() >= kRotationLevel && ChangedAgainstSnapshot(session, Item::zdmRotationMode) &&
             (ChangedAgainstSnapshot(session, Item::zdmNupLayout) ||
              ChangedAgainstSnapshot(session, Item::zdmBookLayout));
    }
    default:
      return false;
  }
}

// For these ids RuleBMarks tests a watched item and then its text, line and image variants.
bool UsesObjectVariants(uint32_t id) {
  switch (id) {
    case 39: case 40: case 41: case 42: case 43: case 46: case 267: case 269: return true;
    default: return false;
  }
}

// The settings buffer begins with the public DEVMODEW. A size counts when both lengths are
// non-zero and both field bits are set, so a devmode with just DM_PAPERWIDTH gives false.
bool CustomSizeInDevmode(SettingsInstance* session) {
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  if (buffer == nullptr) return false;
  DEVMODEW pub;
  std::memcpy(&pub, buffer, sizeof pub);
  constexpr DWORD kBoth = DM_PAPERLENGTH | DM_PAPERWIDTH;
  return pub.dmPaperLength != 0 && pub.dmPaperWidth != 0 && (pub.dmFields & kBoth) == kBoth;
}

// Next leaves the decision to the remaining items, Mark settles the status as changed, and
// StopStatus settles it as unchanged whatever the remaining items hold.
enum class ItemVerdict { Next, Mark, StopStatus };

// Rule B for one watched item (position is the flag-snapshot column).
ItemVerdict RuleBItem(SettingsInstance* session, uint32_t id, uint16_t item, uint32_t position) {
  // The special cases for single statuses come first and may answer on the value alone. An item
  // that passes them goes through the general tests: has it changed, does its switch silence it,
  // is it hidden or disabled.
  constexpr int32_t kSeparationLevel = 10;
  if ((item == Item::zdmExtOutput2SeparationSheet || item == Item::zdmSeparationSheetCycle) &&
      ApiGetLevel() < kSeparationLevel)
    return ItemVerdict::Next;
  // The two paper lengths mean something just while the devmode carries a complete custom size;
  // otherwise a difference in them is ignored.
  if (id == 7 && (item == Item::dmPaperLength || item == Item::dmPaperWidth)) {
    if (!CustomSizeInDevmode(session)) return ItemVerdict::Next;
    return ChangedAgainstSnapshot(session, item) ? ItemVerdict::Mark : ItemVerdict::Next;
  }
  if (id == 11) {
    // With a scale type of 0 to 2 the vertical scale is ignored. With type 2 the horizontal one is
    // judged by its value alone, past the switch and availability tests. With type 3 both take the
    // general path.
    const uint64_t scale = ItemGetValue(session, Item::zdmScaleType);
    if (scale <= 2 && item == Item::zdmScaleV) return ItemVerdict::Next;
    if (scale == 2 && item == Item::zdmScaleH)
      return ChangedAgainstSnapshot(session, item) ? ItemVerdict::Mark : ItemVerdict::Next;
  }
  if (id == 34) {
    // The kind tells which resolution item to leave out: 1 drops zdmDstResolutionW, 0 drops
    // zdmDstResolutionBoth, and -1 leaves the whole status unmarked.
    const int kind = StatusResolutionKind(session);
    if (kind == -1) return ItemVerdict::StopStatus;
    if (kind == 1 && item == Item::zdmDstResolutionW) return ItemVerdict::Next;
    if (kind == 0 && item == Item::zdmDstResolutionBoth) return ItemVerdict::Next;
  }
  if (id == 265 || id == 268) return ChangedAgainstSnapshot(session, item) ? ItemVerdict::Mark : ItemVerdict::Next;

  SettingItem* row = ItemFind(session, item);
  if (row == nullptr) return ItemVerdict::Next;
  if (IsTextType(ItemType(row))) {
    if (!TextChanged(session, item, row)) return ItemVerdict::Next;
    // A changed text from this list is marked at once, even if its item is hidden, disabled or
    // switched off. Other texts go on to the tests below.
    for (uint16_t sensitive : kSensitiveTexts)
      if (sensitive == item) return ItemVerdict::Mark;
  } else if (!ChangedAgainstSnapshot(session, item)) {
    return ItemVerdict::Next;
  }

  const StatusSwitchRow* switchRow = nullptr;
  const uint16_t switchItem = ApiGetStatusSwitchItem(id, &switchRow);
  // The switch item itself is exempt, or turning the switch off could hide the very change that
  // should be reported.
  if (switchItem != 0 && switchRow != nullptr && item != switchItem) {
    if (switchRow->flags & kStatusSwitchIgnoreWhileUnavailable) {
      const uint8_t* node = FindItemNode(switchItem, session);
      if (node != nullptr && (Hidden(node, session) || Disabled(node, session))) return ItemVerdict::Next;
    }
    if ((switchRow->flags & kStatusSwitchIgnoreTypeWhileOff) &&
        (item == Item::zdmCoverType || item == Item::zdmMarkPaperType) && ItemGetValue(session, switchItem) == 0)
      return ItemVerdict::Next;
  }

  const uint8_t* node = FindItemNode(item, session);
  const uint8_t* flags = FlagEntry(session, id, position);
  // A hidden item does not mark. A disabled one is ignored just if it was already disabled at the
  // snapshot: disabled before and now gives Next, enabled before and disabled now gives Mark.
  // Without a node or a flag entry the changed value alone decides.
  if (node != nullptr && flags != nullptr) {
    if (Hidden(node, session)) return ItemVerdict::Next;
    FlagPair before;
    std::memcpy(&before, flags, sizeof before);
    if (Disabled(node, session) && before.disabled != 0) return ItemVerdict::Next;
  }
  return ItemVerdict::Mark;
}

// Rule B for every watched item of another status: whether it is marked.
bool RuleBMarks(SettingsInstance* session, const StatusRecord* record) {
  const uint32_t id = record->id;
  // Status 18 needs two changes: its switch item must differ from the snapshot, and since the loop
  // below skips that item, another watched item must be marked as well.
  if (id == 18) {
    const uint16_t switchItem = ApiGetStatusSwitchItem(id, nullptr);
    if (!ChangedAgainstSnapshot(session, switchItem)) return false;
  }
  // The list ends at the first 0 or at kStatusWatchedItems, so a 0 in the middle of a record would
  // cut off the items behind it.
  for (uint32_t j = 0; j < kStatusWatchedItems && record->watchedItems[j] != 0; ++j) {
    const uint16_t watched = record->watchedItems[j];
    uint16_t variants[4] = {watched, 0, 0, 0};
    int n = 1;
    if (UsesObjectVariants(id)) {
      for (uint32_t object : {kColorObjectText, kColorObjectLine, kColorObjectImage})
        variants[n++] = ApiColorObjectItem(session, watched, object);
    }
    for (int k = 0; k < n; ++k) {
      const uint16_t item = variants[k];
      if (id == 18 && item == ApiGetStatusSwitchItem(id, nullptr)) continue;
      // The variants share column j with the item they come from, so their earlier disabled flag
      // is that of the watched item.
      switch (RuleBItem(session, id, item, j)) {
        case ItemVerdict::Mark: return true;
        case ItemVerdict::StopStatus: return false;
        case ItemVerdict::Next: break;
      }
    }
  }
  return false;
}

// The follow-ups of the status just set.
void RunFollowUps(SettingsInstance* session, uint32_t id, const void* data) {
  // StatusCollectChanges calls this after running the record's main item. The follow-ups touch
  // further items, or the same ones in an order the status needs.
  switch (id) {
    case 3:
      // The item is 1 just while the media type features run and ends as 0, whatever it was
      // before.
      ItemSetValue(session, Item::wdmUIStart, 1);
      RunItem(session, Item::zdmMediaType);
      ItemSetValue(session, Item::wdmUIStart, 0);
      break;
    case 10: {
      const uint32_t method = Field32(data, 4);
      const uint32_t flags = Field32(data, 8);
      // The method at offset 4 decides which flag bits at offset 8 are looked at. Method 1 with
      // flags 0x81 runs zdmUserID for 0x1 and zdmJOBPassword for 0x80; with 0x21 it runs zdmUserID
      // alone, because 0x20 belongs to method 5. A mask of two bits needs one of them.
      const auto runIf = [&](uint32_t mask, uint16_t item) {
        if (flags & mask) RunItem(session, item);
      };
      switch (method) {
        case 0: case 2: runIf(0x1, Item::zdmUserID); break;
        case 1: runIf(0x1, Item::zdmUserID); runIf(0x2 | 0x80, Item::zdmJOBPassword); break;
        case 3:
          runIf(0x1, Item::zdmUserID);
          runIf(0x4 | 0x100, Item::zdmStoredPassword);
          runIf(0x8, Item::zdmOwnerName);
          runIf(0x10, Item::zdmDocumentName);
          break;
        case 5: runIf(0x20, Item::zdmMergeFileName); break;
        case 7: runIf(0x40, Item::wdmOvlPath); break;
        case 8: runIf(0x1, Item::zdmUserID); runIf(0x200, Item::zdmDocumentName); break;
        case 9:
          runIf(0x1, Item::zdmUserID);
          runIf(0x400, Item::zdmDocumentName);
          runIf(0x800, Item::zdmStoredPassword);
          runIf(0x4000, Item::zdmSharedPrnData);
          break;
        case 10:
          runIf(0x1, Item::zdmUserID);
          runIf(0x1000, Item::zdmDocumentName);
          runIf(0x2000, Item::zdmStoredPassword);
          runIf(0x4000, Item::zdmSharedPrnData);
          break;
        default: break;
      }
      break;
    }
    case 11: {
      RunItem(session, Item::zdmScaleType);
      // Read after the type's own features ran, since they may have changed it. Type 3 runs the
      // vertical item before the horizontal one, type 1 the horizontal one alone.
      const uint64_t scale = ItemGetValue(session, Item::zdmScaleType);
      if (scale == 1 || scale == 3) {
        if (scale == 3) RunItem(session, Item::zdmScaleV);
        RunItem(session, Item::zdmScaleH);
      }
      break;
    }
    case 14:
      RunItem(session, Item::zdmNUPPOSTKind);
      RunItem(session, Item::zdmNUPType);
      break;
    case 15: RunItem(session, Item::zdmDuplexType); break;
    case 19: RunItem(session, Item::zdmSortType); break;
    case 20: RunItem(session, Item::zdmStapleType); break;
    case 21: RunItem(session, Item::zdmPunchType); break;
    case 35:
      RunItem(session, Item::zdmPlaneUseCMYKMagenta);
      RunItem(session, Item::zdmPlaneUseCMYKYellow);
      RunItem(session, Item::zdmPlaneUseCMYKBlack);
      break;
    case 51: RunItem(session, Item::zdmFoldType); break;
    // One call with the whole list, so the model's order decides and not the order written here.
    case 79: RunItemFeatures(session, {Item::zdmFunc2SelectFoldingPunch, Item::zdmFunc2SelectFoldingCorner, Item::zdmFoldingType,
                                        Item::zdmFoldingLongFanType, Item::zdmFoldingCustomType,
                                        Item::zdmFoldingProgramType}); break;
    case 262:
      // Held at 1 around the four macro items and set to 0 afterwards, in the same way as
      // wdmUIStart for status 3.
      ItemSetValue(session, Item::wdmCtrlWorkPrompt, 1);
      RunItem(session, Item::zdmUseUserMacro);
      RunItem(session, Item::zdmPrintMacro);
      RunItem(session, Item::zdmBalanceMacro);
      RunItem(session, Item::zdmUserPrintMacro);
      ItemSetValue(session, Item::wdmCtrlWorkPrompt, 0);
      break;
    default: break;
  }
}

// The devmode's paper becomes a custom size of width and length.
void SetCustomPaper(SettingsInstance* session, uint32_t width, uint32_t length) {
  uint8_t* buffer = InstGetSettingsBuffer(session);
  if (buffer == nullptr) return;
  DEVMODEW pub;
  // Changes just the public part of the buffer; whatever follows the DEVMODEW stays as it is.
  std::memcpy(&pub, buffer, sizeof pub);
  // The fields have 16 bits, so 70000 would arrive as 4464. StatusCollectChanges therefore skips
  // this call while zdmFuncSelectFreeShortOver is non-zero.
  pub.dmPaperWidth = static_cast<short>(width & 0xFFFF);
  pub.dmPaperLength = static_cast<short>(length & 0xFFFF);
  // DM_PAPERSIZE is cleared so that the two lengths describe the paper and not a paper id.
  pub.dmFields = (pub.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~DM_PAPERSIZE;
  std::memcpy(buffer, &pub, sizeof pub);
}

// The same number as DMPAPER_USER in the Windows headers.
constexpr uint64_t kPaperCustom = 256;

// ---- Gates -------------------------------------------------------------------------

bool InList(uint32_t id, std::initializer_list<uint32_t> ids) {
  for (uint32_t v : ids)
    if (v == id) return true;
  return false;
}

// The availability gates of a set: 0 when they pass, else the code.
int32_t CheckGates(SettingsInstance* session, const StatusRecord* record, const void* data) {
  // The first gate that fails gives the code, so their order decides which error a caller sees.
  // Everything here reads the freshly loaded settings, so it must follow PrnLoadSettings.
  const uint32_t id = record->id;
  const uint16_t mainItem = static_cast<uint16_t>(record->mainItem);
  if (InList(id, {5, 35, 39, 42, 43, 46, 48, 51, 79}) && !ApiIsFeatureOffered(session, mainItem))
    return kApiErrorNotSupported;
  if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && ApiIsTerminalServer(session))
    return kStatusErrorTerminalServer;
  if (InList(id, {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257, 265, 266, 267, 268, 269})) {
    constexpr int32_t kCapsUserMacro = 270;
    // These statuses are refused while the capability is open and no user quality is set; with the
    // capability closed the gate does not apply.
    if (StatusCapabilityOpen(session, kCapsUserMacro) && !ApiIsUserQualitySet(session)) return kStatusErrorUserQuality;
  }
  constexpr int32_t kLoadShareLevel = 15;
  if ((id == 70 || id == 71) && ApiGetLevel() < kLoadShareLevel) return kApiErrorNotSupported;
  // Without a main item, or without a node for it in the model, there is nothing that could be
  // hidden or disabled, so the set passes.
  if (mainItem == 0) return 0;
  const uint8_t* node = FindItemNode(mainItem, session);
  if (node == nullptr) return 0;
  const bool hidden = Hidden(node, session);
  const bool disabled = Disabled(node, session);
  if (!hidden && !disabled) return 0;
  // From here on the main item is unavailable, and the lines below are the exceptions that let the
  // set through anyway. Two of them need the item to be visible: status 28 passes while disabled
  // but is refused while hidden.
  if (id >= 265 && id <= 269) return 0;
  if (id == 15 && LockIsDuplex(session)) return 0;
  if (id == 14 && LockIsNupKind(session)) return 0;
  if (!hidden && id == 28) return 0;
  // Switching status 19 on is allowed while its item is merely disabled, provided the sort type is
  // available or has no node. Switching it off in that state is refused.
  if (!hidden && id == 19 && Field32(data, kStatusOnOffOffset) != 0) {
    const uint8_t* sort = FindItemNode(Item::zdmSortType, session);
    if (sort == nullptr || (!Hidden(sort, session) && !Disabled(sort, session))) return 0;
  }
  return kApiErrorValueRefused;
}

// ---- Roll-back copies ----------------------------------------------------------------------

struct RollBack {
  // There is no destructor, so Finish has to be called once on every path after Make, including
  // the one where Make fails.
  uint8_t* devmode = nullptr;
  uint8_t* work = nullptr;
  UcfChapterListCopy* chapters = nullptr;
  bool made = false;

  bool Make(SettingsInstance* session) {
    devmode = SnapshotDevmode(session);
    work = ApiSnapshotWorkItems(session);
    chapters = UcfChapterCopyList(session);
    // All three copies are attempted even if the first fails, so after a false result some may
    // exist and still need Finish with 0.
    made = devmode != nullptr && work != nullptr && chapters != nullptr;
    return made;
  }
  // Puts every copy back (restore) and frees them.
  void Finish(SettingsInstance* session, int restore) {
    RestoreDevmodeSnapshot(session, devmode, restore);
    ApiRestoreWorkItems(session, work, restore);
    UcfChapterRestoreList(session, chapters, restore);
    devmode = work = nullptr;
    chapters = nullptr;
  }
};

}  // namespace

// ---- Structure sizes ---------------------------------------------------------------------

const StatusSizeRow* StatusSizeTable(int* count) {
  // The table is static, so the caller must not free it. The count is optional.
  if (count != nullptr) *count = kStatusSizeRows;
  return kSizeRows;
}

const StatusSizeRow* StatusFindSize(uint32_t statusId, uint32_t version) {
  const SizeGroup* g = GroupOf(statusId);
  // Compared as unsigned, so a huge version is turned away before the cast to int. Version 0 of a
  // listed status gives its {0, 0} row, not null.
  if (g == nullptr || version >= static_cast<uint32_t>(g->rows)) return nullptr;
  return &kSizeRows[g->first + static_cast<int>(version)];
}

uint32_t StatusNewestVersion(uint32_t statusId) {
  const SizeGroup* g = GroupOf(statusId);
  // Status 10 has four rows and so gives 3. A status without rows gives 0, which StatusSetVersion
  // reads as having no limit.
  return g != nullptr ? static_cast<uint32_t>(g->rows - 1) : 0;
}

const StatusSizeRow* StatusUsableSize(uint32_t statusId, uint32_t version) {
  const StatusSizeRow* row = StatusFindSize(statusId, version);
  // Adds the level to StatusFindSize: version 2 of status 47 needs level 10, so at level 9 it
  // gives null while version 1, from level 8, is still usable.
  if (row == nullptr || ApiGetLevel() < static_cast<int32_t>(row->minLevel)) return nullptr;
  return row;
}

uint32_t StatusSetVersion(uint32_t statusId, uint32_t version) {
  const uint32_t newest = StatusNewestVersion(statusId);
  // Brings a version that is too high down to the newest: 5 for status 67 becomes 2. Statuses
  // without size rows keep the version they were given.
  return newest != 0 && version > newest ? newest : version;
}

// ---- Version rules -----------------------------------------------------------------------

int StatusCheckSetVersion(uint32_t, const void* data, uint32_t recordVersion, int32_t mode) {
  // The answers are 0 to go on, 1 to go on and report the record's version, and 2 to stop before
  // anything is written. The structure's first four bytes are its version: 3 against a record
  // version of 2 gives 1, or 2 when the mode is just to ask.
  if (data == nullptr) return 2;
  if (Field32(data, 0) <= recordVersion) return 0;
  return mode == kStatusModeAskOnly ? 2 : 1;
}

int StatusCompareVersion(uint32_t, uint32_t recordVersion, uint32_t requested) {
  // A request for 0 means the record's own version. With a record version of 3, a request for 2
  // gives 1 (older layout) and one for 4 gives 2, which ZELTDrvGetStatus refuses.
  if (requested == 0 || requested == recordVersion) return 0;
  return requested < recordVersion ? 1 : 2;
}

// ---- Snapshot ------------------------------------------------------------------------------

void StatusSnapshotFlags(SettingsInstance* session) {
  if (ApiSessionState(session) == nullptr) return;
  // All entries are cleared before any is filled; otherwise flags of an earlier snapshot would
  // survive where a record is invalid or an item has no node.
  ForEachLevelStatus([&](uint32_t id) {
    for (uint32_t j = 0; j < kApiFlagSnapshotColumns; ++j)
      if (uint8_t* entry = FlagEntry(session, id, j)) std::memset(entry, 0, sizeof(FlagPair));
  });
  ForEachLevelStatus([&](uint32_t id) {
    const StatusRecord* record = ApiFindStatusRecord(id);
    if (record == nullptr || record->valid == 0) return;
    for (uint32_t j = 0; j < kStatusWatchedItems && record->watchedItems[j] != 0; ++j) {
      const uint8_t* node = FindItemNode(record->watchedItems[j], session);
      uint8_t* entry = FlagEntry(session, id, j);
      if (node == nullptr || entry == nullptr) continue;
      const FlagPair pair{CondIsOptionHidden(node, 0, session) == 1 ? 1u : 0u,
                          CondIsOptionDisabled(node, 0, session) == 1 ? 1u : 0u};
      std::memcpy(entry, &pair, sizeof pair);
    }
  });
}

void StatusTakeSnapshot(SettingsInstance* session) {
  if (session == nullptr || session->state == nullptr || session->state->snapshot == nullptr) return;
  InstFreeSnapshotPointers(session);
  InstCommitSnapshot(session);
  // The flags come last so that they describe the same settings as the values just committed;
  // RuleBItem uses the two together.
  StatusSnapshotFlags(session);
}

// One bit per status id, starting at id 1: 32 bytes reach id 256 and 64 bytes reach 512, which the
// ids from 257 on need. The caller's bitmap must have at least this size.
uint32_t StatusBitmapBytes() { return ApiGetLevel() < kApiWideBitmapLevel ? 32u : 64u; }

// ---- Change collection ----------------------------------------------------------------------

int StatusCollectChanges(SettingsInstance* session, const StatusRecord* record, const void* data, uint8_t* changed) {
  // Without a snapshot there is nothing to compare, and that counts as done. The 0 that makes the
  // caller roll back comes just from a failed copy of the chapter list.
  if (session == nullptr || session->state == nullptr || session->state->snapshot == nullptr || record == nullptr)
    return 1;
  const bool uiModeChange = ItemGetValue(session, Item::zdmUIModeChange) == 1;
  // Kept at 0 while the rules run and put back to 1 near the end, also when the chapter copy
  // fails.
  if (uiModeChange) ItemSetValue(session, Item::zdmUIModeChange, 0);
  // The set handler has already run, so comparing with this copy shows what the follow-ups and the
  // revalidation did to the chapters, not what the handler did. That is why status 67 saves the
  // list below even if nothing differs.
  UcfChapterListCopy* chapters = UcfChapterCopyList(session);
  if (chapters != nullptr) {
    const uint32_t id = record->id;
    if (record->mainItem != 0) RunItem(session, static_cast<uint16_t>(record->mainItem));
    RunFollowUps(session, id, data);

    // Goes through StatusStoreItem so that the store is remembered and a refused set can undo it.
    StatusStoreItem(session, ItemFind(session, Item::zdmPrnMethod), PathGetSettingsIni(session));

    // The custom size is read before the sync, so that the same lengths can be written to the
    // devmode after it.
    const bool custom = ItemGetValue(session, Item::dmPaperSize) == kPaperCustom;
    const uint32_t width = custom ? Value32(session, Item::dmPaperWidth) : 0;
    const uint32_t length = custom ? Value32(session, Item::dmPaperLength) : 0;
    DevmodeSyncPublicFromItems(InstGetSettingsBuffer(session), session, 3);
    // A custom size past the devmode's 16-bit fields goes by item 85 and
    // the paper id; its fields stay 0 rather than take cut-off lengths.
    const bool overShort = ItemGetValue(session, Item::zdmFuncSelectFreeShortOver) != 0;
    // The caller's own width and length, at offsets 8 and 12, are used here in place of those read
    // from the items.
    if (id == 7 && Field32(data, 4) == kPaperCustom) {
      ItemSetValue(session, Item::dmPaperSize, kPaperCustom);
      if (!overShort) SetCustomPaper(session, Field32(data, 8), Field32(data, 12));
    } else if (!overShort && ItemGetValue(session, Item::dmPaperSize) == kPaperCustom) {
      SetCustomPaper(session, width, length);
    }
    if (ApiGetLevel() < kApiWideBitmapLevel && id == 35) ItemSetValue(session, Item::zdmUseUserMacro, 1);
    constexpr uint32_t kStatusChapters = 67;
    // Both revalidations must finish before the marking below, because a status can change merely
    // by a rule reacting to the set.
    ApiRevalidateSettings(session, nullptr, 0);
    UcfRevalidateChapters(session);

    if (changed != nullptr) {
      // Whatever the caller or the set handler left in the bitmap is dropped here.
      std::memset(changed, 0, StatusBitmapBytes());
      ForEachLevelStatus([&](uint32_t walked) {
        const StatusRecord* row = ApiFindStatusRecord(walked);
        if (row == nullptr || row->valid == 0) return;
        // The status being set is judged against the request by rule A, all others against the
        // snapshot by rule B.
        if (row->id == id) {
          if (RuleAMarks(session, id, data, changed)) ApiBitmapSet(changed, id);
          UcfListCompareArgs compare{UcfChapterCopyEntries(chapters), UcfChapterEntry(session, 0), 0};
          // An empty list has no entry 0: compare against the list itself.
          if (compare.second == nullptr) compare.second = UcfChapterCopyEntries(chapters);
          UcfListOperation(session, 6, &compare);
          // A changed chapter list marks status 67 whichever status was set.
          if (compare.differ != 0) ApiBitmapSet(changed, 67);
          if (compare.differ != 0 || id == 67) ItemSaveLockItems(session);
        } else if (RuleBMarks(session, row)) {
          ApiBitmapSet(changed, walked);
        }
      });
    } else {
      // Without a bitmap the chapter list is stored all the same: the next
      // set or get reads it again from the printer, and a chapter the caller
      // was told was added must be there.
      UcfListCompareArgs compare{UcfChapterCopyEntries(chapters), UcfChapterEntry(session, 0), 0};
      if (compare.second == nullptr) compare.second = UcfChapterCopyEntries(chapters);
      UcfListOperation(session, 6, &compare);
      if (compare.differ != 0 || id == kStatusChapters) ItemSaveLockItems(session);
    }
  }
  if (uiModeChange) ItemSetValue(session, Item::zdmUIModeChange, 1);
  const int ran = chapters != nullptr ? 1 : 0;
  // The 0 frees the copy without putting it back; undoing the chapters is left to the roll-back in
  // ZELTDrvSetStatus.
  UcfChapterRestoreList(session, chapters, 0);
  return ran;
}

bool StatusCapabilityOpen(SettingsInstance* session, int32_t capsId) {
  DrvApiState* st = ApiSessionState(session);
  if (st == nullptr) return false;
  const int32_t answer = ApiDispatchGetCaps(st->handle, capsId, nullptr);
  // Both -1 and 0 count as closed, so callers cannot tell a failed query from a plain no.
  return answer != -1 && answer != 0;
}

// ---- Stores made during a set --------------------------------------------------------------

int StatusStoreItem(SettingsInstance* session, SettingItem* item, const WCHAR* iniPath) {
  if (session == nullptr || item == nullptr) return 0;
  // Remembered before the write, so a write that fails halfway is undone as well. A store made
  // during a set by calling PrnWriteItem directly would escape the undo.
  Remember(session, StoreKind::Item, static_cast<uint16_t>(item->id));
  return PrnWriteItem(session->printer, session, item, iniPath);
}

int StatusStoreActionWord(SettingsInstance* session, SettingItem* item, const WCHAR* iniPath) {
  if (session == nullptr || item == nullptr) return 0;
  // Recorded under its own kind, so an item stored both ways takes two entries and is undone by
  // both writers.
  Remember(session, StoreKind::ActionWord, static_cast<uint16_t>(item->id));
  return ApiStoreActionWord(session->printer, session, item, iniPath);
}

// ---- Exports ---------------------------------------------------------------------------------

ZELT_EXPORT int32_t ZELTDrvGetStatus(uint32_t handle, uint32_t statusId, void* out, uint32_t version) {
  // Without a session there is nowhere to record an error, so these two returns give -1 alone.
  if (handle == 0) return -1;
  SettingsInstance* session = ApiSessionFromHandle(handle);
  if (session == nullptr) return -1;
  if (!ApiIsIdSupported(kApiKindStatus, statusId)) {
    ApiSetLastError(session, kApiErrorNotSupported);
    return -1;
  }
  const StatusRecord* record = ApiFindStatusRecord(statusId);
  if (record == nullptr) {
    ApiSetLastError(session, kApiErrorInternal);
    return -1;
  }
  if (record->valid == 0) {
    ApiSetLastError(session, kApiErrorNotSupported);
    return -1;
  }
  if (record->get == nullptr) return -1;
  HANDLE printer = nullptr;
  if (!ApiOpenPrinter(session, &printer, nullptr)) {
    ApiSetLastError(session, kApiErrorInternal);
    return -1;
  }
  const int32_t kept = ApiPeekLastError(session);
  // An error is assumed up front: a handler that returns -1 without a code of its own leaves this
  // one standing. On success the code from before the call is put back.
  ApiSetLastError(session, kApiErrorInternal);
  int32_t result = -1;
  switch (StatusCompareVersion(statusId, record->recordVersion, version)) {
    case 2:
      ApiSetLastError(session, kStatusErrorVersion);
      break;
    case 1:
      result = record->get(session, statusId, out, version);
      // The first four bytes of the structure name the layout it was filled with: a request for 2
      // against a record version of 3 leaves 2 there, a request for 0 leaves 3.
      if (out != nullptr) std::memcpy(out, &version, sizeof version);
      break;
    default:
      result = record->get(session, statusId, out, version);
      if (out != nullptr) std::memcpy(out, &record->recordVersion, sizeof record->recordVersion);
      break;
  }
  if (result != -1) ApiSetLastError(session, kept);
  ApiClosePrinter(session, printer);
  return result;
}

ZELT_EXPORT int32_t ZELTDrvSetStatus(uint32_t handle, uint32_t statusId, void* data, uint8_t* changed, int32_t mode) {
  if (handle == 0) return -1;
  SettingsInstance* session = ApiSessionFromHandle(handle);
  if (session == nullptr) return -1;
  // Meant for the checks before the transaction begins: it records a code and returns, but closes
  // and restores nothing.
  const auto fail = [&](int32_t code) {
    ApiSetLastError(session, code);
    return -1;
  };
  if (!ApiIsIdSupported(kApiKindStatus, statusId)) return fail(kApiErrorNotSupported);
  const StatusRecord* record = ApiFindStatusRecord(statusId);
  if (record == nullptr) return fail(kApiErrorInternal);
  if (record->valid == 0) return fail(kApiErrorNotSupported);
  if (data == nullptr) return fail(kStatusErrorNoData);
  if (record->set == nullptr) return fail(kApiErrorInternal);

  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  // Full access is tried first and the default access second, so a user without full rights to the
  // printer can still make a set.
  if (!ApiOpenPrinter(session, &printer, &full) && !ApiOpenPrinter(session, &printer, nullptr))
    return fail(kApiErrorInternal);

  const int v = StatusCheckSetVersion(statusId, data, record->recordVersion, mode);
  if (v == 2) {
    ApiClosePrinter(session, printer);
    // A positive answer without any change: it tells the caller which version the record supports.
    // The copies do not exist yet, so closing the printer is enough.
    return static_cast<int32_t>(record->recordVersion);
  }

  // Every copy for the roll-back comes before the first write: a set that
  // could not be undone is not begun.
  RollBack copies;
  if (!copies.Make(session)) {
    copies.Finish(session, 0);
    ApiClosePrinter(session, printer);
    return fail(kApiErrorInternal);
  }
  // Noted before the settings are loaded and changed, so that a margin switched off by the set can
  // be recognised below.
  const bool marginOn =
      (statusId == 14 || statusId == 15) && ItemGetValue(session, Item::zdmFuncSelectMargin) != 0;

  Transaction tx;
  tx.session = session;
  tx.outer = t_transaction;
  // The pointer leads to a local variable, so nothing between here and the line that puts tx.outer
  // back may return early.
  t_transaction = &tx;

  int32_t result = -1;
  // The load brings in what the printer holds now, the snapshot fixes it as the starting point,
  // and the gates then judge it. Another order would compare the set with outdated values.
  PrnLoadSettings(printer, 1, session);
  StatusTakeSnapshot(session);
  if (const int32_t gate = CheckGates(session, record, data); gate != 0) {
    ApiSetLastError(session, gate);
  } else {
    const int32_t kept = ApiPeekLastError(session);
    ApiSetLastError(session, kApiErrorValueRefused);
    // Just a 1 counts as accepted. For any other answer the code set above, or one the handler set
    // itself, remains.
    if (record->set(session, statusId, data, changed, mode) == 1) {
      ApiSetLastError(session, kept);
      // A set whose rules could not be re-run is not reported as done.
      const int collected = StatusCollectChanges(session, record, data, changed);
      if (collected == 0) ApiSetLastError(session, kApiErrorInternal);
      constexpr int32_t kCapsShiftMarginY = 34;
      if (changed != nullptr) {
        DrvApiState* st = ApiSessionState(session);
        if (st != nullptr && ApiDispatchGetCaps(st->handle, kCapsShiftMarginY, nullptr) == 0) {
          constexpr uint32_t kStatusMargin = 18;
          // Clears status 18 when the capability answers 0: 17 >> 3 is byte 2 and 0x80 >> (17 & 7)
          // is 0x40. This undoes marks made by the collection, so it must come after it.
          changed[(kStatusMargin - 1) >> 3] &= static_cast<uint8_t>(~(0x80 >> ((kStatusMargin - 1) & 7)));
        }
      }
      if (collected == 0) {
        // The code is recorded; the roll-back follows.
      } else if (record->verify != nullptr && record->verify(session, statusId, data, changed, mode) != 1) {
        ApiSetLastError(session, kApiErrorValueRefused);
      } else {
        // Acts just when status 14 or 15 turned the margin from on to off.
        if (marginOn && ItemGetValue(session, Item::zdmFuncSelectMargin) == 0) ApiResetMarginItems(session);
        // A newer structure was accepted in the older layout, and the record's version in place of
        // 0 tells the caller so.
        result = v == 1 ? static_cast<int32_t>(record->recordVersion) : 0;
        if (statusId != 50 && statusId != 56) {
          constexpr uint64_t kPresetNoneCode = 255;
          ItemSetCodeById(session, Item::zdmPresetNo, kPresetNoneCode);
        }
      }
    }
  }
  // Taken off the stack first, so that Remember below writes into the outer set's table. It does
  // nothing if no outer set runs or if that one belongs to another session.
  t_transaction = tx.outer;
  // A set made inside another set of the session (by a handler) hands its
  // stores on: a refusal of the outer set undoes them too.
  if (result != -1)
    for (int i = 0; i < tx.count; ++i) Remember(session, tx.stores[i].kind, tx.stores[i].item);

  // The copies go back first, because saving the lock items and StoreAgain both work on the
  // session as restored. The bitmap is emptied so that a refused set reports no changes.
  if (result == -1) {
    copies.Finish(session, 1);
    if (changed != nullptr) std::memset(changed, 0, StatusBitmapBytes());
    ItemSaveLockItems(session);
    StoreAgain(session, tx);
  } else {
    copies.Finish(session, 0);
  }
  ApiClosePrinter(session, printer);
  return result;
}

// Gives code outside this file the same feature run as the follow-ups use; a null session or one
// without an image does nothing.
void StatusRunItemFeatures(SettingsInstance* session, uint16_t item) { RunItem(session, item); }
