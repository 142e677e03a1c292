// The engine's test instance with this DLL's feature-module table in place
// of the library's, and a page window with real child controls.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_state.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/page_proc.h"
#include "ui/features/module_table.h"

// The sheet around a page: counts PSM_CHANGED.
inline int g_featureSheetChanged = 0;
inline LRESULT FeatureSheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_featureSheetChanged;
  return DefWindowProcW(window, message, wParam, lParam);
}

class FeatureTest;
inline FeatureTest* g_featureTest = nullptr;
LRESULT FeaturePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class FeatureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    int count = 0;
    const UcfModule* rows = UiModuleTable(&count);
    uiRows_.assign(rows, rows + count);
    for (UcfModule& row : uiRows_) {
      if (row.stateSize > 0) {
        uiStates_.emplace_back(row.stateSize);
        row.state = uiStates_.back().data();
      }
    }
    uiTable_ = {uiRows_.data(), static_cast<uint32_t>(uiRows_.size())};
    state_->modules = &uiTable_;
    g_featureSheetChanged = 0;
    g_featureTest = this;
  }
  void TearDown() override {
    if (undoGiven_) {
      for (uint8_t*& copy : state_->undo) {
        MemFree(copy);
        copy = nullptr;
      }
      undoGiven_ = false;
    }
    for (DialogDescriptor* page : pages_) {
      if (page->hwnd != nullptr) DestroyWindow(page->hwnd);
      page->hwnd = nullptr;
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
    }
    for (HWND sheet : sheets_) DestroyWindow(sheet);
    g_featureTest = nullptr;
    state_->modules = &table_;
    EngineTest::TearDown();
  }
  // Undo copies as a sheet's instance has them; TearDown frees them.
  void GiveUndoCopies() {
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    undoGiven_ = true;
  }
  // A window standing for the page, in a sheet window of its own.
  DialogDescriptor* OpenPage(uint16_t dialogId) {
    DialogDescriptor* page = DialogFindById(&inst_, dialogId);
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return nullptr;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FeatureSheetProc;
    wc.lpszClassName = u"FeatureTestSheet";
    RegisterClassExW(&wc);
    HWND sheet = CreateWindowExW(0, u"FeatureTestSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    sheets_.push_back(sheet);
    wc.lpfnWndProc = FeaturePageProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;  // DWLP_MSGRESULT
    wc.lpszClassName = u"FeatureTestPage";
    RegisterClassExW(&wc);
    page->hwnd = CreateWindowExW(0, u"FeatureTestPage", u"page", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, sheet,
                                 nullptr, nullptr, nullptr);
    pages_.push_back(page);
    return page;
  }
  // A child window of class with style for the page's control id.
  ControlDescriptor* Child(DialogDescriptor* page, uint16_t id, const char16_t* cls, DWORD style, int y = 0,
                           int height = 120) {
    ControlDescriptor* c = DialogFindControlById(&inst_, page, id);
    EXPECT_NE(c, nullptr) << id;
    HWND w = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, y, 400, height, page->hwnd,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    EXPECT_NE(w, nullptr) << id;
    if (c != nullptr) c->hwnd = w;
    return c;
  }
  static std::u16string ListText(HWND list, int index) {
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (n < 0) return u"<none>";
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
  }
  static std::vector<std::u16string> ListTexts(HWND list) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(ListText(list, static_cast<int>(i)));
    return out;
  }

  // A control message (or, with no control, a page message) to the modules.
  int Send(DialogDescriptor* page, ControlDescriptor* control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return UcfSendControlMessage(&inst_, page, control, message, wParam, lParam);
  }
  // The texts of the message boxes shown since the script was reset.
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const HostMessageBoxRecord& r : HostMessageBoxJournal()) out.push_back(r.text);
    return out;
  }
  // A text setting's value, and a new value for it.
  std::u16string ItemText(uint32_t id) {
    const SettingItem* item = ItemFind(&inst_, id);
    std::vector<WCHAR> out(item != nullptr ? ItemLength(item) + 1 : 1);
    ItemGetString(&inst_, item, out.data());
    return out.data();
  }
  void SetItemText(uint32_t id, const std::u16string& text) {
    ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str());
  }
  // A resource string as a box shows it (decorate 0: as a label shows it).
  std::u16string String(uint16_t id, int decorate = 1) {
    WCHAR text[kInstTextChars] = {};
    ResLoadString(&inst_, id, text, kInstTextChars, decorate);
    return text;
  }

  // The dialog as the sheet shows it: the resource module's template run by
  // the engine's page procedure, shown; null when it cannot be made.
  HWND OpenTemplatePage(uint16_t dialogId) {
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    EXPECT_NE(module, nullptr);
    if (module == nullptr) return nullptr;
    inst_.currentDialogId = dialogId;
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), nullptr, PageDialogProc,
                                     reinterpret_cast<LPARAM>(&inst_));
    if (window != nullptr) ShowWindow(window, SW_SHOW);
    return window;
  }
  // The window's picture as name in $ZELT_PICTURE_DIR when set (to be
  // looked at), else in the test's root; then the window is destroyed and
  // the brushes its drawing made are released.
  void SavePicture(HWND window, const std::string& name) {
    const char* dir = std::getenv("ZELT_PICTURE_DIR");
    EXPECT_TRUE(HostUiCaptureWindow(window, (dir != nullptr ? std::string(dir) : root_.path()) + "/" + name));
    DestroyWindow(window);
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
  }

  std::vector<UcfModule> uiRows_;
  std::vector<std::vector<uint8_t>> uiStates_;
  UcfModuleTable uiTable_{};
  std::vector<DialogDescriptor*> pages_;
  std::vector<HWND> sheets_;
  bool undoGiven_ = false;

 public:
  // A notification of a control goes to the modules, as the page procedure sends it.
  LRESULT Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (DialogDescriptor* page : pages_) {
      if (page->hwnd != window || lParam == 0) continue;
      const auto id = static_cast<uint16_t>(reinterpret_cast<const NMHDR*>(lParam)->idFrom);
      return UcfSendControlMessage(&inst_, page, DialogFindControlById(&inst_, page, id), message, wParam, lParam);
    }
    return 0;
  }
};

inline LRESULT FeaturePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && g_featureTest != nullptr) return g_featureTest->Route(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}
