// Buttons and statics as a user and the dialog code see them: clicks,
// automatic check states, radio groups, owner drawing, hit testing.
#include <filesystem>

#include "controls_fixture.h"
#include "platform/host.h"
#include "platform/modules.h"

namespace {

using ButtonTest = ControlTest;

// A radio group runs from a WS_GROUP control up to the next one in creation order, so r1, r2 and
// r3 form one group and the fourth button opens another. Both groups start with a checked button;
// the click on r2 must move the check inside its own group only.
TEST_F(ButtonTest, ClickingTheSecondAutoRadioChecksItUnchecksTheFirstThenNotifies) {
  HWND r1 = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 120, 20, 11, u"One");
  HWND r2 = Make(WC_BUTTONW, BS_AUTORADIOBUTTON, 10, 32, 120, 20, 12, u"Two");
  HWND r3 = Make(WC_BUTTONW, BS_AUTORADIOBUTTON, 10, 54, 120, 20, 13, u"Three");
  HWND other = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 120, 20, 14, u"Other group");
  SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  std::vector<LRESULT> statesAtClick;
  // The states are read inside the parent's handler because reading them after the run could not
  // tell whether the check moved before or after BN_CLICKED was sent. A program that queries its
  // radios on the click relies on this order.
  Hooks().onNote = [&](const ParentNote& n) {
    if (n.message == WM_COMMAND && n.code == BN_CLICKED) {
      statesAtClick = {SendMessageW(r1, BM_GETCHECK, 0, 0), SendMessageW(r2, BM_GETCHECK, 0, 0)};
    }
  };
  ASSERT_TRUE(Run({On(r2, HostUiStep::Click(0))}));
  EXPECT_EQ(Codes(WM_COMMAND, 12), std::vector<UINT>{BN_CLICKED});
  EXPECT_EQ(statesAtClick, (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group is left alone";
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLongPtrW(r2, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtrW(r1, GWL_STYLE) & WS_TABSTOP);
}

// The automatic kinds step their own state: a check box toggles, and a three-state box goes from
// checked to indeterminate to unchecked. The other kinds keep the state they had and leave any
// change to the parent, yet each kind still sends exactly one BN_CLICKED.
TEST_F(ButtonTest, AClickChangesTheStateByKindThenSendsBnClicked) {
  struct Case {
    DWORD style;
    UINT before;
    UINT after;
  } cases[] = {
      {BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},  {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
      {BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE}, {BS_AUTO3STATE, BST_INDETERMINATE, BST_UNCHECKED},
      {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},    {BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED},
      {BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},  {BS_OWNERDRAW, BST_UNCHECKED, BST_UNCHECKED},
  };
  // The id is raised before use, so the eight cases get 101 to 108. With the notes cleared as
  // well, Codes cannot pick up a click from an earlier case.
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " from " << c.before);
    Hooks().notes.clear();
    HWND b = Make(WC_BUTTONW, c.style, 10, 10, 120, 24, ++id, u"Button");
    SendMessageW(b, BM_SETCHECK, c.before, 0);
    ASSERT_TRUE(Run({On(b, HostUiStep::Click(0))}));
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after));
    EXPECT_EQ(Codes(WM_COMMAND, id), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(GetCapture(), nullptr) << "the release gives the capture back";
    DestroyWindow(b);
  }
}

// The capture is what brings the move and the release to the button although the pointer has left
// its 100 by 24 area. It can then drop the pushed look and end the press without a click.
TEST_F(ButtonTest, APressCapturesAndAReleaseOutsideDoesNotClick) {
  HWND b = Make(WC_BUTTONW, BS_AUTOCHECKBOX, 10, 10, 100, 24, 21, u"Check");
  HWND capturedDuringPress = nullptr;
  LRESULT stateDuringPress = 0;
  // The capture and the pushed bit exist only between press and release, so they are sampled by a
  // step inside the script; after the run both are gone.
  ASSERT_TRUE(Run({On(b, HostUiStep::Press(0)), HostUiStep::Check([&] {
                     capturedDuringPress = GetCapture();
                     stateDuringPress = SendMessageW(b, BM_GETSTATE, 0, 0);
                   }),
                   On(b, HostUiStep::Move(0, 300, 200)), On(b, HostUiStep::Release(0))}));
  EXPECT_EQ(capturedDuringPress, b);
  EXPECT_TRUE(stateDuringPress & BST_PUSHED);
  EXPECT_TRUE(Codes(WM_COMMAND, 21).empty());
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ButtonTest, SpaceClicksTheFocusedButton) {
  HWND b = Make(WC_BUTTONW, BS_AUTOCHECKBOX, 10, 10, 100, 24, 22, u"Check");
  // Key input goes to the window with the focus, so the focus has to be set before the script
  // runs.
  SetFocus(b);
  ASSERT_TRUE(Run({On(b, HostUiStep::Key(0, VK_SPACE))}));
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Codes(WM_COMMAND, 22), std::vector<UINT>{BN_CLICKED});
}

