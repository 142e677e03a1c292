// Sessions of the ZELTDrv* functions: the 32-bit handle of a session, its
// state record in the settings instance, the printer opened per call, the
// last-error code and the model's API keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/spooler.h"
#include "platform/types.h"
#include "settings/devmode/chapter_module.h"
#include "settings/model/instance_state.h"
#include "settings/storage/bidi_query.h"

struct SettingsInstance;

// Last-error codes the session entry records itself.
constexpr int32_t kApiErrorNone = 0;
constexpr int32_t kApiErrorNotSupported = 2;
constexpr int32_t kApiErrorValueRefused = 7;
constexpr int32_t kApiErrorInternal = 100;

// Longest printer name of a session, terminator included.
constexpr int kApiPrinterNameChars = 261;
// Rows of the status flag snapshot: every status id up to the highest one of
// any level, each with one {hidden, disabled} pair per watched item.
constexpr uint32_t kApiFlagSnapshotRows = 269;
constexpr uint32_t kApiFlagSnapshotColumns = 8;
constexpr size_t kApiFlagSnapshotBytes = kApiFlagSnapshotRows * kApiFlagSnapshotColumns * 2 * sizeof(uint32_t);
// Nested per-call opens of one session.
constexpr int kApiOpenDepth = 8;

// The session's record in InstanceState::callerState. The first 24 bytes
// are read by the settings library (the device query writes the last error,
// the chapter module reads the chapter index).
struct DrvApiState {
  uint8_t* flagSnapshot;     // kApiFlagSnapshotBytes
  uint8_t* qualitySnapshot;  // a whole settings buffer
  int32_t lastError;
  int32_t chapterIndex;
  uint32_t handle;
  int32_t openDepth;
  HANDLE openSaved[kApiOpenDepth];  // the instance's handle before each open
  WCHAR printerName[kApiPrinterNameChars];  // as the caller gave it
};
static_assert(offsetof(DrvApiState, lastError) == kDrvApiStateLastErrorOffset);
static_assert(offsetof(DrvApiState, chapterIndex) == kCallerStateChapterIndexOffset);

// The session of a handle; none for 0, a value never issued or one whose
// session was disabled.
SettingsInstance* ApiSessionFromHandle(uint32_t handle);
// The session's state record, or none.
DrvApiState* ApiSessionState(SettingsInstance* session);
// Sessions alive in this process (tests).
int ApiSessionCount();

// Opens the printer by the session's name with the defaults given (none:
// default access) and makes the handle the instance's printer handles until
// ApiClosePrinter, which closes it and gives the instance back the handle it
// held before (none after the outermost open). 1/0.
int ApiOpenPrinter(SettingsInstance* session, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
void ApiClosePrinter(SettingsInstance* session, HANDLE printer);

// Stores the code as the session's last error: 1, or 0 (nothing stored) for
// no session, no state record, or a current level of 8 or lower.
int ApiSetLastError(SettingsInstance* session, int32_t code);
// The stored code (0 without a state record).
int32_t ApiPeekLastError(SettingsInstance* session);

// Keys of the model-information INI, section "ZELTAPI".
// A key of the printer's model, read by printer name into value
// (defaultValue when the key is missing). false, with value untouched, when
// the name does not fit in 256 characters: every number is a value the INI
// can hold, so the refusal is not one of them.
bool ReadApiIniInt(const char* printerName, const WCHAR* key, int32_t defaultValue, int32_t* value);
// 1 when any bit of mask is set in the model's "ZELTAPIFunc1" (read anew).
int ApiHasFuncBits(SettingsInstance* session, uint32_t mask);
int ApiHasTextPattern(SettingsInstance* session);
int ApiHasFuncBit1(SettingsInstance* session);
int ApiHasFuncBit2(SettingsInstance* session);

// Enable step 4: unless capability 34 answers nonzero, zdmShiftDir and
// zdmShiftMarginX take their model defaults.
void ApiResetShiftDefaults(SettingsInstance* session);
// zdmOSKind from the running system: 0 Windows 95, 3 Windows 98 and Me, 2
// NT 5.0 and later, 1 older NT.
void ApiSetOSKind(SettingsInstance* session);
// The control of the item's control-map row takes the model feature of its
// keyword, when the session has that dialog and control.
void ApiBindControlFeature(SettingsInstance* session, uint16_t item);

// ---- Exports -----------------------------------------------------------
ZELT_EXPORT int32_t ZELTDrvCheckAPIVer(const char* printerName);
ZELT_EXPORT int32_t ZELTDrvInit(int32_t enable, const void* record);
ZELT_EXPORT uint32_t ZELTDrvEnable(const char* printerName);
ZELT_EXPORT int32_t ZELTDrvDisable(uint32_t handle);
ZELT_EXPORT int32_t ZELTDrvGetLastError(uint32_t handle);
