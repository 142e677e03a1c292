// The host program's api allcaps job: the all-capabilities record built,
// read and freed through the loaded settings API DLL.
#include "tools/zelt-host/api/show_api_allcaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    *rc = HostShowApiAllCaps(model, out);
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
  for (const char* line : {"record: 0x", "offset 0: bitmap of 64 bytes\n", "offset 8 id 1 settings file loadable: 1\n",
                           "offset 160 id 13 largest paper: ", "offset 1112 id 124 largest paper, 32-bit: ", "offset 276 id 32 stored watermarks (1): 256\n",
                           "offset 288 id 33 stored watermark names (1): \"\"\n", "id 93 load-share values (2): 0 0\n", "free: 1\n", "disable: 1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The emulation list fails for this family and leaves its field empty.
  EXPECT_NE(text.find("offset 380 id 45 emulations (0):\n"), std::string::npos) << text;
  // The printer's own model description is back.
  EXPECT_EQ(PrinterModel(), before);
}

// The host program's sample printer runs on the full sample model: its
// record builds, output-paper names and print methods included. The smaller
// test model has no print-method or print-area list, and a list capability
// that fails fails the whole record. Either way the printer's own model
// description is back afterwards.
struct ModelCase {
  const char* model;
  int rc;
  std::vector<const char*> lines;
};
const ModelCase kModelCases[] = {
    {"full_sample.zmd",
     0,
     {"record: 0x", "offset 184 id 16 output paper size names (", "offset 204 id 18 print methods (", "offset 396 id 47 print areas (3): 0 1 2\n", "free: 1\n"}},
    {"sample.zmd", 1, {"record: none, last error 100 (internal failure)\n"}},
};

class HostApiAllCapsByModel : public HostApiAllCaps, public ::testing::WithParamInterface<int> {
 protected:
  void Expect(const ModelCase& c) {
    const std::string before = PrinterModel();
    SCOPED_TRACE(c.model);
    int rc = -1;
    const std::string text = Show(ModelPath(c.model).c_str(), &rc);
    EXPECT_EQ(rc, c.rc) << text;
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("disable: 1\n"), std::string::npos) << text;
    EXPECT_EQ(PrinterModel(), before);
  }
};

// Each model on a fresh printer.
TEST_P(HostApiAllCapsByModel, TheSamplePrinterModelsByTheirLists) { Expect(kModelCases[GetParam()]); }

// Both models one after the other on the same printer, in either order:
// each job answers from the model description it put in place, not from the
// one a job before it had read.
TEST_P(HostApiAllCapsByModel, OneModelAfterTheOtherAnswersFromEach) {
  const int first = GetParam();
  for (int i : {first, 1 - first, first}) Expect(kModelCases[i]);
}

INSTANTIATE_TEST_SUITE_P(Models, HostApiAllCapsByModel, ::testing::Values(0, 1));

TEST_F(HostApiAllCaps, AModelThatCannotBePutInPlaceIsReported) {
  int rc = -1;
  const std::string text = Show("/nonexistent/model.zmd", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("cannot be put in place"), std::string::npos) << text;
}

}  // namespace
