// The one-time install mark of the batch-install INI ("ZELT.ini" of the
// system directory): once a batch install took over a user code, names or
// authentication values, "DrvInstSet" of the printer's section asks the next
// mode-0 instance of the printer-interface DLL to hand the job codes kept in
// printer data to the job-control plug-in.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// File name of the batch-install INI in the system directory.
inline constexpr WCHAR kBatchInstallIniName[] = u"ZELT.ini";
// Job codes handed on for the mark: owner, job password, user id, document
// name, stored password and the three authentication values.
constexpr uint32_t kInstallMarkJobMask = 0x389E;
// Job-code bit of the user code (item 203).
constexpr uint32_t kJobMaskUserCode = 0x1;

// Path of the batch-install INI into buffer (at least 260 characters);
// buffer, empty when the system directory is unknown.
WCHAR* PathBuildBatchInstallIni(WCHAR* buffer, int size);
// 1 when "DrvInstSet" of the printer's section (read with default 0x7FFF)
// is neither 0x7FFF nor 0.
int InstallMarkIsSet(SettingsInstance* instance);
// Consumes the mark: the job codes of kInstallMarkJobMask and the user code
// are read from printer data (each under its key name); the mask's codes,
// and the user code when it was read, are sent to the job-control plug-in;
// and "DrvInstSet" := 0. 1 when the mark was
// set, else 0 (nothing done).
int InstallConsumeMark(SettingsInstance* instance);
