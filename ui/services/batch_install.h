// Batch install from the administrator's INI: "ZELT.ini" in the system
// directory holds one section per printer (named like the printer's INI
// section) with a settings package to start from, a user code, user and
// owner names, authentication values and folder locations. Set-up applies a
// section once; each one-time key is deleted after it was read, and
// "BatchInstallDone", "DefaultYstName" and "DrvInstSet" stay as the record.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Identity bits of InstanceState::batchIdentityMask.
constexpr uint8_t kBatchIdAuthMode = 0x01;
constexpr uint8_t kBatchIdSecureMode = 0x02;
constexpr uint8_t kBatchIdKeyGiven = 0x04;
constexpr uint8_t kBatchIdKeyRemoved = 0x08;
constexpr uint8_t kBatchIdNameGiven = 0x10;
constexpr uint8_t kBatchIdNameRemoved = 0x20;

// Job-code bits of the values a batch hands on.
constexpr uint32_t kBatchJobUserCode = 0x01;
constexpr uint32_t kBatchJobOwner = 0x02;
constexpr uint32_t kBatchJobUserName = 0x08;
constexpr uint32_t kBatchJobAuthUserName = 0x800;
constexpr uint32_t kBatchJobNetworkKey = 0x2000;
// The job codes handed on after a batch package was loaded.
constexpr uint32_t kBatchJobPackageMask = 0x389E;

// "ZELT.ini".
const WCHAR* BatchInstallIniName();
// The batch INI's path into buffer; a buffer of fewer than 260 characters
// is left untouched. Returns buffer.
WCHAR* BatchInstallIni(WCHAR* buffer, int size);
// The same path kept in the instance's state (null without a state).
WCHAR* PathGetBatchIni(SettingsInstance* instance);

// 1 when the section sets no batch key (the spool-directory keys do not
// count); a null section is never empty.
BOOL BatchInstallIsEmpty(const WCHAR* file, const WCHAR* section);
// The batch INI exists and the section is not empty.
BOOL InstallBatchIniHasSettings(const WCHAR* section);
// The same for the printer's own section (the printer events' form).
BOOL InstallBatchIniHasSettings(HANDLE printer, const PRINTER_INFO_2W* info);
// The same test on the model-info INI of the printer's driver directory.
BOOL InstallModelInfoIniHasBatch(HANDLE printer, const PRINTER_INFO_2W* info);
// The batch INI exists and the printer's section holds text that sets a
// batch key.
BOOL InstallBatchSectionPending(HANDLE printer, const PRINTER_INFO_2W* info);
// The batch INI exists and the instance's printer section is not empty.
BOOL InstallBatchSectionHasSettings(SettingsInstance* instance);
// "DefaultYst" of the printer's batch section into buffer (260
// characters); 1 when non-empty, 0 unless the batch INI's path begins with
// a drive letter and a colon.
BOOL BatchReadDefaultYst(WCHAR* buffer, SettingsInstance* instance);

// "BatchInstallDone" / "DrvInstSet" := value in decimal; 1.
int InstallSetBatchDone(const WCHAR* file, const WCHAR* section, int value);
int InstallSetDrvInstSet(const WCHAR* file, const WCHAR* section, int value);
// "DrvInstSet" (read with default 0x7FFF) is neither 0x7FFF nor 0.
BOOL InstallIsDrvInstSet(const WCHAR* file, const WCHAR* section);
// "BatchInstallDone" := value in the settings INI's section and, with
// alsoPrinterData, the printer-data value "BatchInstallDone" (4 bytes). 1.
int InstallSetBatchDoneEverywhere(const WCHAR* settingsIni, const WCHAR* section, int value, BOOL alsoPrinterData,
                                  SettingsInstance* instance);
// The printer-data value "BatchInstallDone": written as 4 bytes; read 1
// when it could be read (4 bytes), with the value.
int PrnWriteBatchInstallDone(HANDLE printer, uint32_t value);
int PrnReadBatchInstallDone(HANDLE printer, uint32_t* value);
// The printer-data value "BatchInstallDone" can be read and is non-zero.
int PrnBatchInstallDone(HANDLE printer);

// Set-up's first batch step: the package's default presets and quality
// files, the user code, the identity values and the spool directory. 0
// when the batch INI is missing or the section has keys but no package.
BOOL ApplyBatchInstallOnInit(SettingsInstance* instance);
// Loads the batch package into the settings, keeping the identity values
// the batch gave, and marks the section done. 1 when the package loaded.
BOOL ApplyBatchInstall(uint32_t flags, SettingsInstance* instance, BOOL fromMigration);
// "SetUserCode" of the section; taken (when given) := 1 when the key
// decided something. 1.
BOOL ApplyBatchUserCode(const WCHAR* file, const WCHAR* section, BOOL* taken, SettingsInstance* instance);
// User and owner names and the authentication values. 1 when a key of
// them was present.
BOOL ApplyBatchIdentity(const WCHAR* file, const WCHAR* section, SettingsInstance* instance);
// A non-empty base name with an extension of 1 to 3 characters, and the
// file exists.
BOOL PathIsUsableFile(const WCHAR* path);
