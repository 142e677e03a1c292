/*
 * Drives the authentication pages, and some paste and password handling of the print pages, by
 * sending window messages and checking the answer, the stored items, the change flags and the
 * focus. The fixture loads a model and binds its controls; most tests then walk a table of cases
 * against one page. Modal dialogs and message boxes are answered by a script that must be set
 * before the message that opens them, because that call returns only when they are closed. The
 * cases of a table share the instance, so each one sets the state it depends on before it sends.
 */
#include "ui/features/auth_pages.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "settings/model/item_store.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_messages.h"
#include "ui/features/features_fixture_test.h"
#include "ui/services/job_glue.h"

namespace {

using Log = std::vector<std::string>;

// Adds to the feature fixture a bound model, a plug-in that tests install on demand, and helpers
// for the clipboard and sheet notifications. Script and plug-in log are cleared at the start so
// that nothing carries over from another test.
class AuthPageTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // A failed ASSERT leaves only this function, so the binding below is not tried on a model that
    // did not load.
    ASSERT_TRUE(LoadModel("sample.zmd"));
    // A sheet binds the tables at its first page; later pages keep the flags.
    PageBindControls(&inst_, nullptr);
    GiveUndoCopies();
    vrkjc::ClearLog();
    HostUiScriptReset();
  }
  void TearDown() override {
    // Closes the plug-in job before the base fixture takes the instance down, even if a test
    // stopped halfway.
    PluginJobClose(&inst_);
    HostUiScriptReset();
    FeatureTest::TearDown();
  }
  // Only the test that reads the plug-in's calls needs this.
  void InstallPlugin() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  }
  // Puts raw ANSI bytes (with their terminator) on the clipboard, or
  // empties it.
  static void Clip(const std::string* bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (bytes != nullptr) {
      // One byte more than the text, for the terminator at which JobClipboardText cuts its copy.
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size() + 1);
      auto* at = static_cast<char*>(GlobalLock(block));
      std::memcpy(at, bytes->c_str(), bytes->size() + 1);
      GlobalUnlock(block);
      // On success the system owns the block from here on, so it must not be freed or written to.
      SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
  }
  // Sends a sheet notification with a null control, the form in which the page itself is
  // addressed. The header lives on the stack, which suffices because the call finishes before it
  // goes out of scope.
  int Notify(DialogDescriptor* page, UINT code) {
    NMHDR header{};
    header.hwndFrom = GetParent(page->hwnd);
    header.code = code;
    return Send(page, nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  bool KeyFlag() { return (InstGetChangeFlags(&inst_) & kChangeNetworkKey) != 0; }
};

// The fields differ in what they take: a colon or a quote is refused in the user name (3003) but
// passes in the password (3006). The rows 0x1F, 0x7F and '~' sit at the edges of the printable
// range 32 to 126.
TEST_F(AuthPageTest, KeystrokesPassOnlyWhatEachFieldAccepts) {
  struct Case {
    uint16_t dialog, edit;
    WPARAM ch;
    int swallowed;
  } const cases[] = {
      {4019, 2988, u'a', 0},   {4019, 2988, u'"', 0},  {4019, 2988, u'~', 0},  {4019, 2988, VK_BACK, 0},
      {4019, 2988, 0x1F, 1},   {4019, 2988, 0x7F, 1},  {4019, 2988, 0xE9, 1},  {4020, 2996, u':', 0},
      {4020, 2996, u'\t', 1},  {4020, 2996, 0x7F, 1},  {4021, 2999, u' ', 0},  {4021, 2999, u'\r', 1},
      {4022, 3003, u'b', 0},   {4022, 3003, u':', 1},  {4022, 3003, u'"', 1},  {4022, 3003, VK_BACK, 0},
      {4022, 3003, 0x3042, 1}, {4022, 3006, u':', 0},  {4022, 3006, u'"', 0},  {4022, 3006, 0x01, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << "/" << c.edit << " " << c.ch);
    // The descriptors come straight from the model and no page is opened, as judging a character
    // needs no window.
    DialogDescriptor* page = DialogFindById(&inst_, c.dialog);
    ASSERT_NE(page, nullptr);
    ControlDescriptor* edit = DialogFindControlById(&inst_, page, c.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Send(page, edit, WM_CHAR, c.ch), c.swallowed);
  }
}

TEST_F(AuthPageTest, PastesIntoSecretFieldsAreSwallowedAndAUserNameOnlyWhenItIsClean) {
  // Code page 932 makes 0x82 a lead byte, which the double-byte text among the refused ones
  // depends on.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  DialogDescriptor* advanced = DialogFindById(&inst_, 4019);
  DialogDescriptor* login = DialogFindById(&inst_, 4022);
  ASSERT_NE(advanced, nullptr);
  ASSERT_NE(login, nullptr);
  const std::string clean = "alice.smith@example";
  // The colon is byte 129, one past the 128 that are scanned, so this paste is let through. Its
  // counterpart among the refused texts has 127 letters and the colon as byte 128, the last one
  // examined.
  const std::string longTail = std::string(128, 'a') + ":";
  struct Case {
    const char* name;
    DialogDescriptor* page;
    uint16_t edit;
    const std::string* clip;  // null: no text on the clipboard
    int swallowed;
  } const cases[] = {
      {"key, clean text", advanced, 2988, &clean, 1},
      {"password, clean text", login, 3006, &clean, 1},
      {"password, no text", login, 3006, nullptr, 1},
      {"user name, clean", login, 3003, &clean, 0},
      {"user name, no text", login, 3003, nullptr, 0},
      {"user name past the 128 scanned bytes", login, 3003, &longTail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip(c.clip);
    EXPECT_EQ(Send(c.page, DialogFindControlById(&inst_, c.page, c.edit), WM_PASTE), c.swallowed);
  }
  // Texts refused as a user name.
  const std::vector<std::string> refused = {"a:b", "say \"hi\"", "ab\x82\xA0", std::string(127, 'a') + ":", "\t"};
  // Each text fails for one reason: a colon, quotes, a double-byte character, a colon in the last
  // scanned byte, or a control character.
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    Clip(&text);
    EXPECT_EQ(Send(login, DialogFindControlById(&inst_, login, 3003), WM_PASTE), 1);
  }
}

TEST_F(AuthPageTest, TheKeyFlagComesWithTheFocusAndGoesWithAReset) {
  DialogDescriptor* page = OpenPage(4019);
  ControlDescriptor* key = DialogFindControlById(&inst_, page, 2988);
  // Starts from a cleared flag, so that its presence afterwards can only come from the focus
  // message.
  InstClearChangeFlags(&inst_, kChangeNetworkKey);
  EXPECT_EQ(Send(page, key, WM_SETFOCUS), 0);
  EXPECT_TRUE(KeyFlag());
  EXPECT_EQ(Notify(page, PSN_RESET), 0);
  EXPECT_FALSE(KeyFlag());
}

// Walks the ways through an apply. With both switches on and a touched key, "k1" against "k1" is
// accepted and clears the flag; "k1" against "k2" shows a box, empties the key and leaves the flag
// set. A cancel ends like the mismatch but without a box. The other rows expect no dialog.
TEST_F(AuthPageTest, ApplyingTheAdvancedPageConfirmsATouchedKey) {
  struct Case {
    const char* name;
    uint64_t mode, secure;
    bool touched;
    std::u16string key;
    int answer;  // of dialog 4021: IDOK with again typed, IDCANCEL; 0: no dialog expected
    std::u16string again;
    int result;
    LONG_PTR msgResult;
    bool boxShown;
    bool flagAfter;
    std::u16string keyAfter;
  } const cases[] = {
      {"match", 1, 1, true, u"k1", IDOK, u"k1", 0, 0, false, false, u"k1"},
      {"mismatch", 1, 1, true, u"k1", IDOK, u"k2", 1, PSNRET_INVALID_NOCHANGEPAGE, true, true, u""},
      {"cancelled", 1, 1, true, u"k1", IDCANCEL, u"k1", 1, PSNRET_INVALID_NOCHANGEPAGE, false, true, u""},
      {"secure mode off", 1, 0, true, u"k1", 0, u"", 0, 0, false, false, u"k1"},
      {"authentication off", 0, 1, true, u"k1", 0, u"", 0, 0, false, false, u"k1"},
      {"empty key", 1, 1, true, u"", 0, u"", 0, 0, false, false, u""},
      {"key never touched", 1, 1, false, u"k1", 0, u"", 0, 0, false, false, u"k1"},
  };
  DialogDescriptor* page = OpenPage(4019);
  ControlDescriptor* key = DialogFindControlById(&inst_, page, 2988);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, c.mode);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, c.secure);
    SetItemText(Item::wdmAuthenticationNetworkKey, c.key);
    // A leftover second copy; the check inside the dialog must find it emptied, otherwise an old
    // entry could take part in the comparison.
    SetItemText(Item::wdmChkAuthenticationNetworkKey, u"stale");
    InstClearChangeFlags(&inst_, kChangeNetworkKey);
    // The focus message is what marks the key as touched; a row without it must pass the apply
    // unasked.
    if (c.touched) Send(page, key, WM_SETFOCUS);
    int asked = 0;
    std::vector<HostUiStep> steps;
    if (c.answer != 0) {
      // Runs while the second dialog is open: it proves that dialog 4021 came up, then stores the
      // second entry as if it had been typed. The click that follows closes the dialog.
      steps.push_back(HostUiStep::Check([&] {
        ++asked;
        EXPECT_EQ(inst_.currentDialogId, 4021);
        EXPECT_EQ(ItemText(Item::wdmChkAuthenticationNetworkKey), u"");
        SetItemText(Item::wdmChkAuthenticationNetworkKey, c.again);
      }));
      steps.push_back(HostUiStep::Click(c.answer));
    }
    // The box appears after the dialog has closed, so its answer comes last in the script.
    if (c.boxShown) steps.push_back(HostUiStep::Answer(IDOK));
    HostUiScriptSet(steps);
    // 77 is neither of the expected results, so a match below shows that the handler wrote the
    // value itself.
    SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, 77);
    EXPECT_EQ(Notify(page, PSN_APPLY), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
    // An untouched key leaves the message result alone, so only touched rows are compared.
    if (c.touched) EXPECT_EQ(GetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT), c.msgResult);
    const std::vector<std::u16string> boxes = Boxes();
    EXPECT_EQ(boxes, c.boxShown ? std::vector<std::u16string>{String(12014)} : std::vector<std::u16string>{});
    if (c.boxShown && !HostMessageBoxJournal().empty()) {
      const HostMessageBoxRecord box = HostMessageBoxJournal().front();
      EXPECT_EQ(box.owner, page->hwnd);
      EXPECT_EQ(box.caption, std::u16string(IniGetPrinterSection(&inst_)));
      EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
    // After a refusal the flag must survive, so that the next apply looks at the key again.
    EXPECT_EQ(KeyFlag(), c.flagAfter);
    EXPECT_EQ(ItemText(Item::wdmAuthenticationNetworkKey), c.keyAfter);
    // The second copy of the key never outlives the comparison.
    if (c.answer != 0) EXPECT_EQ(ItemText(Item::wdmChkAuthenticationNetworkKey), u"");
  }
}

