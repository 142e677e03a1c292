// The printer-interface DLL's side of the device query: the wrappers the
// pages call (with the wait window, or quiet), the partial query of the
// versions, the decision at sheet start whether the stored answers are used
// or the feature modules are asked, and the message of a failed query. The
// query itself is the settings library's (BidiQueryDevice, BidiRunQuery).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Query flags the wrappers add: 0x1 the wait window is up, 0x4 no window.
constexpr uint16_t kBidiQueryWithWait = 0x1;
constexpr uint16_t kBidiQueryQuiet = 0x4;
// Strings of the wait window and of the failure message.
constexpr uint32_t kBidiWaitText = 7001;
constexpr uint32_t kBidiFailedText = 7002;

int BidiQueryDeviceWithWait(SettingsInstance* instance, HWND owner);
int BidiQueryDeviceQuiet(SettingsInstance* instance);
// The versions only; writes no printer data, INI key or support switch. On
// failure items 10271 and 10272 are zeroed.
int BidiQueryPartialWithWait(SettingsInstance* instance, HWND owner);
// At the start of the document sheet: the stored answers turned on, or the
// modules asked. 1 when the support key is off.
int BidiSetupAtOpen(SettingsInstance* instance, HWND owner);
// Event 17: the answer the modules left (0 when none answered).
int BidiAskModules(SettingsInstance* instance, HWND owner);
// Event 65: non-zero when a module refuses the stored answers.
int BidiModulesRefuseStored(SettingsInstance* instance);
int BidiShowMessage(SettingsInstance* instance, HWND owner);
HWND BidiShowWaitWindow(SettingsInstance* instance, HWND owner);
void BidiCloseWaitWindow(HWND owner, HWND status);
