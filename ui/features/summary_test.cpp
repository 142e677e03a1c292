/*
 * Builds summary texts into real edit windows and compares what the window then shows with the
 * labels and switch texts of the string resources. A test first gets a box, which opens the page
 * and hooks the new window, then sets items in the loaded model and builds. The text is read back
 * from the window, so a build that sets nothing still yields the earlier text. A counter shared by
 * the hooked windows tells whether a build really wrote; SetUp zeroes it, and a test that writes
 * to the window itself must zero it again.
 */
#include "ui/features/summary.h"

#include <string>
#include <vector>

#include "settings/model/control_extra.h"
#include "settings/model/model_query.h"
#include "settings/storage/resource_strings.h"
#include "ui/features/features_fixture_test.h"

namespace {

constexpr const char16_t* kEtcLine = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

// Counts a test's own SetWindowTextW as well as those of a build. Reading back with GetWindowTextW
// does not touch it.
int g_setTexts = 0;
WNDPROC g_editProc = nullptr;
// Passes every message on to the edit's former procedure, so the box behaves like a plain edit and
// the count is the sole side effect.
LRESULT CountingEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++g_setTexts;
  return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

class SummaryTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // A fatal failure here keeps the test body from running, so the tests may use the model
    // without checking for it.
    ASSERT_TRUE(LoadModel("summary.zmd"));
    g_setTexts = 0;
  }
  // A multi-line edit standing for the control of page pageId.
  ControlDescriptor* Box(uint16_t pageId, uint16_t id) {
    DialogDescriptor* page = DialogFindById(&inst_, pageId);
    // The child needs a parent window, and a page that is already open is used again. The page
    // must exist in the model, as its pointer is read at once.
    if (page->hwnd == nullptr) OpenPage(pageId);
    ControlDescriptor* c = Child(page, id, u"EDIT", ES_MULTILINE | ES_READONLY, 0, 300);
    // One global keeps the former procedure, which is enough because the hooked windows are of the
    // same class, EDIT.
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(c->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingEdit)));
    return c;
  }
  std::u16string Built(uint16_t pageId, ControlDescriptor* c, SummaryCounts* counts = nullptr) {
    BuildSettingsSummary(&inst_, DialogFindById(&inst_, pageId), c, counts);
    // The list capacity plus a terminator, so a text of full length is not cut when read back.
    std::vector<WCHAR> text(kSummaryListChars + 1, 0);
    GetWindowTextW(c->hwnd, text.data(), static_cast<int>(text.size()));
    return text.data();
  }
  std::u16string String(uint32_t id) {
    // Zeroed first, so an id that loads nothing gives an empty string.
    WCHAR text[1025] = {};
    ResLoadString(&inst_, id, text, 1025, 1);
    return text;
  }
  // Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
  // in "aaa". The part must not be empty, or every position would match.
  static size_t Count(const std::u16string& text, const std::u16string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void SetText(uint32_t id, const char16_t* text) { ItemSetString(&inst_, ItemFind(&inst_, id), text); }
  // A control of its own with a list of entries.
  ControlDescriptor* ListBox(std::vector<ExtraChoiceRow> rows) {
    // The rows move into the fixture because the control keeps a pointer to them during later
    // builds. There is one such store, so a test can have one list at a time.
    rows_ = std::move(rows);
    // Taken before the closing zero row is added, so that row is not counted: two entries give
    // count 2 and three stored rows.
    const auto count = static_cast<uint16_t>(rows_.size());
    rows_.push_back({{0, 0, 0}});
    // The row pointer is taken after the last push_back, which may move the vector's storage.
    extra_ = ExtraChoice{{kExtraChoice}, 0, 0, 0, 0, count, 0, rows_.data()};
    ControlDescriptor* c = Box(1020, 2248);
    c->extra = &extra_;
    return c;
  }
  std::vector<ExtraChoiceRow> rows_;
  ExtraChoice extra_{};
};

