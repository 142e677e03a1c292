// Folders of the settings library and the paths built in them: the shared
// settings root, the settings and per-user folders, the printer's driver
// directory, the settings INI and model-info INI of an instance, and the
// expansion of the relative file references found in INI files.
//
// Folder operations return the folder's length in characters (0: not found,
// the buffer is then empty). Most come in an instance form, a printer form
// (ForPrinter) and a form that takes an already fetched record (WithInfo) and
// asks the spooler only when that record is absent. Path builders return the
// caller's buffer, emptied when the folder is not found or the result would
// not fit, and unchanged when the buffer, the name or the size is missing.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Caller-kind bit of an instance made during printer set-up.
constexpr uint32_t kCallerKindSetup = 0x40000;

// Shared settings root: for a connection to a print server its printer data
// "_ZELTDirectoryClient", else the registry value "_ZELTDirectory", else the
// system drive + "_zelt".
int PathGetSharedRoot(SettingsInstance* inst, WCHAR* buffer, int size);
int PathGetSharedRootWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
int PathGetSharedRootForPrinter(HANDLE printer, WCHAR* buffer, int size);
int PathGetSharedRootForPrinterWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);

// Settings folder: the shared root on NT 5 and later, else the system folder.
int PathGetSettingsFolder(SettingsInstance* inst, WCHAR* buffer, int size);
int PathGetSettingsFolderWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
int PathGetSettingsFolderForPrinter(HANDLE printer, WCHAR* buffer, int size);

// Per-user settings folder: the folder of the instance's settings INI once
// that is built; else the profile directory + "\_zelt" (NT 5 and later).
int PathGetUserFolder(SettingsInstance* inst, WCHAR* buffer, int size);
int PathGetUserFolderWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
int PathGetUserFolderForPrinter(HANDLE printer, WCHAR* buffer, int size);
int PathGetUserFolderForPrinterWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);

// The user's profile directory, or the printer's shared root in its place;
// always 1.
int PathGetProfileDir(HANDLE printer, WCHAR* buffer, int size);
int PathGetProfileDirWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
// The profile directory alone: 1, or 0 (buffer emptied) when it cannot be had.
int PathGetProfileDirNoFallback(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);

// The instance's settings INI path, rebuilt on every call (empty when no
// folder is found).
WCHAR* PathGetSettingsIni(SettingsInstance* inst);
WCHAR* PathGetSettingsIniWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// The settings INI of a printer for the settings API, into a buffer of
// MAX_PATH characters: the per-user folder (which = 1) or the settings
// folder, a backslash and the model family's settings INI name (an absolute
// name as it is). 1/0.
int PathGetExcIniFile(WCHAR* buffer, int which, HANDLE printer);

// The printer's driver directory, ending in a backslash, into a buffer of
// MAX_PATH characters: the folder of the driver file of its DRIVER_INFO_3
// (read from the spooler on every call), or the system directory +
// "\spool\drivers\x64\3\" when that cannot be read. Returns the length,
// 0 when nothing fits (the buffer is then empty).
int PathGetDriverDirForPrinter(HANDLE printer, WCHAR* buffer);
// The same from a given record; the spooler is asked only when the record is
// missing or has no driver path.
int PathGetDriverDirForPrinterWithInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driver);
// The instance form, into the instance's driver-directory buffer.
int PathGetDriverDir(SettingsInstance* inst);
// Driver directory + file name, in the instance's driver-directory buffer.
WCHAR* PathBuildDriverDirFile(SettingsInstance* inst, const WCHAR* fileName);
// The model-info INI path of the instance (the name when absolute, else in
// the driver directory).
WCHAR* PathGetModelInfoIni(SettingsInstance* inst);

// Folder + a backslash + file name.
WCHAR* PathBuildSettingsFile(WCHAR* buffer, int size, const WCHAR* fileName, SettingsInstance* inst);
WCHAR* PathBuildSettingsFileWithInfo(WCHAR* buffer, int size, const WCHAR* fileName, SettingsInstance* inst,
                                     const PRINTER_INFO_2W* info);
WCHAR* PathBuildWindowsFile(WCHAR* buffer, int size, const WCHAR* fileName);
WCHAR* PathBuildSystemFile(WCHAR* buffer, int size, const WCHAR* fileName);
// The folder of the driver file of the printer's DRIVER_INFO_3 + file name;
// the buffer is emptied when the driver information cannot be had.
WCHAR* PathBuildDriverFile(WCHAR* buffer, int size, const WCHAR* fileName, HANDLE printer);
WCHAR* PathBuildDriverFileWithInfo(WCHAR* buffer, int size, const WCHAR* fileName, HANDLE printer,
                                   const DRIVER_INFO_3W* driver);

// The local preset file (".ysr") and the shared quality file (".ysq") of a
// source file, named after its file-name part. 1/0.
int PathBuildLocalSettingFile(WCHAR* destination, const WCHAR* source, int size, SettingsInstance* inst);
int PathBuildSharedQualityFile(WCHAR* destination, const WCHAR* source, int size, SettingsInstance* inst);

// Rewrites a file reference of an INI file in place. Mode 1 (on NT 5 and
// later) places "%windir%", ".\" and plain names in the driver directory and
// "%sysdir%" in the settings folder; mode 0 places them in the Windows or
// system directory. "..\" climbs from the system directory. 1 when the
// result is not empty.
int PathExpandFileRef(WCHAR* path, int size, int mode, SettingsInstance* inst);
// Mode 1 expansion, then the name must have a base name and a one- to
// three-character extension.
int PathResolveFileRef(WCHAR* path, int size, SettingsInstance* inst);
// The system directory climbed by the leading "..\" groups of relative, and
// the rest appended; the buffer is emptied when it climbs too far or does not
// fit. Returns the buffer.
WCHAR* PathClimbFromSystemDir(WCHAR* buffer, int size, const WCHAR* relative);
// "%SYSTEMDRIVE%" and "%SYSTEMROOT%" prefixes; a path with a drive stays;
// anything else is refused. 1/0.
int PathExpandSystemRef(WCHAR* path, int size, SettingsInstance* inst);
