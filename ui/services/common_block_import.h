// The request another program writes into the common devmode block of a
// driver devmode (the 32 member bytes after the "VCOMMON" mark): reset to
// the defaults, ask the device, or set duplex, sort, punch, staple, output
// tray, resolution, print area, scale, N-up and output paper by fixed codes.
#pragma once

#include <cstdint>
#include <span>

struct SettingsInstance;

constexpr int kCommonMemberBytes = 32;
// Member byte 0: the kind of request; byte 1 must be 1 for any to count.
constexpr uint8_t kCommonKindDefaults = 2;
constexpr uint8_t kCommonKindDevice = 3;
constexpr uint8_t kCommonKindDefaultsAndDevice = 4;
constexpr uint8_t kCommonValidMark = 1;

// Applies the member bytes of the working driver devmode (1236 bytes) and
// rewrites it with the result; a valid request sets 0x40000000 in the
// instance's stored merge flags. 1, also when the block is not marked
// valid (nothing changes); 0 when memory runs out or the device query of
// kinds 3 and 4 fails.
int ImportCommonDevmodeBlock(SettingsInstance* instance, uint8_t* work);

// The items the import may set, in mask-bit order.
std::span<const uint16_t> CommonBlockItemList();
// ItemSetValue of an item of the list and its mask bit; 0 and nothing
// written for any other item.
uint32_t CommonBlockSetItem(SettingsInstance* instance, uint16_t itemId, int64_t value);
// The model's actions of each item whose bit is set, in list order.
void CommonBlockRunActions(SettingsInstance* instance, uint32_t mask);