TEST_F(SummaryTest, TheVersionListEndsWithTheUserCodeOrAnEmptyLine) {
  ControlDescriptor* box = Box(4027, 3086);
  SetText(Item::zdmSystemVersion, u"1.2");
  SetText(Item::zdmEmulationVersion, u"3.4");
  struct Case {
    const char16_t* userCode;
    std::u16string ending;
  } const cases[] = {
      {u"4711", String(13335) + u"4711"},
      {u"", String(13334) + u"3.4\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SetText(Item::zdmUserCode, c.userCode);
    const std::u16string text = Built(4027, box);
    // Keeps the subtraction below from wrapping when the text is shorter than the expected ending.
    ASSERT_GE(text.size(), c.ending.size());
    EXPECT_EQ(text.substr(text.size() - c.ending.size()), c.ending);
    EXPECT_EQ(text.substr(0, String(13331).size()), String(13331));
  }
}

TEST_F(SummaryTest, TheStampEntriesFollowTheWatermarkKind) {
  ControlDescriptor* box = Box(1007, 2148);
  ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 1);
  struct Case {
    uint64_t kind;
    size_t stamps;           // lines labelled 1021
    bool text, image, overlay;  // 1022, 1034, 1035
  } const cases[] = {{1, 1, true, false, false}, {2, 1, false, true, false}, {3, 0, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ItemSetValue(&inst_, Item::zdmWmKind, c.kind);
    const std::u16string text = Built(1007, box);
    // The leading line feed restricts the count to labels at the start of a line, so the same
    // words inside another line do not count.
    EXPECT_EQ(Count(text, u"\n" + String(1021)), c.stamps);
    EXPECT_EQ(text.find(String(1022)) != std::u16string::npos, c.text);
    EXPECT_EQ(text.find(String(1034)) != std::u16string::npos, c.image);
    EXPECT_EQ(text.find(String(1035)) != std::u16string::npos, c.overlay);
    // The watermark switch is on: its line shows the switch itself, on.
    EXPECT_NE(text.find(String(256) + String(370)), std::u16string::npos);
  }
  // With the switch at 0 the line shows the switch's own text, off.
  ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 0);
  const std::u16string text = Built(1007, box);
  EXPECT_NE(text.find(String(256) + String(371)), std::u16string::npos);
  EXPECT_EQ(Count(text, u"\n" + String(1021)), 0u);
}

TEST_F(SummaryTest, TheUnitLabelFollowsTheRegion) {
  // Both unit labels are listed on purpose: whichever one an entry names, the settings decide
  // which is printed, so both lines come out alike.
  ControlDescriptor* box = ListBox({{{13440, 0, 0}}, {{13628, 0, 0}}});
  struct Case {
    uint64_t driverType, locale;
    uint32_t label;
  } const cases[] = {{1, 1, 13628}, {0, 1, 13440}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmDriverType, c.driverType);
    ItemSetValue(&inst_, Item::zdmLocaleID, c.locale);
    EXPECT_EQ(Built(1020, box), String(c.label) + u"\r\n" + String(c.label));
  }
}

TEST_F(SummaryTest, ALongListEndsWithTheEtcLine) {
  // Each line is a 1024-character message: the tenth leaves less than 256.
  ControlDescriptor* box = ListBox(std::vector<ExtraChoiceRow>(40, ExtraChoiceRow{{14006, 0, 0}}));
  const std::u16string text = Built(1020, box);
  ASSERT_GT(text.size(), std::u16string(kEtcLine).size());
  EXPECT_EQ(text.substr(text.size() - std::u16string(kEtcLine).size()), kEtcLine);
  EXPECT_LT(text.size(), kSummaryListChars);
  // The lower bound is 10240 - 256 - 1026 = 8958, the last figure being a full line with its
  // break. It catches a list that is cut off too early.
  EXPECT_GT(text.size(), kSummaryListChars - 256 - 1026);
}

