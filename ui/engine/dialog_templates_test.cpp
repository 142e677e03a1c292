// The resource module's dialog templates against the driver's dialog table:
// one template per dialog row, one control per control row, each with its
// row's id and the class and style of its kind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

using DialogTemplatesTest = EngineTest;

// Answering FALSE leaves each message to the dialog manager's default handling, so the window
// keeps what the template gave it.
INT_PTR NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The buffer starts zeroed, so a failed call gives an empty string, which matches no expected
// class.
std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Walks the sibling chain from the first child, so only direct children count and windows nested
// inside a control do not.
int Children(HWND window) {
  int n = 0;
  for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

TEST_F(DialogTemplatesTest, EveryDialogRowHasItsTemplateWithItsControls) {
  // The module must be loaded: with a null handle the templates would be looked up in the test
  // executable instead.
  HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  ASSERT_NE(module, nullptr);
  // The class of each kind, and the style bits it must carry.
  struct KindCase {
    const char16_t* className;
    DWORD style;
    // Only the bits in the mask are compared, and they must equal style exactly. Kind 42 masks
    // LBS_NOTIFY and LBS_OWNERDRAWFIXED but expects LBS_NOTIFY alone, so an owner-drawn list
    // fails. Button types are numbers in the low four bits, not separate flags, hence 0xF. A zero
    // mask leaves just the class to check.
    DWORD mask;
  };
  const std::map<uint16_t, KindCase> kinds = {
      {21, {u"Button", BS_OWNERDRAW, 0xF}},
      {22, {u"Button", BS_AUTOCHECKBOX, 0xF}},
      {41, {u"Button", BS_AUTORADIOBUTTON, 0xF}},
      {4, {u"Button", BS_GROUPBOX, 0xF}},
      {42, {u"ListBox", LBS_NOTIFY, LBS_NOTIFY | LBS_OWNERDRAWFIXED}},
      {43, {u"ComboBox", CBS_DROPDOWNLIST, 0x3 | CBS_OWNERDRAWFIXED}},
      {48, {u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0x3 | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS}},
      {47, {u"ListBox", LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN}},
      {49, {u"ListBox", LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN}},
      {50, {u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN,
            LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN}},
      {61, {u"Edit", 0, 0}},
      {63, {u"Edit", 0, 0}},
      {23, {u"ScrollBar", SBS_VERT, SBS_VERT}},
      {81, {u"ScrollBar", SBS_VERT, SBS_VERT}},
      {82, {u"ScrollBar", SBS_HORZ, SBS_VERT}},
      {84, {u"ScrollBar", SBS_HORZ, SBS_VERT}},
      {105, {u"SysTreeView32", 0, 0}},
      {1, {u"Static", 0, 0}},
      {2, {u"Static", 0, 0}},
  };
  int dialogs = 0;
  for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
    const DialogDescriptor& page = inst_.dialogs[d];
    SCOPED_TRACE(page.dialogId);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.dialogId), nullptr, NoProc, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    ++dialogs;
    // Catches a control that the template has and the table lacks, which the loop over the rows
    // below cannot notice.
    EXPECT_EQ(Children(dialog), page.controlCount);
    for (int c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor& row = page.controls[c];
      SCOPED_TRACE(row.controlId);
      HWND control = GetDlgItem(dialog, row.controlId);
      ASSERT_NE(control, nullptr);
      // Tested ahead of the kind lookup, so this row's kind need not be in the map or agree with
      // the class.
      if (page.dialogId == 1011 && row.controlId == 2166) {
        // The tray list of the device configuration page: an owner-drawn report view.
        EXPECT_EQ(ClassOf(control), u"SysListView32");
        const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        EXPECT_EQ(style & (LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED),
                  LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED);
        continue;
      }
      const auto kind = kinds.find(row.kind);
      ASSERT_NE(kind, kinds.end()) << row.kind;
      EXPECT_EQ(ClassOf(control), std::u16string(kind->second.className));
      const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
      EXPECT_EQ(style & kind->second.mask, kind->second.style);
      if (row.kind == 41) {
        // A radio group starts on its first button only.
        const bool first = c == 0 || page.controls[c - 1].kind != 41 || page.controls[c - 1].keywordId != row.keywordId;
        EXPECT_EQ((style & WS_GROUP) != 0, first);
      }
    }
    DestroyWindow(dialog);
  }
  // Pins the table's size, since an empty or shortened table would otherwise pass the loop
  // unnoticed.
  EXPECT_EQ(dialogs, 79);
  FreeLibrary(module);
}

}  // namespace
