#include "ui/services/job_merge_keys.h"

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "settings/storage/paths.h"
#include "ui/services/package_fixture_test.h"

namespace {

class JobMergeKeysTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    ShipPackage();
  }
  void TearDown() override {
    for (const char* fact : {"os.major", "os.minor"}) HostSetFact(fact, "");
    PackageTest::TearDown();
  }
  void PresetRefreshData(int64_t value) {
    if (value < 0) {
      HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"PresetRefresh");
    } else {
      SetData(u"PresetRefresh", Le32(static_cast<uint32_t>(value)));
    }
  }
  std::vector<BYTE> Le32(uint32_t v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  }
};

TEST_F(JobMergeKeysTest, SetUpCopiesTheModelsKeysWithTheSystemsPathSuffix) {
  struct Case {
    const char* major;
    const char16_t* mergePath;
    const char16_t* previewPath;
  } cases[] = {
      {"6", u"%USERPROFILE%\\Zelt\\YMP", u"%USERPROFILE%\\Zelt\\PREVIEW"},
      {"5", u"%USERPROFILE%\\Zelt\\YMP", u"%USERPROFILE%\\Zelt\\PREVIEW"},
      {"4", u"%windir%\\Zelt\\YMP", u"%windir%\\Zelt\\PREVIEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major);
    HostSetFact("os.major", c.major);
    HostSetFact("os.minor", "0");
    EnvResetProcessAnswersForTest();
    EXPECT_EQ(InstallCopyJobMergeKeys(&inst_, kJobMergeSetup, nullptr), 1);
    EXPECT_EQ(Printer(u"DrvDefJobMergePath"), c.mergePath);
    EXPECT_EQ(Printer(u"DrvDefPreviewPath"), c.previewPath);
    EXPECT_EQ(Printer(u"MergeKey"), u"SOFTWARE\\VARKO\\JOBMERGE");
    EXPECT_EQ(Printer(u"APIAPLName"), u"Zelt Merge");
    EXPECT_EQ(Printer(u"APIJobMergePath"), u"") << "a key the model lacks is written empty";
    EXPECT_EQ(Printer(u"DefaultYst"), u"<absent>") << "only the kind-0 and kind-2 rows";
  }
}

TEST_F(JobMergeKeysTest, PresetRefreshFollowsThePrinterDataAtSetUp) {
  struct Case {
    int64_t data;  // -1: no value
    const char16_t* written;
  } cases[] = {{-1, u"0"}, {0, u"0"}, {1, u"1"}, {7, u"1"}};
  for (const Case& c : cases) {
    PresetRefreshData(c.data);
    EXPECT_EQ(InstallCopyJobMergeKeys(&inst_, kJobMergeSetup, nullptr), 1);
    EXPECT_EQ(Printer(u"PresetRefresh"), c.written) << c.data;
  }
}

TEST_F(JobMergeKeysTest, TheResetFillsOnlyKeysTheModelLeavesEmpty) {
  Put(SettingsIni(), printerSection_, u"MergeKey", u"users own");
  Put(SettingsIni(), printerSection_, u"MergeFilePath", u"C:\\merge");
  PresetRefreshData(0);
  EXPECT_EQ(InstallCopyJobMergeKeys(&inst_, kJobMergeReset, nullptr), 1);
  EXPECT_EQ(Printer(u"MergeKey"), u"users own");
  EXPECT_EQ(Printer(u"MergeFilePath"), u"");
  EXPECT_EQ(Printer(u"PresetRefresh"), u"1");
}

TEST_F(JobMergeKeysTest, PackageMarksAreSetAndDeletedByMode) {
  struct Case {
    uint32_t mode;
    const char16_t* value;
    int answer;
    const char16_t* defaultYst;
    const char16_t* batchInstYst;
  } cases[] = {
      {kJobMergeDefaultPackage, u"C:\\d.ysb", 1, u"C:\\d.ysb", u"old batch"},
      {kJobMergeDefaultPackage, nullptr, 0, u"old default", u"old batch"},
      {kJobMergePackages, nullptr, 1, u"<absent>", u"<absent>"},
      {kJobMergePackages, u"C:\\both.ysb", 1, u"C:\\both.ysb", u"C:\\both.ysb"},
      {kJobMergeBatchPackage, nullptr, 1, u"old default", u"<absent>"},
      {kJobMergeBatchPackage, u"C:\\b.ysb", 1, u"old default", u"C:\\b.ysb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << (c.value != nullptr ? " value" : " null"));
    Put(SettingsIni(), printerSection_, u"DefaultYst", u"old default");
    Put(SettingsIni(), printerSection_, u"BatchInstYst", u"old batch");
    EXPECT_EQ(InstallCopyJobMergeKeys(&inst_, c.mode, c.value), c.answer);
    EXPECT_EQ(Printer(u"DefaultYst"), c.defaultYst);
    EXPECT_EQ(Printer(u"BatchInstYst"), c.batchInstYst);
    EXPECT_EQ(Printer(u"MergeKey"), u"<absent>");
  }
}

TEST_F(JobMergeKeysTest, TheSetUpAndResetNeedTheModelInfoIni) {
  DeleteFileW(ModelInfoIni().c_str());
  // The model-info INI is still named: its keys are read empty.
  EXPECT_EQ(InstallCopyJobMergeKeys(&inst_, kJobMergeSetup, nullptr), 1);
  EXPECT_EQ(Printer(u"MergeKey"), u"");
  EXPECT_EQ(InstallCopyJobMergeKeys(nullptr, kJobMergeSetup, nullptr), 0);
}

TEST_F(JobMergeKeysTest, PerUserDefaultsPointIntoThePerUserFolder) {
  WCHAR ini[MAX_PATH] = {};
  ASSERT_EQ(PathGetExcIniFile(ini, 1, printer_), 1);
  const std::u16string path = ini;
  const std::u16string folder = path.substr(0, path.rfind(u'\\'));
  std::filesystem::create_directories(root_.Host(folder));
  EXPECT_EQ(InstallWriteJobMergeDefaults(printer_), TRUE);
  EXPECT_EQ(Get(path, printerSection_, u"DrvDefJobMergePath"), folder + u"\\YMP");
  EXPECT_EQ(Get(path, printerSection_, u"DrvDefPreviewPath"), folder + u"\\PREVIEW");
  EXPECT_EQ(InstallWriteJobMergeDefaults(nullptr), FALSE);
}

}  // namespace
