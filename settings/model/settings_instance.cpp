// Settings instances: memory, the snapshot and undo copies, item table
// saves, the feature-module dispatch and the build switches.
#include "settings/model/settings_instance.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/undo_copies.h"

// ---------------------------------------------------------------------------
// Memory

namespace {
int g_failAllocation = 0;
}

void* MemAllocZeroed(size_t size) {
  if (g_failAllocation > 0 && --g_failAllocation == 0) return nullptr;
  return GlobalAlloc(GPTR, size != 0 ? size : 1);
}

void* MemAllocUnfilled(size_t size) {
  if (g_failAllocation > 0 && --g_failAllocation == 0) return nullptr;
  return GlobalAlloc(GMEM_FIXED, size != 0 ? size : 1);
}

void MemFree(void* block) {
  if (block != nullptr) GlobalFree(block);
}

void MemFailAllocation(int n) { g_failAllocation = n > 0 ? n : 0; }

// ---------------------------------------------------------------------------
// Pointer items of a buffer

struct ItemTableSaved {
  uint32_t count;
  SettingItem* rows;
};

namespace {

void* SlotPointer(uint8_t* buffer, uint32_t id) {
  void* p = nullptr;
  if (uint8_t* slot = ItemPointerSlot(buffer, id)) std::memcpy(&p, slot, sizeof(p));
  return p;
}

}  // namespace

void InstFreeBufferArrays(uint8_t* buffer, bool withInstArray) {
  if (buffer == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    if (i == 3 && !withInstArray) continue;
    uint8_t* slot = ItemPointerSlotAddress(buffer, i);
    void* array = nullptr;
    std::memcpy(&array, slot, sizeof(array));
    MemFree(array);
    std::memset(slot, 0, kItemPointerSlotSize);
  }
}


// ---------------------------------------------------------------------------
// Snapshot and undo

namespace {

struct DeepCopiedArray {
  uint32_t itemId;
  uint32_t countId;
  uint32_t elementSize;
};
constexpr DeepCopiedArray kSnapshotArrays[] = {
    {kItemFontList1, 10006, 68}, {kItemFontList2, 10008, 68}, {kItemFontTable, 10004, 128}};

}  // namespace

int InstCommitSnapshot(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || inst->state->snapshot == nullptr) return 0;
  uint8_t* snapshot = inst->state->snapshot;
  // The arrays of the previous snapshot go first, or they would be lost.
  InstFreeSnapshotPointers(inst);
  if (inst->buffer != nullptr) {
    std::memcpy(snapshot, inst->buffer, kSettingsBufferSize);
  } else {
    std::memset(snapshot, 0, kSettingsBufferSize);
  }
  for (const DeepCopiedArray& a : kSnapshotArrays) {
    const int32_t count = static_cast<int32_t>(ItemGetValue(inst, a.countId));
    const void* source = SlotPointer(inst->buffer, a.itemId);
    void* copy = nullptr;
    if (count > 0 && source != nullptr) {
      const size_t bytes = static_cast<size_t>(count) * a.elementSize;
      copy = MemAllocZeroed(bytes);
      if (copy != nullptr) std::memcpy(copy, source, bytes);
    }
    ItemSetSnapshotValue(inst, a.countId, copy != nullptr ? static_cast<uint32_t>(count) : 0);
    ItemSetSnapshotValue(inst, a.itemId, reinterpret_cast<uintptr_t>(copy));
  }
  return 1;
}

void InstFreeSnapshotPointers(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstFreeBufferArrays(inst->state->snapshot, false);
}

