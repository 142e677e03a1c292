// What the other spooler calls need to know of a printer handle.
#pragma once

#include <string>

#include "platform/types.h"

// The printer name and granted access of a handle from OpenPrinterW; false
// (ERROR_INVALID_HANDLE) for a handle that is no printer.
bool HostPrinterHandleInfo(HANDLE printer, std::u16string* name, ACCESS_MASK* access);

// Journals a level-7 SetPrinterW call that was carried out.
struct PRINTER_INFO_7W;
void HostJournalPublish(const std::u16string& printer, const PRINTER_INFO_7W& info);
