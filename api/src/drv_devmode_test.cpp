// The devmode and quality exports of the driver API on the sample printer:
// the three rebuilds, the caller's merge, the refusals and their last
// errors, the administrator defaults under the default lock, and the
// quality snapshot.
#include "api/src/drv_devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/drv_session.h"
#include "api/tests/api_fixture_test.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "settings/devmode/device_caps.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/constant_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"

namespace {

// Gives a test one enabled handle at level 16 and the session behind it. Calls go through the
// handle as a client would make them, while items, buffer and last error are checked directly on
// the session.
class DrvDevmodeTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    SetApiVersion(u"16");
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    ZELTDrvDisable(handle_);
    ApiPrinterTest::TearDown();
  }
  // Tests call this again to move to another level during the run; the handle and session stay the
  // same.
  static bool Init(int32_t level) {
    const int32_t record[2] = {8, level};
    return ZELTDrvInit(1, record) == 1;
  }
  uint64_t Get(uint16_t id) const { return ItemGetValue(session_, id); }
  void Set(uint16_t id, uint64_t value) { ItemSetValue(session_, id, value); }
  // The public DEVMODEW lies at the start of the settings buffer. It is returned as a copy, so a
  // later call does not change what a test has already read.
  DEVMODEW Public() const {
    DEVMODEW dm;
    std::memcpy(&dm, InstGetSettingsBuffer(session_), sizeof dm);
    return dm;
  }
  void SetLastError(int32_t code) { ApiSetLastError(session_, code); }

  uint32_t handle_ = 0;
  SettingsInstance* session_ = nullptr;
};

// ---- Modes and refusals ---------------------------------------------------------

TEST_F(DrvDevmodeTest, ModesAnswerTheDevmodeSizeOrRefuseWithTheirCodes) {
  struct Case {
    const char* what;
    bool ex;
    int32_t flags;
    bool withIn;
    int32_t answer, lastError;
  };
  // The flag sums matter here: 0x70 is the three extras without a mode, 0x18 is the merge flag
  // plus one extra and so not exactly 8, and 9 is defaults plus merge, where the defaults win.
  const Case cases[] = {
      {"no mode", false, 0, false, -1, 1},
      {"only extras", false, 0x70, false, -1, 1},
      {"merge flag on the plain export", false, 8, false, -1, 1},
      {"merge with an extra", true, 0x18, true, -1, 1},
      {"merge without a devmode", true, 8, false, -1, 5},
      {"revalidate", false, 4, false, 1236, 42},
      {"revalidate through Ex", true, 4, true, 1236, 42},
      {"defaults", false, 1, false, 1236, 0},
      {"stored", false, 2, false, 1236, 0},
      {"defaults through Ex ignore in", true, 9, true, 1236, 0},
  };
  // A devmode no merge would take: the modes of the plain export ignore it.
  std::vector<uint8_t> in(1236, 0xFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The value 42 is a marker. Where it is still there after the call, as with flag 4, the mode
    // left the last error alone; the two rebuilds replace it with 0 and a refusal with its own
    // code.
    SetLastError(42);
    // The block is 64 bytes longer than the devmode and filled with 0xCD, so both a copy on
    // refusal and a write past byte 1235 show up.
    std::vector<uint8_t> out(1300, 0xCD);
    const int32_t got = c.ex ? ZELTDrvGetDevmodeEx(handle_, c.flags, out.data(), c.withIn ? in.data() : nullptr)
                             : ZELTDrvGetDevmode(handle_, c.flags, out.data());
    EXPECT_EQ(got, c.answer);
    EXPECT_EQ(ZELTDrvGetLastError(handle_), c.lastError);
    if (got == -1) {
      EXPECT_EQ(out[0], 0xCD);  // nothing handed out
    } else {
      EXPECT_EQ(std::memcmp(out.data(), InstGetSettingsBuffer(session_), 1236), 0);
      EXPECT_EQ(out[1236], 0xCD);  // exactly the driver devmode
    }
  }
}

