// The test model of the pictures on the bound pages of an instance, with
// the bitmap module installed and a feature-module row of the test's own
// (row_) in place of the library's modules.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/page_binding.h"

// Prepares the state that the picture tests share. SetUp installs the bitmap module, loads the
// model, gives the undo slots zeroed buffers, puts a one-row module table in place of the state's
// own and binds the page controls last, when the rest is ready. TearDown undoes this before the
// base class takes the state down.
class PictureFixtureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
    ASSERT_TRUE(LoadModel("pictures.zmd"));
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    // Replaced before PageBindControls runs, so that row_ is the one module in the state during
    // binding.
    state_->modules = &table_;
    PageBindControls(&inst_, nullptr);
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    // table_ lives in the fixture, so the state must get its own table back before the base
    // TearDown.
    state_->modules = savedModules_;
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    // The list may have been filled during a test; the pointer is cleared so that it cannot be
    // freed twice.
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    EngineTest::TearDown();
  }
  HWND Window(const WCHAR* cls, int x, int y, int w, int h, HWND parent, int id = 0) {
    HWND made = CreateWindowExW(0, cls, u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (parent == nullptr) windows_.push_back(made);
    return made;
  }
  ControlDescriptor* Named(uint16_t page, const char* keyword) {
    return DialogFindControlByKeywordName(&inst_, DialogFindById(&inst_, page), keyword);
  }

  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
  std::vector<HWND> windows_;
};

