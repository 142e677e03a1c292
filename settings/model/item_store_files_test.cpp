// Items that the item store reads from the model-info and settings INIs of
// the sample printer, and the section names of an instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/stored_items.h"
#include "testsupport/sample_printer.h"

namespace {

// inst_ only borrows what it points to: the table copy, the state, the buffer and the model belong
// to the fixture. They are declared before inst_ and so outlive it.
class ItemFilesTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    // The instance points straight at the rows in copy_, so that vector must not be resized
    // without attaching again.
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.printer = printer_;
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
  }
  // Runs even when SetUp stopped early, so printer_ may still be null here.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  // A fatal assertion in here ends only this helper, and the calling test goes on. A null value
  // deletes the key.
  void Write(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, file));
    // With all names null the call asks for the cached copy of the INI file to be flushed; its
    // result is no sign of success and is not checked.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  }
  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  // A copy, so that a test can clear the INI name without touching the record behind
  // ModelGetRecord.
  ModelRecord model_ = *ModelGetRecord();
  SettingsInstance inst_;
};

TEST_F(ItemFilesTest, DriverIdComesFromTheDriverSectionOfTheModelInfoIni) {
  const std::u16string ini = PathGetModelInfoIni(&inst_);
  // A drive letter shows a full path. The profile functions would look for a bare file name in the
  // Windows directory.
  ASSERT_EQ(ini.substr(1, 1), u":");
  Write(ini.c_str(), IniGetDriverSection(&inst_), u"DriverID", u"42");
  // The same key in a foreign section: a read from the wrong place would give 7.
  Write(ini.c_str(), u"Other Driver", u"DriverID", u"7");
  ItemLoadDriverId(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDriverID), 42u);
}

TEST_F(ItemFilesTest, DriverIdIsZeroWithoutKeyOrWithoutDrivePath) {
  // The old 9 shows that the load stores a 0 rather than leaving the item alone.
  ItemSetValue(&inst_, Item::zdmDriverID, 9);
  ItemLoadDriverId(&inst_);  // no such key
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDriverID), 0u);

  // A family record without a model-info INI name gives no path.
  const std::u16string ini = PathGetModelInfoIni(&inst_);
  // The key now exists, so the 0 expected below can come only from the missing path.
  Write(ini.c_str(), IniGetDriverSection(&inst_), u"DriverID", u"42");
  ItemSetValue(&inst_, Item::zdmDriverID, 9);
  model_.modelInfoIniName = nullptr;
  ItemLoadDriverId(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDriverID), 0u);
}

TEST_F(ItemFilesTest, ChapterLimitsComeFromThePrinterSection) {
  const WCHAR* ini = PathGetSettingsIni(&inst_);
  ASSERT_NE(ini, nullptr);
  const std::u16string file = ini;
  const std::u16string section = IniGetPrinterSection(&inst_);
  ASSERT_EQ(section, kHostSamplePrinterName);
  Write(file.c_str(), section.c_str(), u"wdmChapterMax", u"30");
  Write(file.c_str(), section.c_str(), u"wdmChapterTrayMax", u"4");
  Write(file.c_str(), u"Another Printer", u"wdmChapterMax", u"99");
  ItemLoadChapterLimits(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterMax), 30u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayMax), 4u);

  // A key that is missing reads as 0 and replaces what the item held.
  Write(file.c_str(), section.c_str(), u"wdmChapterTrayMax", nullptr);
  ItemLoadChapterLimits(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterMax), 30u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayMax), 0u);
}

TEST_F(ItemFilesTest, ChapterLimitsAreZeroWhenThePrinterIsUnknown) {
  Write(PathGetSettingsIni(&inst_), kHostSamplePrinterName, u"wdmChapterMax", u"30");
  ItemSetValue(&inst_, Item::wdmChapterMax, 5);
  ItemSetValue(&inst_, Item::wdmChapterTrayMax, 5);
  // The handle and the name held in the state are both cleared, so the stored 30 can no longer be
  // found under the printer's section.
  inst_.printer = nullptr;
  state_->printerName[0] = 0;
  ItemLoadChapterLimits(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterMax), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayMax), 0u);
}

TEST_F(ItemFilesTest, SectionNamesOfTheInstance) {
  EXPECT_EQ(std::u16string(InstGetPrinterSection(&inst_)), kHostSamplePrinterName);
  // The language section is the current language's code, in the state's
  // language-code buffer.
  const WCHAR* section = InstGetLanguageSection(&inst_);
  // Compares addresses, not text: the section has to be the state's own buffer.
  ASSERT_EQ(section, state_->languageCode);
  EXPECT_EQ(std::u16string(section), std::u16string(InstGetLanguageCode(&inst_)));
  EXPECT_EQ(StrLenW(section, 261), 2u);
}

}  // namespace