TEST_F(DrvDevmodeTest, UnknownHandlesAndAClosedPrinterAreRefused) {
  std::vector<uint8_t> out(1236, 0xCD);
  // Zero and a number far above the issued handle both resolve to no session. The block doubles as
  // the incoming devmode below, which is fine because the handle is refused before it is read.
  for (uint32_t h : {0u, handle_ + 1000u}) {
    EXPECT_EQ(ZELTDrvGetDevmode(h, 4, out.data()), -1);
    EXPECT_EQ(ZELTDrvGetDevmodeEx(h, 8, out.data(), out.data()), -1);
    EXPECT_EQ(ZELTDrvSaveQualityData(h), 0);
    EXPECT_EQ(ZELTDrvRestoreQualityData(h), 0);
  }
  // A refusal without a session has nowhere to store a code, so the valid session's last error
  // stays 0.
  EXPECT_EQ(ZELTDrvGetLastError(handle_), 0);
  const int printers = HostOpenPrinterCount();
  const std::vector<uint8_t> before(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 1236);
  for (int flags : {1, 2, 4}) {
    SCOPED_TRACE(flags);
    // Set again for each flag, so all three modes meet a refused open.
    HostFaultSet("OpenPrinterW", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ZELTDrvGetDevmode(handle_, flags, out.data()), -1);
    EXPECT_EQ(ZELTDrvGetLastError(handle_), 100);
    // The open comes before the chapter flag and the rebuild, so a refused printer leaves every
    // byte of the devmode as it was.
    EXPECT_EQ(std::memcmp(before.data(), InstGetSettingsBuffer(session_), 1236), 0);
  }
  EXPECT_EQ(out[0], 0xCD);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DrvDevmodeTest, EveryCallClosesItsPrinterAndClearsTheChaptersMark) {
  const int printers = HostOpenPrinterCount();
  std::vector<uint8_t> in(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 1236);
  // Flags 0 and 0x18 are refused and the others succeed. All six must leave the same state behind,
  // because the printer is closed by a destructor and the chapter flag is cleared before the mode
  // is judged.
  for (int flags : {0, 1, 2, 4, 8, 0x18}) {
    SCOPED_TRACE(flags);
    session_->state->chapterListFlag = 1;
    // Bit 8 picks the export that takes a devmode. For 0x18 it is the same export, which refuses
    // the extra bit.
    if (flags & 8)
      ZELTDrvGetDevmodeEx(handle_, flags, nullptr, in.data());
    else
      ZELTDrvGetDevmode(handle_, flags, nullptr);
    EXPECT_EQ(session_->state->chapterListFlag, 0u);
    EXPECT_EQ(HostOpenPrinterCount(), printers);
    EXPECT_EQ(session_->printer, nullptr);
  }
}

TEST_F(DrvDevmodeTest, OnlyTheRebuildsClearTheLastError) {
  // A failure at level 9 keeps its code through flag 4 and the merge; flags 1
  // and 2 start by clearing it.
  ASSERT_TRUE(Init(9));
  std::vector<uint8_t> in(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 1236);
  struct Case {
    int32_t flags;
    int32_t lastError;
  } const cases[] = {{4, 1}, {8, 1}, {1, 0}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // A call without a mode fails on purpose and leaves code 1. It is repeated for each case,
    // since the rebuilds would otherwise leave 0 for the next one.
    ASSERT_EQ(ZELTDrvGetDevmode(handle_, 0, nullptr), -1);
    ASSERT_EQ(ZELTDrvGetLastError(handle_), 1);
    const int32_t got = c.flags == 8 ? ZELTDrvGetDevmodeEx(handle_, 8, nullptr, in.data())
                                     : ZELTDrvGetDevmode(handle_, c.flags, nullptr);
    EXPECT_EQ(got, 1236);
    EXPECT_EQ(ZELTDrvGetLastError(handle_), c.lastError);
  }
}

TEST_F(DrvDevmodeTest, TheUiModeChangeComesBackOnSuccess) {
  for (int flags : {1, 2, 4, 8}) {
    SCOPED_TRACE(flags);
    // The rebuilds replace the buffer's contents, so without the restore in the export this 1
    // would depend on the defaults or the stored settings. For flag 8 the 1 also travels inside
    // the devmode copied below.
    Set(Item::zdmUIModeChange, 1);
    // The merge remembers the value after it took the caller's devmode.
    std::vector<uint8_t> in(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 1236);
    const int32_t got = flags == 8 ? ZELTDrvGetDevmodeEx(handle_, 8, nullptr, in.data())
                                   : ZELTDrvGetDevmode(handle_, flags, nullptr);
    EXPECT_EQ(got, 1236);
    EXPECT_EQ(Get(Item::zdmUIModeChange), 1u);
  }
}

