/*
 * Tests the job dialogs by sending their messages to the pages of a loaded model and checking the
 * result, the fields, the change flags, the stored values and the message boxes. Most tests call a
 * page directly through Send or Press; the last two run the modal dialog 1019 from a queue of
 * scripted user steps. Such a queue has to be set before the call that opens a dialog, because
 * that call returns after the dialog has closed. Tests are table driven, and rows share one
 * settings instance, so a loop puts back the fields, flags and values its row depends on before it
 * presses a button.
 */
#include "ui/features/job_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/ui_script.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/rule_messages.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_messages.h"
#include "ui/features/features_fixture_test.h"

namespace {

// The same bit as kChangeJobPassword, written out so that the tests do not follow a change of the
// header's value.
constexpr uint32_t kFlagJobPassword = 0x8000000;

// Adds to the feature fixture short ways to fill fields, ini keys and files and to press a page's
// buttons.
class JobDialogTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    PageBindControls(&inst_, nullptr);
    GiveUndoCopies();
    HostUiScriptReset();
    // "<OS>" expands to this folder and "<OSDRIVE>" to its drive, so the expected paths
    // C:\OSDIR\Spool\n1.dat and C:\Jobs\n1.ymp both rest on this line.
    ASSERT_TRUE(HostSetFact("dir.windows", "C:\\OSDIR"));
  }
  // Drops leftover script steps and faults before the base class tears down, so a test that
  // stopped at a failed assertion hands neither on to the next one.
  void TearDown() override {
    HostUiScriptReset();
    HostFaultClear();
    FeatureTest::TearDown();
  }
  // CtrlGetText is not told the buffer size, so the 1024 characters must hold the longest text a
  // test reads. The buffer starts zeroed, and the result ends at the first null.
  std::u16string Field(uint16_t controlId) {
    std::vector<WCHAR> out(1024);
    CtrlGetText(&inst_, controlId, out.data());
    return out.data();
  }
  // A failed ASSERT leaves this helper but not the calling test, hence the control id in the
  // message.
  void SetField(uint16_t controlId, const std::u16string& text) {
    ASSERT_NE(CtrlSetText(&inst_, controlId, text.c_str()), nullptr) << controlId;
  }
  void SetIni(const char16_t* key, const char16_t* value) {
    IniWriteString(IniGetPrinterSection(&inst_), key, value, PathGetSettingsIni(&inst_));
  }
  void SetDummyVersion(const char16_t* value) {
    ASSERT_TRUE(IniWriteString(u"common", u"DummyVersion", value, PathGetModelInfoIni(&inst_)));
  }
  // The result of CreateDirectoryW is ignored because the folder may exist already; if it is
  // really lacking, the assertion on the file handle reports it. The file stays empty, since its
  // presence is what counts.
  static void MakeFile(const std::u16string& folder, const std::u16string& name) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::u16string path = folder + u"\\" + name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  // Returns the page's answer to the click: 0 lets the engine go on, 1 keeps the dialog open.
  int Press(DialogDescriptor* page, WORD id) { return Send(page, nullptr, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)); }
  bool JobFlag() { return (InstGetChangeFlags(&inst_) & kFlagJobPassword) != 0; }
  // Gives an empty list for id 0 and otherwise a list of one text, so a comparison with Boxes()
  // checks the number of boxes as well as the wording.
  std::vector<std::u16string> Expected(uint16_t stringId) {
    return stringId != 0 ? std::vector<std::u16string>{String(stringId)} : std::vector<std::u16string>{};
  }
  // A plain child window with the id, for controls the page's row lacks.
  HWND Window(DialogDescriptor* page, uint16_t id) {
    // For a child window CreateWindowExW takes the control id in the menu parameter; the step
    // through intptr_t widens the 16-bit id to pointer size first.
    return CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, page->hwnd,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  std::vector<BYTE> Dword(uint32_t v) { return Le32(v); }
};

