// Processes of the host: starting a program by its Windows path, waiting
// for it and reading its exit code.
#pragma once

#include <cstddef>

#include "platform/types.h"

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
static_assert(sizeof(STARTUPINFOW) == 104);
static_assert(offsetof(STARTUPINFOW, dwFlags) == 60);
static_assert(offsetof(STARTUPINFOW, wShowWindow) == 64);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

extern "C" {
// Starts the host program the application path maps to, with no arguments
// but the path, in the mapped current directory (the caller's "C:\" when
// null) and with the host's environment. FALSE with ERROR_FILE_NOT_FOUND
// for a missing program, ERROR_BAD_EXE_FORMAT for a file that is not a
// program, ERROR_DIRECTORY for a current directory that is not a folder,
// ERROR_INVALID_PARAMETER without a path or the outputs. The process handle
// waits (WaitForSingleObject) until the program ended.
ZELT_PLATFORM_API BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                                      LPSECURITY_ATTRIBUTES processAttributes,
                                      LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                      DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                                      LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
// The exit code of an ended process, STILL_ACTIVE while it runs.
ZELT_PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
}