TEST_F(SummaryTest, TheDeviceOptionsAndTraysBlocks) {
  DialogDescriptor* options = OpenPage(1011);
  ControlDescriptor* view = Control(1011, 2166);
  // The node is set by hand for the options block and put back to null at the end of the test.
  view->node = InstFeatureByKeyword(&inst_, view->keywordId);
  ASSERT_NE(view->node, nullptr);
  ControlDescriptor* box = ListBox({{{13442, 0, 0}}, {{13444, 0, 0}}});
  // The lock items of the trays follow one another, so adding 1 reaches the second tray.
  ItemSetCodeById(&inst_, Item::zdmTrayLock0 + 1, 1);
  struct Case {
    uint64_t upperBin, duplex;
    bool option147, tray3;
  } const cases[] = {{1, 0, true, true}, {0, 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upperBin);
    ItemSetCodeById(&inst_, Item::zdmOutputOptionTypeUpperBin, c.upperBin);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex);
    const std::u16string text = Built(1020, box);
    // Breaks on both sides make this match a whole line and not a part of a longer option name.
    EXPECT_EQ(text.find(u"\r\n" + String(147) + u"\r\n") != std::u16string::npos, c.option147) << "option 147";
    EXPECT_EQ(text.find(String(5) + u"\r\n") != std::u16string::npos, c.tray3) << "tray 3";
    // Tray 2 (index 1) is locked, tray 1 is not.
    EXPECT_NE(text.find(String(3) + u"\r\n"), std::u16string::npos);
    EXPECT_EQ(Count(text, String(13448) + String(370)), 1u);
    EXPECT_EQ(text.substr(0, String(13442).size()), String(13442));
  }
  view->node = nullptr;
  (void)options;
}

TEST_F(SummaryTest, ABoxWithoutAListShowsItsOwnTextWithLineBreaks) {
  ControlDescriptor* box = Box(4032, 3164);
  SetWindowTextW(box->hwnd, u"first\\nsecond\\nthird");
  // The text set just above was counted as well, so the count restarts here.
  g_setTexts = 0;
  EXPECT_EQ(Built(4032, box), u"first\r\nsecond\r\nthird");
  EXPECT_EQ(g_setTexts, 1);
  // Nothing changed: the window is left alone.
  EXPECT_EQ(Built(4032, box), u"first\r\nsecond\r\nthird");
  EXPECT_EQ(g_setTexts, 1);
}

TEST_F(SummaryTest, ASecondRefreshWithTheSameSettingsSetsNoText) {
  ControlDescriptor* box = Box(1007, 2148);
  Built(1007, box);
  EXPECT_EQ(g_setTexts, 1);
  Built(1007, box);
  Built(1007, box);
  EXPECT_EQ(g_setTexts, 1);
  // Flips the switch whatever value the model starts with, so the new text is sure to differ.
  ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, ItemGetValue(&inst_, Item::zdmFuncSelectWaterMark) ^ 1);
  Built(1007, box);
  EXPECT_EQ(g_setTexts, 2);
}

