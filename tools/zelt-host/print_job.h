// The host program playing an application that prints: zelt-host print
// loads the sample printer's graphics DLL through the driver host, prints
// the sample document page by page as the graphics engine does
// (StartDoc, StartPage, the page's drawing, EndPage, EndDoc) into the job
// file of the stand-in spool filter, and lists the job with the decoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "tools/zelt-host/show_device.h"

struct HostPrintOptions {
  int pages = 2;
  HostDeviceOptions device;  // --banding, --raw, --text-bitmap
  bool named = true;         // the document has a name
  std::string name = "Zelt sample document";
  std::string pngDir;        // --png: a picture of each page
  std::string modelFile;     // --model: the printer's model description for this print
  bool account = false;      // --account CODE[,OWNER]: escapes 111 and 112 before the document
  std::string accountCode;
  std::string accountOwner;
  std::string rawPageFile;   // --raw-page: page 1 is this file's bytes (escape PASSTHROUGH)
  int resetLandscapePage = 0;  // --reset-landscape N: ResetDC to landscape before page N
  bool plugin = false;       // --plugin: the job-control stand-in with sample values
  std::string modulesDir;    // where the stand-in modules are built (set by the caller)
  std::vector<uint8_t> devmode;  // the application's devmode (empty: the sample printer's settings)
};

// The arguments after "print": [--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT]
// [--png DIR] [--model FILE] [--account CODE[,OWNER]] [--raw-page FILE] [--reset-landscape N]
// [--plugin]. --pages takes 1 to 999; an empty --name prints an unnamed
// document; --raw-page implies --raw; --reset-landscape takes 2 to the page
// count. False (with the reason on stderr) for anything else.
bool HostParsePrintOptions(int argc, char** argv, int first, HostPrintOptions* options);

// One page of the sample document: its drawing calls. Pages repeat the
// table's rows in order (page n is row (n - 1) modulo the rows).
struct HostSamplePage {
  const char* title;
  std::vector<GdiPageCall> (*build)(GdiDevice& device, int pageNumber);
};
const std::vector<HostSamplePage>& HostSamplePages();

// Where the job file of the print job goes, inside the host root.
std::string HostPrintJobPath();

// The values the job-control stand-in holds for --plugin, by job code
// (passwords and keys included: the header prints neither).
struct HostPluginValue {
  uint32_t code;
  const char16_t* text;
};
const std::vector<HostPluginValue>& HostPluginValues();

// Prints the document and lists the job file. 0; 1 when the DLL cannot be
// loaded, a call of the document protocol fails (which and its last error
// go to out) or a picture cannot be written; 2 when the job does not decode.
int HostPrintDocument(const HostPrintOptions& options, FILE* out);
