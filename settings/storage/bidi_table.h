// The operations of the bidirectional-communication library "zeltlink64.dll"
// as the driver calls them: VarkoInitializeBidiApiV2W fills this table. The
// layout is shared with the library; the driver and the stand-in library
// include this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct BidiFunctionTable {
  uint64_t reserved;  // neither set nor read by the driver
  // 0: opens the printer by name; non-zero with *ok non-zero = opened.
  BOOL (*Open)(const WCHAR* printerName, HANDLE* handle, BOOL* ok);
  // 1: closes a handle of Open.
  BOOL (*Close)(HANDLE handle);
  // 2: starts a query; non-zero, or zero with last error 102, = started.
  BOOL (*BeginQuery)(HANDLE handle, void** context, uint32_t flags, uint32_t* value);
  // 3: starts the extended answers of a category, replacing the context.
  BOOL (*BeginExtended)(HANDLE handle, void** context, uint16_t category, uint32_t one);
  // 4: the device's model name into buffer (capacity in characters).
  BOOL (*GetModelName)(HANDLE handle, uint32_t zero, WCHAR* buffer, uint32_t capacity);
  // 5: not called.
  void* unused5;
  // 6: one answer of a query; with a null buffer only *needed is set.
  int (*GetInfo)(void* context, uint32_t type, void* buffer, uint32_t size, uint32_t* needed);
  // 7: one extended answer; with a null buffer only *needed is set.
  BOOL (*GetExtInfo)(void* context, uint16_t category, uint32_t id, void* buffer, uint32_t size,
                     uint32_t* needed);
};
static_assert(sizeof(BidiFunctionTable) == 72);
static_assert(offsetof(BidiFunctionTable, Open) == 8);
static_assert(offsetof(BidiFunctionTable, GetExtInfo) == 64);

using BidiInitializeProc = BOOL (*)(BidiFunctionTable* table);

// Info types of GetInfo.
constexpr uint32_t kBidiInfoTrays = 1;
constexpr uint32_t kBidiInfoOptions = 2;
constexpr uint32_t kBidiInfoSystemVersion = 8;
constexpr uint32_t kBidiInfoMemory = 11;
constexpr uint32_t kBidiInfoTrayPapers = 20;
constexpr uint32_t kBidiInfoTrayMedia = 21;
constexpr uint32_t kBidiInfoTrayFlags = 23;
// Category and ids of GetExtInfo.
constexpr uint16_t kBidiExtCategory = 15;
constexpr uint32_t kBidiExtEmulationVersion = 2;
constexpr uint32_t kBidiExtMemoryType = 258;
constexpr uint32_t kBidiExtOther = 259;
