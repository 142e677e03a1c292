// The host program's capability lists on a full instance of the sample
// printer, with its feature modules answering the list events.
#include "tools/zelt-host/settings/show_devcaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

// Asks the lists of an instance made in the test, without loading the interface DLL.
class HostDevCaps : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    // The names come from the user-interface resource module.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    // Comes after the flavour and the resource module are in place, since the instance is to work
    // with both.
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  std::string Show(int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowDevCaps(inst_, out);
    std::string text;
    // Reading has to start at the beginning, while the job left the stream at its end.
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostDevCaps, TheSamplePrintersLists) {
  int rc = -1;
  const std::string text = Show(&rc);
  EXPECT_EQ(rc, 0) << text;
  // The lines are looked for one by one, so their order is not checked. The copies limit here is
  // 999, while the listing through the DLL's export is expected to give 9999; the two expectations
  // are not interchangeable.
  for (const char* line : {"bins: 4\n", "  bin 7: Auto\n", "  bin 1: Tray 1\n", "  paper 9: A4, ",
                           "  paper 256: Custom paper, ", "smallest extent: 700 x 1480 (0.1 mm)\n",
                           "largest extent: 2969 x 4319 (0.1 mm)\n", "copies: at most 999\n",
                           "orientation angle: 90\n", "resolutions: 300x300 600x600 1200x1200\n",
                           "resolution ids: 1 3 4\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
