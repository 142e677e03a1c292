// The host program running the printer-interface DLL's own property sheets:
// DrvDocumentPropertySheets or DrvDevicePropertySheets of ZELTUI.DLL on the
// sample printer, through the common property-sheet service.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Runs the document sheet (device false) or the device sheet under the
// script's steps (as the dialog job's sheet; a sheet the script leaves up
// gets OK) and prints the pages added, the header, each CPSFUNC_* call, the
// result and, for a document sheet, the output devmode's fields. With
// pngDir each page is shown in turn and saved there as page-N.png before the
// script runs and, when there is a script, as page-N-after-script.png once
// its last step is done.
// 0 when all went well, 1 when the DLL or the sheet is missing or the
// script cannot be read, 2 for script errors.
// A document sheet's output devmode, as written, goes to outputDevmode when
// one is given (left empty when the sheet wrote none).
int HostShowDriverSheet(bool device, const std::string& scriptText, const std::string& pngDir, FILE* out,
                        std::vector<uint8_t>* outputDevmode = nullptr);
