// Paths of the printer interface's own files and the names of its INI
// sections: the settings folder and settings INI of a printer, per-user
// files, driver files made absolute, the driver directory, the model-info
// and installer INIs, the help file, the bitmap library and the language
// code of the user interface.
//
// Paths live in buffers of MAX_PATH characters. A path that would not fit
// with its terminator is not built: the result is then empty.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// NT 5 and later: the printer's shared root; earlier: the system directory.
// The length, 0 on failure.
int PathGetSettingsFolderForPrinterWithInfo(WCHAR* buffer, int capacity, HANDLE printer, const PRINTER_INFO_2W* info);
// The printer's settings INI into buffer (MAX_PATH; capacity is not used):
// the per-user folder when perUser is 1, else the settings folder, then a
// backslash and the model family's settings INI name. 1/0.
int PathGetSettingsIniForPrinterWithInfo(WCHAR* buffer, int capacity, int16_t perUser, HANDLE printer,
                                         const PRINTER_INFO_2W* info);
// The printer's per-user folder + a backslash + name; emptied when the
// folder is unknown or the result does not fit; a null buffer or name or
// capacity 0 returns the buffer untouched.
WCHAR* PathBuildUserFileForPrinter(WCHAR* buffer, int capacity, const WCHAR* name, HANDLE printer);

// A relative driver file name (second character not ':') made a path in the
// driver directory; replaced only when that path could be built.
WCHAR* PathMakeDriverFileAbsolute(WCHAR* path, int capacity, SettingsInstance* inst);
WCHAR* PathMakeDriverFileAbsoluteWithInfo(WCHAR* path, int capacity, SettingsInstance* inst,
                                          const DRIVER_INFO_3W* driver);
// A file reference of an INI file placed in the Windows or system directory.
int PathExpandRelativeRef(WCHAR* path, int capacity, SettingsInstance* inst);

// The driver directory (trailing backslash) in the instance's buffer, from
// driver (or the printer's own driver information when null), else the
// system directory + "\spool\drivers\x64\3\".
WCHAR* PathGetDriverDirWithInfo(SettingsInstance* inst, const DRIVER_INFO_3W* driver);
// The model-info INI: its name when absolute, else in the driver directory.
WCHAR* PathGetModelInfoIniWithInfo(SettingsInstance* inst, const DRIVER_INFO_3W* driver);
WCHAR* PathGetModelInfoIniForPrinter(HANDLE printer, WCHAR* buffer, int capacity);
// The installer INI in the driver directory, in the instance's buffer.
WCHAR* PathGetInstallerIni(SettingsInstance* inst);
// The printer's driver directory + name.
WCHAR* PathBuildDriverFileForPrinter(HANDLE printer, WCHAR* buffer, const WCHAR* name);

// The help file: the driver directory + the printer data "HelpFileName",
// else the resource DLL's path with "hlp" for its last three characters.
WCHAR* PathGetHelpFile(SettingsInstance* inst);
// The bitmap library: the driver directory + the resource DLL name with the
// eighth character from the end made 'C' and the sixth and fifth "XX"
// ("ZELTRSEN.DLL" gives "ZELTCSXX.DLL").
WCHAR* ResGetBitmapLibraryPath(SettingsInstance* inst);
// The language code of the user interface, in the instance's buffer: from
// the driver's help file name for an instance opened for set-up (mode 1),
// else from the printer data "HelpFileName"; "us" when unknown.
WCHAR* ResGetLanguageCode(SettingsInstance* inst);
// The code of the language setting (item 169), "us" when unknown.
const WCHAR* InstGetLanguageCodeUi(SettingsInstance* inst);
// GetSystemWindowsDirectoryW; always 1.
int EnvGetWindowsDirectory(WCHAR* buffer, int capacity);

// Section names. The printer's name (level 2) copied when it fits, then
// rebuilt for a print server's printer; an unreadable printer leaves the
// buffer as it was.
WCHAR* IniGetPrinterSectionByHandle(HANDLE printer, WCHAR* buffer, int capacity);
// The same from info; nothing happens without info or a printer name.
WCHAR* IniGetPrinterSectionForPrinter(HANDLE printer, WCHAR* buffer, int capacity, const PRINTER_INFO_2W* info);
// The printer's driver name (MAX_PATH buffer), else the model record's
// default section name.
WCHAR* IniGetDriverSectionForPrinter(HANDLE printer, WCHAR* buffer, int capacity);
// The instance's printer-section name from its cached or the given record.
WCHAR* InstGetPrinterSectionCached(void* unused, SettingsInstance* inst);
WCHAR* InstGetPrinterSectionWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info);
// "BatchInstallDone".
const WCHAR* IniKeyBatchInstallDone();
