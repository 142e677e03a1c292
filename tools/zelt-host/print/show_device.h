// The host program playing the graphics engine: it loads the sample
// printer's graphics DLL through the driver host, enables a device state for
// an application's devmode and prints the table of entries, the GDIINFO and
// DEVINFO the DLL reported, and the spool filter a document would bind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct HostDeviceOptions {
  int dpi = 0;           // dmPrintQuality of the devmode; 0 keeps the printer's
  bool banding = false;  // zdmImagePrint: the page is rendered into bands
  bool mono = false;     // dmColor 1 with colour process 1
  bool raw = false;      // zdmPlyfold bit 0: page 1 is the application's own bytes
  bool textBitmap = false;  // text sent as downloaded glyph bitmaps
};

// The arguments after "device": [DPI] [--banding] [--mono]. False (with the
// reason on stderr) for anything else.
bool HostParseDeviceOptions(int argc, char** argv, int first, HostDeviceOptions* options);
// The sample printer's default devmode with the options applied, as an
// application hands it over; empty when there is no instance.
std::vector<uint8_t> HostApplicationDevmode(const HostDeviceOptions& options);
// Installs the built graphics DLL as ZELTGR.DLL and the stand-in model
// filter as ZELTFLT6.DLL in the sample printer's driver folder, from a build
// folder (render/libzeltgr.so, modules/zeltflt6.so). False when either is
// missing or cannot be copied.
bool HostInstallGraphicsDriver(const std::string& buildDir);
// Enables the device state and prints it. 0, or 1 when the DLL cannot be
// loaded or the device state cannot be made (the reason goes to out too).
int HostShowDevice(const HostDeviceOptions& options, FILE* out);