TEST_F(JobDialogTest, AJobMergeNameBecomesAFileInTheMergeFolder) {
  MakeFile(u"C:\\Jobs", u"taken.ymp");
  struct Case {
    const char16_t* folder;  // "DrvDefJobMergePath"; null: not set
    // Written without a dot: "dat" gives n1.dat, and null leaves the default, n1.ymp. A dot in the
    // name itself does not replace the extension, so a.b becomes a.b.ymp.
    const char16_t* extension;
    // The name of 250 letters is too long by its path: "C:\Jobs\" has 8 characters and ".ymp" 4,
    // so 262 are needed where MAX_PATH is 260 with the closing null.
    std::u16string name;
    uint16_t error;
    // Error 10050 still delivers the path of the file that is in the way, while 10051 leaves the
    // path empty.
    std::u16string path;
  } const cases[] = {
      {u"<OSDRIVE>\\Jobs", nullptr, u"n1", 0, u"C:\\Jobs\\n1.ymp"},
      {u"<OSDRIVE>\\Jobs", nullptr, u"a.b", 0, u"C:\\Jobs\\a.b.ymp"},
      {u"<OSDRIVE>\\Jobs", nullptr, u"taken", 10050, u"C:\\Jobs\\taken.ymp"},
      {nullptr, nullptr, u"n1", 0, u"C:\\OSDIR\\Temp\\Ymp\\n1.ymp"},
      {u"<OS>\\Spool", u"dat", u"n1", 0, u"C:\\OSDIR\\Spool\\n1.dat"},
      {u"D:\\Merge", nullptr, u"n1", 0, u"D:\\Merge\\n1.ymp"},
      {u"<OSX>\\Y", nullptr, u"n1", 0, u"<OSX>\\Y\\n1.ymp"},
      {u"<OSDRIVE>", nullptr, u"n1", 0, u"C:\\n1.ymp"},
      {u"<OSDRIVE>\\Jobs", nullptr, u"", 0, u""},
      {u"<OSDRIVE>\\Jobs", nullptr, u"a:b", 10051, u""},
      // A path that would not fit is refused as an unusable name.
      {u"<OSDRIVE>\\Jobs", nullptr, std::u16string(250, u'n'), 10051, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    SetIni(u"DrvDefJobMergePath", c.folder);
    SetIni(u"DrvDefJobMergeFileExt", c.extension);
    // Prefilled so that a call that leaves the buffer untouched fails the rows that expect an
    // empty path.
    WCHAR path[MAX_PATH] = u"stale";
    EXPECT_EQ(JobMergeCheckName(&inst_, c.name.c_str(), path), c.error);
    EXPECT_EQ(std::u16string(path), c.path);
  }
  SetIni(u"DrvDefJobMergePath", u"<OSDRIVE>\\Jobs");
  // Puts the character in the middle of the name, as in "ab:c". The semicolon and the comma are
  // refused too, although Windows itself allows them in file names.
  for (char16_t bad : std::u16string(u"\\/:;,*?\"<>|")) {
    SCOPED_TRACE(static_cast<char>(bad));
    const std::u16string name = std::u16string(u"ab") + bad + u"c";
    WCHAR path[MAX_PATH];
    EXPECT_EQ(JobMergeCheckName(&inst_, name.c_str(), path), 10051);
  }
}

// Runs the decisions behind OK. Methods 1, 3 and 9 have their password in 2245, 2533 and 3060; an
// edited, non-empty one opens dialog 4005 for a second entry. Method 5 has its merge name in 2243
// checked instead. A refusal returns 1 and puts the focus on the field to correct.
TEST_F(JobDialogTest, OkOfThePrintMethodConfirmsAnEditedPasswordAndChecksTheMergeName) {
  SetIni(u"DrvDefJobMergePath", u"<OSDRIVE>\\Jobs");
  MakeFile(u"C:\\Jobs", u"taken.ymp");
  DialogDescriptor* page = OpenPage(1019);
  // The focus check needs real windows: GetDlgItem returns null for an id without one, which would
  // equal a focus that was cleared and not set again.
  for (uint16_t id : {2245, 2533, 3060, 2243}) Child(page, id, u"EDIT", 0, 0, 20);
  struct Case {
    const char* name;
    uint64_t method;
    bool edited;  // change flag set before OK
    uint16_t passwordField;
    std::u16string password;
    int answer;  // of dialog 4005; 0: no dialog expected
    std::u16string again;
    std::u16string mergeName;
    int result;
    uint16_t box;
    // A mismatch or a cancelled second entry keeps the flag, so the next OK has an edited password
    // to confirm. A match, an empty password or a method without a password to ask for ends with
    // the flag clear.
    bool flagAfter;
    std::u16string passwordAfter;
    uint16_t focus;  // 0: not checked
  } const cases[] = {
      {"empty password", 1, true, 2245, u"", 0, u"", u"", 0, 0, false, u"", 0},
      {"match", 1, true, 2245, u"1234", IDOK, u"1234", u"", 0, 0, false, u"1234", 0},
      {"mismatch", 1, true, 2245, u"1234", IDOK, u"1235", u"", 1, 10034, true, u"", 2245},
      {"shorter again", 1, true, 2245, u"1234", IDOK, u"123", u"", 1, 10034, true, u"", 2245},
      // A password longer than its second entry's setting is compared whole.
      {"eight characters, match", 1, true, 2245, u"12345678", IDOK, u"12345678", u"", 0, 0, false, u"12345678", 0},
      {"five characters, match", 9, true, 3060, u"abcde", IDOK, u"abcde", u"", 0, 0, false, u"abcde", 0},
      {"eight characters, last differs", 1, true, 2245, u"12345678", IDOK, u"12345679", u"", 1, 10034, true, u"",
       2245},
      {"eight characters, again cut short", 1, true, 2245, u"12345678", IDOK, u"1234", u"", 1, 10034, true, u"",
       2245},
      {"cancelled", 1, true, 2245, u"1234", IDCANCEL, u"1234", u"", 1, 0, true, u"", 2245},
      {"not edited", 1, false, 2245, u"1234", 0, u"", u"", 0, 0, false, u"1234", 0},
      {"stored file, match", 3, true, 2533, u"9876", IDOK, u"9876", u"", 0, 0, false, u"9876", 0},
      {"save, mismatch", 9, true, 3060, u"42", IDOK, u"24", u"", 1, 10034, true, u"", 3060},
      {"merge name with a colon", 5, false, 0, u"", 0, u"", u"a:b", 1, 10051, false, u"", 2243},
      {"merge file exists", 5, false, 0, u"", 0, u"", u"taken", 1, 10050, false, u"", 2243},
      {"merge name with a dot", 5, false, 0, u"", 0, u"", u"a.b", 0, 0, false, u"", 0},
      {"empty merge name", 5, false, 0, u"", 0, u"", u"", 0, 0, false, u"", 0},
      // The merge file's password field has no setting: nothing to ask.
      {"merge, edited", 5, true, 0, u"", 0, u"", u"new", 0, 0, false, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // Clears the focus left by the row before, so a match further down must come from this row's
    // OK.
    SetFocus(nullptr);
    ItemSetValue(&inst_, Item::zdmPrnMethod, c.method);
    for (uint16_t id : {2245, 2533, 3060}) SetField(id, u"");
    if (c.passwordField != 0) SetField(c.passwordField, c.password);
    SetField(2243, c.mergeName);
    // A marker in the second entry's setting. It has to be gone when dialog 4005 opens and must
    // still be there when no dialog was asked for.
    SetField(2527, u"old");
    // Set after the fields are filled, so the flag has the row's state whatever those writes did
    // to it.
    InstClearChangeFlags(&inst_, kFlagJobPassword);
    if (c.edited) InstSetChangeFlags(&inst_, kFlagJobPassword);
    int asked = 0;
    std::vector<HostUiStep> steps;
    if (c.answer != 0) {
      // Runs while dialog 4005 is open, before the click that closes it. The counter shows that
      // the dialog really came up, which the result of OK alone would not.
      steps.push_back(HostUiStep::Check([&] {
        ++asked;
        EXPECT_EQ(inst_.currentDialogId, 4005);
        EXPECT_EQ(Field(2527), u"");
        // Typed into the dialog's edit, as a user enters it.
        const DialogDescriptor* again = DialogFindById(&inst_, 4005);
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->hwnd, nullptr);
        HWND edit = GetDlgItem(again->hwnd, 2527);
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        // In Windows an edit's text limit holds for typed characters but not for text set by a
        // program. Typing therefore lets the rows with eight characters fail if the edit stops at
        // four.
        for (char16_t ch : c.again) SendMessageW(edit, WM_CHAR, ch, 0);
      }));
      steps.push_back(HostUiStep::Click(c.answer));
    }
    // Queued last because a mismatch is reported after dialog 4005 has closed. In the merge name
    // rows it is the whole script.
    if (c.box != 0) steps.push_back(HostUiStep::Answer(IDOK));
    HostUiScriptSet(steps);
    EXPECT_EQ(Press(page, IDOK), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(Boxes(), Expected(c.box));
    // An empty journal has already failed the comparison above; the test of it keeps front() from
    // being called on an empty list.
    if (c.box != 0 && !HostMessageBoxJournal().empty()) {
      const HostMessageBoxRecord box = HostMessageBoxJournal().front();
      EXPECT_EQ(box.owner, page->hwnd);
      EXPECT_EQ(box.caption, std::u16string(IniGetPrinterSection(&inst_)));
      // The mask leaves just the icon bits, so the buttons of the box do not matter here.
      EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
    EXPECT_EQ(JobFlag(), c.flagAfter);
    if (c.passwordField != 0) {
      EXPECT_EQ(Field(c.passwordField), c.passwordAfter);
    }
    if (c.focus != 0) {
      EXPECT_EQ(GetFocus(), GetDlgItem(page->hwnd, c.focus));
    }
    // The second copy never outlives the comparison.
    EXPECT_EQ(Field(2527), c.answer != 0 ? u"" : u"old");
  }
}

// OK stores the code of the system's character set when a name text of the chosen method is filled
// in. Method 9 with 3059 records it; method 9 with 3058, a field that counts for method 8, does
// not.
TEST_F(JobDialogTest, OkOfThePrintMethodRecordsTheCharsetOfItsNameTexts) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  SetIni(u"DrvDefJobMergePath", u"<OSDRIVE>\\Jobs");
  ItemSetCharsetFromAcp(&inst_, Item::zdmCharSet);
  const uint64_t acpCode = ItemGetValue(&inst_, Item::zdmCharSet);
  // 0xEE serves below as the mark for "not recorded", so the code derived from code page 932 has
  // to differ from it.
  ASSERT_NE(acpCode, 0xEEu);
  DialogDescriptor* page = OpenPage(1019);
  struct Case {
    uint64_t method;
    uint16_t field;  // the name text filled in; 0: none
    bool recorded;
  } const cases[] = {
      {3, 2423, true}, {3, 2532, true}, {3, 0, false},   {5, 2243, true},  {8, 3058, true},
      {9, 3059, true}, {9, 3058, false}, {1, 2423, false}, {10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << "/" << c.field);
    ItemSetValue(&inst_, Item::zdmPrnMethod, c.method);
    for (uint16_t id : {2423, 2532, 2243, 3058, 3059}) SetField(id, u"");
    if (c.field != 0) SetField(c.field, u"doc");
    // Put in after the fields are filled, directly before OK, so a changed value can be traced to
    // OK.
    ItemSetValue(&inst_, Item::zdmCharSet, 0xEE);
    EXPECT_EQ(Press(page, IDOK), 0);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmCharSet), c.recorded ? acpCode : 0xEEu);
  }
}

