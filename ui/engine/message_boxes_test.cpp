/*
 * Runs the message functions against a scripted user interface: each test queues the answer a box
 * is to get, shows the message and reads text, caption, owner and type from a journal. Resetting
 * the script before a call keeps the journal to that call's boxes. The first tests pass whole
 * requests, valid, invalid and very long; the later ones cover the shortcuts, the system-error box
 * and the status window. The expected texts rest on the strings of the English resource module.
 */
#include "ui/engine/message_boxes.h"

#include "platform/shell.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

// Messages of the English resource module.
constexpr uint16_t kPlainText = 14001;    // "The settings could not be saved."
constexpr uint16_t kNumbersText = 14002;  // "Firmware %d-%d-%d is needed for this setting."
// Has both kinds of conversion, so a request with one kind of argument shows that the other
// conversion stays as it is.
constexpr uint16_t kTextAndNumber = 14003;  // "%s and %d"
constexpr uint16_t kCaption = 14004;      // "Printer settings"
constexpr uint16_t kStatusText = 14005;   // "Saving the settings..."
constexpr uint16_t kLongText = 14006;     // 1024 characters

class MessageBoxesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    HostUiScriptReset();
  }
  void TearDown() override {
    // Read before the reset, which starts the script afresh; an error recorded during the test
    // fails it here.
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
    EngineTest::TearDown();
  }
  // Shows the request answered with OK; the boxes the journal then holds.
  std::vector<HostMessageBoxRecord> Show(const MessageRequest* request, int* answer, HWND owner = nullptr) {
    // Without this reset a second call in one test would also see the boxes of the first.
    HostUiScriptReset();
    HostUiScriptSet({HostUiStep::Answer(IDOK)});
    *answer = DlgShowMessageRequest(&inst_, request, owner);
    return HostMessageBoxJournal();
  }
  static std::u16string Printer() { return kHostSamplePrinterName; }
};

TEST_F(MessageBoxesTest, TheMessageIsBuiltFromItsParts) {
  const uint16_t three[] = {3, 4, 5};
  // Nine numbers exceed the limit of 8, so the count falls to 1 and the first number alone, 7, is
  // used; the other two fields keep their "%d".
  const uint16_t nine[] = {7, 1, 2, 3, 4, 5, 6, 8, 9};
  // 65535 would read -1 if the numbers were taken as signed.
  const uint16_t big[] = {65535, 255};
  // The request is filled in member order: text, caption, icon, buttons, header, kind, count,
  // arguments, footer. A caption id of 0 goes with Printer() as the expected caption, while the id
  // 9999, which has no string, goes with an empty one.
  struct Case {
    const char* name;
    MessageRequest request;
    std::u16string text;
    std::u16string caption;
  } cases[] = {
      {"header and footer", {kPlainText, 0, 48, 0, u"H", 0, 0, nullptr, u"F"},
       u"H\r\n\r\nThe settings could not be saved.\r\n\r\nF\r\n\r\n", Printer()},
      {"three numbers", {kNumbersText, kCaption, 48, 0, nullptr, kMessageArgNumbers, 3, three, nullptr},
       u"Firmware 3-4-5 is needed for this setting.", u"Printer settings"},
      {"fewer numbers than fields", {kNumbersText, 0, 0, 0, nullptr, kMessageArgNumbers, 2, three, nullptr},
       u"Firmware 3-4-%d is needed for this setting.", Printer()},
      {"more than eight numbers: the first alone", {kNumbersText, 0, 0, 0, nullptr, kMessageArgNumbers, 9, nine, nullptr},
       u"Firmware 7-%d-%d is needed for this setting.", Printer()},
      {"numbers are unsigned 16 bits", {kNumbersText, 0, 0, 0, nullptr, kMessageArgNumbers, 2, big, nullptr},
       u"Firmware 65535-255-%d is needed for this setting.", Printer()},
      {"a text and a further conversion", {kTextAndNumber, 0, 0, 0, nullptr, kMessageArgText, 0, u"x", nullptr},
       u"x and %d", Printer()},
      {"kind 1 without a text", {kTextAndNumber, 0, 0, 0, nullptr, kMessageArgText, 0, nullptr, nullptr},
       u"%s and %d", Printer()},
      {"a text where numbers are asked", {kNumbersText, 0, 0, 0, nullptr, kMessageArgText, 0, u"x", nullptr},
       u"Firmware %d-%d-%d is needed for this setting.", Printer()},
      {"a missing caption string", {kPlainText, 9999, 0, 0, nullptr, 0, 0, nullptr, nullptr},
       u"The settings could not be saved.", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int answer = 0;
    const auto boxes = Show(&c.request, &answer);
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, c.caption);
    // Icon and buttons reach the box joined in one value, with nothing added.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(c.request.icon | c.request.buttons));
  }
}

