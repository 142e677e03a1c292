/*
 * Drives instances through creation, release and lookup while a hand-set tick count stands in for
 * the clock, so that ages are exact to the millisecond. A release parks an instance in a slot of
 * its half; a later creation either takes it out again, seen as the same pointer coming back, or
 * builds a new one. The tests look into the slots directly to tell a hit, a miss and an eviction
 * apart. What a test still holds at its end it releases with kInstReleaseDestroy, which bypasses
 * the cache.
 */
#include "settings/model/instance_cache.h"

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "settings/model/instance_state.h"
#include "settings/model/instance_test_support_test.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

HANDLE Handle(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }

// Creation in this mode needs no model image and yields an instance without a settings buffer, so
// the tests run without either.
constexpr uint16_t kMode4 = 4;

class CacheTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    HostSetTickCount(100000);
  }
  // The base teardown runs first, while the set tick count still applies; only then is the clock
  // handed back.
  void TearDown() override {
    InstanceTest::TearDown();
    HostResumeTickCount();
  }
  // The printer information lives on this stack frame, so it is valid only during the creation
  // call. Handle 99 becomes the instance's printer2.
  SettingsInstance* Make(HANDLE printer, uint32_t kind, uint16_t flags = kMode4, const WCHAR* name = u"Printer A") {
    PRINTER_INFO_2W info = Info(name);
    return InstCreateWithInfo(printer, Handle(99), nullptr, flags, kind, 0, &info);
  }
};

TEST_F(CacheTest, ReuseWithinFiveHundredMilliseconds) {
  SettingsInstance* first = Make(Handle(1), kInstKindDeviceCaps);
  ASSERT_NE(first, nullptr);
  InstDestroy(first, kInstReleaseParkCaps);
  EXPECT_EQ(InstCacheHalf(1)[0].instance, first);
  // The limit is inclusive: parked at 100000 and asked for at 100500, the instance is still
  // served.
  HostAdvanceTickCount(500);
  SettingsInstance* again = Make(Handle(1), kInstKindDeviceCaps, kInstFlagReuse | kMode4);
  EXPECT_EQ(again, first);
  // A hit empties the slot, so the caller owns the instance alone and must release it again.
  EXPECT_EQ(InstCacheHalf(1)[0].instance, nullptr);

  InstDestroy(again, kInstReleaseParkCaps);
  // Parking again at 100500 restarts the age. At 101001 it is 501 ms old, so the creation destroys
  // it and builds another.
  HostAdvanceTickCount(501);
  SettingsInstance* fresh = Make(Handle(1), kInstKindDeviceCaps, 0x800 | kMode4);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Destroyed(first));
  EXPECT_NE(g_eventLog.Count(fresh, kUcfEventStart), 0);
  InstDestroy(fresh, kInstReleaseDestroy);
}

TEST_F(CacheTest, FlagsDecideWhetherAParkedInstanceServes) {
  SettingsInstance* parked = Make(Handle(1), kInstKindApiHandle);
  InstRelease(parked);
  EXPECT_EQ(InstCacheHalf(2)[0].instance, parked);
  // Other flag bits without 0x800: never.
  SettingsInstance* other = Make(Handle(1), kInstKindApiHandle, 0x300 | kMode4);
  EXPECT_NE(other, parked);
  EXPECT_EQ(InstCacheHalf(2)[0].instance, parked);
  // Another handle: only with 0x1000, which hands over the new handles and
  // the new caller's mutex and administrator rights.
  EXPECT_EQ(parked->state->useMutex, 1u);
  // 0x1B00 combines 0x800 and 0x1000 with 0x100 and 0x200. The last two clear useMutex and
  // adminTest, which were both 1 when the parked instance was created.
  SettingsInstance* reused = Make(Handle(2), kInstKindApiHandle, 0x1B00 | kMode4);
  EXPECT_EQ(reused, parked);
  EXPECT_EQ(reused->printer, Handle(2));
  EXPECT_EQ(reused->printer2, Handle(99));
  EXPECT_EQ(reused->state->useMutex, 0u);
  EXPECT_EQ(reused->state->adminTest, 0u);
  InstDestroy(reused, kInstReleaseDestroy);
  InstDestroy(other, kInstReleaseDestroy);
}

