// Bringing a caller's devmode into the shape of the driver devmode: the
// public part of any dmSpecVersion, and the private part when it
// belongs to this driver. Every copy is bounded by the real lengths of both
// buffers; a devmode whose own sizes do not fit its buffer is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The dmSpecVersion of a devmode, told by its size: 188 bytes: 0x320, 212:
// 0x400, 220: 0x401; any other size keeps the devmode's own dmSpecVersion.
// 0 for no devmode.
WORD DevmodeSpecVersion(const DEVMODEW* devmode);

// The end of dmFields: no devmode is shorter.
constexpr uint32_t kDevmodeMinPublicSize = 76;

// 1 when the first len bytes hold a devmode whose dmSize (at least 76) and
// dmDriverExtra both lie inside them.
int DevmodeFitsBuffer(const uint8_t* devmode, size_t len);

// Converting copy for devmodes that may come from an older DEVMODE layout:
// the source must be 220 bytes or of dmSpecVersion 0x320. The destination
// keeps its dmSpecVersion, dmDriverVersion, dmSize and dmDriverExtra. Bytes
// copied (public + private), or -1 with the destination untouched.
int DevmodeConvertCopy(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t destLen);
// Copy of an incoming devmode: the public part always; the private part only
// from a devmode of this driver (dmDriverExtra 1016 and the same
// dmDriverVersion), else -1 after the public part was copied.
int DevmodeCopyIn(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t destLen);
