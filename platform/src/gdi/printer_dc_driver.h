// The graphics DLL behind a printer device context of the display
// graphics (user/printer_dc.cpp): the printer opened, its DLL loaded and
// one device state enabled with the DC's devmode. Kept apart from the
// driver host's header, whose DDI names the display header also defines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

struct PrinterDcDriver;

// Null when the printer cannot be opened, or its DLL loaded or enabled.
std::shared_ptr<PrinterDcDriver> PrinterDcDriverOpen(const std::u16string& printer,
                                                     const std::vector<uint8_t>& devmode);
// The device state's DrvEscape with the caller's sizes and buffers.
int PrinterDcDriverEscape(PrinterDcDriver& driver, int escape, int inputBytes, const void* input, int outputBytes,
                          void* output);

}  // namespace gdi