namespace {

// An undo copy beyond the three of the state.
struct UndoSpill {
  UndoSpill* next;
  uint32_t changeFlags;
  uint8_t buffer[kSettingsBufferSize];
};

// The nesting of one state's undo copies: the pushes not yet popped, and
// the copies moved aside (the newest first). Kept beside the states, each
// from its first push until its pushes are all popped or it ends.
struct UndoNesting {
  uint32_t depth = 0;
  UndoSpill* spill = nullptr;
};

// The table is the process's; instances of different callers' threads push
// and pop their undo copies at the same time.
std::mutex g_nestingLock;

// The nestings of the states that have one. The table exists only while
// some state has a nesting: a lookup never allocates, so a state that ends
// while the module unloads leaves nothing behind.
std::unordered_map<const InstanceState*, UndoNesting>* g_nestings = nullptr;

// The nesting of a state; with create one is made for it. Each state is
// used by one thread at a time, so the record may be used after the lock.
UndoNesting* NestingOf(const InstanceState* s, bool create) {
  std::lock_guard<std::mutex> hold(g_nestingLock);
  if (g_nestings != nullptr) {
    auto found = g_nestings->find(s);
    if (found != g_nestings->end()) return &found->second;
  }
  if (!create) return nullptr;
  if (g_nestings == nullptr) g_nestings = new std::unordered_map<const InstanceState*, UndoNesting>();
  return &(*g_nestings)[s];
}

// Forgets a nesting with nothing left in it, and the table with the last one.
void ForgetIfEmpty(const InstanceState* s, const UndoNesting* n) {
  if (n == nullptr || n->depth != 0 || n->spill != nullptr) return;
  std::lock_guard<std::mutex> hold(g_nestingLock);
  if (g_nestings == nullptr) return;
  g_nestings->erase(s);
  if (g_nestings->empty()) {
    delete g_nestings;
    g_nestings = nullptr;
  }
}

// The copies a pop can still return to: the live ones of the three, then the
// spilled ones. Calls visit(buffer) for each, the newest first, from index
// first on.
template <typename Visit>
void ForEachLiveCopy(InstanceState* s, const UndoNesting* n, uint32_t first, Visit visit) {
  if (n == nullptr) return;
  const uint32_t inRing = n->depth < kInstUndoCopies ? n->depth : kInstUndoCopies;
  uint32_t index = 0;
  for (uint32_t i = 0; i < inRing; ++i, ++index)
    if (index >= first && s->undo[i] != nullptr) visit(s->undo[i]);
  for (UndoSpill* c = n->spill; c != nullptr; c = c->next, ++index)
    if (index >= first) visit(c->buffer);
}

// A font table another holder still points at: the kept table, a live undo
// copy from index first on, or with withBuffer the current buffer.
bool FontTableHeld(const SettingsInstance* inst, const UndoNesting* n, const void* table, uint32_t first,
                   bool withBuffer) {
  if (table == nullptr) return true;
  InstanceState* s = inst->state;
  if (table == s->keptFontTable || (withBuffer && table == SlotPointer(inst->buffer, kItemFontTable))) return true;
  bool held = false;
  ForEachLiveCopy(s, n, first, [&](uint8_t* copy) { held = held || SlotPointer(copy, kItemFontTable) == table; });
  return held;
}

}  // namespace

int InstUndoHoldsFontTable(SettingsInstance* inst, const void* table) {
  if (inst == nullptr || inst->state == nullptr || table == nullptr) return 0;
  bool held = false;
  ForEachLiveCopy(inst->state, NestingOf(inst->state, false), 0,
                  [&](uint8_t* copy) { held = held || SlotPointer(copy, kItemFontTable) == table; });
  return held ? 1 : 0;
}

uint32_t InstUndoDepth(const SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  const UndoNesting* n = NestingOf(inst->state, false);
  return n != nullptr ? n->depth : 0;
}

