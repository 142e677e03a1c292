// The records of the device query beside the query's own: "BidiExFlag"
// (the device's default trays were taken over) in printer data or in the
// printer's section of "zeltbidi.ini", "BidiFunc" read back, the take-over
// of the default trays into the user's tray settings, and the preparation
// of "zeltbidi.ini" so that every user can store results in it.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Printer data "BidiFunc" (1 byte) and "BidiExFlag" (4 bytes, REG_BINARY).
int BidiReadPrinterFunc(HANDLE printer, uint8_t* out, SettingsInstance* instance);
int BidiReadPrinterExFlag(HANDLE printer, uint32_t* out, SettingsInstance* instance);
int BidiWritePrinterExFlag(HANDLE printer, uint32_t value, SettingsInstance* instance);
int BidiPrinterExFlagIsSet(HANDLE printer, SettingsInstance* instance);
// "BidiExFlag" of the printer's section of "zeltbidi.ini": present, and set.
int BidiIniHasExFlag(SettingsInstance* instance);
int BidiIniExFlagIsSet(SettingsInstance* instance);
// 1 when the trays were taken over (from the INI for a printer not in
// server-client mode whose section holds the key, else from printer data),
// and also when the caller cannot write printer data.
int BidiExFlagSet(SettingsInstance* instance);
// Records the take-over where the record is read from.
void BidiSetExFlagDone(SettingsInstance* instance);
// Takes the device's default trays over into the tray items, once.
void BidiApplyDefaultTraysUi(SettingsInstance* instance);
void BidiSetTrayUnlessDone(uint32_t targetItem, uint16_t value, SettingsInstance* instance);
// Makes "zeltbidi.ini" (CR LF) or gives the existing file the access list:
// Everyone read and write, Administrators and the local system full control.
void BidiIniCreateSecured(SettingsInstance* instance);
