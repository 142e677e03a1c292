// The driver devmode: the public DEVMODEW (220 bytes) followed by the
// private part (1016 bytes), a stored format that every DLL, the spooler and
// applications pass around, and region 1 of every settings buffer. Here are
// its fixed offsets and the writers of the private header, the common block
// and the flag bytes.
#pragma once

#include <cstdint>

struct SettingsInstance;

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

// Writes the header fields: the signature, item 704 := 0, the model id, the
// private size 1016, the data version and the three region bases. Nothing
// else changes.
void DevmodeWritePrivateHeaderValues(uint8_t* devmode, int32_t modelId, int32_t dataVersion);
// Writes only the three region bases (0, 1236, 6500): after a private part
// was copied in from elsewhere, so that it always names this build's regions.
void DevmodeSetRegionBases(uint8_t* devmode);
// 1 when the devmode carries this build's region bases.
int DevmodeHasRegionBases(const uint8_t* devmode);

// Flag setters on the instance's current buffer.
void DevmodeSetCallSrc(SettingsInstance* instance);
void DevmodeSetOSKindWin95(SettingsInstance* instance);
void DevmodeSetOSKindLegacy(SettingsInstance* instance);
void DevmodeSetOSKindNt5(SettingsInstance* instance);
void DevmodeSetOSKindWin98(SettingsInstance* instance);
void DevmodeSetBatchInst(SettingsInstance* instance);
void DevmodeClearPrintLog(SettingsInstance* instance);
void DevmodeClearBiDirect(SettingsInstance* instance);
void DevmodeSetBiDirect(SettingsInstance* instance);
void DevmodeClearNoPermission(SettingsInstance* instance);
void DevmodeClearPresentUIMode(SettingsInstance* instance);
void DevmodeSetPresentUIMode(SettingsInstance* instance);
void DevmodeClearBidiSupport(SettingsInstance* instance);
void DevmodeSetBidiSupport(SettingsInstance* instance);
void DevmodeClearServerClientMode(SettingsInstance* instance);
void DevmodeSetServerClientMode(SettingsInstance* instance);
void DevmodeClearUserCodeFIX(SettingsInstance* instance);
void DevmodeSetUserCodeFIX(SettingsInstance* instance);
void DevmodeClearUserCodeGet(SettingsInstance* instance);
void DevmodeClearPYInstalled(SettingsInstance* instance);
void DevmodeSetPYInstalled(SettingsInstance* instance);
void DevmodeClearKEInstalled(SettingsInstance* instance);
void DevmodeSetKEInstalled(SettingsInstance* instance);
void DevmodeSetPropertyTypeDocument(SettingsInstance* instance);
void DevmodeClearUserCodeDLL(SettingsInstance* instance);

// The header with the model id and data version of the instance's model
// family record.
void DevmodeWritePrivateHeader(uint8_t* devmode, const SettingsInstance* instance);
// In the current buffer's private part: the settings-INI name and the two
// version strings of the model record as ANSI into items 697 to 699 (cut to
// leave a terminator), an empty mark, version 0 and zeroed member and caps
// bytes.
void DevmodeInitCommonBlock(SettingsInstance* instance);
