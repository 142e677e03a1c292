// The driver's DLLs as the host program reaches them: loaded with
// LoadLibraryW from the host root and called through their exports. A DLL
// is loaded once and kept for the whole run (its coverage counters must
// stay mapped, and a load per input would cost more than the input), and
// the blocks handed to its entries are exactly as long as their headers
// claim, so that a read past one is a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/types.h"

namespace fuzz {

// The module of the Windows path (loaded at the first call, never freed).
HMODULE KeptModule(const std::u16string& winPath);
// The export of the module; ends the run when the DLL lacks it.
void* ExportOf(HMODULE module, const char* name);
template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(ExportOf(module, name));
}

// An application's devmode made of the input: a block of exactly the bytes
// its dmSize and dmDriverExtra claim (the input's bytes, zeros past them),
// or the header alone when dmSize claims less than the header that holds
// the two sizes. Empty for an input shorter than that header.
std::vector<uint8_t> ClaimedDevmode(const uint8_t* data, size_t size);

// The sample printer's default devmode through the printer-interface DLL
// (DrvConvertDevMode with CDM_DRIVER_DEFAULT); empty when it fails.
std::vector<uint8_t> DriverDefaultDevmode(HMODULE ui);

}  // namespace fuzz

namespace fuzz {

// The sample printer opened once for the whole run (FreshHost does not
// close it).
HANDLE KeptPrinter();
// ZELTGR.DLL of the sample printer, loaded once through the driver host as
// the engine loads it.
GdiDriver& KeptGraphicsDriver();
// The driver's default devmode, read once.
const std::vector<uint8_t>& KeptDefaultDevmode();

// One device state of the default devmode kept for the whole run, with its
// surface enabled and a page of an open document started: each input draws
// on it and ends its page with NextPage.
GdiDevice& KeptDevice();
// Ends the page with the calls and starts the next; every 64 pages the
// document is ended and a new one begun, and the spool filter's call log is
// dropped, so that nothing grows over a run. False when the page or the
// document could not go on (the next call starts them again).
bool NextPage(const std::vector<GdiPageCall>& calls);

}  // namespace fuzz
