// INI access of the settings library (every section name normalised, every
// write flushed to disk) and the small file helpers the storage code shares:
// existence, deletion, copying, last-write time comparison, reading, and
// bringing files over from the printer's driver directory.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Longest section name, in characters without the terminator.
constexpr int kIniSectionMaxChars = 260;

// GetPrivateProfileIntW on the normalised section. A section name longer than
// 260 characters addresses no section: the default is returned.
uint32_t IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* file);
// GetPrivateProfileStringW on the normalised section; a section name longer
// than 260 characters gives the default (at most size - 1 characters).
DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* file);
// WritePrivateProfileStringW on the normalised section (a null key deletes
// the section, a null value the key), then a flush of the file. 1/0: the
// result of the write; a section name longer than 260 characters writes
// nothing and gives 0.
int IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
// The value as signed decimal text through IniWriteString; 1/0.
int IniWriteInt(const WCHAR* file, const WCHAR* section, int32_t value, const WCHAR* key);

// 1 when the file can be opened for reading with read sharing.
int PathFileExists(const WCHAR* path);
// Clears the attributes and deletes the file; 1 only when both succeed.
int PathDeleteFile(const WCHAR* path);
// CopyFileW, then the copy's attributes are set to normal and then archive
// (a copy of a read-only file is writable); 1 only when all three succeed.
int PathCopyFile(const WCHAR* source, const WCHAR* target, BOOL failIfExists);
// Last-write times. Mode 0: 1 when equal. Mode 1: 1 when fileB's is the same
// as or later than fileA's. Other modes and files that cannot be opened: 0.
int PathCompareFileTimes(const WCHAR* fileA, const WCHAR* fileB, int mode);
// count when ReadFile read all count bytes, -1 otherwise (short read too).
int FileRead(HANDLE file, void* buffer, DWORD count);

// Brings a file from the printer's driver directory to target (a target
// without a drive goes to the system folder): sourceName, or the target's
// file name, in the driver directory. Mode 1 copies only when the target is
// missing (1 when it exists, 0 without a source); any other mode copies when
// PathCompareFileTimes(source, target, timeMode) gives 0, deleting the old
// target first, and answers the copy's result (0 when nothing was copied).
// The same path on both sides gives 1.
int PathCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst);
int PathCopyDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst,
                         int timeMode);
int PathCopyDriverFileToSystem(const WCHAR* fileName, const WCHAR* sourceName, int mode, SettingsInstance* inst);
