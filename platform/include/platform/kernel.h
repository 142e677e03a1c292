// Kernel services of the host: named mutexes shared by every process of the
// host root, critical sections, the tick count, time, process and thread
// ids, and the Global/Local heap.
#pragma once

#include "platform/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr ACCESS_MASK MUTEX_MODIFY_STATE = 0x0001;
constexpr ACCESS_MASK MUTANT_QUERY_STATE = 0x0001;
constexpr ACCESS_MASK MUTEX_ALL_ACCESS = 0x001F0001;

constexpr DWORD HANDLE_FLAG_INHERIT = 0x00000001;
constexpr DWORD HANDLE_FLAG_PROTECT_FROM_CLOSE = 0x00000002;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

// A recursive in-process lock. The first fields follow the Windows record
// (the owner and recursion count are kept up to date); the lock itself is
// held in Lock, which only the host layer touches.
struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
  alignas(16) unsigned char Lock[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {
// Named mutexes: "Global\" and "Local\" both name the machine-wide
// namespace of the host root (<root>/objects); a name without prefix too.
ZELT_PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
ZELT_PLATFORM_API HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ZELT_PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);
ZELT_PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
ZELT_PLATFORM_API BOOL GetHandleInformation(HANDLE handle, LPDWORD flags);

ZELT_PLATFORM_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
ZELT_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
ZELT_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
ZELT_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
ZELT_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
ZELT_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Milliseconds of the host clock; 32 bits, wrapping after 49.7 days.
ZELT_PLATFORM_API DWORD GetTickCount();
ZELT_PLATFORM_API ULONGLONG GetTickCount64();
ZELT_PLATFORM_API void Sleep(DWORD milliseconds);

ZELT_PLATFORM_API HANDLE GetCurrentProcess();  // pseudo-handle -1
ZELT_PLATFORM_API HANDLE GetCurrentThread();   // pseudo-handle -2
ZELT_PLATFORM_API DWORD GetCurrentProcessId();
ZELT_PLATFORM_API DWORD GetCurrentThreadId();

ZELT_PLATFORM_API void GetSystemTime(LPSYSTEMTIME time);
ZELT_PLATFORM_API void GetLocalTime(LPSYSTEMTIME time);
ZELT_PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME time);
ZELT_PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
ZELT_PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

// The heap. Every block is fixed (a moveable request gets a fixed block,
// which GlobalLock hands back as it is). Free returns null on success and
// the block with ERROR_INVALID_HANDLE for one it does not know.
ZELT_PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
ZELT_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL memory);
ZELT_PLATFORM_API SIZE_T GlobalSize(HGLOBAL memory);
ZELT_PLATFORM_API LPVOID GlobalLock(HGLOBAL memory);
ZELT_PLATFORM_API BOOL GlobalUnlock(HGLOBAL memory);
ZELT_PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
ZELT_PLATFORM_API HLOCAL LocalFree(HLOCAL memory);
ZELT_PLATFORM_API SIZE_T LocalSize(HLOCAL memory);
}

// Fills memory with zeros in a way the compiler may not leave out (for
// buffers that held secrets); returns the memory.
inline PVOID SecureZeroMemory(PVOID memory, SIZE_T bytes) {
  volatile BYTE* p = static_cast<volatile BYTE*>(memory);
  for (SIZE_T i = 0; i < bytes; ++i) p[i] = 0;
  return memory;
}

// Host side, for tests. The tick count of this process: HostSetTickCount
// stops the clock at a value; from then on it moves only by
// HostAdvanceTickCount and by Sleep. HostResumeTickCount lets it run again
// from where it stands.
ZELT_PLATFORM_API void HostSetTickCount(DWORD ticks);
ZELT_PLATFORM_API void HostAdvanceTickCount(DWORD milliseconds);
ZELT_PLATFORM_API void HostResumeTickCount();
// Host side, for tests: HostStopLocalTime stops the local clock that
// GetLocalTime (and the graphics engine's EngQueryLocalTime) reads at the
// given time; HostResumeLocalTime lets it follow the system clock again.
// Otherwise the host fact "time.local" ("2024-03-05 14:07:09"), when set
// and well formed, fixes the local time for every process of the machine.
ZELT_PLATFORM_API void HostStopLocalTime(const SYSTEMTIME& time);
ZELT_PLATFORM_API void HostResumeLocalTime();

// Host side, for tests: the Global/Local heap blocks of this process that
// are allocated and not yet freed.
ZELT_PLATFORM_API size_t HostHeapBlockCount();
