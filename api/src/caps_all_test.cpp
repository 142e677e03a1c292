// The all-capabilities record: its layout, what it gathers by status and
// level, and that a failure keeps nothing.
#include "api/src/caps_all.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "api/src/api_levels.h"
#include "api/src/caps_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/storage/model_cache.h"

namespace {

std::vector<AllCapsField> Fields() {
  size_t n = 0;
  const AllCapsField* f = AllCapsFields(&n);
  return {f, f + n};
}

int32_t I32(const uint8_t* record, size_t offset) {
  int32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
const uint8_t* Ptr(const uint8_t* record, size_t offset) {
  const uint8_t* p;
  std::memcpy(&p, record + offset, sizeof p);
  return p;
}

// Bytes of the field: answers 4, points 4, pairs 8, lists up to the end of
// their pointer.
size_t FieldEnd(const AllCapsField& f) {
  switch (f.kind) {
    case AllCapsKind::kAnswer: case AllCapsKind::kPoint: return f.offset + 4u;
    case AllCapsKind::kPair: return f.offset + 8u;
    case AllCapsKind::kList: return AllCapsListPointerOffset(f.offset) + 8u;
  }
  return 0;
}

TEST(AllCapsLayout, FieldsTileTheRecordWithTheirPaddingWords) {
  // Every byte of the record belongs to the bitmap pointer, one field or
  // one padding word; the padding words are those of a count whose pointer
  // has to wait for an 8-byte boundary.
  const std::set<size_t> padding = {28,  44,  60,  76,  92,  116, 132, 148, 172, 188, 292,
                                    340, 356, 436, 484, 508, 572, 588, 604, 620, 652, 780,
                                    796, 828, 844, 860, 900, 916, 980, 996, 1012, 1028};
  std::vector<int> owner(kAllCapsRecordBytes, 0);
  for (size_t i = 0; i < 8; ++i) owner[i] = -1;
  std::set<uint16_t> ids;
  std::set<size_t> gaps;
  for (const AllCapsField& f : Fields()) {
    SCOPED_TRACE(f.capsId);
    EXPECT_TRUE(ids.insert(f.capsId).second) << "capability in two fields";
    ASSERT_LE(FieldEnd(f), kAllCapsRecordBytes);
    if (f.kind == AllCapsKind::kList) {
      EXPECT_GT(f.elementBytes, 0u);
      if (AllCapsListPointerOffset(f.offset) != f.offset + 4u) gaps.insert(f.offset + 4u);
    }
    for (size_t i = f.offset; i < FieldEnd(f); ++i) {
      EXPECT_EQ(owner[i], 0) << "byte " << i << " in two fields";
      owner[i] = f.capsId;
    }
  }
  EXPECT_EQ(gaps, padding);
  for (size_t pad : padding)
    for (size_t i = pad; i < pad + 4; ++i) owner[i] = -2;
  for (size_t i = 0; i < kAllCapsRecordBytes; ++i) EXPECT_NE(owner[i], 0) << "byte " << i << " belongs to nothing";
  for (uint32_t none : {0u, 58u, 59u, 68u, 0x30000u}) EXPECT_EQ(ids.count(static_cast<uint16_t>(none)), 0u) << none;
}

TEST(AllCapsLayout, PinnedFields) {
  struct Case {
    uint16_t id;
    uint16_t offset;
    AllCapsKind kind;
    uint16_t status;
    uint8_t level;
    uint16_t needs;
    uint16_t element;
  };
  const Case cases[] = {
      {1, 8, AllCapsKind::kAnswer, 1, 0, 0, 0},        {3, 24, AllCapsKind::kList, 2, 0, 0, 24},
      {12, 144, AllCapsKind::kList, 7, 0, 0, 8},       {13, 160, AllCapsKind::kPoint, 7, 0, 0, 0},
      {32, 276, AllCapsKind::kList, 17, 0, 31, 4},     {33, 288, AllCapsKind::kList, 17, 0, 31, 64},
      {38, 320, AllCapsKind::kAnswer, 18, 0, 34, 0},   {45, 380, AllCapsKind::kList, 25, 0, 0, 4},
      {60, 496, AllCapsKind::kAnswer, 38, 6, 0, 0},    {257, 500, AllCapsKind::kAnswer, 257, 6, 0, 0},
      {103, 964, AllCapsKind::kList, 15, 14, 0, 4},    {116, 1080, AllCapsKind::kAnswer, 71, 6, 112, 0},
      {124, 1112, AllCapsKind::kPair, 7, 16, 0, 0},    {127, 1132, AllCapsKind::kList, 3, 16, 0, 260},
  };
  const std::vector<AllCapsField> fields = Fields();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const AllCapsField* f = nullptr;
    for (const AllCapsField& each : fields)
      if (each.capsId == c.id) f = &each;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->offset, c.offset);
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->statusId, c.status);
    EXPECT_EQ(f->minLevel, c.level);
    EXPECT_EQ(f->needsId, c.needs);
    EXPECT_EQ(f->elementBytes, c.element);
  }
}

