// The all-capabilities record of a session: every capability in one
// record, made on request and given back by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// Size of the record the caller reads through the value CapsGetAll answers.
constexpr size_t kAllCapsRecordBytes = 1144;

// How a capability's answer is kept in the record.
enum class AllCapsKind : uint8_t {
  kAnswer,  // signed 32-bit answer at offset
  kPoint,   // two signed 16-bit numbers at offset, offset + 2
  kPair,    // two signed 32-bit numbers at offset, offset + 4
  kList,    // signed 32-bit count at offset, the block's 8-byte address at the next 8-byte boundary
};

// One field of the record: where it lives, which capability fills it, the
// status whose bit of the supported-status bitmap gathers it, the lowest API
// level that gathers it (0: any), the capability whose nonzero answer it
// needs (0: none), and for lists the bytes of one element.
struct AllCapsField {
  uint16_t offset;
  AllCapsKind kind;
  uint16_t capsId;
  uint16_t statusId;
  uint8_t minLevel;
  uint16_t needsId;
  uint16_t elementBytes;
};

// The fields in the order they are gathered, and their number.
const AllCapsField* AllCapsFields(size_t* count);
// Offset of a list field's block address.
constexpr size_t AllCapsListPointerOffset(size_t countOffset) { return (countOffset + 4 + 7) & ~size_t{7}; }

// Capability 0x80000001: builds a new record of the session and answers the
// 32-bit value that is its address (the record lives below 4 GiB), or 0:
// no record could be had (no last error), or gathering failed (last error
// 100, nothing kept).
int32_t CapsGetAll(SettingsInstance* session, void* data);
// Capability 0x80000002: frees the record data names with every block it
// holds, whichever session asks; a value never issued or already freed frees
// nothing. Answers 1.
int32_t CapsFreeAll(SettingsInstance* session, void* data);

// Records issued and not freed, and the blocks they hold (bitmap and lists).
size_t CapsAllLiveRecords();
size_t CapsAllLiveBlocks();