// ---- Flag 1 -----------------------------------------------------------------------

TEST_F(DrvDevmodeTest, DefaultsTakeTheLocalesPaper) {
  struct Case {
    const char* country;
    // In the Windows paper constants 1 is letter and 9 is A4.
    int16_t paper;
  } const cases[] = {{"1", 1}, {"49", 9}, {"254", 1}, {"44", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    ASSERT_TRUE(HostSetFact("user.country", c.country));
    DEVMODEW out{};
    std::vector<uint8_t> buffer(1236);
    ASSERT_EQ(ZELTDrvGetDevmode(handle_, 1, buffer.data()), 1236);
    std::memcpy(&out, buffer.data(), sizeof out);
    EXPECT_EQ(out.dmPaperSize, c.paper);
    // The item and the public field are checked apart, because a paper written to the item alone
    // would leave the devmode handed out with the old size.
    EXPECT_EQ(Get(Item::dmPaperSize), static_cast<uint64_t>(c.paper));
  }
}

TEST_F(DrvDevmodeTest, DefaultsDropTheUserQualityAndRebuildChangedItems) {
  // All three items are moved away from their defaults first; flag 1 must not carry any of them
  // over.
  Set(Item::dmCopies, 7);
  Set(Item::zdmUseUserMacro, 1);
  Set(Item::zdmUserPrintMacro, 33);
  ASSERT_EQ(ZELTDrvGetDevmode(handle_, 1, nullptr), 1236);
  EXPECT_EQ(Get(Item::dmCopies), ModelGetRecord()->defaultCopies);
  EXPECT_EQ(Get(Item::zdmUseUserMacro), 0u);
  EXPECT_EQ(Get(Item::zdmUserPrintMacro), 0u);
}

// The administrator's defaults of the printer's default section (only the
// header and the copies: every other item keeps its value).
class DefaultLockTest : public DrvDevmodeTest {
 protected:
  void StoreDefaultSection(const char16_t* copies) {
    // The section name is the printer's own section with a suffix. The header values below come
    // from the model record and the live items, so the stored section describes the printer under
    // test.
    const std::u16string section = std::u16string(IniGetPrinterSectionCached(session_)) + u".DefaultSection";
    const std::u16string ini = PathGetSettingsIni(session_);
    // Decimal digits are plain ASCII, so widening them one by one gives correct UTF-16.
    const auto text = [](uint64_t n) {
      const std::string digits = std::to_string(n);
      return std::u16string(digits.begin(), digits.end());
    };
    const std::pair<const WCHAR*, std::u16string> keys[] = {
        {u"YstVersion", text(ModelGetRecord()->dataVersion)},
        {u"YstMachine", text(Get(Item::zdmMachineID))},
        {u"YstLanguage", text(Get(Item::zdmLanguageID))},
        {ItemKeyName(session_, Item::zdmMachineID), text(Get(Item::zdmMachineID))},
        {ItemKeyName(session_, Item::dmCopies), copies},
    };
    for (const auto& [key, value] : keys) {
      ASSERT_NE(key, nullptr);
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), ini.c_str()));
    }
  }
};

TEST_F(DefaultLockTest, TheLockTakesTheAdministratorsDefaultsAndKeepsTheArrays) {
  StoreDefaultSection(u"3");
  Set(Item::zdmLock000InfoBitDefault, 1);
  // The current 5 differs from the administrator's 3, so the result tells which of the two was
  // taken.
  Set(Item::dmCopies, 5);
  // A font list of two rows owned by the current buffer.
  void* rows = MemAllocZeroed(2 * 68);
  ASSERT_NE(rows, nullptr);
  // The slot holds a raw pointer and is written bytewise. From here on the buffer owns the rows,
  // so the test does not free them.
  std::memcpy(ItemPointerSlot(InstGetSettingsBuffer(session_), kItemFontList1), &rows, sizeof rows);
  Set(Item::zdmDeviceFontNum, 2);
  std::vector<uint8_t> buffer(1236);
  ASSERT_EQ(ZELTDrvGetDevmode(handle_, 1, buffer.data()), 1236);
  DEVMODEW out;
  std::memcpy(&out, buffer.data(), sizeof out);
  EXPECT_EQ(out.dmCopies, 3);
  EXPECT_EQ(Get(Item::dmCopies), 3u);
  void* kept = nullptr;
  std::memcpy(&kept, ItemPointerSlot(InstGetSettingsBuffer(session_), kItemFontList1), sizeof kept);
  // The same address together with a count of 2 shows that array and count both survived the copy
  // of the administrator's defaults. One without the other would describe a list that does not
  // exist.
  EXPECT_EQ(kept, rows);
  EXPECT_EQ(Get(Item::zdmDeviceFontNum), 2u);
}