class AllCaps : public CapsSessionTest {
 protected:
  void TearDown() override {
    MemFailAllocation(0);
    EXPECT_EQ(CapsAllLiveRecords(), 0u);
    EXPECT_EQ(CapsAllLiveBlocks(), 0u);
    CapsSessionTest::TearDown();
  }
  int32_t Build() { return Caps(static_cast<int32_t>(kCapsIdGetAll)); }
  // The session on another fixture model.
  void UseModel(const char* model) {
    ZELTDrvDisable(handle_);
    ModelCacheFreeAll();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), model));
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
  }
  // The job model with a stored watermark and two presets, so that the
  // watermark and preset lists are gathered too.
  void UseJobModelWithStoredLists() {
    UseModel("caps_job.zmd");
    ItemSetValue(session_, Item::zdmWmKind, 1);
    ItemSetString(session_, ItemFind(session_, Item::wdmWmCharName), u"Draft");
    ListSaveStamp(session_, 0);
    ListSetStampCount(session_, 1);
    const std::u16string section(IniGetPrinterSectionCached(session_));
    const std::u16string file(PathGetSettingsIni(session_));
    IniWriteInt(file.c_str(), section.c_str(), 2, u"Count");
    IniWriteString(section.c_str(), u"PresetList0Name", u"Office", file.c_str());
  }
  int32_t Free(int32_t value) {
    return Caps(static_cast<int32_t>(kCapsIdFreeAll), reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
  }
  static const uint8_t* At(int32_t value) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value)); }

  // Every field of the record against the same capability asked on its
  // own through the export: gathered fields hold its answer, the others 0.
  void ExpectRecordMatchesSession(const uint8_t* record, int32_t level) {
    const int32_t bitmapBytes = Caps(0);
    std::vector<uint8_t> bitmap(static_cast<size_t>(bitmapBytes));
    ASSERT_EQ(Caps(0, bitmap.data()), bitmapBytes);
    ASSERT_NE(Ptr(record, 0), nullptr);
    EXPECT_EQ(std::memcmp(Ptr(record, 0), bitmap.data(), bitmap.size()), 0);
    for (const AllCapsField& f : Fields()) {
      SCOPED_TRACE(f.capsId);
      const bool inBitmap = ((f.statusId - 1u) >> 3) < bitmap.size() && ApiBitmapTest(bitmap.data(), f.statusId);
      bool gathered = inBitmap && level >= f.minLevel;
      if (gathered && f.needsId != 0) gathered = Caps(f.needsId) != 0;
      switch (f.kind) {
        case AllCapsKind::kAnswer:
          EXPECT_EQ(I32(record, f.offset), gathered ? Caps(f.capsId) : 0);
          break;
        case AllCapsKind::kPoint:
        case AllCapsKind::kPair: {
          const size_t bytes = f.kind == AllCapsKind::kPoint ? 4 : 8;
          uint8_t expect[8] = {};
          if (gathered) Caps(f.capsId, expect);
          EXPECT_EQ(std::memcmp(record + f.offset, expect, bytes), 0);
          break;
        }
        case AllCapsKind::kList: {
          const int32_t n = gathered ? Caps(f.capsId) : 0;
          const uint8_t* block = Ptr(record, AllCapsListPointerOffset(f.offset));
          if (n <= 0) {
            EXPECT_EQ(I32(record, f.offset), 0);
            EXPECT_EQ(block, nullptr);
            break;
          }
          ASSERT_EQ(I32(record, f.offset), n);
          ASSERT_NE(block, nullptr);
          if (f.elementBytes > 8) {
            // Names: the same texts; the record's slots are zero past them.
            const std::vector<std::string> names = Names(f.capsId, f.elementBytes);
            for (size_t k = 0; k < names.size(); ++k) {
              const char* slot = reinterpret_cast<const char*>(block) + k * f.elementBytes;
              ASSERT_NE(std::memchr(slot, 0, f.elementBytes), nullptr);
              EXPECT_EQ(std::string(slot), names[k]) << "slot " << k;
            }
          } else {
            const std::vector<uint8_t> elements = List<uint8_t>(f.capsId, f.elementBytes);
            EXPECT_EQ(std::memcmp(block, elements.data(), elements.size()), 0);
          }
          break;
        }
      }
    }
  }
  static void ExpectPaddingZero(const uint8_t* record) {
    for (const AllCapsField& f : Fields())
      if (f.kind == AllCapsKind::kList && AllCapsListPointerOffset(f.offset) != f.offset + 4u)
        EXPECT_EQ(I32(record, f.offset + 4u), 0) << "padding after the count of " << f.capsId;
  }
};