TEST_F(ButtonTest, AnOwnerDrawnButtonIsDrawnByItsParentWithItsState) {
  HWND b = Make(WC_BUTTONW, BS_OWNERDRAW, 10, 10, 100, 30, 23, u"Owner");
  // Painting is done at once here, so the WM_DRAWITEM it causes is already noted when the notes
  // are read.
  UpdateWindow(b);
  auto draws = Notes(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().type, ODT_BUTTON);
  EXPECT_EQ(draws.back().id, 23);
  EXPECT_EQ(draws.back().from, b);
  // The noted state packs two values: the draw action in the high word and the ODS_ item state in
  // the low word, which is why the selection test further down masks without shifting.
  EXPECT_EQ(draws.back().state >> 16, ODA_DRAWENTIRE);
  Hooks().notes.clear();
  // The notes are copied while the button is still held, so a selected drawing found in them must
  // come from the press and not from the release.
  ASSERT_TRUE(Run({On(b, HostUiStep::Press(0)), HostUiStep::Check([&] {
                     draws = Notes(WM_DRAWITEM);
                   }),
                   On(b, HostUiStep::Release(0))}));
  // The press redraws it selected (with the focus it took).
  bool pressedSeen = false;
  // The press may cause more than one drawing, for the focus and for the pushed state, so one
  // selected drawing among them is enough.
  for (const auto& d : draws) pressedSeen |= (d.state & ODS_SELECTED) != 0;
  EXPECT_TRUE(pressedSeen);
  EXPECT_EQ(Codes(WM_COMMAND, 23), std::vector<UINT>{BN_CLICKED});
}

TEST_F(ButtonTest, DialogCodesByKind) {
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_AUTOCHECKBOX, DLGC_BUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
  };
  // The codes are compared whole, not masked: a check box must answer DLGC_BUTTON with no further
  // bit, and a group box must answer as a static although its class is the button class. The id
  // can be reused because each window is destroyed before the next is made.
  for (const Case& c : cases) {
    HWND b = Make(WC_BUTTONW, c.style, 0, 0, 50, 20, 30);
    EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(b);
  }
}

