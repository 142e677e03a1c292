// The host program's view of the printer-interface DLL's merge.
#include "tools/zelt-host/settings/show_uimerge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// Each test gets its own interface-kind instance and a way to run the merge on a file cut from
// that instance's buffer.
class HostUiMerge : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  // A devmode file of the instance's own first bytes.
  std::string File(size_t bytes) {
    // The process id keeps test programs running side by side apart. Within one process each call
    // writes the same path again, so a second File replaces the first. The stream is a temporary
    // and closes at the end of its statement, so the bytes are on disk before the path is
    // returned.
    const std::string path = (std::filesystem::temp_directory_path() / ("uimerge-" + std::to_string(::getpid()) + ".dm")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(inst_->buffer), static_cast<std::streamsize>(bytes));
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    // A path may be listed twice; removing a file that is already gone just answers false.
    for (const std::string& f : files_) std::filesystem::remove(f);
    SampleInstanceTest::TearDown();
  }
  // The memory stream sets text and size reliably only once it is flushed or closed, so the string
  // is built after fclose. The buffer belongs to the caller, hence the free.
  std::string Run(const std::string& file, const char* members, int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostShowUiMerge(inst_, file, members, out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  std::vector<std::string> files_;
};

TEST_F(HostUiMerge, ARequestShowsTheItemsItChanged) {
  // Both items are cleared before File copies the buffer, so the file and the instance start from
  // 0 and the change can only come from the request.
  ItemSetValue(inst_, Item::zdmFuncSelectSort, 0);
  ItemSetValue(inst_, Item::zdmSortType, 0);
  const std::string file = File(kDriverDevmodeSize);
  // Sort on with type 4; byte 1 is set to the valid mark whatever it holds.
  std::string members(64, '0');
  // Digits 6 and 7 are byte 3, which is why the members line below reads 00 01 00 03: byte 1 shows
  // the mark although the digits there were 00.
  members.replace(6, 2, "03");
  int rc = -1;
  const std::string out = Run(file, members.c_str(), &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("with flags 0x02000008 and the common block's request"), std::string::npos) << out;
  EXPECT_NE(out.find("zdmFuncSelectSort"), std::string::npos) << out;
  // The label is padded to 32 columns and followed by one space, so the spaces in this text depend
  // on the print format.
  EXPECT_NE(out.find("zdmSortType                      0 -> 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("members: 00 01 00 03 00"), std::string::npos) << out;
  EXPECT_NE(out.find("capabilities:"), std::string::npos) << out;
}

TEST_F(HostUiMerge, BadInputIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    size_t bytes;  // 0: no file
    const char* members;
    int rc;
  } const cases[] = {
      {"members not hex", kDriverDevmodeSize, "zz", 2},
      {"members too short", kDriverDevmodeSize, "0001", 2},
      {"no file", 0, nullptr, 1},
      {"no private part for the block", 220, "0001000000000000000000000000000000000000000000000000000000000000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.bytes != 0 ? File(c.bytes) : std::string("/nonexistent/uimerge.dm");
    // Each refusal comes before the merge starts, so the whole settings buffer must still equal
    // this copy.
    const std::vector<uint8_t> before(inst_->buffer, inst_->buffer + kSettingsBufferSize);
    int rc = -1;
    Run(file, c.members, &rc);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(std::vector<uint8_t>(inst_->buffer, inst_->buffer + kSettingsBufferSize), before);
  }
  // A public part alone without a request merges.
  int rc = -1;
  // The same 220 bytes were refused above only because a request was given with them.
  Run(File(220), nullptr, &rc);
  EXPECT_EQ(rc, 0);
}

}  // namespace
