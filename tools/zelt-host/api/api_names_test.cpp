// The names of the host program's settings-API listings: every status the
// loaded DLL reports as supported and every capability it answers has a
// name in the table, and the listings print it beside the id.
#include "tools/zelt-host/api/api_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api/src/api_levels.h"
#include "api/src/api_records.h"
#include "api/src/caps_all.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/api/show_api.h"
#include "tools/zelt-host/api/show_api_caps.h"
#include "tools/zelt-host/api/show_api_status.h"

namespace {

using GetCapsFn = int32_t (*)(uint32_t, int32_t, void*);

class HostApiNames : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  template <typename Job>
  static std::string Run(Job job) {
    FILE* out = std::tmpfile();
    job(out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

// The ids above the interface's ranges that a table of ids might still hold.
constexpr uint32_t kHighestIdAsked = 1024;

TEST_F(HostApiNames, EveryStatusTheDllSupportsHasAName) {
  HostApiSession session;
  void* exported = nullptr;
  FILE* log = std::tmpfile();
  ASSERT_TRUE(HostApiOpenSession("ZELTDrvGetCaps", &exported, &session, log));
  ASSERT_NE(session.handle, 0u);
  auto getCaps = reinterpret_cast<GetCapsFn>(exported);
  uint8_t bitmap[kApiBitmapBytes] = {};
  const int32_t bytes = getCaps(session.handle, 0, bitmap);
  HostApiCloseSession(&session, log);
  std::fclose(log);
  ASSERT_EQ(bytes, 64);
  int supported = 0;
  for (uint32_t id = 1; id <= static_cast<uint32_t>(bytes) * 8; ++id) {
    if (!ApiBitmapTest(bitmap, id)) continue;
    ++supported;
    EXPECT_NE(HostStatusName(id), nullptr) << "status " << id;
  }
  EXPECT_GT(supported, 80);
}

TEST_F(HostApiNames, EveryCapabilityTheDllAnswersHasAName) {
  // The build's capability set, the rows valid at the listings' level, and
  // the fields of the all-capabilities record.
  int offered = 0;
  for (uint32_t id = 1; id <= kHighestIdAsked; ++id) {
    const CapsRecord* row = ApiFindCapsRecordAt(id, 16);
    if (row == nullptr || row->valid == 0 || !ApiBitmapTest(ApiCapsBuildBitmap(), id)) continue;
    ++offered;
    EXPECT_NE(HostCapsName(static_cast<int32_t>(id)), nullptr) << "capability " << id;
  }
  EXPECT_GT(offered, 140);
  EXPECT_NE(HostCapsName(static_cast<int32_t>(kCapsIdAlways)), nullptr);
  size_t count = 0;
  const AllCapsField* fields = AllCapsFields(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_NE(HostCapsName(fields[i].capsId), nullptr) << "record field of capability " << fields[i].capsId;
    EXPECT_NE(HostStatusName(fields[i].statusId), nullptr) << "record field's status " << fields[i].statusId;
  }
}

// Each listing line names its record: the label is the id and its name,
// and an id outside the table prints alone.
TEST_F(HostApiNames, TheListingsPrintTheNameBesideTheId) {
  struct Case {
    const char* what;
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {"caps list", Run([](FILE* out) { HostShowApiCaps({"2"}, out); }), "id 2 input bins allowed now (4): "},
      {"caps number", Run([](FILE* out) { HostShowApiCaps({"17"}, out); }), "id 17 largest copy count: 999\n"},
      {"caps outside the table", Run([](FILE* out) { HostShowApiCaps({"200"}, out); }), "id 200: 0\n"},
      {"status plain", Run([](FILE* out) { HostShowApiStatus({"9"}, out); }), "status 9 StatusCopies: version 1, value 1\n"},
      {"status fields", Run([](FILE* out) { HostShowApiStatus({"14"}, out); }), "status 14 StatusNup: version 2, type "},
      {"status without handlers", Run([](FILE* out) { HostShowApiStatus({"36"}, out); }),
       "status 36 (a record without handlers): failed"},
      {"status outside the table", Run([](FILE* out) { HostShowApiStatus({"300"}, out); }), "status 300: failed"},
      {"set", Run([](FILE* out) { HostSetApiStatus("9", "3", nullptr, out); }), "set 9 StatusCopies to 3: 0\n"},
  };
  for (const Case& c : cases) EXPECT_NE(c.text.find(c.line), std::string::npos) << c.what << "\n" << c.text;
  EXPECT_STREQ(HostStatusLabel(300).c_str(), "300");
  EXPECT_STREQ(HostCapsLabel(0x30000).c_str(), "0x30000 colour machine type");
}

}  // namespace
