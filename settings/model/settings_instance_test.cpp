/*
 * Tests how a settings instance is created, changed, saved and released, using fake handles and
 * counting the events that reach g_eventLog. Most tests create a mode-4 instance, give it a buffer
 * where item values must be kept, act on it and end with InstDestroy, so leaks show up under the
 * sanitizer. Undo, snapshot and item-table tests write items, save, write again and compare what
 * comes back. Interface mark, flavour, allocation failure and module table are set outside the
 * instance and must be in place before the creation they are to affect.
 */
#include "settings/model/settings_instance.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/instance_test_support_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/undo_copies.h"
#include "settings/settings_flavour.h"

namespace {

// Makes a handle out of a plain number; the tests only pass it in and compare it.
HANDLE Handle(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }

// A mode-4 instance given a buffer of its own, for the undo and snapshot
// mechanics (the default devmode that modes 0 to 3 build comes later).
SettingsInstance* MakeWithBuffer() {
  SettingsInstance* inst = InstCreateWithInfo(Handle(1), nullptr, nullptr, 4, kInstKindApiHandle, 0, nullptr);
  // Mode 4 leaves buffer null, and item writes are lost without one. The tests never free this
  // block themselves; InstDestroy is their only release.
  if (inst != nullptr) inst->buffer = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  return inst;
}

TEST_F(InstanceTest, ModeFourHasTablesButNoBufferOrImage) {
  // Mode 0x304 is stored as 4 below, so the higher bits do not reach state->mode.
  SettingsInstance* inst = InstCreateWithInfo(Handle(1), Handle(2), nullptr, 0x304, kInstKindGraphics, 0, nullptr);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->printer, Handle(1));
  EXPECT_EQ(inst->printer2, Handle(2));
  EXPECT_EQ(inst->itemCount, kSettingItemCount);
  // The instance must have an item table of its own, or changes to an item's state bits would show
  // in the shared template.
  EXPECT_NE(inst->items, InstGetTemplate()->items);
  EXPECT_EQ(inst->dialogCount, static_cast<uint32_t>(kDialogCount));
  EXPECT_NE(inst->model, nullptr);
  EXPECT_EQ(inst->buffer, nullptr);
  EXPECT_EQ(inst->image, nullptr);
  EXPECT_EQ(inst->state->condStack, nullptr);
  EXPECT_NE(inst->state->snapshot, nullptr);
  EXPECT_NE(inst->state->lockDefault, nullptr);
  EXPECT_EQ(inst->state->mode, 4);
  EXPECT_EQ(inst->state->useMutex, 0u);
  EXPECT_EQ(inst->state->adminTest, 0u);
  EXPECT_EQ(inst->state->callerKind, kInstKindGraphicsStored);
  EXPECT_EQ(g_eventLog.Count(inst, kUcfEventStart), 1);
  // Writes go nowhere; the template stays all zero.
  ItemSetValue(inst, Item::dmCopies, 9);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 0u);
  EXPECT_EQ(ItemGetValue(InstGetTemplate(), Item::dmCopies), 0u);
  InstDestroy(inst, kInstReleaseDestroy);
  // The instance is gone by now, so its pointer serves only as a value to match against the logged
  // events.
  EXPECT_EQ(g_eventLog.Count(inst, kUcfEventEnd), 1);
}

TEST_F(InstanceTest, KindMarksAndGraphicsFlavour) {
  InstSetInterfaceMark(1);
  SettingsInstance* marked = InstCreateWithInfo(Handle(1), nullptr, nullptr, 4, kInstKindInterface, 0, nullptr);
  // The mark is global and is read during creation. It is cleared before the assertion, so that a
  // failed creation cannot leave it set for later tests.
  InstSetInterfaceMark(0);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->state->callerKind, kInstKindInterface | kInstKindInterfaceMark);
  EXPECT_EQ(marked->state->useMutex, 1u);
  InstDestroy(marked, kInstReleaseDestroy);

  // The flavour also acts at creation: under Graphics the instance gets no dialog table. It is put
  // back at once for the same reason as the mark above.
  SettingsSetFlavour(SettingsFlavour::Graphics);
  SettingsInstance* graphics = InstCreateWithInfo(Handle(1), nullptr, nullptr, 4, kInstKindGraphics, 0, nullptr);
  SettingsSetFlavour(SettingsFlavour::Interface);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->dialogs, nullptr);
  InstDestroy(graphics, kInstReleaseDestroy);
}