TEST_F(MessageBoxesTest, InvalidRequestsShowNoBox) {
  const uint16_t numbers[] = {1};
  // Each request breaks one rule of the validity check. The second shows that a count of 0 is
  // refused even without an array, the last that a kind other than 1 or 2 is refused when
  // arguments are given.
  struct Case {
    const char* name;
    MessageRequest request;
  } cases[] = {
      {"numbers with a count of 0", {kNumbersText, 0, 0, 0, nullptr, kMessageArgNumbers, 0, numbers, nullptr}},
      {"numbers of kind 2 without arguments, count 0", {kNumbersText, 0, 0, 0, nullptr, kMessageArgNumbers, 0, nullptr, nullptr}},
      {"arguments without a kind", {kNumbersText, 0, 0, 0, nullptr, 0, 1, numbers, nullptr}},
      {"arguments of an unknown kind", {kNumbersText, 0, 0, 0, nullptr, 3, 1, numbers, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No answer is queued, because no box may appear; 0 is the result of the refusal, not of a
    // button.
    HostUiScriptReset();
    EXPECT_EQ(DlgShowMessageRequest(&inst_, &c.request, nullptr), 0);
    EXPECT_TRUE(HostMessageBoxJournal().empty());
  }
  EXPECT_EQ(DlgShowMessageRequest(&inst_, nullptr, nullptr), 0);
  EXPECT_TRUE(HostMessageBoxJournal().empty());
}

TEST_F(MessageBoxesTest, LongPartsAreShownWhole) {
  // A message at its 1024-character limit with a header and a footer as long.
  const std::u16string header(1024, u'h');
  const std::u16string footer(1024, u'f');
  std::u16string message;
  const std::u16string sentence = u"The settings of this printer could not be saved. ";
  while (message.size() < 1024) message += sentence;
  // The sentence has 49 characters; 21 of them make 1029, and the last 5 are cut off to match the
  // resource string.
  message.resize(1024);
  MessageRequest request{kLongText, 0, 48, 0, header.c_str(), 0, 0, nullptr, footer.c_str()};
  int answer = 0;
  const auto boxes = Show(&request, &answer);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, header + u"\r\n\r\n" + message + u"\r\n\r\n" + footer + u"\r\n\r\n");
  // A text argument of 2000 characters fills the format whole as well.
  const std::u16string text(2000, u't');
  // The 1024-character limit holds for the loaded format alone; the argument is added to a string
  // that grows as needed.
  MessageRequest withText{kTextAndNumber, 0, 0, 0, nullptr, kMessageArgText, 0, text.c_str(), nullptr};
  const auto more = Show(&withText, &answer);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].text, text + u" and %d");
}

