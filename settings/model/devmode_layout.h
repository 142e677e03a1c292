// The byte layout of the driver devmode: the public DEVMODEW (220 bytes)
// followed by the private part (1016 bytes), region 1 of every settings
// buffer. The item store reads and writes its fields at these offsets.
#pragma once

#include <cstdint>

constexpr uint32_t kDevmodePublicSize = 220;
constexpr uint32_t kDevmodePrivateSize = 1016;
constexpr uint32_t kDriverDevmodeSize = kDevmodePublicSize + kDevmodePrivateSize;  // 1236
constexpr uint16_t kDevmodeSpecVersion = 0x401;

// Offsets inside the private part.
constexpr uint32_t kPrivSignature = 0;     // "ZELT", no terminator
constexpr uint32_t kPrivPlyfold = 4;       // item 704, 32-bit
constexpr uint32_t kPrivIniName = 8;       // item 697, 16 ANSI bytes
constexpr uint32_t kPrivVersion1 = 24;     // item 698, 16 ANSI bytes
constexpr uint32_t kPrivVersion2 = 40;     // item 699, 16 ANSI bytes
constexpr uint32_t kPrivNameFieldSize = 16;
constexpr uint32_t kPrivCommonBlock = 56;  // items 700 to 703
constexpr uint32_t kPrivCommonBlockSize = 73;
constexpr uint32_t kPrivCommonMark = 56;      // item 700, 8 bytes
constexpr uint32_t kPrivCommonVersion = 64;   // item 701, 1 byte
constexpr uint32_t kPrivCommonMember = 65;    // item 702, 32 bytes
constexpr uint32_t kPrivCommonCaps = 97;      // item 703, 32 bytes
constexpr uint32_t kPrivModelId = 129;     // signed 32-bit
constexpr uint32_t kPrivSize = 133;        // signed 32-bit, 1016
constexpr uint32_t kPrivDataVersion = 137; // signed 32-bit
constexpr uint32_t kPrivRegionBases = 141; // three 16-bit words
constexpr uint32_t kPrivItems = 148;       // items 35 to 696
constexpr uint32_t kPrivReserved = 968;    // 30 bytes
constexpr uint32_t kPrivFlags = 998;       // items 705 to 722, one byte each
constexpr uint32_t kPrivFlagFirstItem = 705;
constexpr uint32_t kPrivFlagLastItem = 722;

// The three region bases every settings buffer of this build uses.
constexpr uint16_t kDevmodeRegionBase1 = 0;
constexpr uint16_t kDevmodeRegionBase2 = 1236;
constexpr uint16_t kDevmodeRegionBase3 = 6500;

// Driver-devmode offset of a flag item 705-722 (item 704 lies at +4).
constexpr uint32_t DevmodeFlagOffset(uint32_t id) { return kDevmodePublicSize + kPrivFlags + (id - kPrivFlagFirstItem); }