void InstPushUndo(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  UndoNesting* n = NestingOf(s, true);
  if (n->depth >= kInstUndoCopies && s->undo[2] != nullptr) {
    // Every copy of the ring is still live: the oldest moves aside.
    auto* spill = static_cast<UndoSpill*>(MemAllocZeroed(sizeof(UndoSpill)));
    if (spill != nullptr) {
      std::memcpy(spill->buffer, s->undo[2], kSettingsBufferSize);
      spill->changeFlags = s->undoChangeFlags[2];
      spill->next = n->spill;
      n->spill = spill;
    } else {
      // Without room the oldest copy is lost, as a ring loses it.
      --n->depth;
    }
  }
  uint8_t* oldest = s->undo[2];
  s->undo[2] = s->undo[1];
  s->undo[1] = s->undo[0];
  s->undo[0] = oldest;
  s->undoChangeFlags[2] = s->undoChangeFlags[1];
  s->undoChangeFlags[1] = s->undoChangeFlags[0];
  if (s->undo[0] != nullptr) {
    if (inst->buffer != nullptr) {
      std::memcpy(s->undo[0], inst->buffer, kSettingsBufferSize);
    } else {
      std::memset(s->undo[0], 0, kSettingsBufferSize);
    }
  }
  s->undoChangeFlags[0] = s->changeFlags;
  ++n->depth;
  UcfSendEvent(inst, kUcfEventPushUndo, nullptr);
}

void InstPopUndo(SettingsInstance* inst, int restore) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  // Without a live copy the ring is popped as it stands; the font tables are
  // then only looked after as far as the kept one goes.
  UndoNesting* n = NestingOf(s, false);
  const bool live = n != nullptr && n->depth > 0;
  void* const copied = SlotPointer(s->undo[0], kItemFontTable);
  if (restore) {
    void* const current = SlotPointer(inst->buffer, kItemFontTable);
    if (s->keptFontTable != nullptr && copied == s->keptFontTable) {
      // The copy brings the kept table back; the table that replaced it goes
      // unless an older copy still points at it.
      s->keptFontTable = nullptr;
      if (!live || (current != copied && !FontTableHeld(inst, n, current, 1, false))) MemFree(current);
    } else if (live && current != copied && !FontTableHeld(inst, n, current, 1, false)) {
      // A table set while the copy was kept and held by nothing else.
      MemFree(current);
    }
    if (inst->buffer != nullptr && s->undo[0] != nullptr) {
      std::memcpy(inst->buffer, s->undo[0], kSettingsBufferSize);
    }
    s->changeFlags = s->undoChangeFlags[0];
    s->dirty = 0;
    for (uint32_t i = 0; i < inst->itemCount; ++i) {
      inst->items[i].stateBits &= ~static_cast<uint64_t>(kItemStateWriteMask);
    }
    UcfSendEvent(inst, kUcfEventPopUndo, nullptr);
  } else if (!live) {
    MemFree(s->keptFontTable);
    s->keptFontTable = nullptr;
  } else {
    // The dropped copy's table, and the kept one, go once nothing that is
    // left points at them: an outer copy may still bring them back.
    if (!FontTableHeld(inst, n, copied, 1, true)) MemFree(copied);
    void* const kept = s->keptFontTable;
    s->keptFontTable = nullptr;
    if (kept != nullptr && FontTableHeld(inst, n, kept, 1, true)) s->keptFontTable = kept;
    else MemFree(kept);
  }
  uint8_t* newest = s->undo[0];
  s->undo[0] = s->undo[1];
  s->undo[1] = s->undo[2];
  s->undo[2] = newest;
  s->undoChangeFlags[0] = s->undoChangeFlags[1];
  s->undoChangeFlags[1] = s->undoChangeFlags[2];
  if (live) --n->depth;
  if (UndoSpill* spill = n != nullptr ? n->spill : nullptr; spill != nullptr && s->undo[2] != nullptr) {
    // The newest copy moved aside comes back as the ring's oldest.
    std::memcpy(s->undo[2], spill->buffer, kSettingsBufferSize);
    s->undoChangeFlags[2] = spill->changeFlags;
    n->spill = spill->next;
    MemFree(spill);
  } else if (s->undo[2] != nullptr && s->undo[1] != nullptr) {
    std::memcpy(s->undo[2], s->undo[1], kSettingsBufferSize);
  }
  ForgetIfEmpty(s, n);
}

