#include "settings/storage/print_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "settings/storage/bidi_fixture_test.h"

namespace {

class PrintNoticeTest : public BidiTest {
 protected:
  void Install() {
    WCHAR dir[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(dir, MAX_PATH), 0u);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltnotice.so", dir, u"zeltnotice.dll"));
  }
  void Preset(uint64_t v) {
    for (uint32_t id : {530u, 531u, 562u, 563u}) ItemSetValue(&inst_, id, v);
  }
};

TEST_F(PrintNoticeTest, CapabilityAndChoice) {
  struct Case {
    const char* name;
    int caps, capResult, value, valueResult;
    uint32_t flags;
    uint64_t preset;
    uint64_t expect530, expect531, expect562, expect563;
  } cases[] = {
      {"Both", 0x3, 0, 0x2, 0, 0, 0, 0, 1, 1, 1},
      {"ValueFails", 0x1, 0, 0x3, 1, 0, 1, 1, 1, 1, 0},
      {"CapsOnly", 0x2, 0, 0x3, 0, kNoticeCapsOnly, 0, 0, 0, 0, 1},
      {"CapsRefused", 0x3, 5, 0x3, 0, 0, 1, 1, 1, 0, 0},
  };
  Install();
  for (const Case& c : cases) {
    HostSetFact("zeltnotice.capability", std::to_string(c.caps));
    HostSetFact("zeltnotice.capresult", std::to_string(c.capResult));
    HostSetFact("zeltnotice.value", std::to_string(c.value));
    HostSetFact("zeltnotice.valueresult", std::to_string(c.valueResult));
    Preset(c.preset);
    BidiLoadNotificationCaps(&inst_, c.flags);
    EXPECT_EQ(Get(530), c.expect530) << c.name;
    EXPECT_EQ(Get(531), c.expect531) << c.name;
    EXPECT_EQ(Get(562), c.expect562) << c.name;
    EXPECT_EQ(Get(563), c.expect563) << c.name;
  }
  EXPECT_EQ(HostGetFact("zeltnotice.printer"), "Zelt Sample Printer");
}

// No library, a library without the two exports, or one installed beside
// the driver rather than in the system directory: both capabilities are
// off and the choice is left alone.
TEST_F(PrintNoticeTest, NoUsableLibraryClearsTheCapabilities) {
  struct Case {
    const char* name;
    const char* built;  // module installed as zeltnotice.dll, or none
    bool inSystem;
  } cases[] = {
      {"Missing", nullptr, true},
      {"WithoutExports", "zeltlink64.so", true},
      {"BesideTheDriver", "zeltnotice.so", false},
  };
  WCHAR system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::u16string lib = std::u16string(system) + u"\\zeltnotice.dll";
  HostSetFact("zeltnotice.capability", "3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(lib.c_str());
    if (c.built != nullptr) {
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + c.built,
                                    c.inSystem ? std::u16string(system) : HostDriverFolder(), u"zeltnotice.dll"));
    }
    HostSetFact("zeltnotice.printer", "");
    Preset(1);
    BidiLoadNotificationCaps(&inst_, 0);
    EXPECT_EQ(Get(562), 0u);
    EXPECT_EQ(Get(563), 0u);
    EXPECT_EQ(Get(530), 1u);
    EXPECT_EQ(Get(531), 1u);
    EXPECT_EQ(HostGetFact("zeltnotice.printer"), "");
  }
}

}  // namespace
