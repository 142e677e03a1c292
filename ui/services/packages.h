// Settings packages: the folder under the shared root that an export of the
// sheet's settings to a setting file leaves (a main file with the
// printer-level lists and one member per preset and quality set), the list
// file beside the user's file that names them, deleting a package again, and
// the copy of the default package's sections into the installed preset and
// quality files at set-up.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Characters of the one buffer every whole section passes through.
constexpr int kPkgSectionChars = 32767;
// Events sent to the feature modules while an administrator lock is in
// force: after the presets and after the quality sets of an export.
constexpr uint32_t kUcfEventPackagePresets = 63;
constexpr uint32_t kUcfEventPackageQualities = 64;

// Seconds since 1970-01-01 00:00:00 counted with 31-day months and 12-month
// years, in unsigned 32-bit arithmetic (a count past 2^31 stays defined).
uint32_t PkgTimeCount(const SYSTEMTIME& time);
// Six base-36 digits ("0"-"9", "A"-"Z"), most significant first, and a
// terminator into out (7 characters): the low six digits of value.
void PkgBase36(uint32_t value, WCHAR* out);
// Adds or subtracts one in six base-36 digits, in place, carrying to the
// left; "ZZZZZZ" + 1 gives "000000" and back.
void PkgIncrementName(WCHAR* digits);
void DecrementBase36Name(WCHAR* digits);

// The main file's path of a new package of the user's setting file into out
// (260 characters): shared root \zelt\ time stamp + stem \ "Y" + six digits
// + "1.ysb", the stem cut so that the path fits. The root, "zelt" and the
// package folder are created in turn; 1 when the package folder exists. The
// output is formed even when a creation failed; 0 with out untouched when no
// shared root is known.
int PkgMakePath(const WCHAR* userFile, WCHAR* out, SettingsInstance* inst);
// Writes the package whose main file is mainFile (its settings already
// saved there): the header into the user's file, the main file's lists, the
// preset members, the quality members and the list file. 1 on success; 0
// when a step failed or the section buffer cannot be had.
int PkgExport(const WCHAR* userFile, WCHAR* mainFile, SettingsInstance* inst);
// "ScenarioInstallData": "DriverType", "YstFileOSVersion", "DriverVersion",
// "DrvInst". Always 1.
int PkgWriteHeader(const WCHAR* file, SettingsInstance* inst);
int PkgWriteLists(const WCHAR* mainFile, WCHAR* buffer, const WCHAR* userFile, SettingsInstance* inst);
int PkgWritePresets(WCHAR* mainFile, WCHAR* buffer, SettingsInstance* inst);
int PkgWriteQualities(WCHAR* mainFile, WCHAR* buffer, SettingsInstance* inst);
int PkgWriteListFile(const WCHAR* mainFile, const WCHAR* userFile, SettingsInstance* inst);
// The member file name of entry index (0-35) into out (260 characters): the
// main file's path with the character before the extension the entry's
// digit, the extension ext, and for a quality set the six digits one up.
// 0 when the index has no digit or the main file's name is not a package's.
int PkgMemberPath(const WCHAR* mainFile, int index, int quality, WCHAR* out);
// The list file of a setting file: everything after the last "." of its
// file name replaced by "lst" (".lst" appended without one). 1/0.
int PkgListFilePath(const WCHAR* userFile, WCHAR* out, int capacity);
// Deletes every file in the folder of filePath and then, when one was
// deleted, the folder. The folder's removal, 0 when no file was deleted.
int PkgDeleteFolder(const WCHAR* filePath);
// 1 when mainFile names a package's main file of this instance: directly in
// a folder of <shared root>\zelt\ whose name begins with 14 digits, named
// "Y" + six base-36 digits + "1.ysb".
int PkgIsPackageMainFile(const WCHAR* mainFile, SettingsInstance* inst);
// Deletes the package of a (deleted) setting file through its list file:
// the package folder, when the list file names a package main file, and the
// list file. A missing list file is no error. 1; 0 only without memory.
int PkgDelete(const WCHAR* userFile, SettingsInstance* inst);
// Set-up: the sections "condition", "disable" and the language section +
// the target's file name in the default package's source files are written
// into the installed preset files under the plain name (quality files: the
// language section only). 1; 0 only without memory.
int PkgCopyDefaultSections(SettingsInstance* inst);
