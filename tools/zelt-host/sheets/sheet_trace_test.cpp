// How the sheet job's trace shows setting items and script lines: never the
// text of a password or key.
#include "tools/zelt-host/sheets/sheet_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/common/sample_instance.h"

namespace {

class HostSheetTrace : public HostSampleModelTest {};

// Every password and key item, whatever the case of its name, is shown by
// its length; other texts in quotes.
TEST_F(HostSheetTrace, APasswordOrKeyItemIsShownByItsLengthOnly) {
  const struct {
    ItemId id;
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {Item::zdmJOBPassword, u"Zq7x", "<secret, 4 chars>"},
      {Item::zdmStoredPassword, u"Zq7x", "<secret, 4 chars>"},
      {Item::wdmAuthenticationPassword, u"Pw9z", "<secret, 4 chars>"},
      {Item::wdmAuthenticationNetworkKey, u"key1", "<secret, 4 chars>"},
      {Item::wdmChkAuthenticationNetworkKey, u"key", "<secret, 3 chars>"},
      // The print-method dialog's second entry of the job password.
      {Item::IDC_PASSWORD_INPUT_EDIT_PASSWORD, u"Zq7x", "<secret, 4 chars>"},
      {Item::wdmAuthenticationUserName, u"alice", "\"alice\""},
      {Item::zdmMergeFileName, u"week12", "\"week12\""},
  };
  const int rc = HostWithSampleInstance([&](SettingsInstance* inst) {
    for (const auto& c : cases) {
      SCOPED_TRACE(SheetTrace::ItemName(c.id));
      SettingItem* item = ItemFind(inst, c.id);
      if (item == nullptr) {
        ADD_FAILURE() << "no item " << c.id;
        continue;
      }
      ItemSetString(inst, item, c.text);
      EXPECT_EQ(SheetTrace::ItemShown(inst, c.id), c.shown);
    }
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST(HostSheetTraceLine, ATypeLineIsShownByTheLengthOfWhatItTyped) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"type 2988 Zq7x", "type 2988 <typed, 4 chars>"},
      {"type 2243 a b", "type 2243 <typed, 3 chars>"},
      {"type 2243", "type 2243 <typed, 0 chars>"},
      {"click 2027", "click 2027"},
  };
  for (const auto& c : cases) EXPECT_EQ(SheetTrace::LineShown(c.line), c.shown) << c.line;
}

}  // namespace
