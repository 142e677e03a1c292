// Facts of the host system as Windows reports them: version and suite,
// locale, user name and profile folder, and the process environment.
// Version, user and locale come from the host facts a test sets.
#pragma once

#include "platform/types.h"

constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_BUILDNUMBER = 0x0000004;
constexpr DWORD VER_PLATFORMID = 0x0000008;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr DWORD VER_SUITENAME = 0x0000040;
constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;

constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;
constexpr BYTE VER_AND = 6;
constexpr BYTE VER_OR = 7;

constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;

using LCTYPE = DWORD;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x00000003;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x00000006;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x00001002;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x00000009;
constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x0000000A;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;

extern "C" {
// Accepts OSVERSIONINFOW and OSVERSIONINFOEXW by dwOSVersionInfoSize.
ZELT_PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW info);
ZELT_PLATFORM_API ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// False with ERROR_OLD_WIN_VERSION when the system does not match.
ZELT_PLATFORM_API BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);

ZELT_PLATFORM_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);
ZELT_PLATFORM_API LANGID GetUserDefaultLangID();
ZELT_PLATFORM_API LANGID GetSystemDefaultLangID();
ZELT_PLATFORM_API LCID GetUserDefaultLCID();
ZELT_PLATFORM_API LCID GetSystemDefaultLCID();
ZELT_PLATFORM_API LANGID GetUserDefaultUILanguage();
ZELT_PLATFORM_API LANGID GetSystemDefaultUILanguage();

// The user the calling thread acts as (the impersonated one, if any).
ZELT_PLATFORM_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// Exported by name: callers reach it through "UserEnv.dll".
ZELT_PLATFORM_API BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size);

// The process environment, kept by the host layer (not the Linux one).
ZELT_PLATFORM_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
ZELT_PLATFORM_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
ZELT_PLATFORM_API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
}

// Host side: rebuilds the process environment from the current host facts
// (windir, SystemRoot, SystemDrive, USERPROFILE, USERNAME, TEMP, TMP,
// ALLUSERSPROFILE, ProgramData ...), dropping what was set since.
ZELT_PLATFORM_API void HostResetEnvironment();
