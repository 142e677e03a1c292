// UTF-16 text services of the host layer: the Windows string functions
// (wchar_t is 32 bits here, so the C library's wide functions do not serve),
// our own bounded string helpers, the wsprintfW formatter, and the ANSI code
// page conversions (host ANSI code page from the "acp" fact, 1252 by default).
#pragma once

#include <cstdarg>

#include "platform/types.h"

// Code pages.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flags.
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// WideCharToMultiByte flags.
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Character sets (font charsets) and TranslateCharsetInfo.
constexpr UINT ANSI_CHARSET = 0;
constexpr UINT DEFAULT_CHARSET = 1;
constexpr UINT SYMBOL_CHARSET = 2;
constexpr UINT SHIFTJIS_CHARSET = 128;
constexpr UINT HANGEUL_CHARSET = 129;
constexpr UINT HANGUL_CHARSET = 129;
constexpr UINT JOHAB_CHARSET = 130;
constexpr UINT GB2312_CHARSET = 134;
constexpr UINT CHINESEBIG5_CHARSET = 136;
constexpr UINT GREEK_CHARSET = 161;
constexpr UINT TURKISH_CHARSET = 162;
constexpr UINT HEBREW_CHARSET = 177;
constexpr UINT ARABIC_CHARSET = 178;
constexpr UINT BALTIC_CHARSET = 186;
constexpr UINT RUSSIAN_CHARSET = 204;
constexpr UINT THAI_CHARSET = 222;
constexpr UINT EASTEUROPE_CHARSET = 238;

constexpr DWORD TCI_SRCCHARSET = 1;
constexpr DWORD TCI_SRCCODEPAGE = 2;
constexpr DWORD TCI_SRCFONTSIG = 3;

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
using LPFONTSIGNATURE = FONTSIGNATURE*;
static_assert(sizeof(FONTSIGNATURE) == 24);
static_assert(offsetof(FONTSIGNATURE, fsCsb) == 16);

struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
using LPCHARSETINFO = CHARSETINFO*;
static_assert(sizeof(CHARSETINFO) == 32);
static_assert(offsetof(CHARSETINFO, ciACP) == 4);
static_assert(offsetof(CHARSETINFO, fs) == 8);

// Longest output of wsprintfW/wvsprintfW, terminator included.
constexpr int WSPRINTF_LIMIT = 1024;

extern "C" {

// Windows string functions. NULL strings are tolerated as Windows does
// (length 0; copy and concatenation return NULL; NULL sorts first).
ZELT_PLATFORM_API int lstrlenW(LPCWSTR s);
ZELT_PLATFORM_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most n - 1 characters and always terminates when n > 0;
// writes nothing when n <= 0.
ZELT_PLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
ZELT_PLATFORM_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
// Word-sort comparisons in the manner of CompareStringW: punctuation before
// digits before letters, accents after base letters, and (lstrcmpW only)
// lower case before upper case. Return -1, 0 or 1.
ZELT_PLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
ZELT_PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Formats into out, which must hold WSPRINTF_LIMIT characters; longer output
// is cut there. Returns the characters stored, terminator not counted.
ZELT_PLATFORM_API int wsprintfW(LPWSTR out, LPCWSTR fmt, ...);
ZELT_PLATFORM_API int wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list args);

ZELT_PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                                          int dstChars);
ZELT_PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                                          int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
ZELT_PLATFORM_API UINT GetACP();
// The OEM code page (the "oemcp" fact, 437 when unset or unknown).
ZELT_PLATFORM_API UINT GetOEMCP();
ZELT_PLATFORM_API BOOL IsDBCSLeadByte(BYTE testChar);
ZELT_PLATFORM_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
// With TCI_SRCCODEPAGE and TCI_SRCCHARSET, src carries the value itself
// (cast to a pointer), with TCI_SRCFONTSIG it points to the fsCsb pair.
ZELT_PLATFORM_API BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags);

}  // extern "C"

// Our own bounded helpers. Capacities count characters, terminator included.

// Length of s, at most maxChars (when no terminator is found within it).
ZELT_PLATFORM_API size_t StrLenW(LPCWSTR s, size_t maxChars);
// Copies src into dst and terminates it. 1 when all of src fit; 0 when it was
// cut to capacity - 1 characters (never inside a surrogate pair) or the
// arguments are bad (dst is then emptied when capacity > 0).
ZELT_PLATFORM_API int StrCopyW(LPWSTR dst, size_t capacity, LPCWSTR src);
// Appends src to the text in dst. 1 when all of it fit; 0 when it was cut
// (dst stays terminated) or dst holds no terminator within capacity (dst is
// then left as it was).
ZELT_PLATFORM_API int StrCatW(LPWSTR dst, size_t capacity, LPCWSTR src);
// lstrcmpiW() == 0, without the ordering work.
ZELT_PLATFORM_API bool StrEqualIW(LPCWSTR a, LPCWSTR b);
// The case-folded (lower-case) form of one UTF-16 unit, as the
// case-insensitive comparisons see it (Latin, Greek, Cyrillic, full-width).
ZELT_PLATFORM_API WCHAR StrFoldW(WCHAR c);
// The wsprintfW formatter with an explicit capacity. Returns the characters
// written (terminator not counted), or -1 when the output was cut to fit
// (out stays terminated) or the arguments are bad.
ZELT_PLATFORM_API int StrFormatW(LPWSTR out, size_t capacity, LPCWSTR fmt, ...);
ZELT_PLATFORM_API int StrVFormatW(LPWSTR out, size_t capacity, LPCWSTR fmt, va_list args);
