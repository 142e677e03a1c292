/*
 * Tests document-start preparation, the paper overrides, the device-query flag and the devmode
 * merge at a reset, against Pdevs that the PdevTest fixture enables. A test sets items in a Pdev's
 * settings instance or edits raw devmode bytes, makes the call under test and reads the outcome
 * back. Tables that work on an instance keep the same one for all their rows, so a row first
 * writes the items it depends on. The reset tests start from one shared devmode, old_, and change
 * only copies of it.
 */
#include "render/src/job_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/src/escape.h"
#include "render/src/pdev_fixture_test.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"

namespace {

// The DM_COLLATE bit of dmFields, which says whether dmCollate holds a meaningful value.
constexpr uint32_t kCollateField = 0x8000;

class JobSettingsTest : public PdevTest {
 protected:
  static std::string Text(SettingsInstance* inst, uint32_t id) {
    SettingItem* item = nullptr;
    const auto* at = reinterpret_cast<const char*>(ItemGetValue(inst, id, &item));
    if (at == nullptr || item == nullptr) return "<none>";
    return std::string(at, strnlen(at, ItemLength(item)));
  }
  // Stores a text into an item as ItemSetValue takes it: a zero-filled
  // copy of the item's length.
  static void SetText(SettingsInstance* inst, uint32_t id, const std::string& text) {
    SettingItem* item = ItemFind(inst, id);
    // A fatal assertion returns only from this helper; the calling test runs on with the item
    // unset.
    ASSERT_NE(item, nullptr);
    std::vector<char> value(ItemLength(item), 0);
    // Copying at most size - 1 bytes keeps the last byte zero, so a longer text is cut and still
    // terminated.
    std::memcpy(value.data(), text.data(), std::min<size_t>(text.size(), value.size() - 1));
    ItemSetValue(inst, id, reinterpret_cast<uintptr_t>(value.data()));
  }
  // Sends a text escape through DrvEscape with a surface that carries nothing but the device
  // handle. The length counts the terminating zero, so an empty text still arrives as one byte.
  static ULONG Esc(Pdev* pdev, ULONG code, const std::string& text) {
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    return DrvEscape(&so, code, static_cast<ULONG>(text.size() + 1), const_cast<char*>(text.c_str()), 0, nullptr);
  }
  static uint64_t Get(SettingsInstance* inst, uint32_t id) { return ItemGetValue(inst, id); }
};

TEST_F(JobSettingsTest, EscapeValuesSurviveTheMergeAtDocumentStart) {
  std::vector<uint8_t> job = Devmode([](SettingsInstance* inst) {
    SetText(inst, Item::zdmUserCode, "FROMDM");
    SetText(inst, Item::zdmOwnerName, "OWNERDM");
    ItemSetValue(inst, Item::zdmTelLine, 3);
  });
  Pdev* pdev = Enable(AsDevmode(job));
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  // A long number, compared in full below, so a value cut short on the way would show.
  const std::string tel(64, '7');
  ASSERT_EQ(Esc(pdev, kEscUserCode, "ESC1"), 1u);
  ASSERT_EQ(Esc(pdev, kEscOwnerName, ""), 1u);  // empty: the merged value stays
  ASSERT_EQ(Esc(pdev, kEscTelNo, tel), 1u);
  ASSERT_EQ(Esc(pdev, kEscStoredPassword, "9876"), 1u);
  ASSERT_EQ(Esc(pdev, kEscTelLine, "12"), 1u);
  // Something the merge brings back from the job devmode.
  SetText(inst, Item::zdmDocumentName, "");
  // Zeroed so that the 1 expected afterwards can only come from the merge. The escape values alone
  // would also look right after a call that changed nothing.
  ItemSetValue(inst, Item::zdmFunc2SelectPreviewFlag, 0);

  EXPECT_EQ(JobPrepareSettings(inst, pdev->jobDevmode, 0x20008, printer_, 4), 1u);
  EXPECT_EQ(Text(inst, Item::zdmUserCode), "ESC1");
  EXPECT_EQ(Text(inst, Item::zdmOwnerName), "OWNERDM");
  EXPECT_EQ(Text(inst, Item::zdmTelNo), tel);
  EXPECT_EQ(Text(inst, Item::zdmStoredPassword), "9876");
  EXPECT_EQ(Get(inst, Item::zdmTelLine), 12u);
  EXPECT_EQ(Get(inst, Item::zdmFunc2SelectPreviewFlag), 1u);
}

// With the model's empty list the overrides may move the marks, but the output paper, the scale
// switch and the scale type must come out as they went in.
TEST_F(JobSettingsTest, PaperOverridesWithTheModelsEmptyAutoFitList) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  struct Row {
    uint32_t front;
    uint32_t outPaper;
    // The marks start at 7, a value that neither a save nor a clear leaves behind, so a 7
    // afterwards means the override did not touch that mark. In the rows where they apply, A ends
    // at 0 and B at 1.
    uint32_t markA;  // afterwards, from 7 before
    uint32_t markB;
  };
  // Papers 1023 and 1029 lie just outside the range 1024 to 1028 and leave both marks at 7 though
  // both front function bits are set. The last row has a paper in range but no bit, with the same
  // result.
  const Row rows[] = {
      {kFrontFuncPaperA, 1025, 0, 7},
      {kFrontFuncPaperB, 1026, 7, 1},
      {kFrontFuncPaperA | kFrontFuncPaperB, 1024, 0, 1},
      {kFrontFuncPaperA | kFrontFuncPaperB, 1029, 7, 7},
      {kFrontFuncPaperA | kFrontFuncPaperB, 1023, 7, 7},
      {0, 1025, 7, 7},
  };
  for (const Row& row : rows) {
    ItemSetValue(inst, Item::zdmFrontFunc, row.front);
    ItemSetValue(inst, Item::zdmOutPaperSize, row.outPaper);
    // All inputs are written again for each row, because the instance still holds what the row
    // before left.
    ItemSetValue(inst, Item::zdmFuncSelectScale, 0);
    ItemSetValue(inst, Item::zdmScaleType, 3);
    JobSetPaperASaved(inst, 7);
    JobSetPaperBSaved(inst, 7);
    JobApplyPaperOverrides(inst);
    EXPECT_EQ(Get(inst, Item::zdmOutPaperSize), row.outPaper) << row.front << " " << row.outPaper;
    EXPECT_EQ(Get(inst, Item::zdmFuncSelectScale), 0u);
    EXPECT_EQ(Get(inst, Item::zdmScaleType), 3u);
    EXPECT_EQ(JobIsPaperASaved(inst), row.markA) << row.front << " " << row.outPaper;
    EXPECT_EQ(JobIsPaperBSaved(inst), row.markB) << row.front << " " << row.outPaper;
  }
}

