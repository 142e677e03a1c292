// The driver devmode: the public DEVMODEW (220 bytes) followed by the
// private part (1016 bytes), a stored format that every DLL, the spooler and
// applications pass around, and region 1 of every settings buffer. Here are
// the writers of the private header, the common block and the flag bytes;
// the fixed offsets are in settings/model/devmode_layout.h.
#pragma once

#include <cstdint>

#include "settings/model/devmode_layout.h"

struct SettingsInstance;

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
// The writer the default completion uses for that head: DevmodeInitCommonBlock
// unless a DLL installed its own (null gives the library's back).
using CommonBlockWriter = void (*)(SettingsInstance* instance);
void DevmodeSetCommonBlockWriter(CommonBlockWriter writer);
void DevmodeWriteCommonBlockHead(SettingsInstance* instance);
