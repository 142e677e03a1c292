// The host program's picture job: a resource bitmap by id and a .bmp file,
// each written as a PNG under its caption, and the refusals.
#include "tools/zelt-host/sheets/show_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/modules.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "testsupport/host_fixture.h"

namespace {

// Runs the picture job against installed resource modules and checks its answer, the lines it
// prints and, in one test, the PNG read back. Run hands the job a temporary file as its out stream
// and returns what was written there, so a failed expectation can show the job's own words. The
// first fixture names the module by its path; the second passes a settings instance and leaves the
// choice of module to the id. SetUp installs the modules before a job asks for a bitmap.
class HostPicture : public HostTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", u"C:\\Zelt", u"ZELTRSUS.DLL"));
  }
  static std::string Run(const std::string& what, const std::string& png, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowPicture(what, u"C:\\Zelt\\ZELTRSUS.DLL", png, out);
    std::string text;
    // C requires a repositioning call when a stream turns from writing to reading, and the text is
    // wanted from its first byte.
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostPicture, ResourceBitmapById) {
  const std::string png = root_.path() + "/7003.png";
  int rc = -1;
  const std::string text = Run("7003", png, &rc);
  ASSERT_EQ(rc, 0) << text;
  // The four facts are matched as one string, so their order and line ends count too.
  EXPECT_NE(text.find("width: 16\nheight: 14\nbits per pixel: 4\ncolour table: 16\n"), std::string::npos) << text;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  // The PNG must be larger than the 16 x 14 bitmap, at least 32 wide and 31 high, which leaves
  // room for the caption and the surround.
  EXPECT_GE(w, 16 + 16);
  EXPECT_GT(h, 14 + 16);
  // The corner is the button face.
  EXPECT_EQ(px[0], 0xF0F0F0u);
  // Reset so that the 0 of the run before cannot pass for this one's answer.
  rc = -1;
  Run("6001", root_.path() + "/6001.png", &rc);
  EXPECT_EQ(rc, 0);
  rc = -1;
  const std::string missing = Run("4242", root_.path() + "/none.png", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(missing.find("no bitmap 4242"), std::string::npos) << missing;
}

TEST_F(HostPicture, BitmapFile) {
  // A 2 x 2 24-bit file: rows of 8 bytes, bottom-up.
  std::vector<uint8_t> file(14 + 40 + 16, 0);
  // Little-endian, this gives the letters BM; the file is 70 bytes long and its pixels start at 14
  // + 40 = 54.
  const uint16_t bm = 0x4D42;
  const uint32_t size = static_cast<uint32_t>(file.size()), off = 54;
  std::memcpy(file.data(), &bm, 2);
  std::memcpy(file.data() + 2, &size, 4);
  std::memcpy(file.data() + 10, &off, 4);
  // Header size, width and height. The positive height is what makes the rows bottom-up.
  const uint32_t hdr[] = {40, 2, 2};
  std::memcpy(file.data() + 14, hdr, 12);
  const uint16_t planes = 1, bits = 24;
  std::memcpy(file.data() + 26, &planes, 2);
  std::memcpy(file.data() + 28, &bits, 2);
  // A pixel is stored blue, green, red: the lower row is red and green, the upper one blue and
  // white. Two padding bytes follow the 6 bytes of pixels in a row.
  const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  std::memcpy(file.data() + 54, rows, 16);
  const std::string bmp = root_.path() + "/two.bmp";
  std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  int rc = -1;
  const std::string text = Run(bmp, root_.path() + "/two.png", &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("width: 2\nheight: 2\nbits per pixel: 24\ncolour table: 0\n"), std::string::npos) << text;
  // A file whose rows run past its end is refused.
  file.resize(14 + 40 + 6);
  std::ofstream(bmp, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  rc = -1;
  // With 60 bytes left, 6 of the 16 pixel bytes are there, while the header still claims 2 x 2
  // pixels.
  const std::string refused = Run(bmp, root_.path() + "/short.png", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(refused.find("refused (error 13 ERROR_INVALID_DATA)"), std::string::npos) << refused;
}

}  // namespace

namespace {

// The id decides the module here, so both DLLs are put in the driver folder before the instance is
// created.
class HostInstancePicture : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  // The PNG is named after the id, so the cases write separate files.
  std::string Run(const std::string& what, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowInstancePicture(inst_, what, root_.path() + "/" + what + ".png", out);
    std::string text;
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostInstancePicture, AnIdSaysWhichModuleServedIt) {
  struct Case {
    const char* id;
    int rc;
    const char* line;
  } cases[] = {
      {"8300", 0, "module: the bitmap resource DLL ZELTCSXX.DLL\n"},
      {"6230", 0, "bits per pixel: 24\n"},
      {"6100", 0, "module: the user-interface resource DLL ZELTRSUS.DLL\n"},
      {"10001", 1, "picture: no bitmap 10001 in the module of its range\n"},
  };
  for (const Case& c : cases) {
    int rc = -1;
    const std::string text = Run(c.id, &rc);
    EXPECT_EQ(rc, c.rc) << c.id;
    EXPECT_NE(text.find(c.line), std::string::npos) << c.id << "\n" << text;
  }
}

}  // namespace