TEST_F(MessageBoxesTest, TheShortcutsTakeTheirStyleAndTheActiveWindow) {
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  // The shortcuts fall back to the active window when given none, so one has to be active and
  // known before the cases run.
  SetActiveWindow(owner);
  ASSERT_EQ(GetActiveWindow(), owner);
  // Neither visible nor activated, so a box owned by it proves that a given window wins over the
  // active one.
  HWND other = CreateWindowExW(0, u"STATIC", u"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The script field is the answer queued for the box and the answer field what the shortcut must
  // return. The calls are wrapped in lambdas so that they run inside the loop, after the script is
  // set.
  struct Case {
    const char* name;
    std::function<int()> show;
    int script;
    int answer;
    HWND owner;
    UINT type;
    std::u16string text;
  } cases[] = {
      {"ok", [&] { return DlgMessageOk(&inst_, nullptr, kPlainText); }, IDOK, IDOK, owner, MB_OK | 48,
       u"The settings could not be saved."},
      {"ok and cancel", [&] { return DlgMessageOkCancel(&inst_, other, kPlainText); }, IDCANCEL, IDCANCEL, other,
       MB_OKCANCEL | 48, u"The settings could not be saved."},
      {"with a text", [&] { return DlgMessageWithText(&inst_, nullptr, kTextAndNumber, u"Tray 2"); }, IDOK, IDOK,
       owner, MB_OK | 48, u"Tray 2 and %d"},
      {"styled", [&] { return DlgMessageStyled(&inst_, nullptr, kPlainText, MB_ICONQUESTION, MB_YESNO); }, IDNO,
       IDNO, owner, MB_YESNO | MB_ICONQUESTION, u"The settings could not be saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    HostUiScriptSet({HostUiStep::Answer(c.script)});
    // The answer is passed through unchanged, as with IDCANCEL and IDNO, and not reduced to yes or
    // no.
    EXPECT_EQ(c.show(), c.answer);
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, c.owner);
    EXPECT_EQ(boxes[0].type, c.type);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, Printer());
  }
  DestroyWindow(other);
  DestroyWindow(owner);
}

TEST_F(MessageBoxesTest, SystemErrorsShowTheSystemsText) {
  WCHAR expected[256] = {};
  // The expected text is asked from the system itself, so the test does not depend on its wording
  // or language.
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, expected, 256, nullptr), 0u);
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  EXPECT_EQ(DlgShowSystemError(&inst_, 5, nullptr), 1);
  auto boxes = HostMessageBoxJournal();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].caption, Printer());
  // 0x30 is the warning icon with a plain OK button, since MB_OK is 0.
  EXPECT_EQ(boxes[0].type, 0x30u);
  HostUiScriptReset();
  // Bit 29 is set, which Windows leaves to application-defined codes, so the system has no text
  // for it. The result is still 1, though no box is shown.
  EXPECT_EQ(DlgShowSystemError(&inst_, 0x2000FFFF, nullptr), 1);
  EXPECT_TRUE(HostMessageBoxJournal().empty());
}

TEST_F(MessageBoxesTest, TheStatusWindowShowsItsTextUnderThePrinterName) {
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  SetActiveWindow(owner);
  HWND status = DlgOpenStatusWindow(&inst_, nullptr, kStatusText);
  ASSERT_NE(status, nullptr);
  WCHAR text[128] = {};
  GetWindowTextW(status, text, 128);
  EXPECT_EQ(std::u16string(text), Printer());
  GetDlgItemTextW(status, kStatusWindowText, text, 128);
  EXPECT_EQ(std::u16string(text), u"Saving the settings...");
  // The window was opened without naming an owner; it takes the window that was active.
  EXPECT_EQ(GetWindow(status, GW_OWNER), owner);
  EXPECT_TRUE(DlgCloseStatusWindow(nullptr, status));
  EXPECT_FALSE(IsWindow(status));
  // Closing a second time reports failure, because the handle no longer names a window.
  EXPECT_FALSE(DlgCloseStatusWindow(nullptr, status));
  // Without the resource DLL there is no window.
  std::filesystem::remove(root_.Host(HostDriverFolder() + u"ZELTRSUS.DLL"));
  // Makes the instance let go of the module it has been using, so that the next call has to look
  // for the deleted file.
  ResFreeLibrary(&inst_);
  EXPECT_EQ(DlgOpenStatusWindow(&inst_, nullptr, kStatusText), nullptr);
  DestroyWindow(owner);
}

}  // namespace