// ---- Flag 2 -----------------------------------------------------------------------

TEST_F(DrvDevmodeTest, StoredSettingsReplaceTheBufferOnlyWhenBuilt) {
  Set(Item::dmCopies, 7);
  uint8_t* old = InstGetSettingsBuffer(session_);
  // Without memory for the new buffer the settings stay.
  MemFailAllocation(1);
  EXPECT_EQ(ZELTDrvGetDevmode(handle_, 2, nullptr), -1);
  MemFailAllocation(0);
  EXPECT_EQ(ZELTDrvGetLastError(handle_), 100);
  // Comparing the address, not just the contents, shows that the old buffer was not swapped out
  // before the new one existed.
  EXPECT_EQ(InstGetSettingsBuffer(session_), old);
  EXPECT_EQ(Get(Item::dmCopies), 7u);
  ASSERT_EQ(ZELTDrvGetDevmode(handle_, 2, nullptr), 1236);
  // After the successful call the item and the public field must agree, and the 7 must be gone:
  // the stored settings replace the session's and are not merged with them.
  EXPECT_EQ(Get(Item::dmCopies), Public().dmCopies);
  EXPECT_NE(Get(Item::dmCopies), 7u);
}

TEST_F(DrvDevmodeTest, StoredSettingsTakeTheCallersAdministratorRight) {
  for (const char* admin : {"0", "1"}) {
    SCOPED_TRACE(admin);
    ASSERT_TRUE(HostSetFact("user.admin", admin));
    ASSERT_EQ(ZELTDrvGetDevmode(handle_, 2, nullptr), 1236);
    // The fact changes between two calls on one session, so the mark has to be written by the call
    // and cannot come from the time the handle was enabled.
    EXPECT_EQ(InstGetAdmin(session_), admin[0] == '1' ? 1 : 0);
  }
}

TEST_F(DrvDevmodeTest, TheNotificationLoadWaitsForLevel10) {
  // Without the notification module installed a load clears the support
  // item; below level 10 flag 0x20 does not load.
  struct Case {
    int32_t level, flags;
    uint64_t support;
  } const cases[] = {{9, 0x24, 1}, {10, 0x24, 0}, {10, 0x04, 1}, {16, 0x64, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.flags);
    ASSERT_TRUE(Init(c.level));
    // Set back to 1 for each case, since a load in the case before may have cleared it.
    Set(Item::zdmSupportFunc2SelectJobComplete, 1);
    ASSERT_EQ(ZELTDrvGetDevmode(handle_, c.flags, nullptr), 1236);
    EXPECT_EQ(Get(Item::zdmSupportFunc2SelectJobComplete), c.support);
  }
}

// ---- Flag 4 -----------------------------------------------------------------------

TEST_F(DrvDevmodeTest, RevalidateKeepsTheSettingsAndCopiesNothingWithoutABuffer) {
  Set(Item::dmCopies, 7);
  // Sort is on while collate is off. The re-validation has to settle this by turning collate on,
  // while the unrelated 7 copies stay.
  Set(Item::zdmFuncSelectSort, 1);
  Set(Item::dmCollate, 0);
  EXPECT_EQ(ZELTDrvGetDevmode(handle_, 4, nullptr), 1236);
  EXPECT_EQ(Get(Item::dmCopies), 7u);
  EXPECT_EQ(Get(Item::dmCollate), 1u);
}

// ---- Flag 8 -----------------------------------------------------------------------

