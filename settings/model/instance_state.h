// The per-instance state record: everything an instance keeps besides its
// tables and buffers. Zero-filled at creation.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kInstNameChars = 261;

struct InstanceState {
  // Creation.
  uint16_t mode = 0;          // low 8 bits of the creation flags
  uint32_t callerKind = 0;
  uint32_t useMutex = 0;      // 1 unless created with flag 0x100
  uint32_t adminTest = 0;     // 1 unless created with flag 0x200

  // Printer facts, each filled once: a name while it is empty, a flag while 0.
  uint32_t remoteFlag = 0;       // 0 not yet known, 1 remote connection, 2 local
  WCHAR printerName[kInstNameChars] = {};       // normalised; the cache key
  WCHAR driverName[kInstNameChars] = {};
  uint32_t attributesKnown = 0;  // 0 not yet read, 1 read
  uint32_t attributes = 0;
  WCHAR plainPrinterName[kInstNameChars] = {};  // as the spooler gives it
};
