// Binding a device state to its spool filter: a filter registered in the
// plug-in registry under "iZELTFilter" (reached through the table its
// IZELTGetInterface hands out), or the model's filter DLL in the driver
// directory (reached through its DrvSpl* exports). Document and page
// control call these at the start and end of documents and pages; every
// byte goes through StreamWrite (output_stream.h).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "render/src/pdev.h"

struct PluginList;

// The category of registered spool filters.
inline constexpr char kFilterCategory[] = "iZELTFilter";

// The printer driver's directory into buffer (260 characters), or with
// withFile the full path of the model's filter DLL. On the way the
// directory is added to the process's PATH unless an entry of PATH already
// names it (compared without case and a trailing backslash). FALSE when
// the driver information cannot be read, the driver path is longer than
// 240 characters or has no backslash, the memory for a long PATH cannot be
// had, or (with withFile) the device state has no filter file name or the
// directory, a backslash and the name do not fit 260 characters.
BOOL FilterGetPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, BOOL withFile);
// The names handed to a registered filter's open: the install paths of the
// list's entries that have one, in list order, then filterPath, then a null
// entry; count = paths + 2. Null for a null path or when memory runs out.
// Free with PluginFreeNameList.
FilterChain* FilterBuildChain(const PluginList* list, const char* filterPath);
// Looks up IZELTGetInterface (required) and IZELTDisposeInterface in the
// bound filter module and asks for the table of version 256. FALSE without
// a module, without the export, when it answers 0, or when the table or
// one of its entries is null.
BOOL FilterBindInterface(Pdev* pdev);

// Binds the filter for a document and starts its document with the job id.
// FALSE when no filter can be loaded or bound, the model's filter has no
// DrvSplWritePrinter (ERROR_PROC_NOT_FOUND), or a registered filter's open
// fails; a module loaded on the way is freed again.
BOOL FilterStartDocument(Pdev* pdev, DWORD jobId);
// A page starts: the table's startPage, or DrvSplStartPage when exported.
void FilterStartPage(Pdev* pdev);
// A page ends: the table's endPage, whose FALSE is the answer, or
// DrvSplEndPage when exported (TRUE whatever it answers).
BOOL FilterEndPage(Pdev* pdev);
// The document ends: the table's endDoc, close and IZELTDisposeInterface
// (when exported), or DrvSplEndDoc and DrvSplClose (each when exported);
// then the module is freed. The filter fields are cleared once FreeLibrary
// succeeded.
void FilterEndDocument(Pdev* pdev);
