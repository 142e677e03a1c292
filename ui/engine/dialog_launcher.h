// Opening a row of the dialog table from a running page as one undoable
// step: a modal sub-dialog, a nested property sheet or a file dialog with
// the Save, Load or Delete it chose. OK keeps what changed, Cancel brings
// every setting back.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;

// Modes of DlgOpen.
constexpr uint32_t kDlgOpenModal = 4;
constexpr uint32_t kDlgOpenPresetSheet = 0x10;
constexpr uint32_t kDlgOpenQualitySheet = 0x20;
constexpr uint32_t kDlgOpenSheetMask = 0xF0;

// One undo level of the user interface. It keeps its own copy of the
// settings buffer and change-flag word besides the instance's three undo
// copies, so that a level deeper than three still restores its own state.
struct UiUndoLevel {
  uint8_t* copy = nullptr;
  uint32_t changeFlags = 0;
};
void UiPushUndo(SettingsInstance* instance, UiUndoLevel* level);
// With restore the settings come back as they were at the push.
void UiPopUndo(SettingsInstance* instance, UiUndoLevel* level, int restore);

// -1 without the resource DLL or when the file dialog's block cannot be
// allocated; 0 when no dialog has that id; else what the dialog answered.
int DlgOpen(SettingsInstance* instance, uint32_t mode, uint16_t dialogId, HWND parent);