TEST_F(AuthPageTest, TheSwitchesActOnlyWhenTheirCheckStateAndValueDisagree) {
  DialogDescriptor* page = OpenPage(4019);
  // Gives the descriptor a real check box window, because the handler reads the state from the
  // window and not from the item.
  ControlDescriptor* check = Child(page, 2985, u"BUTTON", BS_AUTOCHECKBOX, 0, 20);
  SettingItem* bound = check->item;
  // Ties the control to an item the test can set, so that value and check state can be made to
  // disagree. The original binding is put back at the end.
  check->item = ItemFind(&inst_, Item::zdmPrnFuncAuthenticationMode);
  struct Case {
    UINT state;
    uint64_t value;
    int answer;  // 1: the check box's command ran and the message is taken
  } const cases[] = {
      {BST_CHECKED, 0, 1},
      {BST_CHECKED, 1, 0},
      {BST_UNCHECKED, 1, 1},
      {BST_UNCHECKED, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state * 10 + c.value);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, c.value);
    // Sets the state without a click, so the command sent below is the only one the page gets.
    CheckDlgButton(page->hwnd, 2985, c.state);
    EXPECT_EQ(Send(page, check, WM_COMMAND, MAKEWPARAM(2985, BN_CLICKED), reinterpret_cast<LPARAM>(check->hwnd)),
              c.answer);
  }
  check->item = bound;
}

