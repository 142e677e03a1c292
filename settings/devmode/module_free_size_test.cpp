/*
 * Checks the custom paper size module by sending events to its handler and calling its range
 * functions directly, with item values set up beforehand. The fixture gives the instance a private
 * copy of the dialog table, and the cases add hand-made control descriptors whose addresses travel
 * in the event payloads. Results are read back from the items, the payload or the DEVMODE, so both
 * the return code and the side effects are covered. The last case installs its own driver variants
 * to test how a range table is chosen.
 */
#include "settings/devmode/free_size_module.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "platform/types.h"
#include "settings/model/instance_state.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "settings/model/store_fixture_test.h"

namespace {

// Every case starts from a fresh store and dialog table. The instance only borrows the table; the
// fixture owns it and frees it in TearDown.
class FreeSizeModuleTest : public StoreTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, before the dialog fields of inst_ are filled in.
    StoreTest::SetUp();
    dialogs_ = DialogTableCopy(&dialogCount_);
    ASSERT_NE(dialogs_, nullptr);
    inst_.dialogs = dialogs_;
    inst_.dialogCount = dialogCount_;
  }
  void TearDown() override { DialogTableFree(dialogs_); }
  // Sets all three conditions of the module's gate but varies only the display unit. A case run
  // with false therefore shows that the unit alone keeps the inch items untouched.
  void InchUserPaper(bool inch) {
    ItemSetValue(&inst_, Item::zdmDspUnit, inch ? 1 : 0);
    ItemSetValue(&inst_, Item::dmPaperSize, 256);
    ItemSetValue(&inst_, Item::wdmInputFreeSizeType, 1);
  }
  // Everything but the id is zero, so the state bits are clear and there is no node. That is
  // enough for code that looks only at controlId.
  ControlDescriptor Control(uint16_t id) {
    ControlDescriptor c{};
    c.controlId = id;
    return c;
  }
  DialogDescriptor* dialogs_ = nullptr;
  uint32_t dialogCount_ = 0;
};

// Sends an A4 size in tenths of a millimetre through the inch items and back. 2970 / 2.54 is
// 1169.29 and 2100 / 2.54 is 826.77; both lose their fraction, and the way back rounds up.
TEST_F(FreeSizeModuleTest, DevmodeLengthFollowsTheInchItems) {
  InchUserPaper(true);
  DEVMODEW dm{};
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  UcfFreeSizeDevmodeData in{reinterpret_cast<uintptr_t>(&dm), 0};
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventCustomSize, &in, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHLength), 1169u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHWidth), 826u);
  // Clearing the fields proves that the sizes read below come from the items and are not left over
  // from the input.
  dm.dmPaperLength = 0;
  dm.dmPaperWidth = 0;
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventPaperSize, &in, nullptr), 1);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(dm.dmPaperWidth, 2099);  // 826 hundredths, rounded up to a whole 0.1 mm
  EXPECT_EQ(in.handled, 1u);
}

TEST_F(FreeSizeModuleTest, MillimetreDisplayChangesNothing) {
  InchUserPaper(false);
  // 11 and 12 are marker values; any stray write to the inch items would show at the end.
  ItemSetValue(&inst_, Item::zdmPaperINCHLength, 11);
  ItemSetValue(&inst_, Item::zdmPaperINCHWidth, 12);
  ControlDescriptor length = Control(2682);
  DEVMODEW dm{};
  dm.dmPaperLength = 2970;
  // Goes through the events by number. The two DEVMODE events need their own payload type, so the
  // pointer is switched for 44 and 45. kUcfEventEditInchText has to stay out of this range: it
  // ignores the display unit and would change 777 to 1 for control 2682.
  for (uint32_t event = 38; event <= 45; ++event) {
    UcfFreeSizeValueData value{reinterpret_cast<uintptr_t>(&length), 777};
    UcfFreeSizeDevmodeData devmode{reinterpret_cast<uintptr_t>(&dm), 0};
    void* data = (event == 44 || event == 45) ? static_cast<void*>(&devmode) : static_cast<void*>(&value);
    EXPECT_EQ(UcfFreeSizeEvent(&inst_, event, data, nullptr), 1) << event;
    EXPECT_EQ(value.value, 777u) << event;
    EXPECT_EQ(devmode.handled, 0u) << event;
  }
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHLength), 11u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHWidth), 12u);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  // An event the handler has no case for returns 0, and the null payload is never looked at.
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventPrinterSetUp, nullptr, nullptr), 0);
}

