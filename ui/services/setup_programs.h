// The small set-up programs that section "Expand File" of the model-info
// INI names: the "SystemDir%d" programs run with the system directory as
// working folder, then the "DriverDir%d" programs with the driver
// directory; every program file lies in the driver directory.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// How long set-up waits for one program before it goes on (closing both
// handles; the program runs on by itself).
constexpr DWORD kSetupProgramWaitMs = 60000;

// Starts the programs hidden, one after the other, each waited for. Only a
// plain file name (no "\", "/", ":" or "..") is started; a program that does
// not start is skipped.
void InstallRunExpandFiles(SettingsInstance* inst);
// 1 when a name from the INI may be started: a plain file name.
int InstallIsPlainProgramName(const WCHAR* name);
// For tests: the bound of each wait (kSetupProgramWaitMs by default).
void InstallSetProgramWaitForTest(DWORD milliseconds);
