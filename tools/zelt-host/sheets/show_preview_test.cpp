// The host program's preview job: the page picture alone, with a watermark
// and with the copy guard, read back from the PNG it writes.
#include "tools/zelt-host/sheets/show_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/modules.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/settings_flavour.h"

namespace {

class HostPreview : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
};

TEST_F(HostPreview, ThePagePictureWithTheWatermarkOrTheCopyGuard) {
  struct Case {
    const char* name;
    const char* watermark;
    bool guard;
    const char* line;
    int inked;  // pixels that are neither white nor the page's lines and frame, at least
    bool filled;  // the middle is covered by the copy-guard colour
  } cases[] = {
      {"page alone", "", false, "preview: 150 x 200, paper 4960 x 7015 dots at 600 dpi\n", 0, false},
      {"watermark", "CONFIDENTIAL", false, "watermark: \"CONFIDENTIAL\"\n", 20, false},
      {"copy guard", "", true, "copy guard: on (preview 2931)\n", 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = root_.path() + "/preview.png";
    FILE* out = std::tmpfile();
    const int rc = HostShowPreview(inst_, c.watermark, c.guard, png, out);
    std::string text;
    std::rewind(out);
    char chunk[1024];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
    std::fclose(out);
    ASSERT_EQ(rc, 0) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
    ASSERT_EQ(w, 150);
    ASSERT_EQ(h, 200);
    int inked = 0;
    for (uint32_t p : px) inked += (p != 0xFFFFFF && p != 0x707070 && p != 0xB0B4C0) ? 1 : 0;
    if (c.inked == 0) {
      EXPECT_EQ(inked, 0);
    } else {
      EXPECT_GE(inked, c.inked);
    }
    const uint32_t mid = px[100 * 150 + 75];
    EXPECT_EQ(mid != 0xFFFFFF && mid != 0xB0B4C0, c.filled) << std::hex << mid;
  }
}

}  // namespace