// Checks which texts survive an OK and what reaches the plug-in. A refused OK makes no item calls.
// An absent user name shows up as "DeleteItem 9", while an absent password is still sent as
// "SetItem 10". With authentication off no second entry is asked for, and both texts are emptied
// although they were filled in.
TEST_F(AuthPageTest, OkOfTheLoginConfirmsThePasswordAndHandsBothToThePlugin) {
  InstallPlugin();
  struct Case {
    const char* name;
    uint64_t mode;
    std::u16string user, password;
    int answer;  // of dialog 4020; 0: no dialog expected
    std::u16string again;
    int result;
    bool boxShown;
    std::u16string userAfter, passwordAfter;
    Log calls;  // the plug-in's item calls
  } const cases[] = {
      {"both, confirmed", 1, u"alice", u"pw", IDOK, u"pw", 0, false, u"alice", u"pw",
       {"SetItem 9 1 258", "SetItem 10 1 386"}},
      {"mismatch", 1, u"alice", u"pw", IDOK, u"px", 1, true, u"alice", u"", {}},
      {"cancelled", 1, u"alice", u"pw", IDCANCEL, u"pw", 1, false, u"alice", u"", {}},
      {"empty password", 1, u"alice", u"", 0, u"", 0, false, u"alice", u"", {"SetItem 9 1 258", "SetItem 10 1 386"}},
      {"no user name", 1, u"", u"pw", IDOK, u"pw", 0, false, u"", u"pw", {"DeleteItem 9", "SetItem 10 1 386"}},
      {"authentication off", 0, u"alice", u"pw", 0, u"", 0, false, u"", u"", {"DeleteItem 9", "SetItem 10 1 386"}},
  };
  DialogDescriptor* page = OpenPage(4022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // The log grows with each OK, so it is cleared to leave only this row's calls.
    vrkjc::ClearLog();
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, c.mode);
    SetItemText(Item::wdmAuthenticationUserName, c.user);
    SetItemText(Item::wdmAuthenticationPassword, c.password);
    SetItemText(Item::wdmChkAuthenticationPassword, u"stale");
    // A marker value: if it is still there afterwards, the charset was not recorded for that
    // field.
    ItemSetValue(&inst_, Item::zdmAuthUserNameCharSet, 0xEE);
    ItemSetValue(&inst_, Item::zdmAuthPasswordCharSet, 0xEE);
    int asked = 0;
    std::vector<HostUiStep> steps;
    if (c.answer != 0) {
      steps.push_back(HostUiStep::Check([&] {
        ++asked;
        EXPECT_EQ(inst_.currentDialogId, 4020);
        EXPECT_EQ(ItemText(Item::wdmChkAuthenticationPassword), u"");
        SetItemText(Item::wdmChkAuthenticationPassword, c.again);
      }));
      // IDOK leads to the comparison and IDCANCEL skips it, so the cancelled row fails even though
      // its second entry matches.
      steps.push_back(HostUiStep::Click(c.answer));
    }
    if (c.boxShown) steps.push_back(HostUiStep::Answer(IDOK));
    HostUiScriptSet(steps);
    EXPECT_EQ(Send(page, nullptr, WM_COMMAND, IDOK), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(Boxes(), c.boxShown ? std::vector<std::u16string>{String(12013)} : std::vector<std::u16string>{});
    EXPECT_EQ(ItemText(Item::wdmAuthenticationUserName), c.userAfter);
    EXPECT_EQ(ItemText(Item::wdmAuthenticationPassword), c.passwordAfter);
    if (c.answer != 0) EXPECT_EQ(ItemText(Item::wdmChkAuthenticationPassword), u"");
    Log items;
    // Other lines may stand in the log; only setting and deleting items is compared, in the order
    // of the calls.
    for (const std::string& line : vrkjc::ReadLog()) {
      if (line.rfind("SetItem", 0) == 0 || line.rfind("DeleteItem", 0) == 0) items.push_back(line);
    }
    EXPECT_EQ(items, c.calls);
    // The charsets are recorded only for what was sent as present.
    const bool userSent = c.result == 0 && c.mode != 0 && !c.user.empty();
    const bool passwordSent = c.result == 0 && c.mode != 0 && !c.password.empty();
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAuthUserNameCharSet) != 0xEE, userSent);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAuthPasswordCharSet) != 0xEE, passwordSent);
  }
}