void InstFreeUndoCopies(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  UndoNesting* n = NestingOf(s, false);
  if (n == nullptr) return;
  // Each table only live copies point at is freed once.
  std::vector<void*> freed;
  ForEachLiveCopy(s, n, 0, [&](uint8_t* copy) {
    void* table = SlotPointer(copy, kItemFontTable);
    if (table == nullptr || table == s->keptFontTable || table == SlotPointer(inst->buffer, kItemFontTable)) return;
    for (void* f : freed)
      if (f == table) return;
    freed.push_back(table);
    MemFree(table);
  });
  while (UndoSpill* spill = n->spill) {
    n->spill = spill->next;
    MemFree(spill);
  }
  n->depth = 0;
  ForgetIfEmpty(s, n);
}

ItemTableSaved* ItemTableSave(SettingsInstance* inst) {
  if (inst == nullptr || inst->items == nullptr) return nullptr;
  const size_t bytes = sizeof(ItemTableSaved) + sizeof(SettingItem) * inst->itemCount;
  auto* saved = static_cast<ItemTableSaved*>(MemAllocZeroed(bytes));
  if (saved == nullptr) return nullptr;
  saved->count = inst->itemCount;
  saved->rows = reinterpret_cast<SettingItem*>(saved + 1);
  std::memcpy(saved->rows, inst->items, sizeof(SettingItem) * inst->itemCount);
  return saved;
}

void ItemTableRestore(SettingsInstance* inst, ItemTableSaved* saved) {
  if (saved == nullptr) return;
  if (inst != nullptr && inst->items != nullptr) {
    const uint32_t n = saved->count < inst->itemCount ? saved->count : inst->itemCount;
    std::memcpy(inst->items, saved->rows, sizeof(SettingItem) * n);
    ItemReadsRowsChanged(inst, inst->items, n);
  }
  MemFree(saved);
}

// ---------------------------------------------------------------------------
// Feature modules

void UcfSendCommand(SettingsInstance* inst, uint16_t code) {
  if (inst == nullptr || inst->state == nullptr || inst->state->modules == nullptr) return;
  const UcfModuleTable* table = inst->state->modules;
  for (uint32_t i = 0; i < table->count && table->rows != nullptr; ++i) {
    const UcfModule& row = table->rows[i];
    if (row.CommandHandler != nullptr && row.CommandHandler(inst, code, row.state) != 0) return;
  }
}

int UcfSendEvent(SettingsInstance* inst, uint32_t event, void* data) {
  if (inst == nullptr || inst->state == nullptr || inst->state->modules == nullptr) return 0;
  const UcfModuleTable* table = inst->state->modules;
  for (uint32_t i = 0; i < table->count && table->rows != nullptr; ++i) {
    const UcfModule& row = table->rows[i];
    if (row.EventHandler == nullptr) continue;
    const int answer = row.EventHandler(inst, event, data, row.state);
    if (answer != 0) return answer;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Build switches, driver variants, printer name

namespace {
// 128 switch bits, low word first: only switch 11.
constexpr uint32_t kFeatureSwitches[4] = {1u << 11, 0, 0, 0};
}  // namespace

int FeatureSwitchIsOn(uint32_t n) {
  if (n >= 128) return 0;
  return (kFeatureSwitches[n / 32] >> (n % 32)) & 1u;
}

int FeatureSwitch15On() { return FeatureSwitchIsOn(15); }

int InstHasVariantFlag(const SettingsInstance* inst, uint32_t mask) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  return (inst->state->variantFlags & mask) != 0 ? 1 : 0;
}

WCHAR* PrnGetPrinterName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return nullptr;
  auto* info = static_cast<uint8_t*>(MemAllocZeroed(needed));
  if (info == nullptr) return nullptr;
  WCHAR* name = nullptr;
  if (GetPrinterW(printer, 2, info, needed, &needed)) {
    const WCHAR* source = reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName;
    if (source != nullptr) {
      const size_t chars = StrLenW(source, 32767) + 1;
      name = static_cast<WCHAR*>(MemAllocZeroed(chars * sizeof(WCHAR)));
      if (name != nullptr) std::memcpy(name, source, (chars - 1) * sizeof(WCHAR));
    }
  }
  MemFree(info);
  return name;
}
