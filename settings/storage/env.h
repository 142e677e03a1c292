// What the settings library asks the spooler and the operating system: the
// printer's and driver's information records, remote and bidirectional
// printers, the Windows generation, terminal server and administrator.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Information records in one zero-filled block (strings included); the caller
// frees it with GlobalFree. None on any failure.
PRINTER_INFO_2W* PrnGetPrinterInfo(HANDLE printer, DWORD level);
DRIVER_INFO_3W* PrnGetDriverInfo(HANDLE printer, DWORD level);

// Fills the instance's printer facts from a record, each only while unknown.
void PrnCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsInstance* inst);

int PrnHasAttribute(DWORD mask, SettingsInstance* inst);
int PrnIsBidiEnabled(SettingsInstance* inst);
int PrnIsRemote(SettingsInstance* inst);
int PrnQueryRemote(SettingsInstance* inst);
int PrnIsRemoteForPrinter(HANDLE printer);
int PrnQueryRemoteForPrinter(HANDLE printer);
int PrnIsRemoteWithInfo(const PRINTER_INFO_2W* info);
int PrnInfoHasServer(const PRINTER_INFO_2W* info);

// Operating system.
int EnvGetVersion(OSVERSIONINFOEXW* version, bool extended);
int EnvIsNt5OrLater();
int EnvIsNt6OrLater();
int EnvIsServer2003OrLater();
int EnvIsWin9x();
int EnvIsWin98OrMe();

// Terminal server.
int EnvIsTerminalServer(HANDLE printer);
int EnvIsTerminalServerWithInfo(HANDLE printer, const DRIVER_INFO_3W* driver);
int EnvIsTerminalServerCached(HANDLE printer);
int EnvIsTerminalServerCachedWithInfo(HANDLE printer, const DRIVER_INFO_3W* driver);

// Administrator.
int EnvIsAdministrator();
int EnvCheckAdministrator(SettingsInstance* inst);

// Forgets the process-wide answers (tests only: a process keeps them until
// the DLL unloads).
void EnvResetProcessAnswersForTest();
