// The edit control: change notifications, the limit in characters, the
// clipboard, multi-line text, the selection and the password character.
#include "controls_fixture.h"
#include "platform/host.h"
#include "platform/kernel.h"

namespace {

using EditTest = ControlTest;

void PutOnClipboard(HWND owner, const std::u16string& text) {
  // A failed ASSERT returns from this helper alone; the calling test goes on.
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // The clipboard needs a movable block, and the extra character is for the terminator: "cd" takes
  // (2 + 1) * 2 = 6 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  auto* p = static_cast<WCHAR*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  GlobalUnlock(block);
  // On success the clipboard owns the block, so it is unlocked before this call and not freed
  // afterwards.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::u16string FromClipboard(HWND owner) {
  std::u16string text;
  // An empty result stands for a clipboard that could not be opened as well as for one without
  // text.
  if (!OpenClipboard(owner)) return text;
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (block) {
    const auto* p = static_cast<const WCHAR*>(GlobalLock(block));
    // The text is copied while the block is locked and the clipboard open. The handle stays the
    // clipboard's property, so it is unlocked but not freed.
    if (p) text = p;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

TEST_F(EditTest, SetTextSendsUpdateWithTheNewTextThenChange) {
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 60, u"old");
  std::vector<std::u16string> textAtNote;
  // The text is read inside the notification itself. That shows the new text is already in place
  // when EN_UPDATE arrives, which a check after SetWindowTextW could not tell.
  Hooks().onNote = [&](const ParentNote& n) {
    if (n.message == WM_COMMAND && n.id == 60) textAtNote.push_back(Text(e));
  };
  ASSERT_TRUE(SetWindowTextW(e, u"new text"));
  EXPECT_EQ(Codes(WM_COMMAND, 60), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(textAtNote, (std::vector<std::u16string>{u"new text", u"new text"}));
  EXPECT_EQ(GetWindowTextLengthW(e), 8);
  // The limit holds what is typed, not what the program sets.
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  // Seventeen characters go in whole although the limit was just set to 3.
  SetWindowTextW(e, u"longer than three");
  EXPECT_EQ(Text(e), u"longer than three");
}

TEST_F(EditTest, SixCharactersIntoALimitOfFiveKeepFiveAndSendMaxText) {
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 61);
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  SetFocus(e);
  ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, u"abcdef"))}));
  EXPECT_EQ(Text(e), u"abcde");
  // The focus notification is among these codes too, so the test counts single codes instead of
  // comparing the whole sequence.
  const auto codes = Codes(WM_COMMAND, 61);
  // Each of the five accepted characters reports one EN_UPDATE and one EN_CHANGE; the sixth
  // reports just EN_MAXTEXT.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_UPDATE), 5);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
  EXPECT_EQ(codes.back(), EN_MAXTEXT) << "the refused sixth character changes nothing";
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 5);
}

TEST_F(EditTest, PasteStaysWithinTheLimit) {
  // The room for a paste is the limit less the text that stays. "ab" leaves 5 - 2 = 3, so "cdefg"
  // is cut to "cde". "abcde" with 1 to 3 selected keeps three characters, so the two of "XY" fit
  // without EN_MAXTEXT.
  struct Case {
    const char16_t* start;
    int selFrom, selTo;
    const char16_t* clip;
    const char16_t* result;
    bool maxText;
  } cases[] = {
      {u"ab", 2, 2, u"cd", u"abcd", false},      // fits
      {u"ab", 2, 2, u"cdefg", u"abcde", true},   // cut to the limit
      {u"abcde", 5, 5, u"x", u"abcde", true},    // full, nothing selected: refused
      {u"abcde", 1, 3, u"XY", u"aXYde", false},  // a selection makes room
      {u"", 0, 0, u"one\r\ntwo", u"one", false}, // a single line takes the first line
  };
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 62);
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paste into " << HostToUtf8(c.start));
    // The text is set before the selection, because new text would disturb a selection made
    // earlier.
    SetWindowTextW(e, c.start);
    SendMessageW(e, EM_SETSEL, c.selFrom, c.selTo);
    PutOnClipboard(parent_, c.clip);
    // Notes of the previous case and of the setup must go, or an earlier EN_MAXTEXT would be
    // counted again.
    Hooks().notes.clear();
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), std::u16string(c.result));
    const auto codes = Codes(WM_COMMAND, 62);
    // Cutting a paste short and refusing it outright are both reported once. Taking just the first
    // line of a two-line text is not a matter of the limit and reports nothing.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), c.maxText ? 1 : 0);
  }
}