TEST_F(AuthPageTest, ARefusalNoticeFocusesTheFieldItNames) {
  DialogDescriptor* page = OpenPage(4022);
  // Real edits are needed here, since JobFocus looks up the child window and does nothing without
  // one.
  ControlDescriptor* user = Child(page, 3003, u"EDIT", 0, 0, 20);
  ControlDescriptor* password = Child(page, 3006, u"EDIT", 0, 30, 20);
  struct Case {
    WPARAM message;
    HWND focus;
  } const cases[] = {{12015, user->hwnd}, {12016, password->hwnd}, {12999, password->hwnd}};
  // The order matters: 12999 names no field, so the focus must still be on the password, where the
  // row before it left it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Send(page, nullptr, kMsgValueRefused, c.message), 1);
    EXPECT_EQ(GetFocus(), c.focus);
  }
}

// Covers edits of pages 1010 and 1019, which AuthPageOwns does not claim. The pairs of rows mark
// the scan limits: in edit 2423 a quote as byte 16 is refused, while as byte 17 it is no longer
// seen.
TEST_F(AuthPageTest, UserIdAndJobTextPastesOfThePrintPages) {
  // The rows with 0x82 need a code page in which that byte leads a double-byte character.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  DialogDescriptor* printType = DialogFindById(&inst_, 1010);
  DialogDescriptor* method = DialogFindById(&inst_, 1019);
  ASSERT_NE(printType, nullptr);
  ASSERT_NE(method, nullptr);
  struct Case {
    DialogDescriptor* page;
    uint16_t edit;
    std::string clip;
    int swallowed;
  } const cases[] = {
      {printType, 2241, "AB12cd", 0},
      {printType, 2241, "AB-12", 1},
      {printType, 2241, "ABCDEFGH-", 0},       // only the first 8 bytes are examined
      {printType, 2241, "ABCDEFG-", 1},        // the eighth byte is examined
      {printType, 2241, "AB\x82\xA0", 1},       // a lead byte within them
      {method, 2245, "plain", 1},            // a password field
      {method, 2423, "say \"hi\"", 1},
      // Each text is scanned up to its limit (16, 65 or 17 bytes) and no further.
      {method, 2423, std::string(15, 'a') + "\"", 1},
      {method, 2423, std::string(16, 'a') + "\"", 0},  // past the 16 scanned bytes
      {method, 2243, std::string(64, 'a') + "\"", 1},
      {method, 2243, std::string(65, 'a') + "\"", 0},
      {method, 3107, std::string(16, 'a') + "\"", 1},
      {method, 3107, std::string(17, 'a') + "\"", 0},
      {method, 2532, std::string(16, 'a') + "\"", 1},
      {method, 3059, std::string(17, 'a') + "\"", 0},
      // A lead byte steps over its trail byte, which may be a quote's value.
      {method, 2532, "a\x82\"b", 0},
      // A lead byte in the last scanned place ends the scan.
      {method, 3058, std::string(16, 'a') + "\x82\"", 0},
      {method, 2423, "clean", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page->dialogId << "/" << c.edit << " " << c.clip);
    Clip(&c.clip);
    ControlDescriptor* edit = DialogFindControlById(&inst_, c.page, c.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Send(c.page, edit, WM_PASTE), c.swallowed);
  }
  // A quote typed into a job text is swallowed; into a password it is not.
  EXPECT_EQ(Send(method, DialogFindControlById(&inst_, method, 2243), WM_CHAR, u'"'), 1);
  // An ordinary letter passes in the same edit, so the refusal above is due to the quote and not
  // to the field.
  EXPECT_EQ(Send(method, DialogFindControlById(&inst_, method, 2243), WM_CHAR, u'a'), 0);
  EXPECT_EQ(Send(method, DialogFindControlById(&inst_, method, 2245), WM_CHAR, u'"'), 0);
}