// Once B has saved its values, a restore followed by a new override has to give back the same
// devmode, byte for byte.
TEST_F(JobSettingsTest, TheDevmodeRecordsRestoreAndReapplyOfBChangeNothing) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  ItemSetValue(inst, Item::zdmFrontFunc, kFrontFuncPaperB);
  ItemSetValue(inst, Item::zdmOutPaperSize, 1026);
  ItemSetValue(inst, Item::zdmScaleType, 2);
  JobApplyPaperOverrides(inst);
  ASSERT_EQ(JobIsPaperBSaved(inst), 1u);
  // The saved values live in the instance's state, beside the devmode buffer and not in it.
  EXPECT_EQ(inst->state->jobPaperB.outPaperSize, 1026u);
  EXPECT_EQ(inst->state->jobPaperB.scaleType, 2u);
  // 1236 bytes are the whole devmode: 220 public and 1016 private.
  std::vector<uint8_t> before(inst->buffer, inst->buffer + 1236);
  JobRestorePaperB(inst);
  JobOverridePaperB(inst);
  // The mark goes from 1 to 0 here and the bytes must still match, so the mark cannot be part of
  // the devmode.
  JobSetPaperBSaved(inst, 0);
  EXPECT_EQ(std::vector<uint8_t>(inst->buffer, inst->buffer + 1236), before);
}

// Saves 1027, 1 and 1, overwrites them with 9, 0 and 2, and expects the restore to bring the first
// set back. All three values differ between the sets, so a field left out of the restore would
// show.
TEST_F(JobSettingsTest, RestoreWritesTheSavedValuesOnlyWhileMarked) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  ItemSetValue(inst, Item::zdmOutPaperSize, 1027);
  ItemSetValue(inst, Item::zdmFuncSelectScale, 1);
  ItemSetValue(inst, Item::zdmScaleType, 1);
  JobSavePaperA(inst, TRUE);
  EXPECT_EQ(JobIsPaperASaved(inst), 1u);
  ItemSetValue(inst, Item::zdmOutPaperSize, 9);
  ItemSetValue(inst, Item::zdmFuncSelectScale, 0);
  ItemSetValue(inst, Item::zdmScaleType, 2);
  JobRestorePaperA(inst);
  EXPECT_EQ(Get(inst, Item::zdmOutPaperSize), 1027u);
  EXPECT_EQ(Get(inst, Item::zdmFuncSelectScale), 1u);
  EXPECT_EQ(Get(inst, Item::zdmScaleType), 1u);
  EXPECT_EQ(JobIsPaperASaved(inst), 1u);  // the mark stays
  // Save FALSE clears only the mark; a restore then leaves the settings.
  JobSavePaperA(inst, FALSE);
  ItemSetValue(inst, Item::zdmOutPaperSize, 9);
  JobRestorePaperA(inst);
  EXPECT_EQ(Get(inst, Item::zdmOutPaperSize), 9u);
  // The saved paper is still 1027 after the mark was cleared, so it was the mark and not a lost
  // value that held the restore back.
  EXPECT_EQ(inst->state->jobPaperA.outPaperSize, 1027u);
}

