// The text and path checks of the driver API, in the system code page.
#include "api/src/api_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

class ApiText : public HostTest {};

TEST_F(ApiText, PlainFileNamesAndPathsInCodePage1252) {
  struct Case {
    const char* text;
    int alnum, plain, path;
  };
  const Case cases[] = {
      {"", 1, 1, 1},           {"abc123", 1, 1, 1},      {"a b", 0, 1, 1},         {"a.ypo", 0, 1, 1},
      {"a:b", 0, 0, 1},        {"C:\\dir\\f.txt", 0, 0, 1}, {"C:", 0, 0, 1},       {"dir/f", 0, 0, 0},
      {"f;g", 0, 0, 0},        {"f,g", 0, 0, 0},         {"f*", 0, 0, 0},           {"f?", 0, 0, 0},
      {"f\"", 0, 0, 0},        {"f<", 0, 0, 0},          {"f>", 0, 0, 0},           {"f|", 0, 0, 0},
      {"\\\\srv\\s\\f", 0, 0, 1}, {"C:\\a:b", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrIsAlnum(c.text), c.alnum) << c.text;
    EXPECT_EQ(StrIsPlainFileName(c.text), c.plain) << c.text;
    EXPECT_EQ(StrIsValidPath(c.text), c.path) << c.text;
  }
  EXPECT_EQ(StrIsPlainFileName(nullptr), 0);
  EXPECT_EQ(StrIsValidPath(nullptr), 0);
  EXPECT_EQ(StrIsAlnum(nullptr), 0);
}

TEST_F(ApiText, DoubleByteCharactersStayWholeInCodePage932) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  // 0x95 0x5C is one character whose trail byte is the backslash code.
  const std::string kanji = "\x95\x5C";
  EXPECT_EQ(StrIsPlainFileName(("a" + kanji + "b.ypo").c_str()), 1);
  EXPECT_EQ(StrIsPlainFileName(("a" + kanji + ":b").c_str()), 0);
  EXPECT_EQ(StrIsPlainFileName("a:b"), 0);
  // A lead byte without its trail byte refuses the text.
  EXPECT_EQ(StrIsPlainFileName("abc\x95"), 0);
  EXPECT_EQ(StrIsValidPath("C:\\dir\\abc\x95"), 0);
  // The trail byte is no folder separator.
  const std::string path = "C:\\ovl\\" + kanji + ".ypo";
  EXPECT_STREQ(StrFileNamePart(path.c_str()), (kanji + ".ypo").c_str());
  EXPECT_EQ(ApiIsOverlayFileName(path.c_str()), 1);
  EXPECT_EQ(StrHasChar(kanji.c_str(), '\\'), 0);
  EXPECT_EQ(StrHasChar("a\\b", '\\'), 1);
}

TEST_F(ApiText, FileNamePartsAndOverlayNames) {
  int32_t n = -1;
  EXPECT_STREQ(StrFileNamePart("C:\\ovl\\F.YPO"), "F.YPO");
  EXPECT_STREQ(StrFileNamePart("F.YPO"), "F.YPO");
  EXPECT_EQ(StrFileNamePart(nullptr), nullptr);
  EXPECT_STREQ(StrExtensionPart("C:\\ovl\\F.YPO", &n), "YPO");
  EXPECT_EQ(n, 3);
  // A bare file name answers itself and 0.
  EXPECT_STREQ(StrExtensionPart("F.ypo", &n), "F.ypo");
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(StrExtensionPart("C:\\a.b\\noext", &n), "C:\\a.b\\noext");
  EXPECT_EQ(n, 0);
  struct Case {
    const char* text;
    int overlay;
  };
  const Case cases[] = {
      {"C:\\ovl\\F.YPO", 1}, {"C:\\ovl\\f.ypo", 1}, {"F.ypo", 0},           {"C:\\ovl\\F.ypx", 0},
      {"C:\\ovl\\F.ypoo", 0}, {"C:\\o:l\\F.ypo", 0}, {"C:\\ovl\\", 0},       {"\\F.ypo", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ApiIsOverlayFileName(c.text), c.overlay) << c.text;
}

TEST_F(ApiText, WatermarkFilesAreCheckedByKind) {
  const std::string bmp = root_.Host(u"C:\\wm\\stamp.bmp");
  const std::string ypo = root_.Host(u"C:\\wm\\form.YPO");
  std::filesystem::create_directories(std::filesystem::path(bmp).parent_path());
  std::string header(54, '\0');
  header[0] = 'B';
  header[1] = 'M';
  header[14] = 40;
  std::ofstream(bmp, std::ios::binary) << header;
  std::ofstream(ypo, std::ios::binary) << "overlay";
  struct Case {
    int kind;
    const char* text;
    int answer;
  };
  const Case cases[] = {
      {2, "C:\\wm\\stamp.bmp", 1}, {2, "C:\\wm\\form.YPO", 0}, {2, "stamp.bmp", 0},     {3, "C:\\wm\\form.YPO", 1},
      {3, "C:\\wm\\gone.ypo", 0},  {3, "C:\\wm\\stamp.bmp", 0}, {1, "C:\\wm\\form.YPO", 0}, {3, "form.YPO", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ApiCheckWatermarkFile(nullptr, c.kind, c.text), c.answer) << c.text;
}

TEST_F(ApiText, AnOutputPathIsProbedWithoutTouchingWhatExists) {
  const std::string folder = root_.Host(u"C:\\out");
  std::filesystem::create_directories(folder);
  char full[260];
  // A file that can be made: made and removed again.
  EXPECT_EQ(ApiCheckOutputPath("C:\\out\\job.prn", full), 1);
  EXPECT_STREQ(full, "C:\\out\\job.prn");
  EXPECT_FALSE(std::filesystem::exists(folder + "/job.prn"));
  // A missing last folder: made and removed with the file.
  EXPECT_EQ(ApiCheckOutputPath("C:\\out\\new\\job.prn", nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "/new"));
  // Two missing folders, a bare name in a missing folder, a bad name.
  EXPECT_EQ(ApiCheckOutputPath("C:\\out\\a\\b\\job.prn", nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
  EXPECT_EQ(ApiCheckOutputPath("C:\\out\\bad|name", nullptr), 0);
  EXPECT_EQ(ApiCheckOutputPath(nullptr, nullptr), 0);
  EXPECT_EQ(ApiCheckOutputPath(std::string(300, 'a').c_str(), nullptr), 0);
  // An existing file keeps its bytes, also when an existence test would
  // have missed it.
  std::ofstream(folder + "/keep.prn", std::ios::binary) << "precious";
  HostFaultSet("GetFileAttributesW", 1, ERROR_FILE_NOT_FOUND, true);
  EXPECT_EQ(ApiCheckOutputPath("C:\\out\\keep.prn", full), 1);
  HostFaultClear();
  EXPECT_STREQ(full, "C:\\out\\keep.prn");
  std::ifstream in(folder + "/keep.prn", std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "precious");
}

}  // namespace