TEST_F(ButtonTest, StaticsAndGroupBoxesLetTheClickThroughUnlessTheyNotify) {
  // Children made first lie on top: the static and the group box cover the button.
  HWND label = Make(WC_STATICW, SS_LEFT, 10, 10, 100, 24, 40, u"Label");
  HWND group = Make(WC_BUTTONW, BS_GROUPBOX, 5, 40, 150, 60, 41, u"Group");
  HWND notifying = Make(WC_STATICW, SS_NOTIFY, 200, 10, 100, 24, 42, u"Notify");
  HWND b1 = Make(WC_BUTTONW, BS_PUSHBUTTON, 10, 10, 100, 24, 43, u"Under label");
  HWND b2 = Make(WC_BUTTONW, BS_PUSHBUTTON, 20, 60, 100, 24, 44, u"Under group");
  HWND b3 = Make(WC_BUTTONW, BS_PUSHBUTTON, 200, 10, 100, 24, 45, u"Under notify");
  ASSERT_TRUE(b1 && b2 && b3 && group);
  // The first click is aimed at the label but must reach b1, which has the same rectangle. The
  // second is aimed at b2, which lies inside the group box's frame area (20 to 120 across, within
  // 5 to 155). The third stops at the notifying static and never reaches b3.
  ASSERT_TRUE(Run({On(label, HostUiStep::Click(0)), On(b2, HostUiStep::Click(0)), On(notifying, HostUiStep::Click(0))}));
  EXPECT_EQ(Codes(WM_COMMAND, 43), std::vector<UINT>{BN_CLICKED});
  EXPECT_EQ(Codes(WM_COMMAND, 44), std::vector<UINT>{BN_CLICKED});
  EXPECT_EQ(Codes(WM_COMMAND, 42), std::vector<UINT>{STN_CLICKED});
  EXPECT_TRUE(Codes(WM_COMMAND, 45).empty()) << "a notifying static takes its clicks";
  EXPECT_EQ(SendMessageW(label, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(ButtonTest, ABitmapStaticTakesThePictureSize) {
  HWND pic = Make(WC_STATICW, SS_BITMAP, 10, 10, 5, 5, 50);
  // The screen DC only gives the bitmap its colour format, so it can be released before the bitmap
  // is used.
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 33, 17);
  ReleaseDC(nullptr, screen);
  // STM_SETIMAGE answers the picture held before, and a new static holds none, hence 0. The 5 by 5
  // window then grows to 33 by 17.
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  RECT rc{};
  GetClientRect(pic, &rc);
  EXPECT_EQ(rc.right, 33);
  EXPECT_EQ(rc.bottom, 17);
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
  // A text static refuses a picture.
  HWND text = Make(WC_STATICW, SS_LEFT, 10, 40, 50, 20, 51, u"Text");
  // The 0 alone proves nothing, since a first picture that is accepted answers 0 too; the
  // STM_GETIMAGE after it shows that nothing was kept.
  EXPECT_EQ(SendMessageW(text, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageW(text, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // The static goes first, so it never holds the handle of a deleted bitmap. The test made the
  // bitmap and deletes it itself.
  DestroyWindow(pic);
  DeleteObject(bm);
}

}  // namespace

namespace {

// A picture static made as a template makes it: its text names a bitmap of
// the module (an ordinal, "#id" or a name) and it takes the bitmap's size.
TEST_F(ButtonTest, ABitmapStaticLoadsThePictureItsTextNames) {
  const std::string built = TestBuildDir() + "/modules/testres.so";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  ASSERT_TRUE(HostInstallModule(built, u"C:\\Zelt\\Res", u"ZTRES.DLL"));
  HMODULE module = LoadLibraryW(u"C:\\Zelt\\Res\\ZTRES.DLL");
  ASSERT_NE(module, nullptr);
  // A resource ordinal in text form is the marker 0xFFFF followed by the number, so this names
  // bitmap 900, the same one as "#900".
  const WCHAR ordinal[] = {0xFFFF, 900, 0};
  // The failing names cover a number with no bitmap behind it, a "#" without digits, and a number
  // too large for a 16-bit ordinal.
  struct Case {
    const WCHAR* name;
    bool loads;
  } cases[] = {{ordinal, true}, {u"#900", true}, {u"sample", true}, {u"#777", false}, {u"#", false},
               {u"#99999999", false}};
  for (const Case& c : cases) {
    // The window is created directly because the module must be passed as its instance: that is
    // where the named bitmap is looked up.
    HWND pic = CreateWindowExW(0, WC_STATICW, c.name, WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 40, 40, parent_,
                               nullptr, module, nullptr);
    ASSERT_NE(pic, nullptr);
    RECT rc{};
    GetClientRect(pic, &rc);
    // The added comparison is 1 for the ordinal and 0 otherwise, so the failure message skips the
    // 0xFFFF marker.
    EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0, c.loads) << HostToUtf8(c.name + (c.name[0] == 0xFFFF));
    // A loaded picture gives the static its own size, 5 by 3. If the name finds nothing, the
    // window is still created and keeps the 40 by 40 it was made with.
    EXPECT_EQ(rc.right, c.loads ? 5 : 40);
    EXPECT_EQ(rc.bottom, c.loads ? 3 : 40);
    UpdateWindow(pic);
    DestroyWindow(pic);
  }
  FreeLibrary(module);
}

TEST_F(ButtonTest, APushLikeCheckBoxIsDrawnPressedWhenChecked) {
  HWND b = Make(WC_BUTTONW, BS_AUTOCHECKBOX | BS_PUSHLIKE, 10, 10, 100, 30, 60, u"Toggle");
  const COLORREF up = PixelOf(b, 1, 1);  // the raised frame's light edge
  // The pixel before was taken unchecked; the one after is taken once the mouse button is up
  // again, so only the check can keep the frame sunken.
  ASSERT_TRUE(Run({On(b, HostUiStep::Click(0))}));
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  const COLORREF down = PixelOf(b, 1, 1);
  EXPECT_EQ(up, GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(down, GetSysColor(COLOR_BTNSHADOW)) << "checked, it stays pressed";
}

}  // namespace
