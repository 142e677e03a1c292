// The spooler's device-capability questions (DrvDeviceCapabilities):
// answers fixed for the model family, answers from the printer's installed
// state, and lists from a settings instance parked for the next question.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The count, value or size asked for, or GDI_ERROR (0xFFFFFFFF) for a
// capability this driver does not answer or a failure. The device name is
// not read; with a null output the lists answer their count.
DWORD DeviceCapabilitiesImpl(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output, PDEVMODEW devmode);

// The stored devmode of the printer (PRINTER_INFO_2 pDevMode) copied into a
// zero-filled block of the driver devmode's size (1236 bytes), no further
// than the smaller of its dmSize + dmDriverExtra and what the spooler
// returned; 0 when the printer has none.
int CapsReadStoredDevmode(HANDLE printer, uint8_t* block);

// Name slots of the media-ready list.
constexpr int kMediaReadyNameChars = 64;

struct SettingsInstance;
// The papers loaded in the 32 trays (tray item and paper item both set),
// each once with the option code of its first tray; with an output one name
// slot per paper: a user custom paper (384-393) by its custom-size slot's
// name, any other by the resource string of the option code. The count.
DWORD CapsMediaReady(SettingsInstance* instance, WCHAR* out);
