// The steps of instance creation and release that other areas of the
// settings library provide: the printer's information and name, the driver
// and help-language sections, the compiled model image, the condition
// stack, the default devmode, the saved device-query results, the module
// table and the cache sections and clock. Each function here forwards to its
// owner; until an owner has landed its function answers as a missing
// resource would (nothing read, nothing built), never with made-up data.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct UcfModule;

// The printer's PRINTER_INFO_2 in one block (free with InstLinkFreeInfo), or
// none.
PRINTER_INFO_2W* InstLinkGetPrinterInfo(HANDLE printer);
void InstLinkFreeInfo(void* info);
// Records the printer's facts from its information in the instance state.
void InstLinkCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsInstance* instance);
// 1 on Windows NT 6 and later.
int InstLinkIsNt6OrLater();
// Rebuilds a connection's name into its server-qualified form in place.
void InstLinkRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size);
// Resolves the driver name into the instance state.
void InstLinkResolveDriverSection(SettingsInstance* instance);
// Resolves the help-file language code into the instance state.
void InstLinkResolveHelpLanguage(SettingsInstance* instance);
// Finds or compiles the printer's model image into instance->image: 1, or 0.
int InstLinkLoadModelImage(SettingsInstance* instance);
// Allocates the condition stack: 0, or -1 when memory runs out.
int InstLinkAllocCondStack(SettingsInstance* instance);
void InstLinkFreeCondStack(SettingsInstance* instance);
// The default settings buffer for the mode (MemFree), or none.
uint8_t* InstLinkCreateDefaultDevmode(SettingsInstance* instance, int mode);
// Restores the saved results of the device query into the instance.
void InstLinkRestoreBidiResults(SettingsInstance* instance);
// Consumes the batch install's one-time mark of the printer (job codes from
// printer data to the job-control plug-in).
void InstLinkConsumeInstallMark(SettingsInstance* instance);
// Frees the chapters module's list.
void InstLinkFreeChapterList(SettingsInstance* instance);
// The DLL's feature-module table and its row count.
const UcfModule* InstLinkModuleTable(int* count);
// Enter and leave the critical section of cache half 1 or 2.
void InstLinkEnterCache(int half);
void InstLinkLeaveCache(int half);
// The 32-bit tick count in milliseconds.
uint32_t InstLinkTickCount();
// Loads resource string id of the instance's resource DLL (with caption
// decoration) into out: the characters stored, 0 when there is none.
int InstLinkLoadString(SettingsInstance* instance, uint32_t id, WCHAR* out, int chars);