TEST_F(EditTest, CopyCutAndTheKeysOfTheClipboard) {
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 63, u"hello world");
  SendMessageW(e, EM_SETSEL, 0, 5);
  SendMessageW(e, WM_COPY, 0, 0);
  EXPECT_EQ(FromClipboard(parent_), u"hello");
  // Positions 5 to 11 are " world" with its leading blank, so the cut leaves exactly "hello".
  SendMessageW(e, EM_SETSEL, 5, 11);
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(Text(e), u"hello");
  EXPECT_EQ(FromClipboard(parent_), u" world");
  // Ctrl+V typed as its character pastes; Ctrl+Z undoes it.
  SetFocus(e);
  // The cut left the caret at the end, so the pasted " world" restores the full text.
  ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, u"\x16"))}));
  EXPECT_EQ(Text(e), u"hello world");
  // One undo takes back the whole paste, not one character of it.
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"hello");
  // A password edit gives nothing to the clipboard.
  SendMessageW(e, EM_SETPASSWORDCHAR, u'*', 0);
  SendMessageW(e, EM_SETSEL, 0, -1);
  SendMessageW(e, WM_COPY, 0, 0);
  // The clipboard still holds what the cut put there. Had the copy gone through, it would hold
  // "hello".
  EXPECT_EQ(FromClipboard(parent_), u" world");
}

TEST_F(EditTest, MultilineTextUsesCrLf) {
  HWND e = Make(WC_EDITW, ES_MULTILINE | ES_WANTRETURN | WS_BORDER, 10, 10, 200, 80, 64);
  SetFocus(e);
  // Each typed Enter is stored as two characters. The "x" is typed and removed again, which shows
  // that a backspace after an ordinary character leaves the line break before it alone.
  ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, u"ab\rcd\rx\b"))}));
  EXPECT_EQ(Text(e), u"ab\r\ncd\r\n");
  // Removing just the line feed would leave a lone carriage return in the text.
  SendMessageW(e, WM_CHAR, 8, 0);  // one backspace takes the whole line break
  EXPECT_EQ(Text(e), u"ab\r\ncd");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 4, 0), 2);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 5, 0), 1);
  // EM_GETLINE reads the size of the buffer, in characters, from its first element. Seven leaves
  // one element over.
  WCHAR line[8] = {7};
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
  // The message does not promise a terminator, so the string is built from the returned count.
  EXPECT_EQ(std::u16string(line, 2), u"cd");
  // A single line ignores Enter and keeps only the first line of a text.
  HWND single = Make(WC_EDITW, WS_BORDER, 10, 100, 200, 22, 65);
  SetFocus(single);
  // The Enter between the letters is dropped without ending the input: "b" still arrives.
  ASSERT_TRUE(Run({On(single, HostUiStep::Type(0, u"a\rb"))}));
  EXPECT_EQ(Text(single), u"ab");
  SetWindowTextW(single, u"first\r\nsecond");
  EXPECT_EQ(Text(single), u"first");
  // Enter stays with the dialog unless the multi-line edit wants it.
  MSG enter{};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  HWND plainMulti = Make(WC_EDITW, ES_MULTILINE, 10, 130, 200, 40, 66);
  // The key's own message goes along in lParam, as the dialog manager sends it, so the edit can
  // answer for this one key. ES_WANTRETURN is what makes the difference between the two multi-line
  // edits.
  EXPECT_TRUE(SendMessageW(e, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessageW(plainMulti, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessageW(single, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

TEST_F(EditTest, SelectionMessages) {
  // The expected ends are in ascending order whichever way the selection was given, and are held
  // to the length of 6. The last case depends on the one before it: its caret stood at 6.
  struct Case {
    WPARAM from;
    LPARAM to;
    DWORD lo, hi;
  } cases[] = {
      {0, -1, 0, 6},                       // all
      {2, 4, 2, 4},                        //
      {4, 2, 2, 4},                        // given backwards
      {3, 100, 3, 6},                      // past the end
      {static_cast<WPARAM>(-1), 0, 6, 6},  // -1 drops the selection, keeps the caret (its end)
  };
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 67, u"abcdef");
  for (const Case& c : cases) {
    SendMessageW(e, EM_SETSEL, c.from, c.to);
    // The value 99 is outside the text, so a message that failed to write its outputs would show.
    DWORD lo = 99, hi = 99;
    const LRESULT packed = SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, c.lo) << c.from << "," << c.to;
    EXPECT_EQ(hi, c.hi) << c.from << "," << c.to;
    EXPECT_EQ(packed, MAKELRESULT(static_cast<WORD>(c.lo), static_cast<WORD>(c.hi)));
  }
  // Typing replaces the selection.
  SendMessageW(e, EM_SETSEL, 1, 5);
  SetFocus(e);
  ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, u"Z"))}));
  // Positions 1 to 5 are "bcde", so just the outer letters stay around the "Z".
  EXPECT_EQ(Text(e), u"aZf");
  SendMessageW(e, EM_SETSEL, 0, 1);
  // The program replaces the selected "a" the same way; TRUE asks for the change to be undoable.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"xy"));
  EXPECT_EQ(Text(e), u"xyZf");
}

