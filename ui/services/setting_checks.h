// Small tests of settings, files and the environment that the sheets, the
// capability answers and set-up share: the authentication fields, the
// administrator locks, the host process, the dialogs that notify their
// parent, INI keys and the fixed set-up switches.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Bits of the authentication fields present: 0 while authentication is off
// (item 10354 is 0); else 1 when mask has 1 and the user name is not empty,
// 2 when mask has 2 and the password is not empty, 4 when mask has 4, the
// secure mode (item 10355) is on and the network key is not empty. A text
// that cannot be read (no memory) counts as empty.
uint16_t ItemAuthFieldsPresent(SettingsInstance* instance, uint32_t mask);
// Item 10386: non-zero while the printer's administrator locks are in force.
uint32_t PrnGetLockInfo(SettingsInstance* instance);

// 1 when the host process is the Windows directory's "explorer.exe"
// (compared ignoring case).
BOOL EnvIsExplorerHost();
// 0 for the dialogs 1020 and 1025, 1 for every other dialog.
BOOL DlgNotifiesParent(uint16_t dialogId);
// The key read as an integer with the default 32767: 1 when it is neither
// 32767 nor 0; 0 for a null section.
BOOL IniKeyIsSet(const WCHAR* file, const WCHAR* section, const WCHAR* key);
// Copies "VARKOINFO" of section "PrinterInformation" (up to 259
// characters, empty when missing) from source to target. 1, or 0 when the
// work buffer cannot be had.
int IniCopyPrinterInformation(void* ignored, const WCHAR* target, const WCHAR* source);
// A process-wide flag that nothing sets: 0.
BOOL EnvGlobalFlag();
// The fixed set-up switches 1 to 8, of which only switch 1 is on; other
// numbers give 0.
BOOL SetupSwitchIsOn(uint16_t number);
// Synchronisation with an outside management component, which this driver
// does not have: 0.
BOOL SetupSyncWithManager(int kind, void* ignored, SettingsInstance* instance);
