// Install-state services that every printer-interface entry runs around its
// work: the directory-service and client-side-rendering tests, the catch-up
// of the installed settings and the two clean-ups on the way out.
#pragma once

#include "platform/types.h"
#include "ui/services/csr_cleanup.h"

// Brings the printer's installed settings up to date; 1 go on, 0 stop.
// Flags 1 for every entry but the capability query (0).
int InstallEnsureState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// The exit clean-ups: under the global settings mutex (the directory-service
// name was missing), and of a client-side rendering copy.
void InstallCleanupUnderMutex(HANDLE printer, const PRINTER_INFO_2W* info);
void InstallCleanupCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info);
