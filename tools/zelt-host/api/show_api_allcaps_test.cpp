// The host program's api allcaps job: the all-capabilities record built,
// read and freed through the loaded settings API DLL.
#include "tools/zelt-host/api/show_api_allcaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

std::string ModelPath(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models" / name)
      .string();
}

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostApiAllCaps : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  static std::string Show(const char* model, int* rc) {
    FILE* out = std::tmpfile();
    const std::string sample = ModelPath("sample.zmd");
    *rc = HostShowApiAllCaps(model, sample.c_str(), out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
  static std::string PrinterModel() {
    std::string data;
    EXPECT_TRUE(HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data));
    return Contents(data);
  }
};

TEST_F(HostApiAllCaps, TheRecordOfTheJobModelIsPrintedAndFreed) {
  const std::string before = PrinterModel();
  int rc = -1;
  const std::string text = Show(ModelPath("caps_job.zmd").c_str(), &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"record: 0x", "offset 0: bitmap of 64 bytes\n", "offset 8 id 1: 1\n",
                           "offset 160 id 13: ", "offset 1112 id 124: ", "offset 276 id 32 (1): 256\n",
                           "offset 288 id 33 (1): \"\"\n", "id 93 (2): 0 0\n", "free: 1\n", "disable: 1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The emulation list fails for this family and leaves its field empty.
  EXPECT_NE(text.find("offset 380 id 45 (0):\n"), std::string::npos) << text;
  // The printer's own model description is back.
  EXPECT_EQ(PrinterModel(), before);
}

TEST_F(HostApiAllCaps, TheSamplePrinterBuildsNoRecord) {
  // Its output-paper names and print methods cannot be had, which fails
  // the whole record.
  int rc = -1;
  const std::string text = Show(nullptr, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("record: none, last error 100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("disable: 1\n"), std::string::npos) << text;
}

TEST_F(HostApiAllCaps, AModelThatCannotBePutInPlaceIsReported) {
  int rc = -1;
  const std::string text = Show("/nonexistent/model.zmd", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("cannot be put in place"), std::string::npos) << text;
}

}  // namespace
