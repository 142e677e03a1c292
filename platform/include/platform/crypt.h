// Data protection of the host ("crypt32.dll"): CryptProtectData seals bytes
// with a key of the machine or of the calling user, CryptUnprotectData opens
// them again. The output is allocated with LocalAlloc; the caller frees it
// with LocalFree (and wipes opened bytes first).
#pragma once

#include "platform/types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;
static_assert(sizeof(DATA_BLOB) == 16);
static_assert(offsetof(DATA_BLOB, pbData) == 8);

// Never used by this system: prompts are not shown.
struct CRYPTPROTECT_PROMPTSTRUCT;

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
// Any user of the machine may open the data; without it only the user who
// sealed it.
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

extern "C" {
// FALSE with ERROR_INVALID_PARAMETER for a missing input or output blob (or
// input bytes missing for a non-zero size), ERROR_ACCESS_DENIED when the key
// cannot be had, ERROR_NOT_ENOUGH_MEMORY. The description is not kept; the
// optional entropy must be given again to open the data.
ZELT_PLATFORM_API BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy,
                                        PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                                        DATA_BLOB* dataOut);
// As above; ERROR_INVALID_DATA for a blob that is malformed, was changed,
// was sealed with other entropy or with a key this caller does not hold.
// *description, when asked for, is set to none.
ZELT_PLATFORM_API BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy,
                                          PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                                          DATA_BLOB* dataOut);
}  // extern "C"