// Only two cases change sorting: without the collate field it is turned off, whatever dmCollate
// says, and with the field a dmCollate of 1 turns it on. Other values, here 2 and 0, leave it as
// it was.
TEST_F(JobSettingsTest, SortingFollowsTheDevmodesCollation) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  struct Row {
    bool collateField;
    int16_t collate;
    uint32_t sortBefore;
    uint32_t sortAfter;
  };
  // The value 2 is tried with sorting on and off, to tell "left alone" from "set to a fixed
  // value".
  const Row rows[] = {{false, 1, 1, 0}, {true, 1, 0, 1}, {true, 2, 1, 1}, {true, 2, 0, 0}, {true, 0, 1, 1}};
  for (const Row& row : rows) {
    const uint32_t fields = static_cast<uint32_t>(Get(inst, Item::dmFields));
    // Only the collate bit is changed; the other field bits stay as the instance had them.
    ItemSetValue(inst, Item::dmFields, row.collateField ? fields | kCollateField : fields & ~kCollateField);
    ItemSetValue(inst, Item::dmCollate, static_cast<uint16_t>(row.collate));
    ItemSetValue(inst, Item::zdmFuncSelectSort, row.sortBefore);
    JobApplyPaperOverrides(inst);
    EXPECT_EQ(Get(inst, Item::zdmFuncSelectSort), row.sortAfter) << row.collateField << " " << row.collate;
  }
}

// A server-client connection takes the printer data even against the section: printer 1 with the
// section off gives 1, printer 0 with it on gives 0. Otherwise the section decides when there is
// one, and the printer data when there is none.
TEST_F(JobSettingsTest, TheBidiRefreshFollowsPrinterDataOrTheIniSection) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  enum Ini { kNoSection, kFlagOff, kFlagOn };
  struct Row {
    uint8_t serverClient;
    int32_t printerFlag;
    Ini ini;
    uint8_t biDirect;
  };
  const Row rows[] = {
      {1, 1, kFlagOff, 1}, {1, 0, kFlagOn, 0}, {0, 1, kNoSection, 1},
      {0, 0, kNoSection, 0}, {0, 0, kFlagOn, 1}, {0, 1, kFlagOff, 0},
  };
  for (const Row& row : rows) {
    InstSetServerClientMode(inst, row.serverClient);
    ASSERT_TRUE(BidiWritePrinterFlag(printer_, row.printerFlag, inst));
    // The section of the row before must go first, or a kNoSection row would still find it.
    BidiDeleteIniSection(inst);
    if (row.ini != kNoSection) ASSERT_TRUE(BidiWriteIniFlag(inst, row.ini == kFlagOn));
    // Starts from the opposite of the expected value, so a refresh that does nothing fails in
    // every row.
    InstSetBiDirect(inst, row.biDirect ? 0 : 1);
    DevmodeRefreshBiDirect(inst);
    EXPECT_EQ(InstGetBiDirect(inst), row.biDirect)
        << int(row.serverClient) << " " << row.printerFlag << " " << int(row.ini);
  }
}

// ---- Reset ----

class ResetMergeTest : public JobSettingsTest {
 protected:
  // Builds the devmode that the reset tests share. Print method 3 serves as a marker: it is not a
  // page-level field, so a merge has to keep it from the old side.
  void SetUp() override {
    JobSettingsTest::SetUp();
    old_ = Devmode([](SettingsInstance* inst) {
      ItemSetValue(inst, Item::zdmPrnMethod, 3);
      ItemSetValue(inst, Item::dmOrientation, 1);
      ItemSetValue(inst, Item::dmCopies, 1);
    });
    ASSERT_FALSE(old_.empty());
  }
  // A devmode as a reset hands it over: the old one with changes.
  std::vector<uint8_t> Changed(const std::function<void(DEVMODEW*)>& change) {
    // Works on a copy, so old_ stays the same for each row and can be compared against later.
    std::vector<uint8_t> bytes = old_;
    change(AsDevmode(bytes));
    return bytes;
  }
  // Reads through memcpy because a byte offset into a vector promises no alignment for a 16-bit
  // access.
  static uint16_t Word(const std::vector<uint8_t>& dm, size_t at) {
    uint16_t v;
    std::memcpy(&v, dm.data() + at, 2);
    return v;
  }
  static void SetWord(std::vector<uint8_t>& dm, size_t at, uint16_t v) { std::memcpy(dm.data() + at, &v, 2); }
  std::vector<uint8_t> old_;
};