TEST_F(FreeSizeModuleTest, InchEditsReadAndWriteTheirItems) {
  InchUserPaper(true);
  // Ids from the middle and end of the edit lists, plus a spin control that only the scroll event
  // recognises.
  ControlDescriptor length = Control(2683);
  ControlDescriptor width = Control(2691);
  ControlDescriptor spinWidth = Control(2693);
  // The changed event carries display units, so 850 is stored as it stands.
  UcfFreeSizeValueData d{reinterpret_cast<uintptr_t>(&length), 850};
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventEditChanged, &d, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHLength), 850u);
  d = {reinterpret_cast<uintptr_t>(&width), 1200};  // one inch in dots
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventEditStored, &d, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHWidth), 100u);
  // Starts from 0 so that the 100 read below can only come from the stored item.
  d = {reinterpret_cast<uintptr_t>(&width), 0};
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventEditFocusLost, &d, nullptr), 1);
  EXPECT_EQ(d.value, 100u);
  d = {reinterpret_cast<uintptr_t>(&spinWidth), 410};
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventScrollPosition, &d, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHWidth), 410u);
  // The earlier length is still there, so the spin position went to the width alone.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperINCHLength), 850u);
}

// Compares the limits with values from the range table for both units, both dimensions and two
// trays. The computed range may be narrower than the table's but must never be wider.
TEST_F(FreeSizeModuleTest, LimitsPerTrayRoundInward) {
  struct Case {
    int metric;
    int tray;
    int orientation;
    int isLength;
    int32_t tableMax;
    int32_t tableMin;
  };
  const Case cases[] = {
      {1, 4, 2, 1, 14032, 6992}, {1, 4, 1, 0, 14032, 3306}, {0, 4, 1, 1, 20400, 6996},
      {0, 11, 1, 0, 14028, 6046}, {1, 11, 2, 0, 14032, 8598},
  };
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmDspUnit, c.metric ? 0 : 1);
    int32_t max = 0;
    int32_t min = 0;
    ASSERT_EQ(UcfFreeSizeLimits(&inst_, c.tray, c.orientation, &max, &min, c.isLength), 1) << c.tray;
    EXPECT_LE(max, c.tableMax);
    EXPECT_GE(min, c.tableMin);
    // Moving inward may cost less than 60 dots, which is 0.05 inch at 1200 dots per inch. This
    // catches a limit that is inside the range but far too strict.
    EXPECT_GT(max, c.tableMax - 60);
    EXPECT_LT(min, c.tableMin + 60);
    // The display values of the limits stay inside the table's range.
    EXPECT_LE(ItemUnitsToDots(&inst_, 0, ItemDotsToUnits(&inst_, 0, max)), c.tableMax);
    EXPECT_GE(ItemUnitsToDots(&inst_, 0, ItemDotsToUnits(&inst_, 0, min)), c.tableMin);
  }
  // Neither tray 7 nor orientation 3 has a row. The odd starting values 5 and 6 show that a failed
  // lookup leaves the outputs alone.
  int32_t max = 5;
  int32_t min = 6;
  EXPECT_EQ(UcfFreeSizeLimits(&inst_, 7, 2, &max, &min, 1), 0);
  EXPECT_EQ(UcfFreeSizeLimits(&inst_, 4, 3, &max, &min, 1), 0);
  EXPECT_EQ(max, 5);
  EXPECT_EQ(min, 6);
}

TEST_F(FreeSizeModuleTest, ControlRangeFollowsTheShownDialog) {
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  // The two dialogs get different trays and orientations, so reading the wrong pair of items would
  // give limits that do not match.
  ItemSetValue(&inst_, Item::wdmFreeSizeTray, 4);
  ItemSetValue(&inst_, Item::wdmFreeSizeOrient, 1);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeTray, 11);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeOrient, 2);
  ItemSetValue(&inst_, Item::wdmInputFreeSizeType, 1);
  ControlDescriptor slotWidth = Control(2395);
  ControlDescriptor inputLength = Control(2684);
  UcfFreeSizeRangeData d{reinterpret_cast<uintptr_t>(&slotWidth), 0, 0, 0};
  inst_.currentDialogId = 1017;
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventScrollRange, &d, nullptr), 1);
  EXPECT_EQ(d.answered, 1u);
  int32_t max = 0;
  int32_t min = 0;
  // The expected range comes from the slot dialog's tray 4 and orientation 1, with isLength 0
  // because 2395 is a width control.
  UcfFreeSizeLimits(&inst_, 4, 1, &max, &min, 0);
  EXPECT_EQ(static_cast<int32_t>(d.max), max);
  EXPECT_EQ(static_cast<int32_t>(d.min), min);
  // A dialog 1041 edit on dialog 1017 is no custom-size control there.
  d = {reinterpret_cast<uintptr_t>(&inputLength), 0, 0, 0};
  EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventScrollRange, &d, nullptr), 1);
  EXPECT_EQ(d.answered, 0u);
  inst_.currentDialogId = 1041;
  EXPECT_EQ(UcfFreeSizeControlRange(&inst_, &inputLength, &max, &min), 1);
  int32_t emax = 0;
  int32_t emin = 0;
  UcfFreeSizeLimits(&inst_, 11, 2, &emax, &emin, 1);
  EXPECT_EQ(max, emax);
  EXPECT_EQ(min, emin);
  ItemSetValue(&inst_, Item::wdmInputFreeSizeType, 0);  // the output size: tray 0 has no row
  EXPECT_EQ(UcfFreeSizeControlRange(&inst_, &inputLength, &max, &min), 0);
  // On a dialog that is neither 1017 nor 1041 the same control gets no range.
  inst_.currentDialogId = 1003;
  EXPECT_EQ(UcfFreeSizeControlRange(&inst_, &inputLength, &max, &min), 0);
}