TEST_F(AllCaps, RecordHoldsWhatEachCapabilityAnswersByLevel) {
  for (int32_t level : {5, 6, 14, 16}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(Init(level));
    const int32_t value = Build();
    ASSERT_GT(value, 0);
    const uint8_t* record = At(value);
    ExpectRecordMatchesSession(record, level);
    ExpectPaddingZero(record);
    if (level < 6) {
      EXPECT_EQ(Caps(0), 32);
      EXPECT_EQ(I32(record, 496), 0);
      // Lists of the low ids are gathered below level 6 as well.
      EXPECT_GT(I32(record, 12), 0);
      EXPECT_EQ(I32(record, 8), 1);
    }
    EXPECT_EQ(Free(value), 1);
    EXPECT_EQ(CapsAllLiveRecords(), 0u);
    EXPECT_EQ(CapsAllLiveBlocks(), 0u);
  }
}

TEST_F(AllCaps, FieldsOfAnUnansweredWatermarkAndEmulationStayEmpty) {
  // No stored-watermark flag: ids 32 and 33 are not asked. The emulation
  // list fails for this model family, which leaves its field empty and the
  // record built, with the emulation's last error left behind.
  ASSERT_EQ(Caps(31), 0);
  ASSERT_EQ(Caps(45), -1);
  EXPECT_EQ(ZELTDrvGetLastError(handle_), 3);
  ASSERT_EQ(Caps(1), 1);
  const int32_t value = Build();
  ASSERT_GT(value, 0);
  const uint8_t* record = At(value);
  for (size_t i = 276; i < 304; ++i) EXPECT_EQ(record[i], 0) << i;
  for (size_t i = 380; i < 392; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(ZELTDrvGetLastError(handle_), 3);
  EXPECT_EQ(Free(value), 1);
}

TEST_F(AllCaps, EveryAllocationFailureKeepsNothing) {
 for (bool jobModel : {false, true}) {
  SCOPED_TRACE(jobModel ? "caps_job.zmd" : "caps_quality.zmd");
  if (jobModel) UseJobModelWithStoredLists();
  int built = 0;
  int failed = 0;
  for (int n = 1; n <= 300 && built < 3; ++n) {
    SCOPED_TRACE(n);
    MemFailAllocation(n);
    const int32_t value = Build();
    MemFailAllocation(0);
    if (value == 0) {
      ++failed;
      EXPECT_EQ(ZELTDrvGetLastError(handle_), 100);
    } else {
      ++built;
      EXPECT_EQ(Free(value), 1);
    }
    EXPECT_EQ(CapsAllLiveRecords(), 0u);
    ASSERT_EQ(CapsAllLiveBlocks(), 0u);
  }
  EXPECT_GT(failed, 1);  // at least the bitmap and a list block
  EXPECT_EQ(built, 3);
 }
}

TEST_F(AllCaps, FreeingAValueNeverIssuedFreesNothing) {
  const int32_t value = Build();
  ASSERT_GT(value, 0);
  const size_t blocks = CapsAllLiveBlocks();
  ASSERT_GT(blocks, 0u);
  const int32_t others[] = {0, value + 8, value - 4096, 0x7FFFF000, -1};
  for (int32_t other : others) {
    SCOPED_TRACE(other);
    EXPECT_EQ(Free(other), 1);
    EXPECT_EQ(CapsAllLiveRecords(), 1u);
    EXPECT_EQ(CapsAllLiveBlocks(), blocks);
  }
  // Another session frees it; a second free of the same value is a no-op.
  const uint32_t second = ZELTDrvEnable(kPrinter);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ZELTDrvGetCaps(second, static_cast<int32_t>(kCapsIdFreeAll),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(value))),
            1);
  ZELTDrvDisable(second);
  EXPECT_EQ(CapsAllLiveRecords(), 0u);
  EXPECT_EQ(Free(value), 1);
  EXPECT_EQ(ZELTDrvGetCaps(0, static_cast<int32_t>(kCapsIdGetAll), nullptr), -1);
  EXPECT_EQ(ZELTDrvGetCaps(0, static_cast<int32_t>(kCapsIdFreeAll), nullptr), -1);
}