// The first row differs only in ways a merge allows. Each of the others breaks a single condition,
// so a refusal points to that condition.
TEST_F(ResetMergeTest, OnlyMatchingWholeDevmodesMerge) {
  // Both offsets count from the start of the whole devmode, with the 220 public bytes included.
  constexpr size_t kPrnMethodAt = 732;
  constexpr size_t kFuncSelectAt = 436;  // duplex is bit 3
  struct Row {
    const char* what;
    std::function<void(DEVMODEW*)> change;
    BOOL merged;
  };
  const Row rows[] = {
      {"orientation and copies",
       [](DEVMODEW* dm) {
         dm->dmOrientation = 2;
         dm->dmCopies = 4;
         // Changed to 0 in the new devmode, so the 3 found after the merge can only have come from
         // the old one.
         reinterpret_cast<uint8_t*>(dm)[kPrnMethodAt] = 0;
       },
       TRUE},
      {"colour", [](DEVMODEW* dm) { dm->dmColor = static_cast<int16_t>(dm->dmColor == 1 ? 2 : 1); }, FALSE},
      {"print quality", [](DEVMODEW* dm) { dm->dmPrintQuality = static_cast<int16_t>(dm->dmPrintQuality + 1); },
       FALSE},
      {"duplex", [](DEVMODEW* dm) { reinterpret_cast<uint8_t*>(dm)[kFuncSelectAt] ^= 0x08; }, FALSE},
      {"total size", [](DEVMODEW* dm) { dm->dmDriverExtra = 1000; }, FALSE},
      {"private size", [](DEVMODEW* dm) { reinterpret_cast<uint8_t*>(dm)[kDevmodePublicSize + kPrivSize] ^= 1; },
       FALSE},
      {"data version",
       [](DEVMODEW* dm) { reinterpret_cast<uint8_t*>(dm)[kDevmodePublicSize + kPrivDataVersion] ^= 1; }, FALSE},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> oldBytes = old_;
    std::vector<uint8_t> now = Changed(row.change);
    // Kept to show that a refused merge leaves the new devmode untouched.
    const std::vector<uint8_t> given = now;
    EXPECT_EQ(JobMergeResetDevmode(AsDevmode(oldBytes), AsDevmode(now)), row.merged) << row.what;
    // The old devmode is only read, whether or not the two merge.
    EXPECT_EQ(oldBytes, old_) << row.what;
    if (!row.merged) {
      EXPECT_EQ(now, given) << row.what;
      continue;
    }
    EXPECT_EQ(AsDevmode(now)->dmOrientation, 2);
    EXPECT_EQ(AsDevmode(now)->dmCopies, 4);
    EXPECT_EQ(now[kPrnMethodAt], 3) << "not a page field: the old value";
  }
  // Two public-only devmodes of equal size are not read past their 220 bytes.
  std::vector<uint8_t> a(old_.begin(), old_.begin() + 220);
  // These buffers really end after 220 bytes, and dmDriverExtra is 0 to match. Equal sizes alone
  // must not lead to a merge, as there is no private part to check or copy.
  std::vector<uint8_t> b = a;
  AsDevmode(a)->dmDriverExtra = AsDevmode(b)->dmDriverExtra = 0;
  AsDevmode(b)->dmOrientation = 2;
  const std::vector<uint8_t> bGiven = b;
  EXPECT_FALSE(JobMergeResetDevmode(AsDevmode(a), AsDevmode(b)));
  EXPECT_EQ(b, bGiven);
  EXPECT_FALSE(JobMergeResetDevmode(nullptr, AsDevmode(b)));
  EXPECT_FALSE(JobMergeResetDevmode(AsDevmode(a), nullptr));
}