// Every allocation of a creation may fail: the creation then answers none
// and frees what it had made (the sanitizer checks the leaks).
TEST_F(InstanceTest, AllocationFailureFailsTheCreation) {
  int failures = 0;
  // Each round makes a later allocation fail. The first creation that succeeds shows that n has
  // passed the last allocation, so the loop destroys that instance and stops; 64 is only an upper
  // bound.
  for (int n = 1; n < 64; ++n) {
    MemFailAllocation(n);
    SettingsInstance* inst = InstCreateWithInfo(Handle(1), nullptr, nullptr, 4, kInstKindApiHandle, 0, nullptr);
    // Disarms the failure before anything else allocates, so that it cannot strike outside the
    // creation under test.
    MemFailAllocation(0);
    if (inst == nullptr) {
      ++failures;
      continue;
    }
    InstDestroy(inst, kInstReleaseDestroy);
    break;
  }
  // At least six rounds must fail, which proves that the failures really reached the creation's
  // allocations.
  EXPECT_GT(failures, 5);
}

TEST_F(InstanceTest, PrinterAndDriverInformationAreCopied) {
  WCHAR name[] = u"Printer A";
  WCHAR server[] = u"\\\\srv";
  WCHAR port[] = u"LPT1:";
  std::vector<uint8_t> devmode(4000, 0xAB);
  uint16_t size = 220, extra = 100;
  // Offsets 68 and 70 are dmSize and dmDriverExtra of a DEVMODEW. With 220 and 100 the devmode is
  // 320 bytes long, so index 319 is the last byte to be copied, although the source has 4000 bytes
  // of 0xAB.
  std::memcpy(devmode.data() + 68, &size, 2);
  std::memcpy(devmode.data() + 70, &extra, 2);
  PRINTER_INFO_2W info{};
  info.pPrinterName = name;
  info.pServerName = server;
  info.pPortName = port;
  info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  info.Attributes = 0x800;
  WCHAR path[] = u"C:\\drv\\zelt.dll";
  WCHAR help[] = u"C:\\drv\\zelt.hlp";
  DRIVER_INFO_3W driver{};
  driver.pDriverPath = path;
  driver.pHelpFile = help;
  driver.pName = name;
  SettingsInstance* inst = InstCreateEx(Handle(1), nullptr, nullptr, 4, kInstKindApiHandle, 0, &info, &driver);
  ASSERT_NE(inst, nullptr);
  const PRINTER_INFO_2W* copy = inst->state->printerInfo;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pPrinterName, name);
  EXPECT_EQ(std::u16string(copy->pPrinterName), u"Printer A");
  EXPECT_EQ(std::u16string(copy->pServerName), u"\\\\srv");
  // The port name was given but is not kept, so the copy holds null and not a pointer into the
  // caller's strings. The driver's pName is treated the same way below.
  EXPECT_EQ(copy->pPortName, nullptr);
  EXPECT_EQ(copy->pShareName, nullptr);
  EXPECT_EQ(copy->Attributes, 0x800u);
  const uint8_t* dm = reinterpret_cast<const uint8_t*>(copy->pDevMode);
  EXPECT_EQ(dm[319], 0xAB);  // within dmSize + dmDriverExtra
  // Reading this byte relies on the copy's block being longer than the 320 bytes copied into it.
  EXPECT_EQ(dm[320], 0);     // beyond: not copied
  EXPECT_EQ(std::u16string(inst->state->driverInfo->pHelpFile), u"C:\\drv\\zelt.hlp");
  EXPECT_EQ(inst->state->driverInfo->pName, nullptr);
  EXPECT_EQ(std::u16string(inst->state->printerName), u"Printer A");
  InstDestroy(inst, kInstReleaseDestroy);
}

TEST_F(InstanceTest, UndoRestoresAndKeepsThreeCopies) {
  SettingsInstance* inst = MakeWithBuffer();
  ASSERT_NE(inst, nullptr);
  ItemSetValue(inst, Item::dmCopies, 1);
  InstPushUndo(inst);
  ItemSetValue(inst, Item::dmCopies, 2);
  // Sets a change flag on top of the item write, so that the pop has flags, dirty state and write
  // marks to clear as well as a value to restore.
  InstSetChangeFlags(inst, 0x10000);
  EXPECT_EQ(ItemFind(inst, Item::dmCopies)->stateBits & kItemStateWriteMask, 1u);
  // Empties the log so that the pop must account for the single event expected below.
  g_eventLog.events.clear();
  InstPopUndo(inst, 1);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 1u);
  EXPECT_EQ(inst->state->dirty, 0u);
  EXPECT_EQ(InstGetChangeFlags(inst), 0u);
  // A restore must clear the write mark of every item, not just of the one that was changed.
  for (uint32_t i = 0; i < inst->itemCount; ++i) ASSERT_EQ(inst->items[i].stateBits & kItemStateWriteMask, 0u);
  ASSERT_EQ(g_eventLog.events.size(), 1u);
  EXPECT_EQ(g_eventLog.events[0].event, kUcfEventPopUndo);

  g_eventLog.events.clear();
  // Saves 1, 2, 3 and 4 in turn. After the 9 is written, three restoring pops bring back 4, 3 and
  // 2, newest first; the copy holding 1 is not asked for.
  for (uint32_t v = 1; v <= 4; ++v) {
    ItemSetValue(inst, Item::dmCopies, v);
    InstPushUndo(inst);
  }
  EXPECT_EQ(g_eventLog.Count(inst, kUcfEventPushUndo), 4);
  ItemSetValue(inst, Item::dmCopies, 9);
  InstPopUndo(inst, 1);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 4u);
  InstPopUndo(inst, 1);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 3u);
  InstPopUndo(inst, 1);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 2u);
  // Pop without restore only drops a copy.
  ItemSetValue(inst, Item::dmCopies, 7);
  InstPushUndo(inst);
  ItemSetValue(inst, Item::dmCopies, 8);
  // With 0 the pop removes the copy holding 7 and leaves the current value 8 alone.
  InstPopUndo(inst, 0);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 8u);
  InstDestroy(inst, kInstReleaseDestroy);
}