TEST_F(SummaryTest, OnlyTheStatusListOfPage1020IsBuiltByRowSeven) {
  ControlDescriptor* box = Box(1020, 2248);
  DialogDescriptor* page = DialogFindById(&inst_, 1020);
  struct Case {
    UINT message;
    int texts;
  } const cases[] = {{WM_COMMAND, 0}, {WM_INITDIALOG, 0}, {WM_PAINT, 1}};
  for (const Case& c : cases) {
    g_setTexts = 0;
    // Emptied before each message: a build that finds its own text already shown would set nothing
    // and look like no build at all.
    SetWindowTextW(box->hwnd, u"");
    g_setTexts = 0;
    EXPECT_EQ(SummaryHandleControl(&inst_, page, box, c.message, MAKEWPARAM(9999, 0), 0, nullptr), 0);
    EXPECT_EQ(g_setTexts, c.texts) << c.message;
  }
  // Another page: not row 7's.
  g_setTexts = 0;
  // Same box and same message as the case that builds, so the page alone makes the difference.
  EXPECT_EQ(SummaryHandleControl(&inst_, DialogFindById(&inst_, 1007), box, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(g_setTexts, 0);
}

TEST_F(SummaryTest, TheCountsNameTheTablesThatLeftEntriesOut) {
  ControlDescriptor* box = Box(1007, 2148);
  ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 0);
  ItemSetValue(&inst_, Item::zdmFuncSelectMargin, 0);
  SummaryCounts counts;
  Built(1007, box, &counts);
  EXPECT_GT(counts.leftOut[1], 0);  // the margin lines
  EXPECT_GT(counts.leftOut[2], 0);  // the text stamp lines
  EXPECT_GT(counts.leftOut[3], 0);  // the counted stamp lines
  // A table that dropped nothing stays at its initial zero.
  EXPECT_EQ(counts.leftOut[8], 0);
}

}  // namespace

namespace {

TEST_F(SummaryTest, TheSystemKindEntriesFollowTheSystemKindItem) {
  // The tray-source choice of the option page is bound to keyword 707; the
  // system kind is item 707 and nothing else decides. A printed entry that
  // is not the last ends with a line break.
  ControlDescriptor* box = ListBox({{{1057, 0, 0}}, {{1148, 0, 0}}, {{1103, 0, 0}}});
  struct Case {
    uint64_t kind;
    std::u16string text;
  } const cases[] = {
      {0, u""},
      {1, String(1057) + u"\r\n" + String(1148) + u"\r\n"},
      {2, String(1148) + u"\r\n" + String(1103)},
      {3, String(1103)},
  };
  // Repeats the cases with each tray source to show that this item has no influence.
  for (uint64_t source : {0u, 1u, 2u}) {
    ItemSetValue(&inst_, 1547, source);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", source " << source);
      ItemSetValue(&inst_, Item::zdmOSKind, c.kind);
      EXPECT_EQ(Built(1020, box), c.text);
    }
  }
}

TEST_F(SummaryTest, ATextSettingWithoutAFeatureShowsItsText) {
  // The driver version has no feature in the model: its line is its text.
  ASSERT_EQ(InstFeatureByKeyword(&inst_, 1217), nullptr);
  ControlDescriptor* box = ListBox({{{13332, 0, 1217}}});
  // An empty version still prints its label; the line is not left out.
  for (const char16_t* version : {u"2.5.1", u""}) {
    SetText(Item::wdmDriverVersion, version);
    EXPECT_EQ(Built(1020, box), String(13332) + version);
  }
}

TEST_F(SummaryTest, EveryLabelOfTheThreeListsHasItsText) {
  // The labels of the status, version and preset lists and of the blocks.
  constexpr uint32_t kLabels[] = {
      240,   241,   1101,  1105,  1106,  13041, 1202,  1112,  244,   1114,  1115,  1121,  1122,  1123,  1124,
      13331, 13332, 13001, 13002, 13333, 13334, 13335, 1001,  1003,  1004,  253,   1006,  1007,  1008,  13121,
      1201,  1020,  256,   1021,  1022,  1023,  1024,  1025,  1026,  1027,  1028,  1029,  1030,  1031,  1032,
      1033,  1034,  1035,  1036,  258,   1037,  1038,  1039,  1040,  1041,  1042,  1043,  1044,  1045,  1046,
      1047,  1048,  1049,  1050,  13122, 13567, 13363, 13124, 13126, 13127, 13128, 13129, 1054,  1055,  1056,
      1057,  13442, 13444, 13446, 13447, 13448, 13440, 13628};
  // A label without a string would otherwise just print as nothing, so the failing id is given in
  // the message.
  for (uint32_t label : kLabels) EXPECT_NE(String(label), u"") << label;
}

}  // namespace