TEST_F(CacheTest, KeyIsHandleKindAndName) {
  SettingsInstance* parked = Make(Handle(1), kInstKindApiHandle);
  InstRelease(parked);
  // Each row differs from the parked instance in exactly one part of the key; the last shows that
  // the name comparison is case-sensitive.
  struct Miss {
    uintptr_t handle;
    uint32_t kind;
    const WCHAR* name;
  } misses[] = {{2, kInstKindApiHandle, u"Printer A"},
                {1, kInstKindApiExclusive, u"Printer A"},
                {1, kInstKindApiHandle, u"printer a"}};
  for (const Miss& m : misses) {
    SettingsInstance* got = Make(Handle(m.handle), m.kind, 0x800 | kMode4, m.name);
    EXPECT_NE(got, parked);
    // Destroying the miss keeps it out of the second slot, so the parked instance remains the only
    // candidate.
    InstDestroy(got, kInstReleaseDestroy);
  }
  // No printer name: no hit.
  SettingsInstance* unnamed = InstCreateWithInfo(Handle(1), nullptr, nullptr, 0x800 | kMode4, kInstKindApiHandle, 0,
                                                 nullptr);
  EXPECT_NE(unnamed, parked);
  InstDestroy(unnamed, kInstReleaseDestroy);
  // The misses left the entry in place, and the clock has not moved, so the full key still finds
  // it.
  EXPECT_EQ(Make(Handle(1), kInstKindApiHandle, kInstFlagReuse | kMode4), parked);
  InstDestroy(parked, kInstReleaseDestroy);
}

TEST_F(CacheTest, DocumentPropertiesArgumentTwoNeedsSheetFlagsTwo) {
  SettingsInstance* parked = Make(Handle(1), kInstKindDocProperties);
  InstRelease(parked);
  PRINTER_INFO_2W info = Info(u"Printer A");
  SettingsInstance* got =
      InstCreateWithInfo(Handle(1), nullptr, nullptr, 0x800 | kMode4, kInstKindDocProperties, 2, &info);
  EXPECT_NE(got, parked);
  InstDestroy(got, kInstReleaseDestroy);
  // The parked instance is still alive in its slot, so its state can be changed there; the same
  // request then turns from a miss into a hit.
  parked->state->sheetFlags = 2;
  got = InstCreateWithInfo(Handle(1), nullptr, nullptr, kInstFlagReuse | kMode4, kInstKindDocProperties, 2, &info);
  EXPECT_EQ(got, parked);
  InstDestroy(got, kInstReleaseDestroy);
}

TEST_F(CacheTest, FullHalfEvictsTheOneParkedLongest) {
  SettingsInstance* a = Make(Handle(1), kInstKindApiHandle);
  SettingsInstance* b = Make(Handle(2), kInstKindApiHandle);
  SettingsInstance* c = Make(Handle(3), kInstKindApiHandle);
  // The parking times are 100000, 100010 and 100020. When c arrives both slots are taken, so a is
  // destroyed and c moves into slot 0, while b stays in slot 1.
  InstRelease(a);
  HostAdvanceTickCount(10);
  InstRelease(b);
  HostAdvanceTickCount(10);
  InstRelease(c);
  EXPECT_TRUE(Destroyed(a));
  EXPECT_FALSE(Destroyed(b));
  EXPECT_EQ(InstCacheHalf(2)[0].instance, c);
  EXPECT_EQ(InstCacheHalf(2)[1].instance, b);
  // Equal times: the first slot goes.
  SettingsInstance* d = Make(Handle(4), kInstKindApiHandle);
  InstCacheHalf(2)[1].parkedAt = InstCacheHalf(2)[0].parkedAt;
  InstRelease(d);
  EXPECT_TRUE(Destroyed(c));
  EXPECT_EQ(InstCacheHalf(2)[0].instance, d);
  EXPECT_EQ(InstCacheHalf(2)[1].instance, b);
}