// Nested brackets deeper than the three copies the state holds: each pop
// returns to the settings of its own push.
TEST_F(InstanceTest, NestedUndoBracketsReturnToTheirOwnPushAtAnyDepth) {
  // Each pops string has as many letters as depth, so every push is matched and the depth ends at
  // 0.
  struct Case {
    const char* what;
    uint32_t depth;
    const char* pops;  // 'r' restore, 'd' drop, innermost first
  } const cases[] = {
      {"three, all restored", 3, "rrr"},
      {"four, all restored", 4, "rrrr"},
      {"six, all restored", 6, "rrrrrr"},
      {"four, the inner two dropped", 4, "ddrr"},
      {"five, dropped and restored in turn", 5, "drdrr"},
  };
  for (const Case& c : cases) {
    SettingsInstance* inst = MakeWithBuffer();
    ASSERT_NE(inst, nullptr);
    // Push k saves copies k and change flags 0x100 * k.
    for (uint32_t k = 1; k <= c.depth; ++k) {
      ItemSetValue(inst, Item::dmCopies, k);
      InstSetChangeFlags(inst, 0x100 * k);
      InstPushUndo(inst);
    }
    EXPECT_EQ(InstUndoDepth(inst), c.depth) << c.what;
    ItemSetValue(inst, Item::dmCopies, 99);
    uint32_t expected = 99;
    uint32_t k = c.depth;
    // k is the push that the current pop belongs to, and expected changes only on a restore. For
    // "drdrr" at depth 5 the values are 99, 4, 4, 2, 1: a dropped copy must still use up its
    // level, or the next restore would return to the wrong push.
    for (const char* pop = c.pops; *pop != 0; ++pop, --k) {
      InstPopUndo(inst, *pop == 'r' ? 1 : 0);
      if (*pop == 'r') {
        expected = k;
        EXPECT_EQ(InstGetChangeFlags(inst), 0x100 * k) << c.what << ", pop of push " << k;
      }
      EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), expected) << c.what << ", pop of push " << k;
    }
    EXPECT_EQ(InstUndoDepth(inst), 0u) << c.what;
    InstDestroy(inst, kInstReleaseDestroy);
  }
  // Brackets left open when the instance ends: the copies kept aside go
  // with it (the leak check sees them otherwise).
  SettingsInstance* inst = MakeWithBuffer();
  ASSERT_NE(inst, nullptr);
  // Five open pushes exceed the three copies held in the state, so some must be kept aside when
  // the instance is destroyed.
  for (int k = 0; k < 5; ++k) InstPushUndo(inst);
  InstDestroy(inst, kInstReleaseDestroy);
}

