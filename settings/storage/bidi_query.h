// The device query: binds the bidirectional library for one query, checks
// the support keys and the device's model, and reads memory, versions and
// (through the tray and option mapping) trays and options into the
// printer-level setting items; the outcome is kept as the stored results.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/bidi_table.h"
#include "settings/model/module_codes.h"

struct SettingsInstance;

// Query flags.
constexpr uint16_t kBidiQueryForState = 1;
constexpr uint16_t kBidiQueryPartial = 2;
constexpr uint16_t kBidiQueryFull = 8;
// Flags BeginQuery gets for a partial and for any other query.
constexpr uint32_t kBidiBeginPartial = 0x104;
constexpr uint32_t kBidiBeginFull = 0x2011C;

// The settings-API handle state hung in an instance of caller kind
// 0x200000: its signed 32-bit last error lies at this offset.
constexpr size_t kDrvApiStateLastErrorOffset = 16;

int BidiQueryFull(SettingsInstance* inst);
int BidiQueryForState(SettingsInstance* inst, void* state);
// One complete query with its effects on item 710, the two version items
// and the stored results. 1/0.
int BidiQueryDevice(SettingsInstance* inst, void* state, uint16_t flags);
// Binds the library, checks the model and runs the read sequence. 1/0.
int BidiRunQuery(uint8_t osKind, uint16_t flags, SettingsInstance* inst);
// 1 when the library loads and opens the printer.
int BidiProbeLibrary(SettingsInstance* inst, uint16_t flags);

// A support key of the language section of the settings INI: on only when
// it reads 1 (default 1) and the settings INI path has a drive letter.
int BidiIsSupportKeyOn(SettingsInstance* inst, const WCHAR* keyName);
int BidiIsSupportOn(SettingsInstance* inst);  // "bIsBIDISupportForZELT"
int BidiIsModelCheckOn(SettingsInstance* inst);   // "bIsBIDISupportForZELTModel"
// Item 710 := the device key's state; 1.
int BidiApplySupportSwitch(SettingsInstance* inst);

// The full and partial read sequences over an opened query. 1/0.
int BidiReadAll(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst);
int BidiReadPartial(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst);

// The settings-API status of a Windows error: 0, 200, 201 or 202.
uint32_t BidiMapError(DWORD error);
// Stores the status of the thread's last error in the last error of the
// settings-API handle that owns the instance, when there is one.
void BidiSetLastError(SettingsInstance* inst, BidiFunctionTable* table);

// Reads one answer of GetInfo: asks the size, then reads into a zero-filled
// block of that size or minBytes, whichever is larger. A size of 0 leaves
// the block empty. 0 when the block cannot be had.
struct BidiInfoBlock {
  uint8_t* data = nullptr;  // MemFree'd by the destructor
  uint32_t size = 0;        // bytes allocated
  uint32_t delivered = 0;   // bytes the device said it delivers
  int result = 0;           // GetInfo's result of the read
  BidiInfoBlock() = default;
  BidiInfoBlock(const BidiInfoBlock&) = delete;
  BidiInfoBlock& operator=(const BidiInfoBlock&) = delete;
  ~BidiInfoBlock();
  // Entry i as u32, 0 past what was delivered.
  uint32_t Entry(uint32_t i) const;
  // The answer's entry count, bounded by the bytes delivered.
  uint32_t Count() const;
};
// Largest answer the driver takes from the device.
constexpr uint32_t kBidiMaxInfoBytes = 1u << 20;
int BidiReadInfo(BidiFunctionTable* table, void* context, uint32_t type, uint32_t minBytes, BidiInfoBlock& block);
