// The host program's api caps job: capabilities of the sample printer asked
// through the loaded settings API DLL, count call then fill call.
#include "tools/zelt-host/api/show_api_caps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

class HostApiCaps : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  static std::string Show(std::vector<const char*> ids, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowApiCaps(ids, out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostApiCaps, EachFormPrintsAsItsCallerReadsIt) {
  int rc = -1;
  const std::string text = Show({"1", "2", "5", "17", "13", "125", "0x30000", "18"}, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"id 1 settings file loadable: 1\n", "id 2 input bins allowed now (4): 7 1 3 4\n", "id 5 media type names (1): \"Plain paper\"\n", "id 17 largest copy count: 999\n",
                           "id 13 largest paper: ", "id 125 smallest paper, 32-bit: ", "id 0x30000 colour machine type: ", "id 18 print methods (-1)\n", "disable: 1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostApiCaps, EveryIdWithoutArguments) {
  int rc = -1;
  const std::string text = Show({}, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"id 1 settings file loadable: ", "id 127", "id 257 adjust object supported: ", "id 282", "id 0x30000 colour machine type: "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostApiCaps, AWordThatIsNoIdIsRefused) {
  int rc = -1;
  const std::string text = Show({"two"}, &rc);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(text.find("not a capability id: two"), std::string::npos) << text;
}

}  // namespace
