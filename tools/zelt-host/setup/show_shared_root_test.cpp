// The host program's view of the shared settings root and the user's lists.
#include "tools/zelt-host/setup/show_shared_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"

namespace {

// Runs the job on an interface-kind instance of the sample printer and captures the output as
// text.
class HostSharedRoot : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  std::string Run(int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostShowSharedRoot(inst_, out);
    // Closing the stream brings text and size up to date, so the string is built only afterwards.
    // The buffer then belongs to the caller and is released with free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
};

// One preset is added first so that the list has a line to show. The attributes 0x12 are directory
// (0x10) plus hidden (0x02). Flags 0x03 pass the entry on to files and folders below, and the mask
// 0xE0010000 combines generic read, write and execute with delete.
TEST_F(HostSharedRoot, ShowsTheSecuredRootAndTheLists) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(PathGetSettingsFolder(inst_, folder, MAX_PATH), 0);
  const std::u16string preset = std::u16string(folder) + u"\\user0000.yst";
  ASSERT_EQ(UcfPresetListAdd(inst_, preset.c_str(), u"Everyday", u""), 1);
  int rc = -1;
  const std::string out = Run(&rc);
  EXPECT_EQ(rc, 0);
  for (const char* line : {"shared root: C:\\_zelt (in place)\n", "attributes: 0x00000012 folder hidden\n",
                           "owner: S-1-5-32-544\n", "access list: revision 2, 1 entry\n",
                           "  allow S-1-1-0 flags 0x03 mask 0xE0010000\n", "presets: 1\n",
                           "  PresetList0 \"Everyday\" C:\\_zelt\\user0000.yst\n", "quality sets: 0\n",
                           "free sizes: 10\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace
