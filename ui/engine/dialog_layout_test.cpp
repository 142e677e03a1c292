// The layout and captions of the dialog templates of the three resource
// modules, over every dialog of the driver's table: what a person sees
// reads as text, every control lies inside its dialog and beside no other,
// a label stands next to the control it names, ids and tab order are the
// control rows', and the pages of one sheet are of one size.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/ui_script.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/resource_bitmaps.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

using DialogLayoutTest = EngineTest;

INT_PTR NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::u16string TextOf(HWND window) {
  WCHAR text[1100] = {};
  GetWindowTextW(window, text, 1100);
  return text;
}

// A symbolic name: an upper-case identifier with an underscore
// ("KVD_IDC_PRESET_STATIC_MEDIATYPE", "IDD_BASIC").
bool Symbolic(std::u16string_view text) {
  size_t n = 0;
  bool underscore = false;
  while (n < text.size() && ((text[n] >= u'A' && text[n] <= u'Z') || (text[n] >= u'0' && text[n] <= u'9') ||
                             text[n] == u'_')) {
    underscore |= text[n] == u'_';
    ++n;
  }
  return underscore && n > 1 && text[0] >= u'A' && text[0] <= u'Z';
}

// The words of a name after its last type word, as the control rows pair
// a label with its control.
std::string_view Tail(std::string_view name) {
  static constexpr std::string_view kWords[] = {"STATIC", "EDIT",  "SPIN",   "SCROLLBAR", "CHOICE", "BUTTON",
                                                "BMP",    "GROUP", "STATUS", "SELECT",    "COMMBO"};
  size_t best = std::string_view::npos;
  std::string_view tail = name;
  for (std::string_view w : kWords) {
    const std::string key = "_" + std::string(w) + "_";
    const size_t at = name.rfind(key);
    if (at != std::string_view::npos && (best == std::string_view::npos || at > best)) {
      best = at;
      tail = name.substr(at + key.size());
    }
  }
  return tail;
}

bool IsInput(uint16_t kind) {
  switch (kind) {
    case 42: case 43: case 47: case 48: case 49: case 50:
    case 61: case 62: case 63: case 85: case 105: return true;
    default: return false;
  }
}

const char* KeywordNameOf(uint16_t id) {
  const KeywordEntry* k = KeywordFindById(id);
  return k ? k->name : nullptr;
}

RECT RectIn(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The driver's caption row of a push button: a string of the module or no
// text (a picture button); a button it does not list shows "...".
const ButtonCaptionRow* ListedButton(uint16_t id) {
  for (const ButtonCaptionRow* row = ButtonCaptionTable(); row->controlId != 0; ++row) {
    if (row->controlId == id) return row;
  }
  return nullptr;
}

bool TakesDetails(uint16_t kind) {
  switch (kind) {
    case 22: case 43: case 48: case 61: case 62: case 63: return true;
    default: return false;
  }
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Holds(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The sheet a page belongs to (0: a dialog of its own).
int SheetOf(uint16_t flags) {
  if (flags & kDialogDocumentPage) return 1;
  if (flags & kDialogDevicePage) return 2;
  if (flags & kDialogQualitySheet) return 3;
  return 0;
}

TEST_F(DialogLayoutTest, EveryTemplateOfEveryLanguageIsLaidOutForPeople) {
  const struct {
    const char16_t* module;
  } modules[] = {{u"ZELTRSUS.DLL"}, {u"ZELTRSGM.DLL"}, {u"ZELTRSJP.DLL"}};
  for (const auto& m : modules) {
    SCOPED_TRACE(std::string(m.module, m.module + std::char_traits<char16_t>::length(m.module)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + m.module).c_str());
    ASSERT_NE(module, nullptr);
    std::map<int, SIZE> sheetSize;
    std::map<std::u16string, int> titles;
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      const DialogDescriptor& page = inst_.dialogs[d];
      SCOPED_TRACE(page.dialogId);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.dialogId), nullptr, NoProc, 0);
      ASSERT_NE(dialog, nullptr);
      const std::u16string title = TextOf(dialog);
      EXPECT_FALSE(title.empty());
      EXPECT_FALSE(Symbolic(title)) << std::string(title.begin(), title.end());
      RECT client{};
      GetClientRect(dialog, &client);
      if (const int sheet = SheetOf(page.kindFlags)) {
        const SIZE size{client.right, client.bottom};
        const auto [it, fresh] = sheetSize.emplace(sheet, size);
        EXPECT_TRUE(fresh || (it->second.cx == size.cx && it->second.cy == size.cy)) << "sheet " << sheet;
      }
      RECT unit{0, 0, 4, 8};
      MapDialogRect(dialog, &unit);
      const int near = unit.right;  // four dialog units across
      // The controls in creation (tab) order are the rows in order.
      std::vector<HWND> windows;
      for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) windows.push_back(c);
      ASSERT_EQ(windows.size(), static_cast<size_t>(page.controlCount));
      std::vector<RECT> rects(windows.size());
      std::vector<int> detailButtons;
      for (int c = 0; c < page.controlCount; ++c) {
        const ControlDescriptor& row = page.controls[c];
        SCOPED_TRACE(row.controlId);
        EXPECT_EQ(GetDlgCtrlID(windows[c]), row.controlId);
        rects[c] = RectIn(dialog, windows[c]);
        EXPECT_TRUE(Holds(client, rects[c])) << rects[c].left << "," << rects[c].top << " " << rects[c].right << ","
                                             << rects[c].bottom;
        const std::u16string text = TextOf(windows[c]);
        EXPECT_FALSE(Symbolic(text)) << std::string(text.begin(), text.end());
        // Buttons, boxes and labels carry a caption.
        if (row.kind == 4 || row.kind == 21 || row.kind == 22 || row.kind == 41) EXPECT_FALSE(text.empty());
        const char* name = KeywordNameOf(row.keywordId);
        if (row.kind == 1 && name && std::string_view(name).find("_STATIC_") != std::string_view::npos) {
          EXPECT_FALSE(text.empty()) << "a label";
        }
        if (row.kind != 21) continue;
        // A push button shows the caption the driver picks for it: a
        // string of the module, no text (a picture button), or "..."
        // (a details button, which stands beside its control).
        const ButtonCaptionRow* listed = ListedButton(row.controlId);
        if (listed != nullptr && listed->captionId != kButtonNoCaption) {
          WCHAR caption[256] = {};
          EXPECT_GT(LoadStringW(module, listed->captionId, caption, 256), 0) << "caption " << listed->captionId;
          EXPECT_FALSE(Symbolic(caption));
        } else {
          // No button goes without a caption, and one the driver does not
          // list (drawn as "...") is a details button beside its control.
          EXPECT_EQ(listed, nullptr) << "a push button without a caption";
          EXPECT_EQ(text, u"...") << "an unlisted push button";
          detailButtons.push_back(c);
        }
      }
      // A "..." button stands at the right of the
      // check box, list or edit whose details it opens.
      for (int c : detailButtons) {
        SCOPED_TRACE(page.controls[c].controlId);
        bool beside = false;
        for (int o = 0; o < page.controlCount; ++o) {
          const RECT& b = rects[c];
          const RECT& t = rects[o];
          beside |= o != c && TakesDetails(page.controls[o].kind) && b.left >= t.right && b.left - t.right <= near &&
                    b.top < t.bottom && t.top < b.bottom;
        }
        EXPECT_TRUE(beside) << "a \"...\" button by itself";
      }
      // No two controls share room, but a group box and what it holds.
      for (size_t a = 0; a < rects.size(); ++a) {
        for (size_t b = a + 1; b < rects.size(); ++b) {
          if (!Overlap(rects[a], rects[b])) continue;
          const bool boxA = page.controls[a].kind == 4 && Holds(rects[a], rects[b]);
          const bool boxB = page.controls[b].kind == 4 && Holds(rects[b], rects[a]);
          EXPECT_TRUE(boxA || boxB) << page.controls[a].controlId << " and " << page.controls[b].controlId;
        }
      }
      // A label stands at the left of, or above, the control it names.
      for (int c = 0; c < page.controlCount; ++c) {
        const ControlDescriptor& row = page.controls[c];
        const char* name = KeywordNameOf(row.keywordId);
        if (row.kind != 1 || !name || std::string_view(name).find("_STATIC_") == std::string_view::npos) continue;
        int target = -1;
        for (int o = 0; o < page.controlCount && row.linkedControlId != 0; ++o) {
          if (o != c && page.controls[o].controlId == row.linkedControlId && IsInput(page.controls[o].kind)) target = o;
        }
        for (int o = 0; o < page.controlCount && target < 0; ++o) {
          const char* other = KeywordNameOf(page.controls[o].keywordId);
          if (o != c && other && IsInput(page.controls[o].kind) && Tail(other) == Tail(name)) target = o;
        }
        if (target < 0) continue;
        SCOPED_TRACE(row.controlId);
        const RECT& l = rects[c];
        const RECT& t = rects[target];
        const bool right = t.left >= l.right && t.left - l.right <= near && l.top < t.bottom && t.top < l.bottom;
        const bool below = t.top >= l.bottom && t.top - l.bottom <= near && l.left < t.right && t.left < l.right;
        EXPECT_TRUE(right || below) << "label " << row.controlId << " and " << page.controls[target].controlId;
      }
      DestroyWindow(dialog);
    }
    FreeLibrary(module);
  }
}

// What a person reads on the sheets' pages and in every other dialog of the
// dialog table is not cut off, in any language:
// each caption of a label, check box, radio button or group box is no wider
// than its control holds (a label of several lines wraps, a check box or
// radio button gives its mark's square and a gap to the text, a group box
// draws its caption inside the frame). The text is measured in the dialog's
// own font.
TEST_F(DialogLayoutTest, EveryCaptionOfEveryDialogFitsItsControl) {
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    int measured = 0;
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      const DialogDescriptor& page = inst_.dialogs[d];
      SCOPED_TRACE(page.dialogId);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.dialogId), nullptr, NoProc, 0);
      ASSERT_NE(dialog, nullptr);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
      for (int c = 0; c < page.controlCount; ++c) {
        const ControlDescriptor& row = page.controls[c];
        if (row.kind != 1 && row.kind != 4 && row.kind != 22 && row.kind != 41) continue;
        HWND window = GetDlgItem(dialog, row.controlId);
        if (window == nullptr) continue;
        const DWORD type = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & SS_TYPEMASK;
        if (row.kind == 1 && type != SS_LEFT) continue;  // a line or a picture shows no text
        const std::u16string text = TextOf(window);
        if (text.empty()) continue;
        SCOPED_TRACE(row.controlId);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
        RECT rc{};
        GetClientRect(window, &rc);
        int room = rc.right;
        if (row.kind == 22 || row.kind == 41) room -= 17;
        if (row.kind == 4) room -= 12;
        if (row.kind == 1 && size.cy > 0) room *= std::max(1, static_cast<int>(rc.bottom / size.cy));
        EXPECT_LE(size.cx, room) << std::string(text.begin(), text.end()) << " in " << rc.right << " x " << rc.bottom;
        ++measured;
      }
      SelectObject(dc, oldFont);
      DeleteDC(dc);
      DestroyWindow(dialog);
    }
    EXPECT_GT(measured, 100);
    FreeLibrary(module);
  }
}

// The caption the driver draws on each push button of every dialog fits
// the button in every language, and the dialogs' OK, Cancel and Help read
// as such, never "...".
TEST_F(DialogLayoutTest, EveryPushButtonsCaptionFitsItsButton) {
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    int measured = 0;
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      const DialogDescriptor& page = inst_.dialogs[d];
      SCOPED_TRACE(page.dialogId);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.dialogId), nullptr, NoProc, 0);
      ASSERT_NE(dialog, nullptr);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
      for (int c = 0; c < page.controlCount; ++c) {
        const ControlDescriptor& row = page.controls[c];
        if (row.kind != 21) continue;
        SCOPED_TRACE(row.controlId);
        const ButtonCaptionRow* listed = ListedButton(row.controlId);
        if (row.controlId == IDOK || row.controlId == IDCANCEL || row.controlId == 9) {
          ASSERT_NE(listed, nullptr) << "OK, Cancel and Help read as such";
        }
        if (listed == nullptr || listed->captionId == kButtonNoCaption) continue;
        WCHAR caption[256] = {};
        ASSERT_GT(LoadStringW(module, listed->captionId, caption, 256), 0);
        EXPECT_NE(std::u16string(caption), u"...");
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, caption, static_cast<int>(std::char_traits<char16_t>::length(caption)),
                                          &size));
        RECT rc{};
        GetClientRect(GetDlgItem(dialog, row.controlId), &rc);
        // The frame takes two pixels on each side.
        EXPECT_LE(size.cx, rc.right - 4) << HostToUtf8(caption) << " in " << rc.right;
        ++measured;
      }
      SelectObject(dc, oldFont);
      DeleteDC(dc);
      DestroyWindow(dialog);
    }
    EXPECT_GT(measured, 200);
    FreeLibrary(module);
  }
}

// Answers the row size of an owner-drawn list as the page runtime does,
// from the driver's cell table.
INT_PTR CellSizeProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_MEASUREITEM) return FALSE;
  auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  const ListCell* cell = CtrlFindCellSize(static_cast<uint16_t>(measure->CtlID));
  if (cell == nullptr) return FALSE;
  if (cell->cellHeight > 0) measure->itemHeight = static_cast<UINT>(cell->cellHeight);
  if (cell->cellWidth > 0) measure->itemWidth = static_cast<UINT>(cell->cellWidth);
  return TRUE;
}

// A preset list shows one preset a column, each a whole cell of the
// driver's cell table with its name at the bottom, and the presets beyond
// its width are reached by the scroll bar under the columns: a list of
// three presets where two fit showed only two, with no way to the third.
TEST_F(DialogLayoutTest, APresetListShowsWholeRowsAndScrollsToTheOthers) {
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    int lists = 0;
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      const DialogDescriptor& page = inst_.dialogs[d];
      bool has = false;
      for (int c = 0; c < page.controlCount; ++c) has |= page.controls[c].kind == 50;
      if (!has) continue;
      SCOPED_TRACE(page.dialogId);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.dialogId), nullptr, CellSizeProc, 0);
      ASSERT_NE(dialog, nullptr);
      for (int c = 0; c < page.controlCount; ++c) {
        const ControlDescriptor& row = page.controls[c];
        if (row.kind != 50) continue;
        SCOPED_TRACE(row.controlId);
        const ListCell* cell = CtrlFindCellSize(row.controlId);
        ASSERT_NE(cell, nullptr);
        HWND list = GetDlgItem(dialog, row.controlId);
        ASSERT_NE(list, nullptr);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
        EXPECT_NE(style & LBS_MULTICOLUMN, 0u);
        EXPECT_NE(style & WS_HSCROLL, 0u);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), cell->cellHeight);
        RECT client{};
        GetClientRect(list, &client);
        EXPECT_GE(client.bottom, cell->cellHeight) << "the name under the thumbnail is cut";
        EXPECT_GE(client.right, cell->cellWidth);
        ++lists;
      }
      DestroyWindow(dialog);
    }
    EXPECT_EQ(lists, 2);
    FreeLibrary(module);
  }
}

// A list whose rows the driver draws as their own (empty) texts keeps
// strings, so a row reads back the empty text it was given; a list whose
// rows are pictures reads back the row's item data, as any owner-drawn list
// without strings does. The stray character a landscape layout list showed
// was its option value read back as text.
TEST_F(DialogLayoutTest, TextRowListsReadBackTheirRowsText) {
  struct Case {
    uint16_t dialog;
    uint16_t list;
    bool strings;
  } const cases[] = {
      {1003, 2466, true},   // page layouts, landscape
      {1003, 2467, true},   // two-sided, landscape
      {1004, 2476, true},   // staples, landscape
      {1004, 2477, true},   // punch holes, landscape
      {1003, 2085, false},  // page layouts: pictures
      {1003, 2087, false},  // two-sided: pictures
      {1004, 2100, false},  // staples: pictures
  };
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.list);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(c.dialog), nullptr, NoProc, 0);
      ASSERT_NE(dialog, nullptr);
      HWND list = GetDlgItem(dialog, c.list);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ((GetWindowLongW(list, GWL_STYLE) & LBS_HASSTRINGS) != 0, c.strings);
      const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
      ASSERT_GE(row, 0);
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), 6245);
      WCHAR text[16] = {u'x'};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
      if (c.strings) EXPECT_EQ(std::u16string(text), u"");
      DestroyWindow(dialog);
    }
    FreeLibrary(module);
  }
}

// String 1201 stands for a blank in every language: the text of a tray
// that reports no paper type and the label of the summary lines that go on
// from the line above. A word there showed as the paper type of every tray.
TEST_F(DialogLayoutTest, TheStatusBlankIsABlankInEveryLanguage) {
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    WCHAR text[64] = {};
    ASSERT_GT(LoadStringW(module, 1201, text, 64), 0);
    EXPECT_EQ(std::u16string(text).find_first_not_of(u' '), std::u16string::npos);
    FreeLibrary(module);
  }
}

// The edits that take a secret mask it as it is typed and keep what was
// typed for the driver; the ones beside them show their text.
TEST_F(DialogLayoutTest, SecretsAreMaskedAndKeptAsTyped) {
  struct Case {
    uint16_t dialog;
    uint16_t edit;
    bool secret;
  } const cases[] = {
      {4021, 2999, true},   // network key
      {4020, 2996, true},   // log-in password
      {4005, 2527, true},   // password of a locked job
      {4022, 3006, true},   // authentication password
      {4022, 3003, false},  // authentication user name
      {1027, 21255, true},  // user (account) code
      {1008, 20735, true},  // user code of the device page
      {1019, 2245, true},   // locked print password
      {1019, 2243, false},  // locked print user name
      {1025, 21222, false}, // the version dialog shows the user code it has
  };
  const std::u16string typed = u"k3y!Zelt";
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSJP.DLL"}) {
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dialog);
      HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(c.dialog), nullptr, NoProc, 0);
      ASSERT_NE(dialog, nullptr);
      ShowWindow(dialog, SW_SHOW);
      HWND edit = GetDlgItem(dialog, c.edit);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ((GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) != 0, c.secret);
      SetFocus(edit);
      HostUiStep step = HostUiStep::Type(0, typed);
      step.window = edit;
      HostUiScriptSet({step});
      ASSERT_TRUE(HostUiRun());
      WCHAR text[64] = {};
      GetDlgItemTextW(dialog, c.edit, text, 64);
      EXPECT_EQ(std::u16string(text), typed) << "the driver reads what was typed";
      InvalidateRect(edit, nullptr, TRUE);
      HostDrawJournalEnable(true);
      UpdateWindow(edit);
      const auto drawn = HostDrawJournalTake();
      HostDrawJournalEnable(false);
      bool clear = false;
      bool masked = false;
      for (const auto& d : drawn) {
        clear |= d.text.find(typed) != std::u16string::npos;
        masked |= d.text == std::u16string(typed.size(), u'*');
      }
      EXPECT_EQ(clear, !c.secret);
      EXPECT_EQ(masked, c.secret);
      DestroyWindow(dialog);
    }
    FreeLibrary(module);
  }
}

// Every choice of a list that shows its options as pictures has its picture
// in the module the driver takes it from, no larger than the list's cell
// and not of one colour: a missing picture leaves the row's background
// (the selection colour) in its place.
TEST_F(DialogLayoutTest, EveryChoiceOfAPictureListHasItsPicture) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
  HMODULE ui = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  HMODULE bitmaps = LoadLibraryW((HostDriverFolder() + u"ZELTCSXX.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(bitmaps, nullptr);
  int checked = 0;
  for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
    const DialogDescriptor& page = inst_.dialogs[d];
    for (int c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor& row = page.controls[c];
      // A list of cells larger than a line shows pictures.
      const ListCell* cell = CtrlFindCellSize(row.controlId);
      if (row.kind != 47 || cell == nullptr || cell->cellWidth <= 16 || cell->cellHeight <= 16) continue;
      SCOPED_TRACE(row.controlId);
      for (const ConstantTable* table : {ConstantPrimaryTable(), ConstantSecondaryTable()}) {
        for (int k = 0; k < table->count; ++k) {
          const ConstantEntry& value = table->rows[k];
          if (value.keywordId != row.keywordId || !std::string_view(value.name).starts_with("IDB_")) continue;
          SCOPED_TRACE(value.name);
          HMODULE module = nullptr;
          for (const BitmapRange& range : BitmapRangeTable()) {
            if (range.first != 0 && value.code >= range.first && value.code <= range.last && module == nullptr) {
              module = range.module == kBitmapModuleBitmaps ? bitmaps : ui;
            }
          }
          ASSERT_NE(module, nullptr);
          HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(value.code));
          ASSERT_NE(picture, nullptr);
          BITMAP info{};
          ASSERT_NE(GetObjectW(picture, sizeof info, &info), 0);
          EXPECT_LE(info.bmWidth, cell->cellWidth);
          EXPECT_LE(info.bmHeight, cell->cellHeight);
          HDC dc = CreateCompatibleDC(nullptr);
          HGDIOBJ old = SelectObject(dc, picture);
          const COLORREF corner = GetPixel(dc, 0, 0);
          bool varies = false;
          for (int y = 0; y < info.bmHeight && !varies; ++y) {
            for (int x = 0; x < info.bmWidth && !varies; ++x) varies = GetPixel(dc, x, y) != corner;
          }
          EXPECT_TRUE(varies) << "a picture of one colour";
          SelectObject(dc, old);
          DeleteDC(dc);
          DeleteObject(picture);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 20);
  FreeLibrary(bitmaps);
  FreeLibrary(ui);
}

// The texts the driver loads by a value's code or a message id are in every
// language's module: the device page's installed options and memory sizes
// name each of their values, and the lock page's confirmation has its text.
TEST_F(DialogLayoutTest, EveryLanguageHoldsTheDevicePagesNamesAndTheLockConfirmation) {
  const struct {
    uint16_t keyword;  // every selectable value of this keyword; 0: the one id below
    uint16_t id;
    const char* what;
  } cases[] = {
      {700, 0, "installed options (the sorter first)"},
      {702, 0, "total memory"},
      {0, 12034, "the lock page's confirmation"},
  };
  for (const char16_t* name : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<uint32_t> ids;
      if (c.keyword == 0) ids.push_back(c.id);
      for (const ConstantTable* table : {ConstantPrimaryTable(), ConstantSecondaryTable()}) {
        for (int k = 0; c.keyword != 0 && k < table->count; ++k) {
          const ConstantEntry& value = table->rows[k];
          if (value.keywordId == c.keyword && value.selectable != 0) ids.push_back(value.code);
        }
      }
      EXPECT_GE(ids.size(), c.keyword == 0 ? 1u : 4u);
      for (uint32_t id : ids) {
        WCHAR text[1100] = {};
        EXPECT_GT(LoadStringW(module, id, text, 1100), 0) << "string " << id;
        EXPECT_FALSE(Symbolic(text)) << "string " << id;
      }
    }
    FreeLibrary(module);
  }
}

}  // namespace
