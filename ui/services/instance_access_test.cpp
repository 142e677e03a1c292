/*
 * These tests write settings through the item store and read them back through the accessors,
 * which ties the raw devmode offsets to the item table. The flag getters are checked against one
 * another for overlap. The creation wrappers are then run on a loaded sample model, and the
 * resulting state shows which arguments reached the instance. Each instance created is released
 * before the next is made.
 */
#include "ui/services/instance_access.h"

#include "platform/kernel.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "ui/services/services_fixture_test.h"

namespace {

class InstanceAccessTest : public ServicesTest {};

TEST_F(InstanceAccessTest, DevmodeBytesAtTheirItems) {
  // Both machine-type items live in one byte, so setting the two must read back as 0x03 and not as
  // two separate values.
  ItemSetValue(&inst_, Item::zdmMachineTypeColor, 1);
  ItemSetValue(&inst_, Item::zdmMachineTypeFeed, 1);
  ItemSetValue(&inst_, Item::zdmNUPPOSTKind, 3);
  // A negative colour shows that the sign survives the trip through the 64-bit item value and the
  // 16-bit read.
  ItemSetValue(&inst_, Item::dmColor, static_cast<uint64_t>(-2));
  uint8_t* devmode = buffer_.data();
  EXPECT_EQ(DevmodeGetPrivatePart(devmode), devmode + 220);
  EXPECT_EQ(DevmodeGetPrivatePart(nullptr), nullptr);
  EXPECT_EQ(DevmodeGetMachineType(devmode), 0x03);
  EXPECT_EQ(DevmodeGetNupPostKind(devmode), 3);
  EXPECT_EQ(DevmodeGetColor(devmode), -2);
  EXPECT_EQ(DevmodeGetMachineType(nullptr), 0);
  EXPECT_EQ(DevmodeGetColor(nullptr), 0);
}

TEST_F(InstanceAccessTest, PrivateFlagBytes) {
  struct Case {
    ItemId item;
    uint8_t (*get)(const SettingsInstance*);
  };
  const Case cases[] = {{Item::zdmPrintLog, &InstGetPrintLog},
                        {Item::zdmBiDirect, &InstGetBiDirect},
                        {Item::zdmNoPermission, &InstGetNoPermission},
                        {Item::zdmPresentUIMode, &InstGetPresentUiMode},
                        {Item::zdmUserCodeGet, &InstGetUserCodeGet}};
  // Sets one flag at a time and reads all five getters, so two items sharing a byte would show up
  // as a second 1. Clearing the flag at the end lets the next round start from zero.
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(&inst_), 0) << c.item;
    ItemSetValue(&inst_, c.item, 1);
    for (const Case& other : cases) EXPECT_EQ(other.get(&inst_), other.item == c.item ? 1 : 0) << c.item;
    ItemSetValue(&inst_, c.item, 0);
  }
  // A default-constructed instance must read as 0 and not fault.
  SettingsInstance none;
  EXPECT_EQ(InstGetPrintLog(&none), 0);
}

TEST_F(InstanceAccessTest, CreationWrappers) {
  ASSERT_TRUE(LoadModel("sample.zmd"));
  SettingsInstance* a = InstCreateWithKind(printer_, printer_, nullptr, kInstKindInterface, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->state->callerKind, kInstKindInterface);
  EXPECT_EQ(a->state->creationFlags, 0);
  InstDestroyAs(a, kInstReleaseDestroy);

  SettingsInstance* b =
      InstCreateWithFlags(printer_, printer_, nullptr, kInstFlagHoldsMutex, kInstKindInterface, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->state->creationFlags, kInstFlagHoldsMutex);
  // Creating with the holds-mutex flag must leave the instance not using the mutex itself.
  EXPECT_EQ(b->state->useMutex, 0u);
  InstDestroyAs(b, kInstReleaseDestroy);

  // One printer info block serves both of the next two instances and is freed with GlobalFree only
  // after both are destroyed.
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
  ASSERT_NE(info, nullptr);
  SettingsInstance* c = InstCreateWithArg(printer_, printer_, nullptr, kInstKindDocProperties, 2, info, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state->callerKind, kInstKindDocProperties);
  InstDestroyAs(c, kInstReleaseDestroy);

  SettingsInstance* d = InstCreateWithKindNoDriverInfo(printer_, printer_, nullptr, kInstKindInterface, info);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->buffer, nullptr);
  InstDestroyAs(d, kInstReleaseDestroy);
  GlobalFree(info);

  // No printer: no instance.
  EXPECT_EQ(InstCreateWithKind(nullptr, nullptr, nullptr, kInstKindInterface, nullptr, nullptr), nullptr);
}

}  // namespace