TEST_F(EditTest, KeysFocusAndStyles) {
  HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, 68, u"abc");
  HWND other = Make(WC_EDITW, WS_BORDER, 10, 40, 150, 22, 69);
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 3, 3);
  SetFocus(e);
  // The caret goes from 3 to 2, Delete takes the "c" after it, and Home puts the ">" in front of
  // "ab".
  ASSERT_TRUE(Run({On(e, HostUiStep::Key(0, VK_LEFT)), On(e, HostUiStep::Key(0, VK_DELETE)),
                   On(e, HostUiStep::Key(0, VK_HOME)), On(e, HostUiStep::Type(0, u">"))}));
  EXPECT_EQ(Text(e), u">ab");
  // Cleared just before the focus moves, so that what follows comes from this one change.
  Hooks().notes.clear();
  SetFocus(other);
  EXPECT_EQ(Codes(WM_COMMAND, 68), std::vector<UINT>{EN_KILLFOCUS});
  EXPECT_EQ(Codes(WM_COMMAND, 69), std::vector<UINT>{EN_SETFOCUS});
  struct Case {
    DWORD style;
    const char16_t* typed;
    const char16_t* kept;
  } cases[] = {
      {ES_NUMBER, u"1a2", u"12"},
      {ES_UPPERCASE, u"abC", u"ABC"},
      {ES_LOWERCASE, u"AbC", u"abc"},
      {ES_READONLY, u"abc", u""},
  };
  int id = 70;
  for (const Case& c : cases) {
    // A new edit for each style, destroyed at the end of its turn, because they share one place in
    // the parent. Each gets its own id.
    HWND s = Make(WC_EDITW, c.style, 10, 70, 150, 22, ++id);
    SetFocus(s);
    ASSERT_TRUE(Run({On(s, HostUiStep::Type(0, c.typed))}));
    EXPECT_EQ(Text(s), std::u16string(c.kept)) << c.style;
    DestroyWindow(s);
  }
}

// A typing step into an edit that does not have the focus is what a user
// does after tabbing into it: the whole text is selected and replaced. In
// the edit that has the focus the typing goes in at the caret.
TEST_F(EditTest, TypingIntoAnEditFromAnotherControlReplacesItsText) {
  // This edit exists to hold the focus, so that the edit under test does not have it when typing
  // starts.
  HWND other = Make(WC_EDITW, WS_BORDER, 10, 40, 150, 22, 91);
  struct Case {
    const char* what;
    bool focusedBefore;
    const char16_t* typed;
    const char16_t* text;
  } const cases[] = {
      {"tabbed into", false, u"3", u"3"},
      {"tabbed into, two characters", false, u"25", u"25"},
      {"already in the edit, caret at the end", true, u"3", u"13"},
  };
  int id = 92;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Make(WC_EDITW, WS_BORDER, 10, 10, 150, 22, ++id, u"1");
    if (c.focusedBefore) {
      SetFocus(e);
      // With the caret after the "1" and nothing selected, a typed "3" gives "13"; the same key in
      // the other branch gives "3".
      SendMessageW(e, EM_SETSEL, 1, 1);
    } else {
      SetFocus(other);
    }
    ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, c.typed))}));
    EXPECT_EQ(Text(e), std::u16string(c.text));
    DestroyWindow(e);
  }
}

