// What the default host root holds beside the sample printer itself, so
// that the pages of its sheets have something to show: the model's default
// settings package, the chapter limits, a font list and the device the
// stand-in bidirectional library answers for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SettingsInstance;

// The stand-in bidirectional library's device (C:\zeltlink.ini, section
// [Device]) and the model list that names it, when the root has none.
void HostEnsureSampleDevice(SettingsInstance* instance);
// wdmChapterMax and wdmChapterTrayMax in the printer's section of the
// settings INI, where they are not set yet: 1 when both are there after.
int HostEnsureChapterLimits(SettingsInstance* instance, int chapterMax, int trayMax);
// The N-up kind the sample printer's administrator locked (items 91 and 92
// zdmNUPPOSTKind and zdmNUPType): two pages on each sheet.
constexpr uint32_t kSampleLockedNupKind = 1;
constexpr uint32_t kSampleLockedNupType = 1;
// The administrator's N-up lock, where the printer has no locked N-up kind
// yet: the lock bit zdmLock000InfoBitNupKind among the printer's data and
// the locked values "LockNUPPOSTKindData" and "LockNUPTypeData". 1 when the
// lock is there after.
int HostEnsureSampleNupLock(SettingsInstance* instance, uint32_t kind, uint32_t type);
// host/fonts.txt from the DejaVu faces installed under fontsDir, when the
// root has no font list: the number of faces listed (0 when it had one or
// none is installed).
int HostEnsureSampleFonts(const std::string& fontsDir);
// The install defaults the sample printer's installer leaves pending for
// the driver's set-up (zeltdefs.ini in the shared settings folder, the
// printer's section): the language of the help file, A4 and millimetres,
// whatever the user's locale. 1 when written.
int HostLeaveSampleInstallDefaults(const std::u16string& printer);
// What the spooler does with a printer it has just added, through the
// printer-interface DLL installed in the driver folder (ZELTUI.DLL): while
// it adds the printer it asks the driver's default devmode
// (DrvConvertDevMode with CDM_DRIVER_DEFAULT, first for its size) and
// keeps it as the printer's devmode; once the printer is added it sends
// DrvPrinterEvent(PRINTER_EVENT_INITIALIZE), without user interface. The
// steps run, one line each, go to out when given. 1 when every step
// succeeded.
int HostRunSpoolerInstall(const std::u16string& printer, FILE* out);
// All of the above on the sample printer, with packagesDir as the model's
// default settings package. 1; 0 when the printer or a step failed.
int HostPrepareSampleExtras(const std::string& packagesDir, const std::string& fontsDir);
