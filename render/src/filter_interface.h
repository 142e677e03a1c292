// The two calling conventions of a spool filter DLL. The exported form is
// a set of DrvSpl* exports; the interface form is a table that the DLL's
// IZELTGetInterface hands out, laid out by the filter as a 32-bit word
// followed by seven 8-byte entries at offsets 4 to 52, not aligned, so its
// entries are read as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"

// The filter's table; never dereferenced as a record.
struct FilterInterface;

// The filter's handle of one document.
using FilterHandle = uint64_t;

// The write function of both forms (DrvSplWritePrinter, the table's write):
// TRUE when the filter took the bytes; *written must then equal length.
using FilterWriteFn = BOOL (*)(FilterHandle handle, const void* bytes, uint32_t length, uint32_t* written);

// Exported form.
using FilterStartDocFn = FilterHandle (*)(HANDLE printer, DWORD jobId);  // DrvSplStartDocEx, DrvSplStartDoc
using FilterHandleCallFn = BOOL (*)(FilterHandle handle);  // DrvSplStartPage, EndPage, EndDoc, Close

// Interface form.
using FilterGetInterfaceFn = uintptr_t (*)(uint32_t version, FilterInterface** out);
using FilterDisposeInterfaceFn = void (*)(FilterInterface* table);
using FilterOpenFn = BOOL (*)(FilterHandle* handle, char** names);
using FilterStartDocEntryFn = BOOL (*)(FilterHandle handle, HANDLE printer, DWORD jobId);

constexpr uint32_t kFilterInterfaceVersion = 256;

// Byte offsets of the table's entries.
constexpr size_t kFilterEntryOpen = 4;
constexpr size_t kFilterEntryClose = 12;
constexpr size_t kFilterEntryStartDoc = 20;
constexpr size_t kFilterEntryEndDoc = 28;
constexpr size_t kFilterEntryStartPage = 36;
constexpr size_t kFilterEntryEndPage = 44;
constexpr size_t kFilterEntryWrite = 52;
constexpr size_t kFilterEntryOffsets[] = {kFilterEntryOpen,    kFilterEntryClose,     kFilterEntryStartDoc,
                                          kFilterEntryEndDoc,  kFilterEntryStartPage, kFilterEntryEndPage,
                                          kFilterEntryWrite};

// The entry at a byte offset of the table, read as the bytes the filter wrote.
template <class Fn>
Fn FilterInterfaceEntry(const FilterInterface* table, size_t offset) {
  Fn entry = nullptr;
  static_assert(sizeof entry == 8);
  std::memcpy(&entry, reinterpret_cast<const uint8_t*>(table) + offset, sizeof entry);
  return entry;
}