TEST_F(EditTest, APasswordEditDrawsItsCharacterAndKeepsTheText) {
  HWND e = Make(WC_EDITW, WS_BORDER | ES_PASSWORD, 10, 10, 150, 22, 80);
  SetFocus(e);
  ASSERT_TRUE(Run({On(e, HostUiStep::Type(0, u"secret"))}));
  // The mask is a matter of drawing: the owning program still reads the real text.
  EXPECT_EQ(Text(e), u"secret");
  EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(e, EM_SETPASSWORDCHAR, u'#', 0);
  InvalidateRect(e, nullptr, TRUE);
  HostDrawJournalEnable(true);
  // UpdateWindow paints at once, so the journal, opened just before and read just after, holds
  // this painting.
  UpdateWindow(e);
  const auto drawn = HostDrawJournalTake();
  HostDrawJournalEnable(false);
  bool masked = false;
  for (const auto& d : drawn) {
    EXPECT_EQ(d.text.find(u"secret"), std::u16string::npos);
    // One mask character stands for each of the six letters, in the new character rather than the
    // default star.
    masked |= d.text == u"######";
  }
  EXPECT_TRUE(masked);
  // Without a password character the text shows.
  SendMessageW(e, EM_SETPASSWORDCHAR, 0, 0);
  // Setting the character to zero clears the style bit as well, so the style and the character
  // agree.
  EXPECT_FALSE(GetWindowLongPtrW(e, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, AlignedTextIsDrawnAndClickedWhereItStands) {
  struct Case {
    DWORD style;
    // Ranges rather than exact positions, because the width of "abc" depends on the font.
    int minX, maxX;  // where the text starts in the 200-pixel edit
  } cases[] = {{ES_LEFT, 0, 10}, {ES_RIGHT, 150, 200}, {ES_CENTER, 50, 120}};
  int id = 90;
  for (const Case& c : cases) {
    HWND e = Make(WC_EDITW, c.style, 10, 10, 200, 22, ++id, u"abc");
    HostDrawJournalEnable(true);
    InvalidateRect(e, nullptr, TRUE);
    UpdateWindow(e);
    const auto drawn = HostDrawJournalTake();
    HostDrawJournalEnable(false);
    // Stays at -1 if the text was not drawn as one piece, which the ASSERT below reports before x
    // is compared with a range.
    int x = -1;
    for (const auto& d : drawn)
      if (d.text == u"abc") x = d.at.x;
    ASSERT_GE(x, 0) << c.style;
    EXPECT_GE(x, c.minX) << c.style;
    EXPECT_LT(x, c.maxX) << c.style;
    // A click left of the text puts the caret before it, right of it after it.
    ASSERT_TRUE(Run({On(e, HostUiStep::ClickAt(0, 2, 10))}));
    DWORD lo = 9, hi = 9;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 0u) << c.style;
    // The pause is longer than the default double-click time of half a second, so the second click
    // counts as a plain click. At 198 of 200 pixels it is near the right edge, and the caret lands
    // after the third character.
    ASSERT_TRUE(Run({On(e, HostUiStep::Wait(1000)), On(e, HostUiStep::ClickAt(0, 198, 10))}));
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 3u) << c.style;
    DestroyWindow(e);
  }
}

TEST_F(EditTest, AMultilineEditWrapsLongLinesUnlessItScrolls) {
  const char16_t* text = u"one two three four five six seven eight";
  HWND wrapped = Make(WC_EDITW, ES_MULTILINE, 10, 10, 90, 120, 95, text);
  HWND scrolled = Make(WC_EDITW, ES_MULTILINE | ES_AUTOHSCROLL, 10, 140, 90, 120, 96, text);
  const LRESULT lines = SendMessageW(wrapped, EM_GETLINECOUNT, 0, 0);
  // The exact number of lines depends on the font, so the test asks just for more than two.
  EXPECT_GT(lines, 2);
  EXPECT_EQ(SendMessageW(scrolled, EM_GETLINECOUNT, 0, 0), 1);
  // Every line but the last ends after a blank; together they are the text.
  std::u16string joined;
  for (LRESULT i = 0; i < lines; ++i) {
    // As with every EM_GETLINE, the first element gives the size: 63 of the 64 characters.
    WCHAR buf[64] = {63};
    const LRESULT n = SendMessageW(wrapped, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    const std::u16string line(buf, static_cast<size_t>(n));
    if (i + 1 < lines) {
      EXPECT_EQ(line.back(), u' ') << HostToUtf8(line);
    }
    // The blank at a break belongs to the line it ends. Joining the lines therefore gives the text
    // back with nothing lost or doubled.
    joined += line;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(Text(wrapped), text) << "wrapping changes only how the text is shown";
  // A word longer than the width is broken inside.
  SetWindowTextW(wrapped, u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
  // There is no blank to break at here, so more than one line means that the word itself was
  // split.
  EXPECT_GT(SendMessageW(wrapped, EM_GETLINECOUNT, 0, 0), 1);
}

}  // namespace
