// Profile (INI) files: the Windows GetPrivateProfile*/WritePrivateProfile*
// functions over host files. A file name without a folder names a file in
// the Windows directory (C:\Windows). Files are ANSI text in the host code
// page with CR LF line ends (files starting with a UTF-16LE or UTF-8 byte
// order mark are read and written in that form). Section and key names
// match without regard to case; the first of duplicate names wins. Every
// call reads the file afresh, and a rewrite holds an exclusive lock on the
// file, so several processes can share one file.
#pragma once

#include "platform/types.h"

extern "C" {

// Value of a key, with the surrounding blanks and one pair of enclosing
// quotes removed; the default (trailing blanks removed) when the key is
// missing. A value longer than the buffer is cut to size - 1 characters and
// size - 1 returned. With a NULL key: the section's key names; with a NULL
// section: the section names; each name terminated, the list ended by a
// second zero, and size - 2 returned when the list was cut.
ZELT_PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                                 LPWSTR out, DWORD size, LPCWSTR fileName);
ZELT_PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                                                 DWORD size, LPCSTR fileName);

// Leading number of the value (decimal, or hexadecimal after "0x", with an
// optional sign); the default when the key is missing or its value empty,
// 0 when the value does not start with a number.
ZELT_PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
ZELT_PLATFORM_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Writes "key=value" (a NULL value deletes the key, a NULL key deletes the
// section); with section, key and value all NULL only flushes and succeeds.
// A new file is made only when its folder exists.
ZELT_PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                                  LPCWSTR fileName);
ZELT_PLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The section's "key=value" entries as a double-zero-terminated list;
// size - 2 when the list was cut.
ZELT_PLATFORM_API DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR fileName);
ZELT_PLATFORM_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName);

// Replaces the whole section with the entries of a double-zero-terminated
// list (the section is added at the end when missing; a NULL list deletes
// it).
ZELT_PLATFORM_API BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR entries, LPCWSTR fileName);
ZELT_PLATFORM_API BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName);

// All section names as a double-zero-terminated list; size - 2 when cut.
ZELT_PLATFORM_API DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR fileName);
ZELT_PLATFORM_API DWORD GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR fileName);

}  // extern "C"
