// The page of the kinds' tests: the instance of the engine tests with the
// model testdata/models/ui_pages.zmd, undo copies, a feature module that
// records what it is told, and pages made from the resource DLL's
// templates with PageDialogProc, inside a sheet window that counts the
// PSM_CHANGED it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/page_proc.h"

struct KindsHeard {
  std::vector<uint32_t> events;
  std::vector<uint64_t> eventControls;  // the first field of each event's record
  std::function<void(uint32_t, uint64_t*)> onEvent;
  int sheetChanged = 0;
};
inline KindsHeard* gKindsHeard = nullptr;

class KindsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    gKindsHeard = &heard_;
    row_.EventHandler = [](SettingsInstance*, uint32_t event, void* data, void*) -> int {
      if (gKindsHeard == nullptr) return 0;
      gKindsHeard->events.push_back(event);
      gKindsHeard->eventControls.push_back(data != nullptr ? static_cast<uint64_t*>(data)[0] : 0);
      if (gKindsHeard->onEvent) gKindsHeard->onEvent(event, static_cast<uint64_t*>(data));
      return 0;
    };
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    state_->modules = &table_;
    ASSERT_TRUE(LoadModel("ui_pages.zmd"));
    WCHAR folder[MAX_PATH];
    ASSERT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    folder_ = folder;
    printerSection_ = IniGetPrinterSection(&inst_);
  }
  void TearDown() override {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DestroyWindow(*it);
    Pump();
    state_->modules = savedModules_;
    gKindsHeard = nullptr;
    HostUiScriptReset();
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    EngineTest::TearDown();
  }

  static void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  static uint16_t Kw(const char* name) {
    const KeywordEntry* entry = KeywordFindByName(name);
    return entry != nullptr ? entry->keywordId : 0;
  }
  SettingItem* ItemOf(const char* keyword) { return ItemFindByKeyword(&inst_, Kw(keyword)); }

  // The sheet window: counts PSM_CHANGED.
  HWND Sheet() {
    if (sheet_ != nullptr) return sheet_;
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(sheet_);
    sheetProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KindsTest::SheetProc)));
    return sheet_;
  }
  static LRESULT SheetProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == PSM_CHANGED && gKindsHeard != nullptr) ++gKindsHeard->sheetChanged;
    return CallWindowProcW(sheetProc_, window, msg, wParam, lParam);
  }
  // The page made from its template, a child of the sheet, as the current page.
  DialogDescriptor* OpenPage(uint16_t dialogId) {
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    if (module == nullptr) return nullptr;
    inst_.currentDialogId = dialogId;
    HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), Sheet(), PageDialogProc,
                                   reinterpret_cast<LPARAM>(&inst_));
    if (page == nullptr) return nullptr;
    ShowWindow(page, SW_SHOW);
    Pump();
    return DialogFindById(&inst_, dialogId);
  }
  // A child window of the page standing for the control (its old window
  // goes), so that one descriptor can be tried as another kind.
  HWND Replace(DialogDescriptor* page, ControlDescriptor* control, const char16_t* cls, DWORD style, int w, int h) {
    if (control->hwnd != nullptr) DestroyWindow(control->hwnd);
    control->hwnd = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, page->hwnd,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(control->controlId)), nullptr,
                                    nullptr);
    // Above the page's own controls, so that a click on it reaches it
    // wherever the template placed them.
    SetWindowPos(control->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    control->savedWndProc = nullptr;
    return control->hwnd;
  }
  int Heard(uint32_t event) const {
    int n = 0;
    for (uint32_t e : heard_.events) n += e == event ? 1 : 0;
    return n;
  }
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }

  KindsHeard heard_;
  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
  std::vector<HWND> windows_;
  HWND sheet_ = nullptr;
  static inline WNDPROC sheetProc_ = nullptr;
  std::u16string folder_, printerSection_;
};
