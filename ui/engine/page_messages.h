// Window messages and command ids private to the pages of the printer
// interface.
#pragma once

#include "platform/user.h"
#include "settings/storage/stamps_free_sizes.h"

constexpr UINT kMsgShowConflict = 0x8001;     // wParam control id, lParam the alert: show its box now
constexpr UINT kMsgRepeatStep = 0x8002;       // auto-repeat step of a button
constexpr UINT kMsgSelectPreset = 0x8004;     // to the preset manager: wParam the entry of a duplicate name
constexpr UINT kMsgReinitChoices = 0x8005;    // choice list re-initialisation
constexpr UINT kMsgLayoutPage = 0x8006;       // lay out and show a new page's children
constexpr UINT kMsgValueRefused = 0x8007;     // to the modules: wParam the rule's message keyword (0: preset save)

constexpr WORD kCmdSaveNewPreset = 11111;     // save as a new preset and close
constexpr WORD kCmdOverwritePreset = 22222;   // overwrite the named preset and close
constexpr WORD kCmdPressOk = 32771;           // press the sheet's OK button

// Change-flag bits of the pages.
constexpr uint32_t kChangePresetNew = 0x80000000u;       // preset editor: saving as new
constexpr uint32_t kChangePresetOverwrite = 0x40000000u; // preset editor: overwriting
constexpr uint32_t kChangePresetSaving = 0x10000000u;    // a preset save is under way
constexpr uint32_t kChangeSheetButtons = 0x800000u;      // the preset editor's buttons were arranged
constexpr uint32_t kChangeReinitClasses = 0x11F0000u;    // control re-initialisation classes