TEST_F(AllCaps, DisablingTheSessionLeavesTheRecordToTheCaller) {
  const int32_t value = Build();
  ASSERT_GT(value, 0);
  const std::vector<uint8_t> before(At(value), At(value) + kAllCapsRecordBytes);
  ZELTDrvDisable(handle_);
  EXPECT_EQ(CapsAllLiveRecords(), 1u);
  EXPECT_EQ(std::memcmp(At(value), before.data(), before.size()), 0);
  handle_ = ZELTDrvEnable(kPrinter);
  ASSERT_NE(handle_, 0u);
  EXPECT_EQ(Free(value), 1);
}

}  // namespace

namespace {

class AllCapsOnLayoutModels : public AllCaps {};

TEST_F(AllCapsOnLayoutModels, ShiftRangesOnlyWithAVerticalShift) {
  struct Case {
    const char* model;
    int32_t fields[5];  // ids 34 to 38 at offsets 304 to 320
  };
  // Without the vertical shift's value record id 34 answers 0, and the
  // horizontal range that id 35 would answer on its own stays out.
  const Case cases[] = {{"caps_layout.zmd", {1, 508, -254, 127, -127}}, {"caps_layout_noshift.zmd", {0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    UseModel(c.model);
    const int32_t value = Build();
    ASSERT_GT(value, 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(I32(At(value), 304 + 4 * k), c.fields[k]) << "id " << 34 + k;
    ExpectRecordMatchesSession(At(value), 16);
    EXPECT_EQ(Free(value), 1);
  }
  EXPECT_EQ(Caps(35), 508);
}


TEST_F(AllCapsOnLayoutModels, StoredWatermarksFollowTheWatermarkSwitch) {
  // The job model offers the watermark switch: 32 and 33 are gathered with
  // the stored watermarks, and the other job fields hold what each id
  // answers on its own.
  UseJobModelWithStoredLists();
  ASSERT_EQ(Caps(31), 1);
  const int32_t value = Build();
  ASSERT_GT(value, 0);
  EXPECT_EQ(I32(At(value), 276), 2);
  EXPECT_EQ(I32(At(value), 288), 2);
  const char* names = reinterpret_cast<const char*>(Ptr(At(value), AllCapsListPointerOffset(288)));
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names + 64, "Draft");
  EXPECT_EQ(I32(At(value), 840), 2);  // id 85: two presets
  ExpectRecordMatchesSession(At(value), 16);
  ExpectPaddingZero(At(value));
  EXPECT_EQ(Free(value), 1);
}

}  // namespace