// The old word is all ones and the new one all zeros, so each result bit shows its source. Only
// bits 10 and 13 may come from the new side: 0xFFFF without 0x2400 is 0xDBFF.
TEST_F(ResetMergeTest, PageBitsAreCopiedWithoutTheirNeighbours) {
  constexpr size_t kExtOutputAt = 592;  // EMF spool bit 10, printer side bit 13
  std::vector<uint8_t> oldBytes = old_;
  SetWord(oldBytes, kExtOutputAt, 0xFFFF);
  std::vector<uint8_t> now = oldBytes;
  SetWord(now, kExtOutputAt, 0x0000);
  ASSERT_TRUE(JobMergeResetDevmode(AsDevmode(oldBytes), AsDevmode(now)));
  EXPECT_EQ(Word(now, kExtOutputAt), 0xFFFF & ~((1u << 10) | (1u << 13)));
}

// The old devmode's output paper decides. With 1024 the new source 260 and paper 1025 are taken
// over; with 9 the old source 7 and paper 9 stay.
TEST_F(ResetMergeTest, TheOutputPaperFieldsFollowOnlyForOutputPaper1024) {
  constexpr size_t kOutPaperAt = 400;
  for (uint16_t outPaper : {uint16_t{1024}, uint16_t{9}}) {
    std::vector<uint8_t> oldBytes = old_;
    SetWord(oldBytes, kOutPaperAt, outPaper);
    AsDevmode(oldBytes)->dmDefaultSource = 7;
    // Copied after the old side was prepared, so the two differ only in the source and the output
    // paper.
    std::vector<uint8_t> now = oldBytes;
    AsDevmode(now)->dmDefaultSource = 260;
    SetWord(now, kOutPaperAt, 1025);
    ASSERT_TRUE(JobMergeResetDevmode(AsDevmode(oldBytes), AsDevmode(now)));
    EXPECT_EQ(AsDevmode(now)->dmDefaultSource, outPaper == 1024 ? 260 : 7) << outPaper;
    EXPECT_EQ(Word(now, kOutPaperAt), outPaper == 1024 ? 1025 : outPaper) << outPaper;
  }
}

// Runs the merge and the account copy through DrvResetPDEV: the new Pdev must end with the new
// orientation and copies and with the old instance's account values.
TEST_F(ResetMergeTest, AResetCarriesTheJobDevmodeAndTheAccountValues) {
  std::vector<uint8_t> next = Changed([](DEVMODEW* dm) {
    dm->dmOrientation = 2;
    dm->dmCopies = 6;
  });
  Pdev* old = Enable(AsDevmode(old_));
  Pdev* now = Enable(AsDevmode(next));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(now, nullptr);
  // The state this reset starts from is set by hand: a started document on the old Pdev and
  // banding on the new one.
  old->flags |= kPdevDocumentStarted;
  old->takeOver = 1;
  now->banding = 1;
  const uint32_t texts[] = {Item::zdmUserCode,       Item::zdmOwnerName,       Item::zdmJOBPassword,
                            Item::zdmUserID,         Item::zdmDocumentName,    Item::zdmTelNo,
                            Item::zdmStoredPassword, Item::wdmAuthenticationUserName,
                            Item::wdmAuthenticationNetworkKey, Item::wdmAuthenticationPassword};
  // Each item gets a text made from its own id, so a value carried into the wrong item would be
  // noticed.
  for (uint32_t id : texts) SetText(old->instance, id, "v" + std::to_string(id));
  ItemSetValue(old->instance, Item::zdmTelLine, 9);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(now)));
  for (uint32_t id : texts) EXPECT_EQ(Text(now->instance, id), "v" + std::to_string(id)) << id;
  EXPECT_EQ(Get(now->instance, Item::zdmTelLine), 9u);
  ASSERT_NE(now->jobDevmode, nullptr);
  EXPECT_EQ(now->jobDevmode->dmOrientation, 2);
  EXPECT_EQ(now->jobDevmode->dmCopies, 6);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(now->jobDevmode)[732], 3);
  // No real document stands behind the flag, so it is taken off again before the fixture cleans
  // up.
  old->flags &= ~kPdevDocumentStarted;
}

// The counterpart with banding off: the reset itself still succeeds, but the new instance keeps
// its own user code. Both sides hold a text, so a copy would show as OLD.
TEST_F(ResetMergeTest, WithoutBandingTheAccountValuesStay) {
  Pdev* old = Enable();
  Pdev* now = Enable();
  ASSERT_NE(old, nullptr);
  ASSERT_NE(now, nullptr);
  old->flags |= kPdevDocumentStarted;
  now->banding = 0;
  SetText(old->instance, Item::zdmUserCode, "OLD");
  SetText(now->instance, Item::zdmUserCode, "NEW");
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(now)));
  EXPECT_EQ(Text(now->instance, Item::zdmUserCode), "NEW");
  old->flags &= ~kPdevDocumentStarted;
}

}  // namespace
