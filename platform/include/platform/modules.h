// Modules: Windows-named loading of our shared libraries by Windows file
// name. An HMODULE points to the host's record of a loaded module (its
// dlopen handle, Windows path and reference count).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;

// DllMain reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

extern "C" {
// A name with a folder is looked up in that folder: the file of that name,
// or of the same stem with ".so", without regard to case. A bare name is
// one of the system DLLs the host provides itself (kernel32.dll,
// advapi32.dll, userenv.dll, winspool.drv, user32.dll, gdi32.dll,
// version.dll ...: the platform library; the host fact "system.absent"
// lists the ones a test took away) or is searched in the system
// folder and then the Windows folder. A name without an extension gets ".dll".
// Missing file: null, ERROR_MOD_NOT_FOUND; not a loadable library:
// ERROR_BAD_EXE_FORMAT; a missing import: ERROR_PROC_NOT_FOUND.
ZELT_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
ZELT_PLATFORM_API HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// The flags are accepted and ignored: a module loaded as a data file is
// loaded as a library (its resources are reached through its export).
ZELT_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// Only the module's own exports; ERROR_PROC_NOT_FOUND otherwise.
ZELT_PLATFORM_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The last reference unloads the library (its process detach runs).
ZELT_PLATFORM_API BOOL FreeLibrary(HMODULE hLibModule);
// Windows path of the module (null: the main program). A path that does
// not fit is cut to nSize - 1 characters and terminated; the result is then
// nSize with ERROR_INSUFFICIENT_BUFFER.
ZELT_PLATFORM_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// A loaded module by file name or full path, without a new reference;
// null: the main program.
ZELT_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
}

// ---- Host side ------------------------------------------------------------

// The module of a loaded library containing the address (a DLL asks this
// for its own handle at process attach); null when no library holds it.
// Its Windows path is the file's path when it lies in the host root, else
// the driver folder followed by the file's name.
ZELT_PLATFORM_API HMODULE HostModuleFromAddress(const void* address);

// Windows path the main program reports (GetModuleFileNameW(NULL)) in this
// process; by default the host fact "process.image", else
// "C:\Windows\System32\spoolsv.exe".
ZELT_PLATFORM_API void HostSetMainModulePath(std::u16string_view winPath);

// Copies a built module (a host file) into the host root as
// winFolder\winName, making the folder. False when it cannot.
ZELT_PLATFORM_API bool HostInstallModule(const std::string& hostFilePath, std::u16string_view winFolder,
                                         std::u16string_view winName);

// The journal of module loads a test can turn on: every LoadLibraryW and
// LoadLibraryExW call of this process (LoadLibraryA through its wide form),
// in order, with the name as given, the flags (0 for LoadLibraryW) and
// whether a module came back. Enabling or disabling clears it.
struct HostModuleLoadRecord {
  std::u16string name;
  DWORD flags = 0;
  bool loaded = false;
};
ZELT_PLATFORM_API void HostModuleLoadJournalEnable(bool on);
ZELT_PLATFORM_API std::vector<HostModuleLoadRecord> HostModuleLoadJournalTake();