TEST_F(InstanceTest, SnapshotOwnsCopiesOfTheFontArrays) {
  SettingsInstance* inst = MakeWithBuffer();
  ASSERT_NE(inst, nullptr);
  // Two fonts of 128 bytes each, matching the count of 2 stored below; the snapshot must copy all
  // 256 bytes.
  auto* fonts = static_cast<uint8_t*>(MemAllocZeroed(2 * 128));
  std::memset(fonts, 0x5A, 2 * 128);
  auto* inst11 = static_cast<uint8_t*>(MemAllocZeroed(16));
  ItemSetValue(inst, Item::zdmFontTableNum, 2);
  ItemSetValue(inst, Item::zdmFontTable, reinterpret_cast<uintptr_t>(fonts));
  ItemSetValue(inst, Item::zdmInstOptionFontNum, 1);
  ItemSetValue(inst, Item::zdmInstOptionFont, reinterpret_cast<uintptr_t>(inst11));
  ASSERT_EQ(InstCommitSnapshot(inst), 1);
  const auto* copy = reinterpret_cast<const uint8_t*>(ItemGetSnapshotValue(inst, Item::zdmFontTable));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, fonts);
  EXPECT_EQ(std::memcmp(copy, fonts, 256), 0);
  EXPECT_EQ(ItemGetSnapshotValue(inst, Item::zdmFontTableNum), 2u);
  EXPECT_EQ(ItemGetSnapshotValue(inst, Item::zdmDeviceFont), 0u);
  // Unlike the font table, this array is carried over by address, so the snapshot and the current
  // settings share it.
  EXPECT_EQ(ItemGetSnapshotValue(inst, Item::zdmInstOptionFont), reinterpret_cast<uintptr_t>(inst11));
  // A second commit replaces the snapshot's arrays (no leak, no double free).
  ASSERT_EQ(InstCommitSnapshot(inst), 1);
  InstDestroy(inst, kInstReleaseDestroy);
}

TEST_F(InstanceTest, ItemTableSaveAndRestore) {
  SettingsInstance* inst = MakeWithBuffer();
  ItemTableSaved* saved = ItemTableSave(inst);
  ASSERT_NE(saved, nullptr);
  // Both fields are changed after the save, so the restore has to bring back the item's change
  // mask as well as its state bits.
  ItemFind(inst, Item::dmCopies)->changeMask = 0x10000;
  ItemFind(inst, Item::dmCopies)->stateBits |= 1;
  ItemTableRestore(inst, saved);
  EXPECT_EQ(ItemFind(inst, Item::dmCopies)->changeMask, 0u);
  EXPECT_EQ(ItemFind(inst, Item::dmCopies)->stateBits & 1, 0u);
  InstDestroy(inst, kInstReleaseDestroy);
}

int g_calls[3];
// Counts the call first and then claims only code 7; any other code passes on to the next row.
int CommandA(SettingsInstance*, uint16_t code, void*) { return ++g_calls[0], code == 7 ? 1 : 0; }
int CommandB(SettingsInstance*, uint16_t, void* state) {
  ++g_calls[1];
  // Answers 1 only when the row's state block exists and its first eight bytes are zero, so a
  // handled command also proves that the block was zeroed.
  return state != nullptr && *static_cast<uint64_t*>(state) == 0 ? 1 : 0;
}
int CommandC(SettingsInstance*, uint16_t, void*) { return ++g_calls[2], 1; }
int AnswerEvent(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventAutoPaperSize || data == nullptr) return 0;
  *static_cast<uint64_t*>(data) = 2;
  return 1;
}

TEST_F(InstanceTest, ModulesAnswerInOrderUntilOneHandles) {
  // Row 2 asks for 8 bytes of state and the others for none. Row 1 has no functions at all and
  // must be skipped without a call.
  const UcfModule rows[] = {{0, nullptr, &CommandA, nullptr, &RecordEvent},
                            {0, nullptr, nullptr, nullptr, nullptr},
                            {8, nullptr, &CommandB, nullptr, &AnswerEvent},
                            {0, nullptr, &CommandC, nullptr, &RecordEvent}};
  // Must come before the creation, because the instance takes its module rows from this table when
  // it is made.
  UcfSetModuleTableForTest(rows, 4);
  SettingsInstance* inst = MakeWithBuffer();
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(inst->state->modules->count, 4u);
  EXPECT_NE(inst->state->modules->rows[2].state, nullptr);
  EXPECT_EQ(inst->state->modules->rows[0].state, nullptr);
  std::memset(g_calls, 0, sizeof(g_calls));
  UcfSendCommand(inst, 7);
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 0);
  // CommandA declines code 8, row 1 has nothing to call, and CommandB handles it, so CommandC is
  // not reached.
  UcfSendCommand(inst, 8);
  EXPECT_EQ(g_calls[1], 1);
  EXPECT_EQ(g_calls[2], 0);  // row 2 handled it
  // The size-class event stops at the row that answers: A3 for class 2.
  EXPECT_EQ(ItemGetAutoPaperSize(inst), 8);
  EXPECT_EQ(g_eventLog.Count(inst, 54), 1);  // row 0 only; row 3 never saw it
  InstDestroy(inst, kInstReleaseDestroy);
}

TEST(FeatureSwitches, OnlySwitchElevenIsOn) {
  // Sweeps numbers 0 to 129, so that a neighbour of 11 switched on by mistake is caught and named
  // by n.
  for (uint32_t n = 0; n < 130; ++n) EXPECT_EQ(FeatureSwitchIsOn(n), n == 11 ? 1 : 0) << n;
  EXPECT_EQ(FeatureSwitch15On(), 0);
}

}  // namespace
