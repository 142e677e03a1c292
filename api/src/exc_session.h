// The exclusive-session exports of the settings API: an outside program
// opens a session on a printer, hands over its job settings as "@PJL SET"
// lines, changes single lines and reads back change lists, value lists,
// printer options and values and the stored watermarks; without a session,
// the settings INI path and the default devmode in ANSI form.
//
// Results: 0 done; 1 the buffer is smaller than the data (the size in the
// size argument) or a change list is waiting; -1 failure or syntax error;
// -2 (ExcSetCommandBase) no text or a required command missing. A null
// buffer counts as a buffer of 0 bytes.
#pragma once

#include <cstdint>

#include "api/src/exc_engine.h"
#include "platform/types.h"

// Bytes of the ANSI default devmode: the 156-byte DEVMODEA and the private part.
constexpr int32_t kExcDevmodeBytes = 1172;

// ---- Session internals --------------------------------------------------------

// Replaces the session's instance by a fresh one (the device may be asked
// only for the first): 0, or -1.
int ExcResetInstance(ExcHandle* handle, int allowDeviceQuery);
// Empties records, base text and change list; with reset also a fresh instance.
int ExcClearSession(ExcHandle* handle, int reset);
void ExcClearChangeList(ExcHandle* handle);
// The live handle, or null for a pointer that is not a live session.
ExcHandle* ExcLiveHandle(const void* handle);
// The driver devmode (1236 bytes) as the 1172-byte DEVMODEA form with the
// private part, the caller's printer name in front: 1, or 0 when its sizes
// do not fit.
int ExcDevmodeToAnsi(const char* printerName, const uint8_t* wide, uint8_t* out);

// ---- Exports ----------------------------------------------------------------

ZELT_EXPORT int ExcGetIniFileName(const char* printerName, int32_t cbBuf, char* buf, int32_t* pcbNeeded);
ZELT_EXPORT int ExcGetDriverDevmode(const char* printerName, int32_t flags, int32_t cbBuf, void* out,
                                    int32_t* pcbNeeded);
ZELT_EXPORT ExcHandle* ExcGetExclusive(const char* printerName);
ZELT_EXPORT void ExcFreeExclusive(ExcHandle* handle);
ZELT_EXPORT int ExcSetCommandBase(ExcHandle* handle, const char* commands, int32_t* pcbChange);
ZELT_EXPORT int ExcGetCommandBase(ExcHandle* handle, int32_t cbBuf, char* buf, int32_t* pcbNeeded);
ZELT_EXPORT int ExcUpdateCommand(ExcHandle* handle, const char* line, int32_t* pcbChange);
ZELT_EXPORT int ExcGetCommandChange(ExcHandle* handle, int32_t cbBuf, char* buf, int32_t* pcbNeeded);
ZELT_EXPORT int ExcGetCommandValue(ExcHandle* handle, const char* command, int32_t onlyIfEnabled, int32_t cbBuf,
                                   char* buf, int32_t* pcbNeeded);
ZELT_EXPORT int ExcGetPrinterOption(ExcHandle* handle, const char* option, int32_t cbBuf, char* buf,
                                    int32_t* pcbNeeded);
ZELT_EXPORT int ExcGetPrinterValue(ExcHandle* handle, const char* name, int32_t cbBuf, char* buf,
                                   int32_t* pcbNeeded);
ZELT_EXPORT int ExcGetWaterMarkList(ExcHandle* handle, int32_t kind, int32_t cbBuf, char* buf, int32_t* pcbNeeded);
