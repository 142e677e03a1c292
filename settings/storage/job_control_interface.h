// The job-control plug-in's binary interface: the two exports of its DLL
// and the nine-slot operation table they hand out. Shared by the driver's
// client and the stand-in plug-in; nothing here depends on the settings
// library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Interface version the driver asks for.
constexpr uint16_t kJobControlVersion = 517;  // 0x205

// Value types of GetItem and SetItem.
constexpr uint32_t kJobValueText = 1;    // UTF-16 text
constexpr uint32_t kJobValueNumber = 4;  // 32-bit number

// Results of the item operations.
constexpr uint32_t kJobResultOk = 0;
constexpr uint32_t kJobResultMoreData = 0x20000001;  // buffer too small, needed size set
constexpr uint32_t kJobResultNotSupported = 13;

// QueryItem flag: the plug-in holds a value for the item.
constexpr uint32_t kJobQueryHasValue = 0x1;

// Property 9: the plug-in's capability word (bit 0x100 read by the user interface).
constexpr uint32_t kJobPropertyCapabilities = 9;

// The record of Invoke.
struct JobLanguageRecord {
  uint32_t size;  // 8
  uint16_t primaryLanguage;
  uint16_t subLanguage;
};
static_assert(sizeof(JobLanguageRecord) == 8);

// The operation table, in slot order. "handle" is the value Open returned.
struct JobControlInterface {
  uint32_t (*Open)(const WCHAR* printerName, uint64_t* handle);
  uint32_t (*Close)(uint64_t handle);
  uint32_t (*GetItem)(uint64_t handle, uint32_t jobItem, uint32_t valueType, void* buffer, uint32_t bufferBytes,
                      uint32_t* neededBytes);
  uint32_t (*SetItem)(uint64_t handle, uint32_t jobItem, uint32_t valueType, const void* buffer, uint32_t bytes);
  uint32_t (*DeleteItem)(uint64_t handle, uint32_t jobItem);
  uint32_t (*Invoke)(uint64_t handle, uint32_t request, const JobLanguageRecord* language);
  uint32_t (*SetMode)(uint64_t handle, uint32_t mode1, uint32_t mode2);
  uint32_t (*GetProperty)(uint64_t handle, uint32_t property, uint32_t arg3, uint32_t arg4, void* buffer,
                          uint32_t bufferBytes, uint32_t* neededBytes);
  uint32_t (*QueryItem)(uint64_t handle, uint32_t jobItem, uint32_t* flags);
};
static_assert(sizeof(JobControlInterface) == 9 * sizeof(void*));
static_assert(offsetof(JobControlInterface, QueryItem) == 8 * sizeof(void*));

// The DLL's exports: JCGetInterface answers 0 when it handed out the table
// for that version.
using JobGetInterfaceFn = uint32_t (*)(uint32_t version, JobControlInterface** out);
using JobDisposeInterfaceFn = void (*)(JobControlInterface* table);

// The largest value size a plug-in may announce; a bigger needed size is
// refused rather than allocated.
constexpr uint32_t kJobMaxNeededBytes = 0x10000;

// ---- Conversion interface ---------------------------------------------------
// Handed out by the same JCGetInterface for this version (through its out
// pointer) and given back to JCDisposeInterface.
constexpr uint16_t kJobConvertVersion = 642;  // 0x282

// Conversion kinds: the secure authentication mode, the plain one, and the
// final step after either.
constexpr uint32_t kJobConvertSecure = 2;
constexpr uint32_t kJobConvertPlain = 4;
constexpr uint32_t kJobConvertFinal = 1;
// Parameter of the secure kind: two UTF-16 text pointers (authentication
// user name, network key), 16 bytes.
constexpr uint32_t kJobConvertParamCredentials = 256;

// The conversion table, in slot order. A context comes from Create and goes
// back to Free. Convert with a null output answers the needed length.
struct JobConvertInterface {
  uint32_t (*Create)(uint32_t kind, void** context);
  uint32_t (*Free)(void* context);
  uint32_t (*SetParameter)(void* context, uint32_t id, const void* data, uint32_t bytes);
  uint32_t (*Convert)(void* context, const void* input, uint32_t inputBytes, void* output, uint32_t outputBytes,
                      uint32_t* outputLength);
};
static_assert(sizeof(JobConvertInterface) == 4 * sizeof(void*));