TEST_F(DrvDevmodeTest, TheMergeReadsTheCallersSizesAndRefusesATinyOne) {
  std::vector<uint8_t> own(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 1236);
  DEVMODEW dm;
  std::memcpy(&dm, own.data(), sizeof dm);
  // The new count needs its DM_COPIES bit as well, since dmFields says which public fields a
  // devmode fills.
  dm.dmCopies = 9;
  dm.dmFields |= DM_COPIES;
  std::memcpy(own.data(), &dm, sizeof dm);
  struct Case {
    const char* what;
    WORD size, extra;
    int32_t answer;
    uint64_t copies;
  } const cases[] = {
      {"dmSize below 76", 60, 1016, -1, 5},
      {"public part only", 220, 0, 1236, 9},
      {"whole devmode", 220, 1016, 1236, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from 5, so a refused devmode leaves 5 and an accepted one gives 9.
    Set(Item::dmCopies, 5);
    SetLastError(0);
    // An exactly sized copy, so that a read beyond what the devmode claims
    // is reported.
    std::vector<uint8_t> in(own.begin(), own.begin() + std::max<size_t>(c.size + c.extra, 76));
    // The sizes are written over the copied header afterwards, so the devmode claims what the case
    // says and not what the session's own devmode said.
    std::memcpy(in.data() + offsetof(DEVMODEW, dmSize), &c.size, sizeof c.size);
    std::memcpy(in.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, sizeof c.extra);
    EXPECT_EQ(ZELTDrvGetDevmodeEx(handle_, 8, nullptr, in.data()), c.answer);
    EXPECT_EQ(Get(Item::dmCopies), c.copies);
    EXPECT_EQ(ZELTDrvGetLastError(handle_), c.answer == -1 ? 5 : 0);
  }
}

// ---- Quality data -------------------------------------------------------------------

TEST_F(DrvDevmodeTest, RestoreBringsBackTheQualityItemsOnly) {
  ASSERT_EQ(ZELTDrvSaveQualityData(handle_), 1);
  // An independent copy of the whole buffer, taken right after the save, stands in for the
  // snapshot in the comparison below.
  const std::vector<uint8_t> saved(InstGetSettingsBuffer(session_),
                                   InstGetSettingsBuffer(session_) + kSettingsBufferSize);
  // Right after the save nothing changes.
  ASSERT_EQ(ZELTDrvRestoreQualityData(handle_), 1);
  for (uint32_t row = 0; row < session_->itemCount; ++row) {
    const SettingItem* item = &session_->items[row];
    if ((item->stateBits & kItemStateQualityMask) == 0) continue;
    // The cast is there because ItemReadIn takes a non-const buffer; the copy is just read.
    EXPECT_EQ(ItemReadCurrent(session_, item), ItemReadIn(const_cast<uint8_t*>(saved.data()), item))
        << item->id;
  }
  const uint64_t macro = Get(Item::zdmPrintMacro);
  // The macro item is one the restore brings back and the copies are not, so after the next
  // restore the first returns to its saved value and the second keeps 6.
  Set(Item::zdmPrintMacro, macro + 1);
  Set(Item::dmCopies, 6);
  ASSERT_EQ(ZELTDrvRestoreQualityData(handle_), 1);
  EXPECT_EQ(Get(Item::zdmPrintMacro), macro);
  EXPECT_EQ(Get(Item::dmCopies), 6u);
}

TEST_F(DrvDevmodeTest, QualityExportsNeedTheSnapshot) {
  DrvApiState* st = ApiSessionState(session_);
  ASSERT_NE(st, nullptr);
  uint8_t* snapshot = st->qualitySnapshot;
  // Takes the snapshot away from a live session, so that both exports refuse for this reason and
  // not for a bad handle. The pointer goes back at the end, before the handle is disabled.
  st->qualitySnapshot = nullptr;
  EXPECT_EQ(ZELTDrvSaveQualityData(handle_), 0);
  EXPECT_EQ(ZELTDrvRestoreQualityData(handle_), 0);
  st->qualitySnapshot = snapshot;
}

// ---- Fix-ups ----------------------------------------------------------------------

TEST_F(DrvDevmodeTest, ADisabledDuplexKeepsItsTypeThroughTheRevalidation) {
  // A model whose duplex is disabled on A3.
  AddSecondPrinter("duplex_on_a3.zmd");
  const uint32_t h = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(h, 0u);
  SettingsInstance* s = ApiSessionFromHandle(h);
  struct Case {
    const char* paper;
    bool disabled;
  } const cases[] = {{"IDS_PAPERSIZE_A3", true}, {"IDS_PAPERSIZE_A4", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    ItemSetCodeById(s, Item::dmPaperSize, ConstantFindByName(c.paper)->code);
    // Brings the new paper into the public devmode; otherwise the merge would start from a devmode
    // that still names the earlier paper.
    DevmodeSyncPublicFromItems(InstGetSettingsBuffer(s), s, 3);
    // A short-edge devmode over a long-edge type: the merge makes the type
    // short edge.
    ItemSetValue(s, Item::dmDuplex, 3);
    ItemSetValue(s, Item::zdmFuncSelectDuplex, 1);
    ItemSetValue(s, Item::zdmDuplexType, 2);
    // Confirms that the model disables duplex on A3 and not on A4, so the two outcomes below rest
    // on a condition that really differs.
    ASSERT_EQ(CondIsOptionDisabled(FindItemNode(Item::zdmFuncSelectDuplex, s), 0, s) != 0, c.disabled);
    // What the merge alone makes of the type.
    const std::vector<uint8_t> before(InstGetSettingsBuffer(s), InstGetSettingsBuffer(s) + 10076);
    // The merge runs alone first to record its answer. The buffer is then put back, so the full
    // re-validation starts from the same bytes and the two results can be compared.
    ApiRevalidateDevmode(s, nullptr, 0);
    const uint64_t merged = ItemGetValue(s, Item::zdmDuplexType);
    std::memcpy(InstGetSettingsBuffer(s), before.data(), before.size());
    ApiRevalidateSettings(s, nullptr, 0);
    EXPECT_NE(merged, 2u);
    // On A3 the type stays 2 although the merge alone would change it; on A4 the full
    // re-validation gives what the merge gives.
    EXPECT_EQ(ItemGetValue(s, Item::zdmDuplexType), c.disabled ? 2u : merged);
  }
  ZELTDrvDisable(h);
}

// The merge of the caller's devmode keeps its custom size. (The export's
// later paper-geometry refresh derives the size from dmPaperSize again.)
TEST_F(DrvDevmodeTest, TheCallersCustomSizeSurvivesTheMerge) {
  struct Case {
    const char* what;
    DWORD fields;
    short length, width;
    bool custom;
  } const cases[] = {
      {"custom size", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 2500, 1800, true},
      {"only a length bit", DM_PAPERSIZE | DM_PAPERLENGTH, 2500, 1800, false},
      {"a zero width", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 2500, 0, false},
  };
  const std::vector<uint8_t> start(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 10076);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The merge writes to the buffer, so each case starts again from the same bytes.
    std::memcpy(InstGetSettingsBuffer(session_), start.data(), start.size());
    std::vector<uint8_t> in(start.begin(), start.begin() + 1236);
    DEVMODEW dm;
    std::memcpy(&dm, in.data(), sizeof dm);
    // Clears the three paper bits before setting those of the case; a bit left over from the
    // session's devmode would change which rule applies.
    dm.dmFields = (dm.dmFields & ~(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | c.fields;
    // The paper number is A4 in every case, so the custom size has to win by its bits and not by a
    // missing paper.
    dm.dmPaperSize = 9;
    dm.dmPaperLength = c.length;
    dm.dmPaperWidth = c.width;
    std::memcpy(in.data(), &dm, sizeof dm);
    std::vector<uint8_t> exact(in.begin(), in.begin() + 220);
    ApiRevalidateSettings(session_, exact.data(), exact.size());
    const DEVMODEW out = Public();
    if (!c.custom) {
      // The merge's own answer: the standard size and its extent.
      EXPECT_NE(out.dmFields & DM_PAPERSIZE, 0u);
      EXPECT_NE(out.dmPaperLength, c.length);
      continue;
    }
    // With a custom size the paper-size bit goes off and both extent bits stay on, so a reader of
    // the devmode takes the extents and not the paper number.
    EXPECT_EQ(out.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), DM_PAPERLENGTH | DM_PAPERWIDTH);
    EXPECT_EQ(out.dmPaperLength, c.length);
    EXPECT_EQ(out.dmPaperWidth, c.width);
  }
}

TEST_F(DrvDevmodeTest, TheMergeRunsWithoutItsCopyWhenMemoryRunsOut) {
  // The same conflict of sort and collate as for flag 4. Collate turning to 1 proves that the
  // re-validation did its work although an allocation failed.
  Set(Item::zdmFuncSelectSort, 1);
  Set(Item::dmCollate, 0);
  MemFailAllocation(1);
  ApiRevalidateSettings(session_, nullptr, 0);
  MemFailAllocation(0);
  EXPECT_EQ(Get(Item::dmCollate), 1u);
}

TEST_F(DrvDevmodeTest, MarginItemsGoBackToTheirDefaults) {
  constexpr uint16_t kCleared[] = {Item::zdmShiftMarginX,        Item::zdmShiftMarginY,      Item::zdmMarginOdd,
                                   Item::zdmMarginEven,          Item::zdmHFFuncSelectDate,  Item::zdmHFFuncSelectPage,
                                   Item::zdmHFFuncSelectString,  Item::zdmFunc2SelectEdgeCorner,
                                   Item::zdmFuncSelectCrops,     Item::zdmFuncSelectCropsFirst,
                                   Item::zdmCreepMarginInside,   Item::zdmCreepMarginOutside};
  // A 1 in each item makes sure that the zeros afterwards come from the reset and were not there
  // before.
  for (uint16_t id : kCleared) Set(id, 1);
  ApiResetMarginItems(session_);
  for (uint16_t id : kCleared) EXPECT_EQ(Get(id), 0u) << id;
}

TEST_F(DrvDevmodeTest, ItemsReadFromAnotherBufferAsFromTheCurrentOne) {
  // Every item, read from a copy of the current buffer, answers what the
  // current buffer answers (texts at the same offset in the copy).
  Set(Item::dmCopies, 17);
  Set(Item::zdmUseUserMacro, 1);
  std::vector<uint8_t> copy(InstGetSettingsBuffer(session_), InstGetSettingsBuffer(session_) + 10076);
  // Distance from the current buffer to the copy in unsigned arithmetic. If the copy lies lower in
  // memory the difference wraps, and adding it to an address wraps back to the right place.
  const uintptr_t shift =
      reinterpret_cast<uintptr_t>(copy.data()) - reinterpret_cast<uintptr_t>(InstGetSettingsBuffer(session_));
  int texts = 0;
  for (uint32_t row = 0; row < session_->itemCount; ++row) {
    const SettingItem* item = &session_->items[row];
    const uint32_t type = ItemType(item);
    const uint64_t current = ItemReadCurrent(session_, item);
    const uint64_t other = ApiReadItemFromBuffer(session_, item, copy.data());
    // Picks the items whose value is an address inside the buffer: they have a region, no numeric
    // width, are no bit and have no pointer slot. A pointer slot is excluded because the copy
    // holds the same pointer, which must compare equal without the shift.
    const bool address = ItemRegion(item) != 0 && ItemNumericWidth(type) == 0 && !ItemTypeIsBit(type) &&
                         ItemPointerSlotIndex(static_cast<uint32_t>(item->id)) < 0;
    // A zero address points nowhere and must stay zero, so it falls to the plain comparison.
    if (address && current != 0) {
      ++texts;
      EXPECT_EQ(other, current + shift) << item->id;
    } else {
      EXPECT_EQ(other, current) << item->id;
    }
  }
  // Without at least one text item the shifted comparison would never have run and the test would
  // pass for nothing.
  EXPECT_GT(texts, 0);
  EXPECT_EQ(ApiReadItemFromBuffer(session_, nullptr, copy.data()), 0u);
  EXPECT_EQ(ApiReadItemFromBuffer(session_, ItemFind(session_, Item::dmCopies), nullptr), 0u);
}

// ---- Flag 4: saving the user quality and the machine-130 resolution ----------------

TEST_F(DrvDevmodeTest, RevalidateSavesQualityEntry128WhileItIsSelected) {
  const std::u16string file = PathGetSettingsIni(session_);
  const std::u16string section = IniGetPrinterSectionCached(session_);
  struct Case {
    uint64_t use, entry;
    bool saved;
  } const cases[] = {{1, 160, true}, {0, 160, false}, {1, 33, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each case gets its own file name, ending in a, b and c, so an existing file can come only
    // from the save of that case.
    const std::u16string name = u"C:\\q128-" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".ysq";
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList128", name.c_str(), file.c_str()));
    Set(Item::zdmUseUserMacro, c.use);
    Set(Item::zdmUserPrintMacro, c.entry);
    ASSERT_EQ(ZELTDrvGetDevmode(handle_, 4, nullptr), 1236);
    EXPECT_EQ(std::filesystem::exists(root_.Host(name)), c.saved);
  }
}

// A session on a machine-130 model: its model turns the duplex unit on;
// machine class and memory are set as the printer reports them (no model
// statement gives them).
class Machine130Test : public DrvDevmodeTest {
 protected:
  // The base fixture comes first because the second printer is added to the environment it sets
  // up. TearDown goes the other way and disables the second handle before the base takes the rest
  // down.
  void SetUp() override {
    DrvDevmodeTest::SetUp();
    AddSecondPrinter("machine130.zmd");
    second_ = ZELTDrvEnable(kSecondPrinter);
    ASSERT_NE(second_, 0u);
    machine_ = ApiSessionFromHandle(second_);
    ASSERT_NE(machine_, nullptr);
  }
  void TearDown() override {
    ZELTDrvDisable(second_);
    DrvDevmodeTest::TearDown();
  }
  struct State {
    // The default values together are a state that needs the reset; tests change single fields to
    // see which of them matter.
    uint64_t machine = 130, cfSupport = 0, cfType = 0, memory = 32, duplex = 1, pair = 4;
  };
  void Put(const State& s) {
    ItemSetValue(machine_, Item::zdmMachineID, s.machine);
    ItemSetValue(machine_, Item::zdmOutOptionSupportCFUnit, s.cfSupport);
    ItemSetValue(machine_, Item::zdmOutputOptionTypeCFUnit, s.cfType);
    ItemSetValue(machine_, Item::zdmPrinterMemory, s.memory);
    ItemSetValue(machine_, Item::zdmFuncSelectDuplex, s.duplex);
    // The pair code and the two resolutions are set in agreement: 4 goes with 1200 and the other
    // code used here, 3, with 600.
    ItemSetValue(machine_, Item::zdmDstResolutionBoth, s.pair);
    ItemSetValue(machine_, Item::zdmDstResolutionW, s.pair == 4 ? 1200 : 600);
    ItemSetValue(machine_, Item::zdmDstResolutionH, s.pair == 4 ? 1200 : 600);
  }
  uint32_t second_ = 0;
  SettingsInstance* machine_ = nullptr;
};

TEST_F(Machine130Test, TheResolutionResetOfTheDuplexUnit) {
  // Checked before the table, because without the duplex unit every row would answer 0 and the
  // rows expecting 0 would prove nothing.
  ASSERT_EQ(CapsIsDuplexUnitInstalled(machine_), 1);  // from the model
  struct Case {
    const char* what;
    State state;
    int reset;
  };
  // Starts from the default state and applies one change, so a row differs from the first one just
  // by the fields it names.
  const auto with = [](auto change) {
    State s;
    change(s);
    return s;
  };
  // The memory rule turns with the CF unit. Without it 32 MB asks for the reset and 64 MB does
  // not; with it switched on 32 MB does not and 160 MB does. Support alone, without the unit on,
  // counts as no unit.
  const Case cases[] = {
      {"duplex unit, no CF unit, 32 MB, 1200 dpi", State{}, 1},
      {"another machine", with([](State& s) { s.machine = 18; }), 0},
      {"duplex off", with([](State& s) { s.duplex = 0; }), 0},
      {"600 dpi", with([](State& s) { s.pair = 3; }), 0},
      {"more memory", with([](State& s) { s.memory = 64; }), 0},
      {"CF unit supported only", with([](State& s) { s.cfSupport = 1; }), 1},
      {"CF unit on, 32 MB", with([](State& s) { s.cfSupport = 1, s.cfType = 1; }), 0},
      {"CF unit on, 160 MB", with([](State& s) { s.cfSupport = 1, s.cfType = 1, s.memory = 160; }), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.state);
    EXPECT_EQ(ApiResolutionNeedsReset(machine_), c.reset);
  }
  // The same default state that asked for the reset in the first row no longer does once the
  // duplex unit is gone.
  ItemSetValue(machine_, Item::zdmSourceOptionTypeDuplex, 0);
  Put(State{});
  EXPECT_EQ(ApiResolutionNeedsReset(machine_), 0);
}

TEST_F(Machine130Test, RevalidateBringsTheResolutionTo600) {
  // Starts at 1200 by 1200 with pair code 4. All three items must follow to 600, 600 and 3; a pair
  // code left at 4 would contradict the other two.
  Put(State{});
  ASSERT_EQ(ZELTDrvGetDevmode(second_, 4, nullptr), 1236);
  EXPECT_EQ(ItemGetValue(machine_, Item::zdmDstResolutionW), 600u);
  EXPECT_EQ(ItemGetValue(machine_, Item::zdmDstResolutionH), 600u);
  EXPECT_EQ(ItemGetValue(machine_, Item::zdmDstResolutionBoth), 3u);
}

}  // namespace
