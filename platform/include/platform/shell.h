// Help, the system's message texts and the shell's folders: WinHelpW
// (journalled: the host has no help viewer), FormatMessageW over the
// host's table of system messages and SHGetFolderPathW.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/types.h"

// WinHelpW commands.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_WM_HELP = 0x000C;

// FormatMessageW flags.
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Shell folders.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

extern "C" {
// TRUE and a journal entry; a null help file (other than for HELP_QUIT):
// FALSE, ERROR_INVALID_PARAMETER. For HELP_WM_HELP and HELP_CONTEXTMENU
// dwData points to (control id, help id) pairs ending with a zero id.
ZELT_PLATFORM_API BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
// Only FORMAT_MESSAGE_FROM_SYSTEM, with or without ALLOCATE_BUFFER (the
// text is then freed with LocalFree); inserts are not expanded. The count
// of characters written, or 0: ERROR_MR_MID_NOT_FOUND for a code the host
// has no text for, ERROR_INSUFFICIENT_BUFFER for a buffer too small,
// ERROR_INVALID_PARAMETER for the other sources.
ZELT_PLATFORM_API DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                       LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
// The user's Documents (CSIDL_PERSONAL), AppData\Roaming, AppData\Local
// under the profile, or C:\ProgramData, into a buffer of MAX_PATH;
// CSIDL_FLAG_CREATE makes the folder. E_INVALIDARG for other folders.
ZELT_PLATFORM_API HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
}

// ---- Known folders ("shell32.dll") and task memory ("ole32.dll") ----------

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8);
using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

// {A520A1A4-1780-4FF6-BD18-167343C5AF16}
constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};

extern "C" {
// FOLDERID_LocalAppDataLow only: S_OK and "<profile>\AppData\LocalLow" in
// memory the caller frees with CoTaskMemFree. E_FAIL and a null path for any
// other folder, a null out pointer, or when the host fact
// "shell.localLowAbsent" is 1. Flags and token are not used.
ZELT_PLATFORM_API HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, LPWSTR* ppszPath);
ZELT_PLATFORM_API LPVOID CoTaskMemAlloc(SIZE_T cb);
// Null is ignored.
ZELT_PLATFORM_API void CoTaskMemFree(LPVOID pv);
}

// ---- Host side ------------------------------------------------------------

struct HostHelpCall {
  HWND window = nullptr;
  std::u16string file;
  UINT command = 0;
  ULONG_PTR data = 0;                // HELP_CONTEXT: the context id
  std::vector<DWORD> pairs;          // HELP_WM_HELP, HELP_CONTEXTMENU: id pairs, flattened
};
ZELT_PLATFORM_API std::vector<HostHelpCall> HostHelpJournal();
ZELT_PLATFORM_API void HostHelpReset();