TEST_F(CacheTest, TickWrapNeitherKeepsNorDropsWrongly) {
  HostSetTickCount(0xFFFFFF00u);
  SettingsInstance* parked = Make(Handle(1), kInstKindDeviceCaps);
  SettingsInstance* second = Make(Handle(2), kInstKindDeviceCaps);
  InstDestroy(parked, kInstReleaseParkCaps);
  // 0xFFFFFF00 plus 0x1F0 wraps to 0xF0. The unsigned difference is still 496, within the limit,
  // whereas comparing the raw values would misjudge the age.
  HostAdvanceTickCount(0x1F0);  // the counter wrapped; 496 ms went by
  InstDestroy(second, kInstReleaseParkCaps);
  EXPECT_EQ(Make(Handle(1), kInstKindDeviceCaps, kInstFlagReuse | kMode4), parked);
  InstDestroy(parked, kInstReleaseParkCaps);
  HostAdvanceTickCount(501);
  // Both were parked at 0xF0 and are now 501 ms old, so a purge with 0 removes them as expired.
  InstCachePurge(0);
  EXPECT_TRUE(Destroyed(parked));
  EXPECT_TRUE(Destroyed(second));
}

// A parked instance serves only a creation of its own mode: a mode-4
// instance has no settings buffer, so handing it to a mode-0 caller would
// make every setting read 0.
TEST_F(CacheTest, OnlyTheSameModeIsServed) {
  for (uint16_t parkedMode : {0, 3, 4}) {
    for (uint16_t askedMode : {0, 3, 4}) {
      SettingsInstance* parked = Make(Handle(1), kInstKindApiHandle);
      ASSERT_NE(parked, nullptr);
      // Modes 0 to 3 need a model image; the lookup only reads the mode.
      parked->state->mode = parkedMode;
      InstRelease(parked);
      ASSERT_EQ(InstCacheHalf(2)[0].instance, parked);
      // Mode 0 is asked for with a flag word of plain 0, which permits a hit without the reuse
      // flag; the other modes need it.
      SettingsInstance* got = InstCacheLookup(Handle(1), Handle(99), askedMode == 0 ? 0 : kInstFlagReuse | askedMode,
                                              kInstKindApiHandle, 0, u"Printer A");
      if (askedMode == parkedMode) {
        EXPECT_EQ(got, parked) << "parked " << parkedMode << " asked " << askedMode;
      } else {
        EXPECT_EQ(got, nullptr) << "parked " << parkedMode << " asked " << askedMode;
        EXPECT_EQ(InstCacheHalf(2)[0].instance, parked);
      }
      // Argument 1 drops the entry although no time has passed; the next round expects its own
      // instance in slot 0. After a hit the slot is already empty, so got is still valid below.
      InstCachePurge(1);
      if (got != nullptr) InstDestroy(got, kInstReleaseDestroy);
    }
  }
}

TEST_F(CacheTest, PlyfoldHandOffAndOtherTypesAreNeverParked) {
  SettingsInstance* inst = Make(Handle(1), kInstKindApiHandle);
  // A mode-4 instance has no buffer, so one is attached to give item 704 a place to hold the value
  // 3 that prevents parking.
  inst->buffer = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  ItemSetValue(inst, 704, 3);
  InstRelease(inst);
  EXPECT_TRUE(Destroyed(inst));
  EXPECT_EQ(InstCacheHalf(2)[0].instance, nullptr);
  SettingsInstance* other = Make(Handle(1), kInstKindApiHandle);
  // Release type 1 destroys an instance that InstRelease would have parked.
  InstDestroy(other, 1);
  EXPECT_TRUE(Destroyed(other));
}

}  // namespace