TEST_F(JobDialogTest, CancelAndTheRefusalNoticeOfThePrintMethod) {
  DialogDescriptor* page = OpenPage(1019);
  HWND userId = Window(page, 2241);
  ControlDescriptor* password = Child(page, 2245, u"EDIT", 0, 30, 20);
  InstSetChangeFlags(&inst_, kFlagJobPassword);
  // Cancel drops the edited mark, so no second entry is due for an edit that was given up.
  EXPECT_EQ(Press(page, IDCANCEL), 0);
  EXPECT_FALSE(JobFlag());

  // The refusal message carries the keyword of a rule message, while the table names its string.
  // This looks the keyword up in the loaded model; a missing one is reported and the test runs on
  // with 0.
  auto keywordOf = [&](uint16_t stringId) -> WPARAM {
    for (int n = 0; n < RuleMessageCount(&inst_); ++n) {
      if (RuleMessageAt(&inst_, n)->stringId == stringId) return RuleMessageAt(&inst_, n)->keywordId;
    }
    ADD_FAILURE() << "no rule message " << stringId;
    return 0;
  };
  ItemSetValue(&inst_, Item::zdmPrnMethod, 1);
  // The keywords of 10003 and 10004 lead to field 2241 and keep the password. The keyword of 235,
  // and a refusal without a keyword, lead to the password field and empty it.
  struct Case {
    WPARAM keyword;
    HWND focus;
    std::u16string passwordAfter;
  } const cases[] = {
      {keywordOf(10003), userId, u"1234"},
      {keywordOf(10004), userId, u"1234"},
      {keywordOf(235), password->hwnd, u""},
      {0, password->hwnd, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    SetFocus(nullptr);
    SetField(2245, u"1234");
    // The notice comes with the control whose value was refused, or none.
    EXPECT_EQ(Send(page, nullptr, kMsgValueRefused, c.keyword), 1);
    EXPECT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(Field(2245), c.passwordAfter);
    // Filled again because the first notice may have emptied it; the second notice, sent with a
    // control, must have the same effect.
    SetField(2245, u"1234");
    EXPECT_EQ(Send(page, DialogFindControlById(&inst_, page, IDOK), kMsgValueRefused, c.keyword), 1);
    EXPECT_EQ(Field(2245), c.passwordAfter);
  }
}

TEST_F(JobDialogTest, AVersionPageShowsTheStandInVersionAndAlwaysPutsTheRealOneBack) {
  struct Case {
    const char* name;
    uint16_t page;
    const char16_t* dummy;
    std::u16string real;
    UINT endMessage;
    WPARAM endId;
    std::u16string shown;
  } const cases[] = {
      {"OK", 1025, u"9.99", u"1.00", WM_COMMAND, IDOK, u"9.99"},
      {"Cancel", 1025, u"9.99", u"1.00", WM_COMMAND, IDCANCEL, u"9.99"},
      {"closed", 4027, u"9.99", u"1.00", WM_DESTROY, 0, u"9.99"},
      {"second page, OK", 4027, u"9.99", u"1.00", WM_COMMAND, IDOK, u"9.99"},
      {"no stand-in", 1025, u"", u"1.00", WM_COMMAND, IDOK, u"1.00"},
      {"stand-in cut to 8", 1025, u"123456789", u"1.00", WM_COMMAND, IDOK, u"12345678"},
      // An empty real version comes back as well.
      {"empty real version", 1025, u"9.99", u"", WM_COMMAND, IDCANCEL, u"9.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page is looked up and not opened, so that WM_INITDIALOG arrives after both versions are
    // in place.
    DialogDescriptor* page = DialogFindById(&inst_, c.page);
    ASSERT_NE(page, nullptr);
    SetDummyVersion(c.dummy);
    SetItemText(Item::wdmDriverVersion, c.real);
    EXPECT_EQ(Send(page, nullptr, WM_INITDIALOG), 0);
    EXPECT_EQ(ItemText(Item::wdmDriverVersion), c.shown);
    EXPECT_EQ(Send(page, nullptr, c.endMessage, c.endId), 0);
    EXPECT_EQ(ItemText(Item::wdmDriverVersion), c.real);
    // The saved mark is checked apart from the buffer, since an empty real version leaves a buffer
    // that looks as if nothing was saved.
    EXPECT_EQ(state_->driverVersionSaved, 0);
    // The buffer has to be wiped over its full 9 bytes, room for 8 characters and the closing
    // null; a buffer of another size fails as well.
    EXPECT_EQ(std::string(state_->driverVersionSave, sizeof state_->driverVersionSave), std::string(9, '\0'));
  }
}

TEST_F(JobDialogTest, TheStatusListOfTheSecondVersionPageIsTheSettingsSummary) {
  DialogDescriptor* page = OpenPage(4027);
  ControlDescriptor* list = Child(page, 3086, u"EDIT", ES_MULTILINE, 0, 200);
  // Painting the list is what fills it. The handler returns 0, so the engine goes on with the
  // message.
  EXPECT_EQ(Send(page, list, WM_PAINT), 0);
  EXPECT_GT(GetWindowTextLengthW(list->hwnd), 0);
}

// OK opens the confirmation 1028 and takes its result from the answer: Yes gives 0, No gives 1 and
// leaves the page open for another code.
TEST_F(JobDialogTest, TheUserCodeStaysOpenOnlyWhenItsConfirmationSaysNo) {
  DialogDescriptor* page = OpenPage(1027);
  struct Case {
    int answer;
    int result;
  } const cases[] = {{IDYES, 0}, {IDNO, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HostUiScriptReset();
    int asked = 0;
    HostUiScriptSet({HostUiStep::Check([&] {
                       ++asked;
                       EXPECT_EQ(inst_.currentDialogId, 1028);
                     }),
                     HostUiStep::Click(c.answer)});
    EXPECT_EQ(Press(page, IDOK), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(asked, 1);
  }
  // Cancel asks nothing.
  HostUiScriptReset();
  EXPECT_EQ(Press(page, IDCANCEL), 0);
}

TEST_F(JobDialogTest, OkOfTheDiskLimitWritesItUnlessItIsUnset) {
  DialogDescriptor* page = OpenPage(4029);
  ControlDescriptor* edit = Child(page, 3110, u"EDIT", 0, 0, 20);
  // A paste into the limit's edit is swallowed.
  EXPECT_EQ(Send(page, edit, WM_PASTE), 1);
  struct Case {
    const char* name;
    // 0xFFFFFFFF stands for no limit entered and refuses OK, with the focus on the edit. Zero is a
    // limit like others and is written.
    uint32_t limit;
    bool failWrite;
    int result;
    bool written;
  } const cases[] = {
      {"unset", 0xFFFFFFFFu, false, 1, false},
      {"zero", 0, false, 0, true},
      {"some", 1234, false, 0, true},
      {"write fails", 77, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the value of the row before, so a value found after OK was written by this row.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DiskLimit"));
    SetFocus(nullptr);
    ItemSetValue(&inst_, Item::zdmDiskSpace, c.limit);
    if (c.failWrite) HostFaultSet("SetPrinterDataW", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Press(page, IDOK), c.result);
    HostFaultClear();
    std::vector<BYTE> bytes;
    DWORD type = 0;
    EXPECT_EQ(Data(u"DiskLimit", bytes, &type), c.written);
    if (c.written) {
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
      // The registry holds the number with its low byte first: 1234 is 0x4D2 and is stored as D2
      // 04 00 00.
      EXPECT_EQ(bytes, Dword(c.limit));
    }
    if (c.limit == 0xFFFFFFFFu) {
      EXPECT_EQ(GetFocus(), edit->hwnd);
    }
  }
}

TEST_F(JobDialogTest, OkOfTheHiddenFunctionsStoresOrDeletesTheirValues) {
  DialogDescriptor* page = OpenPage(1065);
  struct Case {
    const char* name;
    // A set function is stored as 1 and a clear one has its value deleted. With 1 and 0 a row
    // makes one write and one delete, so either fault has a call to hit.
    uint64_t mf, df;
    const char* fault;  // a failing spooler call, or null
    int result;
  } const cases[] = {
      {"both set", 1, 1, nullptr, 0},
      {"both clear", 0, 0, nullptr, 0},
      {"mixed", 1, 0, nullptr, 0},
      {"write fails", 1, 0, "SetPrinterDataW", 1},
      {"delete fails", 1, 0, "DeletePrinterDataW", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values start as 9, which tells a newly stored 1 from a leftover and gives the delete
    // something to remove.
    SetData(u"YMFSave", Dword(9), REG_DWORD);
    SetData(u"YDFSave", Dword(9), REG_DWORD);
    ItemSetValue(&inst_, Item::zdmHidden2Func3, c.mf);
    ItemSetValue(&inst_, Item::zdmHidden2Func4, c.df);
    // Keeps OK from opening the disk limit dialog, which a value of 1 does in a later test.
    ItemSetValue(&inst_, Item::zdmHidden2Func5, 0);
    if (c.fault != nullptr) HostFaultSet(c.fault, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Press(page, IDOK), c.result);
    HostFaultClear();
    // After a failed call just the result is checked; what became of the two values is left open.
    if (c.fault != nullptr) continue;
    for (auto [value, set] : {std::pair{u"YMFSave", c.mf}, std::pair{u"YDFSave", c.df}}) {
      SCOPED_TRACE(std::string(value, value + 7));
      std::vector<BYTE> bytes;
      DWORD type = 0;
      EXPECT_EQ(Data(value, bytes, &type), set != 0);
      if (set != 0) {
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(bytes, Dword(1));
      }
    }
  }
  // A value already absent counts as deleted.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"YMFSave"));
  // The other function is still 0 from the last row, so this OK has to delete both values, one of
  // which does not exist.
  ItemSetValue(&inst_, Item::zdmHidden2Func3, 0);
  EXPECT_EQ(Press(page, IDOK), 0);
}

// The controls a row placed after the driver's rows saw painted.
std::vector<uint16_t>* g_painted = nullptr;
// Notes the control of a paint message and returns 0, so the engine carries on as if this row were
// absent. The page's own messages come without a control, hence the null check.
int PaintedControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control, UINT message, WPARAM, LPARAM,
                   void*) {
  if (g_painted != nullptr && control != nullptr && message == WM_PAINT) g_painted->push_back(control->controlId);
  return 0;
}
// Together with NoEvent it fills the remaining callbacks of the added row and lets everything
// pass.
int NoCommand(SettingsInstance*, uint16_t, void*) { return 0; }
int NoEvent(SettingsInstance*, uint32_t, void*, void*) { return 0; }

// With the third function set, OK opens dialog 4029 on top of page 1065. Its OK stores the limit
// and lets the page close; its Cancel stores nothing, returns 1 and repaints the page that stays
// open.
TEST_F(JobDialogTest, TheHiddenFunctionsOpenTheDiskLimitAndStayOpenWhenItIsCancelled) {
  std::vector<uint16_t> painted;
  uiRows_.push_back({0, nullptr, &NoCommand, &PaintedControl, &NoEvent});
  // Built after push_back, which may move the rows to new memory and leave an older pointer
  // dangling.
  uiTable_ = {uiRows_.data(), static_cast<uint32_t>(uiRows_.size())};
  state_->modules = &uiTable_;
  g_painted = &painted;
  DialogDescriptor* page = OpenPage(1065);
  // A window of the page with nothing to repaint: only a forced refresh redraws it.
  ControlDescriptor* witness = Child(page, 2817, u"STATIC", 0, 200, 20);
  struct Case {
    int answer;
    int result;
    bool written;
    bool refreshed;
  } const cases[] = {{IDOK, 0, true, false}, {IDCANCEL, 1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HostUiScriptReset();
    // Removes a pending repaint, so that a paint recorded in this row comes from the refresh.
    ValidateRect(witness->hwnd, nullptr);
    painted.clear();
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DiskLimit"));
    ItemSetValue(&inst_, Item::zdmHidden2Func5, 1);
    ItemSetValue(&inst_, Item::zdmDiskSpace, 300);
    int asked = 0;
    HostUiScriptSet({HostUiStep::Check([&] {
                       ++asked;
                       EXPECT_EQ(inst_.currentDialogId, 4029);
                     }),
                     HostUiStep::Click(c.answer)});
    EXPECT_EQ(Press(page, IDOK), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(HasData(u"DiskLimit"), c.written);
    EXPECT_EQ(std::find(painted.begin(), painted.end(), 2817) != painted.end(), c.refreshed);
  }
  // The list is local to this test, so the global pointer must not outlive it.
  g_painted = nullptr;
}

// Takes the refusal through the real modal loop: "a:b" brings up box 10051 and leaves dialog 1019
// open, then "good" closes it with IDOK and reaches the merge name setting.
TEST_F(JobDialogTest, TheOpenPrintMethodDialogStaysUpOnABadMergeNameUntilAGoodOne) {
  SetIni(u"DrvDefJobMergePath", u"<OSDRIVE>\\Jobs");
  ItemSetValue(&inst_, Item::zdmPrnMethod, 5);
  SetField(2243, u"");
  DialogDescriptor* parent = OpenPage(1001);
  int stillOpen = 0;
  HostUiScriptSet({HostUiStep::Type(2243, u"a:b"), HostUiStep::Click(IDOK), HostUiStep::Answer(IDOK),
                   HostUiStep::Check([&] {
                     // If the bad name had closed the dialog, the count would stay 0 and the test
                     // would fail below.
                     if (inst_.currentDialogId != 1019) return;
                     ++stillOpen;
                     // Takes away the refused text so that the name typed next stands alone.
                     SetDlgItemTextW(DialogFindById(&inst_, 1019)->hwnd, 2243, u"");
                   }),
                   HostUiStep::Type(2243, u"good"), HostUiStep::Click(IDOK)});
  EXPECT_EQ(DlgOpen(&inst_, kDlgOpenModal, 1019, parent->hwnd), IDOK);
  EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
  EXPECT_EQ(stillOpen, 1);
  EXPECT_EQ(Boxes(), Expected(10051));
  EXPECT_EQ(ItemText(Item::zdmMergeFileName), u"good");
}

// Here the typing itself has to set the edited mark, since the loop clears it before dialog 1019
// opens. "1243" has the length and digits of "1234", so the comparison must respect their order.
TEST_F(JobDialogTest, ATypedJobPasswordIsAskedForAgainBeforeTheOpenDialogCloses) {
  ItemSetValue(&inst_, Item::zdmPrnMethod, 1);
  DialogDescriptor* parent = OpenPage(1001);
  struct Case {
    std::u16string again;
    int result;
    uint16_t box;
  } const cases[] = {{u"1234", IDOK, 0}, {u"1243", IDCANCEL, 10034}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.again.begin(), c.again.end()));
    HostUiScriptReset();
    SetField(2245, u"");
    InstClearChangeFlags(&inst_, kFlagJobPassword);
    std::vector<HostUiStep> steps = {HostUiStep::Type(2245, u"1234"), HostUiStep::Click(IDOK),
                                     HostUiStep::Type(2527, c.again), HostUiStep::Click(IDOK)};
    // A mismatch leaves dialog 1019 open after the box, so the script has to cancel it or DlgOpen
    // would not return. That is why this row expects IDCANCEL.
    if (c.box != 0) {
      steps.push_back(HostUiStep::Answer(IDOK));
      steps.push_back(HostUiStep::Click(IDCANCEL));
    }
    HostUiScriptSet(steps);
    EXPECT_EQ(DlgOpen(&inst_, kDlgOpenModal, 1019, parent->hwnd), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(Boxes(), Expected(c.box));
    // Clear in both rows, for different reasons: the match confirms the password, and in the other
    // row Cancel gives the edit up.
    EXPECT_FALSE(JobFlag());
    EXPECT_EQ(Field(2245), c.box == 0 ? u"1234" : u"");
    EXPECT_EQ(Field(2527), u"");
  }
}

}  // namespace