// The change flag 0x8000000 must appear only when a text change meets a written item and a control
// state of 0. The answer does not depend on that: both change codes give 1 even where the flag
// stays clear, and EN_SETFOCUS gives 0.
TEST_F(AuthPageTest, AnEditedJobPasswordAwaitsItsReentryOnlyWhenWrittenAndEnabled) {
  DialogDescriptor* page = OpenPage(1019);
  ControlDescriptor* edit = Child(page, 2245, u"EDIT", 0, 0, 20);
  SettingItem* bound = edit->item;
  // Binds the edit to the job password's item for this test; binding and control state are saved
  // and put back at the end.
  edit->item = ItemFind(&inst_, Item::zdmJOBPassword);
  ASSERT_NE(edit->item, nullptr);
  const uint16_t state = edit->state;
  struct Case {
    WORD code;
    bool written;
    uint16_t controlState;
    int answer;
    bool flag;
  } const cases[] = {
      {EN_CHANGE, true, 0, 1, true},  {EN_UPDATE, true, 0, 1, true},  {EN_CHANGE, false, 0, 1, false},
      {EN_CHANGE, true, 0x4, 1, false}, {EN_SETFOCUS, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.written << " " << c.controlState);
    // Cleared for each row, since a flag left by the row before would hide a missing one.
    InstClearChangeFlags(&inst_, 0x8000000);
    edit->state = c.controlState;
    if (c.written) {
      edit->item->stateBits |= kItemStateWriteMask;
    } else {
      // Clears just the write bits and keeps the item's other state; the cast makes the inverted
      // mask cover all 64 bits.
      edit->item->stateBits &= ~static_cast<uint64_t>(kItemStateWriteMask);
    }
    EXPECT_EQ(Send(page, edit, WM_COMMAND, MAKEWPARAM(2245, c.code), reinterpret_cast<LPARAM>(edit->hwnd)),
              c.answer);
    EXPECT_EQ((InstGetChangeFlags(&inst_) & 0x8000000) != 0, c.flag);
  }
  edit->state = state;
  edit->item = bound;
}

}  // namespace
