// The host program's job-code round trip on the sample printer.
#include "tools/zelt-host/print/show_jobcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

// Runs the job-code round trip on the sample instance and searches its output. Run passes a memory
// stream as the output file and copies the collected text into a string.
class HostJobCodes : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
  }
  std::string Run(int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostShowJobCodes(TestBuildDir() + "/modules", out);
    // The text pointer and size are dependable only once the stream is flushed or closed, so this
    // comes before the copy. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
};

TEST_F(HostJobCodes, EveryCodeComesBackAndNoSecretIsShown) {
  int rc = -1;
  const std::string out = Run(&rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("sent to the job-control plug-in: yes"), std::string::npos) << out;
  EXPECT_NE(out.find("  SetItem 1 1 18\n"), std::string::npos) << out;
  // Eight digits and a closing zero make the 9 bytes.
  EXPECT_NE(out.find("  zdmUserCode: REG_BINARY, 9 bytes\n"), std::string::npos) << out;
  for (const char* secret : {"zdmJOBPassword", "zdmStoredPassword", "wdmAuthenticationPassword",
                             "wdmAuthenticationNetworkKey"}) {
    EXPECT_NE(out.find(std::string("  ") + secret + ": REG_BINARY, protected, "), std::string::npos) << secret;
  }
  // The search covers the whole output, including the plug-in's call lines, so a value shown by
  // either side fails the test.
  for (const char* text : {"hostpw1", "box42", "host secret", "netkey\n"}) {
    EXPECT_EQ(out.find(text), std::string::npos) << text;
  }
  for (int code : {1, 2, 3, 4, 5, 8, 9, 10, 11}) {
    EXPECT_NE(out.find("  code " + std::to_string(code) + " "), std::string::npos) << code;
  }
  EXPECT_EQ(out.find("DIFFERENT"), std::string::npos) << out;
  EXPECT_EQ(out.find("not stored"), std::string::npos) << out;
}

}  // namespace
