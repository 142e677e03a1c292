// Driver escapes: the standard and private escapes of the graphics DLL,
// and the process-wide custom text table that escape 122 fills.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

struct Pdev;

// Escape codes.
constexpr ULONG kEscQuerySupport = 8;     // QUERYESCSUPPORT
constexpr ULONG kEscSetCopyCount = 17;    // SETCOPYCOUNT
constexpr ULONG kEscPassthrough = 19;     // PASSTHROUGH
constexpr ULONG kEscGetTechnology = 20;   // GETTECHNOLOGY
constexpr ULONG kEscGetDeviceUnits = 42;  // GETDEVICEUNITS
constexpr ULONG kEscUserCode = 111;
constexpr ULONG kEscOwnerName = 112;
constexpr ULONG kEscJobPassword = 113;
constexpr ULONG kEscUserId = 114;
constexpr ULONG kEscDocumentName = 115;
constexpr ULONG kEscTelNo = 116;
constexpr ULONG kEscTelLine = 117;
constexpr ULONG kEscStoredPassword = 118;
constexpr ULONG kEscGetDefaultSource = 119;
constexpr ULONG kEscGetPrnMethod = 120;
constexpr ULONG kEscSettingsIniPath = 121;
constexpr ULONG kEscCustomTexts = 122;
constexpr ULONG kEscAuthUserName = 123;
constexpr ULONG kEscAuthNetworkKey = 124;
constexpr ULONG kEscAuthPassword = 125;
constexpr ULONG kEscGetApiUseFlag = 126;
constexpr ULONG kEscVersionText = 140;
constexpr ULONG kEscFilterName = 141;

// The highest copy count SETCOPYCOUNT takes (and QUERYESCSUPPORT answers for it).
constexpr uint32_t kEscMaxCopies = 999;
// What the private escape 140 writes.
inline constexpr char kGraphicsVersionText[] = "ZELTGR Zelt graphics library 1.00";

// One row of the custom text table: key, string id and a text of 261
// UTF-16 units; a row with key 0 ends a table.
constexpr int kCustomTextChars = 261;
struct CustomTextEntry {
  uint16_t key;
  uint16_t stringId;
  WCHAR text[kCustomTextChars];
};
static_assert(sizeof(CustomTextEntry) == 526);
constexpr int kCustomTextRows = 4;  // three texts and the end row

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Whether the device state takes the escape: 8, 17, 20, 42, 111 to 126,
// 140 and 141, and 19 while page 1 is the application's own.
BOOL PdevIsEscapeSupported(const Pdev* pdev, ULONG code);

// Copies the texts of the input rows into the table by row position, for
// the rows the input covers completely (inputBytes / 526), each up to its
// zero and at most 260 units, terminated. The input's keys and string ids
// are not read. Takes the table's lock.
void JobSetCustomTexts(CustomTextEntry* table, const void* rows, uint32_t inputBytes);
// The process's table (three rows: keys 731, 733, 735, string ids 15000 to
// 15002, and the end row) and a copy of it under its lock.
CustomTextEntry* JobCustomTextTable();
void JobCopyCustomTexts(CustomTextEntry out[kCustomTextRows]);
