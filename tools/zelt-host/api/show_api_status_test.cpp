// The host program's api status and api set jobs: status records of the
// sample printer read and set through the loaded settings API DLL.
#include "tools/zelt-host/api/show_api_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "platform/desktop_fonts.h"
#include "platform/profile.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

class HostApiStatus : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  template <typename Job>
  static std::string Run(Job job, int* rc) {
    FILE* out = std::tmpfile();
    *rc = job(out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
  static void ExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
};

TEST_F(HostApiStatus, ReadsTheGivenStatusesByField) {
  int rc = -1;
  const std::string text = Run([](FILE* out) { return HostShowApiStatus({"22", "75", "36", "263"}, out); }, &rc);
  // Two of the records asked for cannot be read: a fault.
  EXPECT_EQ(rc, 1) << text;
  ExpectLines(text, {"status 22 StatusOutputDirection: version 1, value 0\n", "status 75 StatusReduceFont: version 1, value 0\n",
                     "status 36 (a record without handlers): failed, last error 0 (no error)\n", "status 263 StatusEcoColor: failed, last error 2 (status not supported)\n", "disable: 1\n"});
}

TEST_F(HostApiStatus, ReadsEverySupportedStatusWithoutIds) {
  int rc = -1;
  const std::string text = Run([](FILE* out) { return HostShowApiStatus({}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 1 StatusSettingFile: ", "status 22 StatusOutputDirection: version 1", "status 79 StatusFolding: ", "status 257 StatusAdjustObject: ", "status 269 StatusColorMatchingMode: "});
  EXPECT_EQ(text.find("status 263"), std::string::npos) << text;
  EXPECT_EQ(text.find("status 80"), std::string::npos) << text;
}

TEST_F(HostApiStatus, SetsAPlainStatus) {
  int rc = -1;
  // The sample model has no output-direction feature: the value is refused.
  std::string text = Run([](FILE* out) { return HostSetApiStatus("22", "1", nullptr, out); }, &rc);
  EXPECT_EQ(rc, 1) << text;
  ExpectLines(text, {"set 22 StatusOutputDirection to 1: -1\n", "changed: none\n", "last error: 7 (value refused)\n"});
  text = Run([](FILE* out) { return HostSetApiStatus("36", "0", "1", out); }, &rc);
  EXPECT_EQ(rc, 1) << text;
  ExpectLines(text, {"set 36 (a record without handlers) to 0: -1\n", "last error: 100 (internal failure)\n"});
  text = Run([](FILE* out) { return HostSetApiStatus("x", "1", nullptr, out); }, &rc);
  EXPECT_EQ(rc, 2);
  text = Run([](FILE* out) { return HostShowApiStatus({"two"}, out); }, &rc);
  EXPECT_EQ(rc, 2);
  ExpectLines(text, {"not a status id: two"});
}

TEST_F(HostApiStatus, SetsAndReadsTheCopiesAsAPlainRecord) {
  int rc = -1;
  std::string text = Run([](FILE* out) { return HostSetApiStatus("9", "3", nullptr, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"set 9 StatusCopies to 3: 0\n", "last error: 0 (no error)\n"});
  // Each job opens its own session: a fresh one has the model's one copy.
  text = Run([](FILE* out) { return HostShowApiStatus({"9", "2"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 9 StatusCopies: version 1, value 1\n", "status 2 StatusInputTray: version 1, value "});
}

TEST_F(HostApiStatus, ReadsAndSetsRecordsByFieldName) {
  int rc = -1;
  std::string text = Run([](FILE* out) { return HostShowApiStatus({"15", "40", "19"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 15 StatusDuplex: version 1, type ", ", odd 0, even 0, switch 0\n",
                     "status 40 StatusBrightness: version 1, value 0, text 0, line 0, image 0\n", "status 19 StatusSort: version 2, type "});
  // Duplex off: the sample model has the duplex switch.
  text = Run([](FILE* out) { return HostSetApiStatusFields("15", {"type=1", "odd=50", "even=50", "switch=0"}, out); },
             &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"set 15 StatusDuplex: 0\n", "changed:", "last error: 0 (no error)\n"});
  struct Bad {
    const char* id;
    std::vector<const char*> words;
    const char* says;
  };
  const Bad bad[] = {{"15", {"colour=1"}, "status 15 has no field colour"},
                     {"15", {"type"}, "not FIELD=NUMBER: type"},
                     {"15", {"type=x"}, "not FIELD=NUMBER: type=x"},
                     {"22", {"value=1"}, "status 22 has no named fields: set it as ID VALUE [SWITCH]"}};
  for (const Bad& b : bad) {
    text = Run([&](FILE* out) { return HostSetApiStatusFields(b.id, b.words, out); }, &rc);
    EXPECT_EQ(rc, 2) << b.says;
    ExpectLines(text, {b.says});
  }
}

// The paper, scaling, cover, mark-paper and N-up records by field name, and
// the print method with its passwords shown only as set or empty. A record
// with several versions is read at its newest: the version-0 size of a
// versioned record is 0, and its fields come with a version's size.
TEST_F(HostApiStatus, ReadsTheBasicRecordsByFieldName) {
  int rc = -1;
  std::string text = Run([](FILE* out) { return HostShowApiStatus({"7", "11", "12", "13", "14", "10"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 7 StatusPaperSize: version 2, paper ", ", orientation ", "status 11 StatusScale: version 2, type ",
                     ", centering ", "status 12 StatusCover: version 1, type ", ", tray ", "status 13 StatusMarkPaper: version 1, type ",
                     "status 14 StatusNup: version 2, type ", ", line ", "status 10 StatusPrintMethod: version 3, method 0, flags ",
                     ", jobpassword empty, storedpassword empty, owner \"\"",
                     ", longjobpassword empty, longstoredpassword empty, ", ", shared 0\n"});
}

TEST_F(HostApiStatus, TheSettingFileRecordTakesItsPath) {
  const std::string folder = root_.Host(u"C:\\sets");
  std::filesystem::create_directories(folder);
  // A setting file of the sample printer with a preset name and comment.
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  ASSERT_EQ(SetFileSave(printer_, u"C:\\sets\\office.yst", kSetFileWrite, inst_), 1);
  const std::u16string section = IniGetPrinterSection(inst_);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetName", u"Office", u"C:\\sets\\office.yst"));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetComment", u"two\\nlines", u"C:\\sets\\office.yst"));
  int rc = -1;
  std::string text =
      Run([](FILE* out) { return HostShowApiStatus({"1", "path=C:\\sets\\office.yst", "9"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 1 StatusSettingFile: version 1, path \"C:\\sets\\office.yst\", name \"Office\", comment \"two\r\nlines\"\n",
                     "status 9 StatusCopies: version 1, value "});
  text = Run([](FILE* out) { return HostSetApiStatusFields("1", {"path=C:\\sets\\office.yst"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"set 1 StatusSettingFile: 0\n", "last error: 0 (no error)\n"});
  text = Run([](FILE* out) { return HostShowApiStatus({"1", "path=C:\\sets\\none.yst"}, out); }, &rc);
  ExpectLines(text, {"status 1 StatusSettingFile: failed (-1), last error 10 (path or file refused)\n"});
  text = Run([](FILE* out) { return HostSetApiStatusFields("1", {"path=relative.yst"}, out); }, &rc);
  EXPECT_EQ(rc, 1) << text;
  ExpectLines(text, {"set 1 StatusSettingFile: -1\n", "last error: 10 (path or file refused)\n"});
  text = Run([](FILE* out) { return HostSetApiStatusFields("1", {std::string("path=").append(300, 'x').c_str()}, out); },
             &rc);
  EXPECT_EQ(rc, 2) << text;
  ExpectLines(text, {"too long for path"});
}

// The edited watermark set by field name and read back from slot 256; the
// account records show their secrets only as set or empty.
TEST_F(HostApiStatus, TheWatermarkAndAccountRecordsByFieldName) {
  ASSERT_TRUE(HostAddFont(u"FaceT", TRUETYPE_FONTTYPE));
  int rc = -1;
  std::string text = Run(
      [](FILE* out) {
        return HostSetApiStatusFields("16", {"kind=1", "text=DRAFT", "font=FaceT", "size=48", "angle=45", "position=0"},
                                      out);
      },
      &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"set 16 StatusWatermarkEdit: 0\n", "last error: 0 (no error)\n"});
  text = Run([](FILE* out) { return HostShowApiStatus({"16", "50", "subcode=0", "60", "59"}, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectLines(text, {"status 16 StatusWatermarkEdit: version 3, kind 1, position 0, ", ", size 48, angle 45, text \"DRAFT\", font \"FaceT\"",
                     "status 50 StatusExtended: version 1, subcode 0, versiontext \"7.70\", ", "text \"6.654\"",
                     "status 60 StatusAuthenticationKey: version 1, mode 0, key empty\n", "password empty\n"});
  text = Run([](FILE* out) { return HostSetApiStatusFields("16", {"kind=1", "text=DRAFT", "font=NoSuchFace", "size=48"}, out); },
             &rc);
  EXPECT_EQ(rc, 1) << text;
  ExpectLines(text, {"set 16 StatusWatermarkEdit: -1\n", "last error: 8 (font not installed)\n"});
}

TEST_F(HostApiStatus, ASetThroughTheDllMarksWhatTheRulesChanged) {
  // The status fixture model: turning the output direction on turns the
  // output order (status 23) on.
  InstallModel("status_plain.zmd");
  int rc = -1;
  std::string text = Run([](FILE* out) { return HostSetApiStatus("22", "1", nullptr, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  // Only what the rules changed is marked: the session starts re-validated,
  // so the first set marks no status the caller did not touch.
  ExpectLines(text, {"set 22 StatusOutputDirection to 1: 0\n", "changed: 23 StatusOutputOrderly\n", "last error: 0 (no error)\n"});
}

}  // namespace
