// The host program's summary job.
#include "tools/zelt-host/sheets/show_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "testsupport/sample_printer.h"
#include "tools/zelt-host/common/sample_instance.h"

namespace {

using HostSummary = SamplePrinterTest;

// The two known ids must answer 0 and also print the table counts, while id 9 stands for an
// unknown one and must answer 2.
TEST_F(HostSummary, TheVersionListAndTheTableCounts) {
  // The first parent_path drops the file name, the next three climb from sheets through zelt-host
  // and tools to the folder that holds testdata. Moving this test to another depth means changing
  // the number of calls.
  const std::filesystem::path models =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models";
  std::filesystem::copy_file(models / "sample.zmd", root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
  struct Case {
    uint16_t id;
    int rc;
    std::string first;
  } const cases[] = {{3086, 0, "summary of 3086 (page 4027):\nDriver\n"}, {2148, 0, "summary of 2148 (page 1007):\n"},
                     {9, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string text;
    const int rc = HostWithSampleInstance([&](SettingsInstance* inst) {
      ItemSetString(inst, ItemFind(inst, Item::zdmUserCode), u"");
      FILE* out = std::tmpfile();
      const int answer = HostShowSummary(inst, c.id, out);
      // The summary leaves the position at the end of the file, so without the rewind fread would
      // find nothing.
      std::rewind(out);
      char chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
      std::fclose(out);
      return answer;
    });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(text.substr(0, c.first.size()), c.first) << text;
    // The leading newline makes the counts start a line of their own after other text.
    if (c.rc == 0) EXPECT_NE(text.find("\nleft out by table: 1:"), std::string::npos) << text;
  }
}

}  // namespace