// The flag depends only on the control id, so neither unit nor dialog is set up. 2221 is a slot
// length control and 2685 a spin control, yet neither is in the flag list; the event still counts
// as handled for them.
TEST_F(FreeSizeModuleTest, EditFlagOnlyForEdits) {
  struct Case {
    uint16_t id;
    uint64_t flag;
  };
  const Case cases[] = {{2220, 1}, {2400, 1}, {2682, 1}, {2691, 1}, {2685, 0}, {2221, 0}, {2017, 0}};
  for (const Case& c : cases) {
    ControlDescriptor control = Control(c.id);
    UcfFreeSizeValueData d{reinterpret_cast<uintptr_t>(&control), 0};
    EXPECT_EQ(UcfFreeSizeEvent(&inst_, kUcfEventEditInchText, &d, nullptr), 1);
    EXPECT_EQ(d.value, c.flag) << c.id;
  }
}

}  // namespace

namespace {

// Makes driver names printable in failure messages. It keeps only the low byte of each character,
// which is enough for the ASCII names used here.
std::string Narrow16(const char16_t* s) {
  std::string out;
  for (; *s != 0; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

// Per-driver range tables: the driver's position in the variant list picks
// the first table whose mask has the matching bit.
TEST_F(FreeSizeModuleTest, PerDriverTableFollowsTheDriversVariantPosition) {
  static const DriverVariant kVariants[] = {{u"Zelt Family", 0, 0}, {u"Zelt A", 0, 0}, {u"Zelt B", 0, 0},
                                            {u"Zelt C", 0, 0}};
  static const DriverVariantTable kVariantTable = {4, kVariants};
  // The empty second row has tray 0, which ends the table for the row search.
  static const FreeSizeRangeRow kTableA[] = {{3, 4, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {}};
  static const FreeSizeRangeRow kTableB[] = {{3, 4, 2, 0, 9, 9, 9, 9, 9, 9, 9, 9}, {}};
  // Two rows: A serves variant 1, B variants 1 and 2; variant 3 has none.
  static const FreeSizeDriverEntry kList[] = {{0x1, kTableA}, {0x3, kTableB}, {0, nullptr}};
  static const FreeSizeDriverEntry kEmpty[] = {{0, nullptr}};
  model_.driverVariants = &kVariantTable;
  // The family name is position 0 and gets no table. Zelt B gives bit 0x2, which only the second
  // mask contains. The lower-case name and the unknown one match no variant.
  struct Case {
    const char16_t* driver;
    const FreeSizeRangeRow* want;
  } cases[] = {{u"Zelt Family", nullptr}, {u"Zelt A", kTableA}, {u"Zelt B", kTableB},
               {u"Zelt C", nullptr},      {u"zelt a", nullptr}, {u"Other", nullptr}};
  for (const Case& c : cases) {
    StrCopyW(state_->driverName, kInstNameChars, c.driver);
    EXPECT_EQ(UcfFreeSizeTableOfDriver(&inst_, kList), c.want) << Narrow16(c.driver);
    EXPECT_EQ(UcfFreeSizeTableOfDriver(&inst_, kEmpty), nullptr) << Narrow16(c.driver);
    EXPECT_EQ(UcfFreeSizeTableOfDriver(&inst_, nullptr), nullptr);
  }
  // This system's list is empty: the default table always applies.
  StrCopyW(state_->driverName, kInstNameChars, u"Zelt A");
  EXPECT_EQ(UcfFreeSizeModelTable(&inst_), nullptr);
  int32_t max = 0, min = 0;
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  ASSERT_EQ(UcfFreeSizeLimits(&inst_, 4, 2, &max, &min, 1), 1);
  // Both test tables hold values from 1 to 9 only, so a larger maximum proves that the general
  // table was used.
  EXPECT_GT(max, 9);
}

}  // namespace
