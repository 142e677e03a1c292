/*
 * Saves and reads lock values against the host's simulated printer data and checks what is left
 * there. The save tests set items and lock bits in the settings, run PrnSaveAdminLocks and list
 * the value names that now exist. Injected faults on the printer data calls stop a save at a
 * chosen write or make a read fail. The read tests start from a marker value in the output, so an
 * output that was wrongly touched shows up.
 */
#include "ui/services/admin_lock_values.h"

#include "ui/services/services_fixture_test.h"

namespace {

class AdminLockValuesTest : public ServicesTest {
 protected:
  const char16_t* const kValues[7] = {u"LockTrayData",      u"LockMediaData",       u"LockPrnMethodData",
                                      u"LockColorData",     u"LockNUPPOSTKindData", u"LockNUPTypeData",
                                      u"LockDuplexTypeData"};
  // Names come back in the order of kValues, not in the order of writing. That order has to be
  // inferred from which values exist after a failed save.
  std::vector<std::u16string> Written() {
    std::vector<std::u16string> names;
    for (const char16_t* name : kValues) {
      if (HasData(name)) names.push_back(name);
    }
    return names;
  }
  // The type is optional and is filled in for callers that check the registry type as well.
  std::vector<BYTE> Value(const char16_t* name, DWORD* type = nullptr) {
    std::vector<BYTE> bytes;
    Data(name, bytes, type);
    return bytes;
  }
};

TEST_F(AdminLockValuesTest, OnlyTheLocksInForceWriteTheirValues) {
  ItemSetValue(&inst_, Item::zdmDuplexType, 2);
  ItemSetValue(&inst_, Item::zdmMediaType, 4);
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 1);
  // Items with values are not enough: no lock is in force, so nothing is written.
  EXPECT_TRUE(Written().empty());

  ItemSetValue(&inst_, Item::zdmLock000InfoBitDuplex, 1);
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 1);
  ASSERT_EQ(Written(), std::vector<std::u16string>{u"LockDuplexTypeData"});
  DWORD type = 0;
  EXPECT_EQ(Value(u"LockDuplexTypeData", &type), Le32(2));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
}

TEST_F(AdminLockValuesTest, EveryLockWithItsItems) {
  ItemSetValue(&inst_, Item::dmDefaultSource, 7);
  ItemSetValue(&inst_, Item::zdmMediaType, 0x10004);
  ItemSetValue(&inst_, Item::zdmLockPrnMethod, 3);
  ItemSetValue(&inst_, Item::dmColor, 1);
  ItemSetValue(&inst_, Item::zdmNUPPOSTKind, 1);
  ItemSetValue(&inst_, Item::zdmNUPType, 4);
  ItemSetValue(&inst_, Item::zdmDuplexType, 2);
  // Six locks produce seven values, since the N-up lock writes both its kind and its layout.
  for (ItemId lock : {Item::zdmLock000InfoBitTray, Item::zdmLock000InfoBitMedia, Item::zdmLock000InfoBitPrintType,
                      Item::zdmLock001InfoBitColor, Item::zdmLock000InfoBitNupKind, Item::zdmLock000InfoBitDuplex}) {
    ItemSetValue(&inst_, lock, 1);
  }
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 1);
  EXPECT_EQ(Written().size(), 7u);
  EXPECT_EQ(Value(u"LockTrayData"), Le32(7));
  // A value above 16 bits shows that all four bytes are stored.
  EXPECT_EQ(Value(u"LockMediaData"), Le32(0x10004));
  EXPECT_EQ(Value(u"LockPrnMethodData"), Le32(3));
  EXPECT_EQ(Value(u"LockColorData"), Le32(1));
  EXPECT_EQ(Value(u"LockNUPPOSTKindData"), Le32(1));
  EXPECT_EQ(Value(u"LockNUPTypeData"), Le32(4));
  EXPECT_EQ(Value(u"LockDuplexTypeData"), Le32(2));
  // The resolution lock has no value of its own here.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, 1);
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 1);
  EXPECT_EQ(Written().size(), 7u);
}

TEST_F(AdminLockValuesTest, AFailedWriteEndsTheSave) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKind, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDuplex, 1);
  // The fault hits the first write, the tray, so not a single value exists afterwards.
  HostFaultSet("SetPrinterDataW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 0);
  EXPECT_TRUE(Written().empty());
  // The N-up kind is written before the layout: a failure of the layout
  // leaves the tray and the kind written.
  HostFaultSet("SetPrinterDataW", 3, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PrnSaveAdminLocks(printer_, &inst_), 0);
  HostFaultClear();
  // Tray is write 1, N-up kind write 2 and the layout write 3, which fails. Duplex is in force as
  // well but comes later in the table and is not reached.
  EXPECT_EQ(Written(), (std::vector<std::u16string>{u"LockTrayData", u"LockNUPPOSTKindData"}));
}

TEST_F(AdminLockValuesTest, LockGroupsAreReadDirectly) {
  SetData(u"zdmLock000InfoBit", {0x21});
  SetData(u"zdmLock001InfoBit", {0x01});
  // 0xEE differs from both stored bytes, so it tells a read from an untouched output.
  uint8_t bits = 0xEE;
  EXPECT_EQ(PrnReadLockInfoBit(printer_, &bits, Item::zdmLock000InfoBitDefault), 1);
  EXPECT_EQ(bits, 0x21);
  EXPECT_EQ(PrnReadLockInfoBit(printer_, &bits, Item::zdmLock001InfoBitColor), 1);
  EXPECT_EQ(bits, 0x01);
  // Any other item, even one of the two groups, reads nothing.
  bits = 0xEE;
  for (ItemId id : {Item::zdmLock000InfoBitResolution, Item::zdmLock000InfoBitTray, Item::zdmLockInfoLockInfo}) {
    EXPECT_EQ(PrnReadLockInfoBit(printer_, &bits, id), 0) << id;
  }
  EXPECT_EQ(PrnReadLockInfoBit(printer_, nullptr, Item::zdmLock000InfoBitDefault), 0);
  EXPECT_EQ(bits, 0xEE);
  // A read that fails leaves the output.
  HostFaultSet("GetPrinterDataW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PrnReadLockInfoBit(printer_, &bits, Item::zdmLock000InfoBitDefault), 0);
  HostFaultClear();
  EXPECT_EQ(bits, 0xEE);
  // A value that does not exist fails like a denied read, and the output keeps its marker.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"zdmLock001InfoBit"));
  EXPECT_EQ(PrnReadLockInfoBit(printer_, &bits, Item::zdmLock001InfoBitColor), 0);
  EXPECT_EQ(bits, 0xEE);
}

TEST_F(AdminLockValuesTest, AuthenticationMode) {
  uint32_t mode = 9;
  // Nothing is stored yet, so the read fails and the 9 survives.
  EXPECT_EQ(PrnReadAuthenticationMode(printer_, &mode), 0);
  EXPECT_EQ(mode, 9u);
  SetData(u"AuthenticationMode", Le32(2));
  EXPECT_EQ(PrnReadAuthenticationMode(printer_, &mode), 1);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(PrnReadAuthenticationMode(printer_, nullptr), 0);
}

TEST(AdminLockValues, TableOrder) {
  const auto table = AdminLockValueTable();
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(std::u16string(table[4].valueName), u"LockNUPPOSTKindData");
  EXPECT_EQ(std::u16string(table[5].valueName), u"LockNUPTypeData");
  // Both N-up rows share one test, so the two values are written together or not at all, apart
  // from a failed write between them.
  EXPECT_EQ(table[4].inForce, table[5].inForce);
}

}  // namespace
