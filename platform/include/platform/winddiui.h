// Records of the printer-interface entry points that the spooler hands to
// a driver's configuration module: the document-properties header and the
// devmode modes of DocumentPropertiesW.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Modes of DocumentPropertiesW and of the document-properties header.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr DWORD DM_NOPERMISSION = 0x10;
constexpr DWORD DM_USER_DEFAULT = 0x20;
constexpr DWORD DM_ADVANCED = 0x40;

// What DrvDocumentPropertySheets receives as its lParam when it is called
// without a property-sheet record.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pszPrinterName) == 16);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

struct PROPSHEETUI_INFO;
// The configuration module's entry: with a null sheet record, lParam is a
// DOCUMENTPROPERTYHEADER.
using PFN_DrvDocumentPropertySheets = LONG (*)(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
