// The structure versions of the versioned statuses through the status engine:
// a caller's structure newer than the record (the newest + 1 or + 2) is set
// as the newest version when the set does not only ask, and only answered
// when it does; a get with version 0 answers the size of the empty row of
// version 0 and fills the fields of version 1.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/src/status_fixture_test.h"
#include "settings/storage/ini_files.h"

namespace {

// One versioned status on a fixture that offers it, with a field of its
// newest version that the set is to change.
struct VersionCase {
  uint32_t status;
  const char* model;
  uint32_t newest;
  size_t field;     // offset of the field changed (0: none)
  uint32_t value;   // its new value
};

class StatusVersionsTest : public StatusSessionTest, public testing::WithParamInterface<VersionCase> {
 public:
  const char* Model() const override { return GetParam().model; }

  // The record of the status at its newest version, read from the session.
  std::vector<uint8_t> Current() {
    const VersionCase& c = GetParam();
    const int32_t size = ZELTDrvGetStatus(handle_, c.status, nullptr, c.newest);
    if (size <= 0) {
      ADD_FAILURE() << "status " << c.status << " answers " << size << ", error " << LastError();
      return {};
    }
    std::vector<uint8_t> r(static_cast<size_t>(size), 0);
    // The preset record names the preset that it reads.
    if (c.status == 56) PutU32(r, kPresetNumberAt, 2);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, r.data(), c.newest), size) << LastError();
    return r;
  }
  static constexpr size_t kPresetNumberAt = 816;
  static void PutU32(std::vector<uint8_t>& r, size_t offset, uint32_t value) { std::memcpy(r.data() + offset, &value, 4); }
  int32_t SetAs(std::vector<uint8_t> r, uint32_t version, int32_t mode) {
    PutU32(r, 0, version);
    return ZELTDrvSetStatus(handle_, GetParam().status, r.data(), nullptr, mode);
  }
};

TEST_P(StatusVersionsTest, ANewerStructureIsSetAsTheNewest) {
  const VersionCase& c = GetParam();
  if (c.status == 56) {
    // Two presets in the printer's setting lists.
    const std::u16string section(IniGetPrinterSectionCached(session_));
    const std::u16string file(PathGetSettingsIni(session_));
    ASSERT_TRUE(IniWriteInt(file.c_str(), section.c_str(), 2, u"Count"));
  }
  std::vector<uint8_t> record = Current();
  ASSERT_FALSE(record.empty());
  if (c.field != 0) PutU32(record, c.field, c.value);

  // What the newest version itself does with the record.
  const std::vector<uint8_t> before = Settings();
  ASSERT_EQ(SetAs(record, c.newest, 0), 0) << "error " << LastError();
  const std::vector<uint8_t> asNewest = Settings();
  if (c.field != 0) EXPECT_NE(asNewest, before) << "the case changes nothing";
  const std::vector<uint8_t> readBack = Current();

  for (uint32_t version : {c.newest + 1, c.newest + 2}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    // Only asking answers the record's version and sets nothing.
    ASSERT_EQ(SetAs(record, c.newest, 0), 0);
    const std::vector<uint8_t> held = Settings();
    EXPECT_EQ(SetAs(record, version, kStatusModeAskOnly), static_cast<int32_t>(c.newest));
    EXPECT_EQ(Settings(), held);

    // Otherwise the set is done as by the newest version.
    EXPECT_EQ(SetAs(record, version, 0), static_cast<int32_t>(c.newest)) << "error " << LastError();
    EXPECT_EQ(Settings(), asNewest);
    EXPECT_EQ(Current(), readBack);
  }
}

// The versioned records of the paper, print-method, finishing, watermark and
// job fixtures. The field is one that only the newest version carries where
// the fixture lets it change.
const VersionCase kVersionCases[] = {
    {7, "status_paper.zmd", 2, 4, 8},            // paper: A3 (A4 is the default)
    {8, "status_paper.zmd", 3, 0, 0},
    {10, "status_method.zmd", 3, 0, 0},
    {11, "status_paper.zmd", 2, 0, 0},
    {14, "status_paper.zmd", 2, 0, 0},
    {16, "status_job.zmd", 3, 0, 0},
    {19, "status_finishing.zmd", 2, 0, 0},
    {47, "status_job.zmd", 2, 0, 0},
    {56, "status_job.zmd", 2, 0, 0},
    {67, "status_job.zmd", 2, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Statuses, StatusVersionsTest, testing::ValuesIn(kVersionCases),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                           return "Status" + std::to_string(info.param.status);
                         });

// A get with version 0: the engine writes the record's version into the
// structure; the handler answers the size of its version-0 row (0) and fills
// only the fields of version 1. The rotation, scale and preset records answer
// their one size for every version.
struct VersionZeroCase {
  uint32_t status;
  const char* model;
  uint32_t recordVersion;
  int32_t answer;
  size_t filledBytes;  // the version-1 layout's end: nothing beyond it is written
};

class StatusVersionZeroTest : public StatusSessionTest, public testing::WithParamInterface<VersionZeroCase> {
 public:
  const char* Model() const override { return GetParam().model; }
};

TEST_P(StatusVersionZeroTest, VersionZeroReadsTheFirstLayout) {
  const VersionZeroCase& c = GetParam();
  EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, nullptr, 0), c.answer);
  // Zero where the version-1 layout lies (a chapter number 0 asks for no
  // chapter), a mark beyond it.
  std::vector<uint8_t> out(1024, 0xEE);
  std::memset(out.data(), 0, c.filledBytes);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, c.status, out.data(), 0), c.answer) << "error " << LastError();
  uint32_t version = 0;
  std::memcpy(&version, out.data(), 4);
  EXPECT_EQ(version, c.recordVersion);
  for (size_t i = c.filledBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;
}

const VersionZeroCase kVersionZeroCases[] = {
    {7, "status_paper.zmd", 2, 0, 32},      {8, "status_paper.zmd", 3, 0, 32},
    {10, "sample.zmd", 3, 0, 392},   {11, "status_paper.zmd", 2, 32, 32},
    {14, "status_paper.zmd", 2, 0, 32},     {16, "status_job.zmd", 3, 0, 372},
    {19, "status_finishing.zmd", 2, 0, 32}, {28, "status_finishing.zmd", 3, 32, 32},
    {47, "status_job.zmd", 2, 0, 104},      {67, "status_job.zmd", 2, 0, 36},
};

INSTANTIATE_TEST_SUITE_P(Statuses, StatusVersionZeroTest, testing::ValuesIn(kVersionZeroCases),
                         [](const testing::TestParamInfo<VersionZeroCase>& info) {
                           return "Status" + std::to_string(info.param.status);
                         });

// The rotation record knows versions 1 to 3 only: a newer structure passes
// the level check of the newest version and writes nothing.
class StatusRotationVersionTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_finishing.zmd"; }
};

TEST_F(StatusRotationVersionTest, ANewerStructureWritesNothing) {
  Put(Item::zdmExtOutputPaperRotation, 0);
  for (uint32_t version : {4u, 5u}) {
    SCOPED_TRACE(version);
    Record r = Plain(1, version);
    const uint32_t mode = 2;
    std::memcpy(r.data() + 8, &mode, 4);
    const uint16_t items[] = {Item::zdmExtOutputPaperRotation, Item::zdmRotationMode, Item::zdmNupLayout,
                              Item::zdmBookLayout};
    std::vector<uint64_t> before;
    for (uint16_t item : items) before.push_back(Get(item));
    EXPECT_EQ(ZELTDrvSetStatus(handle_, 28, r.data(), nullptr, 0), 3) << "error " << LastError();
    EXPECT_EQ(ZELTDrvSetStatus(handle_, 28, r.data(), nullptr, kStatusModeAskOnly), 3);
    std::vector<uint64_t> after;
    for (uint16_t item : items) after.push_back(Get(item));
    EXPECT_EQ(after, before);
  }
}

}  // namespace
