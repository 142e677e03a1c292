// The device sheet's listing of options, tray rows and substitution rows.
#include "tools/zelt-host/sheets/show_device_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/font_tables.h"
#include "testsupport/sample_printer.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "ui/services/font_substitution.h"

namespace {

using HostDeviceConfig = SamplePrinterTest;

// Runs the listing into a temporary file and returns what was written. The rewind must come
// between writing and reading, or the read would start at the end and give an empty string.
std::string Listing(SettingsInstance* inst) {
  FILE* out = std::tmpfile();
  HostShowDeviceConfig(inst, out);
  std::string text;
  std::rewind(out);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
  std::fclose(out);
  return text;
}

// Lists the same instance twice, first emptied and then with one option, one tray and one
// substitution row, so that each later match comes from a value set here.
TEST_F(HostDeviceConfig, OptionsTraysAndSubstitutions) {
  const std::filesystem::path models =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models";
  std::filesystem::copy_file(models / "sample.zmd", root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                             std::filesystem::copy_options::overwrite_existing);
  std::string before, after;
  const int rc = HostWithSampleInstance([&](SettingsInstance* inst) {
    // Clears the same 32 offsets the listing walks, so no tray row of the sample's own remains.
    for (uint32_t n = 0; n < 32; ++n) ItemSetCodeById(inst, Item::zdmTrayField0 + n, 0);
    for (uint32_t id : {Item::zdmOutputOptionTypeUpperBin, Item::zdmOutputOptionTypeMailbox2,
                        Item::zdmSourceOptionTypeDuplex, Item::zdmOutputOptionTypeHDD})
      ItemSetCodeById(inst, id, 0);
    ItemSetCodeById(inst, Item::zdmMemoryType, 0);
    ItemSetCodeById(inst, Item::zdmPrinterMemory, 0);
    // With a count of 0 the listing's loop never reads a row, so one byte is enough for the block.
    FontSetSubstTable(inst, 0, static_cast<FontSubstitutionPair*>(MemAllocZeroed(1)));
    before = Listing(inst);
    ItemSetCodeById(inst, Item::zdmOutputOptionTypeUpperBin, 1);
    ItemSetCodeById(inst, Item::zdmTrayField0 + 1, 1);
    ItemSetCodeById(inst, Item::zdmTrayLock0 + 1, 1);
    // A zeroed block leaves the rest of both name fields zero after the copies.
    auto* row = static_cast<FontSubstitutionPair*>(MemAllocZeroed(sizeof(FontSubstitutionPair)));
    StrCopyW(row->trueType, 32, u"Arial");
    StrCopyW(row->device, 32, u"Helvetica");
    FontSetSubstTable(inst, 1, row);
    after = Listing(inst);
    return 0;
  });
  ASSERT_EQ(rc, 0);
  EXPECT_NE(before.find("installed options: none\n"), std::string::npos) << before;
  EXPECT_NE(before.find("substitution rows: 0\n"), std::string::npos) << before;
  // The line break right after 147 shows that no other option is listed.
  EXPECT_NE(after.find("installed options: 147\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\n  1 "), std::string::npos) << after;
  // The leading 1 is the lock column of the last tray row, since the substitution header follows
  // it directly. This checks the lock value and the row's position together.
  EXPECT_NE(after.find(" 1\nsubstitution rows: 1\n  \"Arial\" > \"Helvetica\"\n"), std::string::npos) << after;
}

}  // namespace
