// zelt-host device [DPI] [--banding] [--mono]: a device state of the sample
// printer, enabled through the driver host as the graphics engine would.
#include "tools/zelt-host/print/show_device.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_registry.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

struct Flag {
  FLONG bit;
  const char* name;
};

constexpr Flag kGraphicsCaps[] = {
    {GCAPS_BEZIERS, "BEZIERS"},         {GCAPS_GEOMETRICWIDE, "GEOMETRICWIDE"},
    {GCAPS_ALTERNATEFILL, "ALTERNATEFILL"}, {GCAPS_WINDINGFILL, "WINDINGFILL"},
    {GCAPS_HALFTONE, "HALFTONE"},       {GCAPS_COLOR_DITHER, "COLOR_DITHER"},
    {GCAPS_MONO_DITHER, "MONO_DITHER"}, {GCAPS_DONTJOURNAL, "DONTJOURNAL"},
    {GCAPS_FORCEDITHER, "FORCEDITHER"}, {GCAPS_ICM, "ICM"},
};

std::string FlagNames(FLONG value, const Flag* flags, size_t count) {
  std::string names;
  for (size_t i = 0; i < count; ++i) {
    if (!(value & flags[i].bit)) continue;
    if (!names.empty()) names += ' ';
    names += flags[i].name;
  }
  return names;
}

std::string Narrow(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return HostToUtf8(std::u16string_view(text, n));
}

// The printer's driver directory (without the trailing backslash).
std::u16string DriverDirectory(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::vector<BYTE> block(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return {};
  DRIVER_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  if (info.pDriverPath == nullptr) return {};
  std::u16string path(info.pDriverPath);
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

void ShowTable(const GdiDriver& driver, FILE* out) {
  const DRVENABLEDATA& data = driver.enableData();
  std::fprintf(out, "driver table: version 0x%X, %u entries\n", data.iDriverVersion, data.c);
  for (ULONG i = 0; i < data.c; ++i) {
    const char* name = GdiEntryName(data.pdrvfn[i].iFunc);
    std::fprintf(out, "  %2u  index %2u  %s\n", i, data.pdrvfn[i].iFunc, name != nullptr ? name : "?");
  }
}

void ShowGdiInfo(const GDIINFO& g, FILE* out) {
  std::fprintf(out, "GDIINFO\n");
  std::fprintf(out, "  ulVersion          0x%X\n", g.ulVersion);
  std::fprintf(out, "  ulTechnology       %u\n", g.ulTechnology);
  std::fprintf(out, "  ulHorzSize         %d\n", static_cast<LONG>(g.ulHorzSize));
  std::fprintf(out, "  ulVertSize         %d\n", static_cast<LONG>(g.ulVertSize));
  std::fprintf(out, "  ulHorzRes          %u\n", g.ulHorzRes);
  std::fprintf(out, "  ulVertRes          %u\n", g.ulVertRes);
  std::fprintf(out, "  cBitsPixel         %u\n", g.cBitsPixel);
  std::fprintf(out, "  cPlanes            %u\n", g.cPlanes);
  std::fprintf(out, "  ulNumColors        %u\n", g.ulNumColors);
  std::fprintf(out, "  ulNumPalReg        %u\n", g.ulNumPalReg);
  std::fprintf(out, "  ulLogPixelsX/Y     %u %u\n", g.ulLogPixelsX, g.ulLogPixelsY);
  std::fprintf(out, "  flTextCaps         0x%X\n", g.flTextCaps);
  std::fprintf(out, "  ulAspectX/Y/XY     %u %u %u\n", g.ulAspectX, g.ulAspectY, g.ulAspectXY);
  std::fprintf(out, "  x/y/denStyleStep   %d %d %d\n", g.xStyleStep, g.yStyleStep, g.denStyleStep);
  std::fprintf(out, "  ptlPhysOffset      %d %d\n", g.ptlPhysOffset.x, g.ptlPhysOffset.y);
  std::fprintf(out, "  szlPhysSize        %d %d\n", g.szlPhysSize.cx, g.szlPhysSize.cy);
  const COLORINFO& c = g.ciDevice;
  std::fprintf(out, "  ciDevice red       %d %d %d\n", c.Red.x, c.Red.y, c.Red.Y);
  std::fprintf(out, "  ciDevice green     %d %d %d\n", c.Green.x, c.Green.y, c.Green.Y);
  std::fprintf(out, "  ciDevice blue      %d %d %d\n", c.Blue.x, c.Blue.y, c.Blue.Y);
  std::fprintf(out, "  ciDevice white     %d %d %d\n", c.AlignmentWhite.x, c.AlignmentWhite.y, c.AlignmentWhite.Y);
  std::fprintf(out, "  ciDevice gamma     %d %d %d\n", c.RedGamma, c.GreenGamma, c.BlueGamma);
  std::fprintf(out, "  ulPrimaryOrder     %u\n", g.ulPrimaryOrder);
  std::fprintf(out, "  ulHTPatternSize    %u\n", g.ulHTPatternSize);
  std::fprintf(out, "  ulHTOutputFormat   %u\n", g.ulHTOutputFormat);
  std::fprintf(out, "  flHTFlags          0x%X\n", g.flHTFlags);
}

void ShowFont(const char* name, const LOGFONTW& f, FILE* out) {
  std::fprintf(out, "  %-18s height %d width %d weight %d charset %u pitch 0x%02X face \"%s\"\n", name, f.lfHeight,
               f.lfWidth, f.lfWeight, f.lfCharSet, f.lfPitchAndFamily, Narrow(f.lfFaceName, LF_FACESIZE).c_str());
}

void ShowDevInfo(const DEVINFO& d, FILE* out) {
  std::fprintf(out, "DEVINFO\n");
  std::fprintf(out, "  flGraphicsCaps     0x%X (%s)\n", d.flGraphicsCaps,
               FlagNames(d.flGraphicsCaps, kGraphicsCaps, std::size(kGraphicsCaps)).c_str());
  ShowFont("lfDefaultFont", d.lfDefaultFont, out);
  ShowFont("lfAnsiVarFont", d.lfAnsiVarFont, out);
  ShowFont("lfAnsiFixFont", d.lfAnsiFixFont, out);
  std::fprintf(out, "  cFonts             %u\n", d.cFonts);
  std::fprintf(out, "  iDitherFormat      %u\n", d.iDitherFormat);
  std::fprintf(out, "  cx/cyDither        %u %u\n", d.cxDither, d.cyDither);
  HostPaletteInfo palette;
  if (!HostGetPalette(d.hpalDefault, &palette)) {
    std::fprintf(out, "  hpalDefault        none\n");
  } else if (palette.mode == PAL_INDEXED) {
    std::string colors;
    char one[12];
    for (ULONG c : palette.colors) {
      std::snprintf(one, sizeof one, " %06X", c);
      colors += one;
    }
    std::fprintf(out, "  hpalDefault        indexed,%s\n", colors.c_str());
  } else {
    std::fprintf(out, "  hpalDefault        %s\n", palette.mode == PAL_BGR ? "BGR" : "other");
  }
}

// What a document start would bind: the first registered filter with its
// chain, or the model's filter with the exports it offers.
void ShowFilter(HANDLE printer, FILE* out) {
  const std::u16string dir = DriverDirectory(printer);
  const std::string dirText = HostToUtf8(dir);
  const std::string modelFilter = dirText + "\\" + Narrow(ModelGetRecord()->filterDllName, MAX_PATH);
  std::fprintf(out, "filter a document would bind\n");
  PluginList* list = PluginEnumerate("iZELTFilter", dirText.c_str());
  std::vector<std::string> chain;
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    if (list->entries[i] != nullptr && list->entries[i]->installPath != nullptr)
      chain.push_back(list->entries[i]->installPath);
  }
  const bool registered = list != nullptr;
  PluginFreeList(list);
  std::string path = modelFilter;
  if (registered) {
    chain.push_back(modelFilter);
    std::string names;
    for (const std::string& name : chain) {
      if (!names.empty()) names += " | ";
      names += name;
    }
    std::fprintf(out, "  registered filters: %s\n", names.c_str());
    HMODULE first = chain.size() > 1 ? LoadLibraryA(chain[0].c_str()) : nullptr;
    if (first != nullptr) {
      const bool table = GetProcAddress(first, "IZELTGetInterface") != nullptr;
      std::fprintf(out, "  bound: %s (%s)\n", chain[0].c_str(),
                   table ? "interface form, IZELTGetInterface(256)" : "no IZELTGetInterface: the start fails");
      FreeLibrary(first);
      return;
    }
    std::fprintf(out, "  the first registered filter does not load: the model's filter serves\n");
  } else {
    std::fprintf(out, "  registered filters: none\n");
  }
  HMODULE module = LoadLibraryW(HostToUtf16(path).c_str());
  if (module == nullptr) {
    std::fprintf(out, "  bound: none (%s does not load, error %s): the start fails\n", path.c_str(), HostErrorLabel(GetLastError()).c_str());
    return;
  }
  std::string exports;
  for (const char* name : {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplWritePrinter", "DrvSplStartPage",
                           "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"}) {
    if (GetProcAddress(module, name) == nullptr) continue;
    if (!exports.empty()) exports += ' ';
    exports += name;
  }
  std::fprintf(out, "  bound: %s (exported form: %s)\n", path.c_str(), exports.c_str());
  FreeLibrary(module);
}

}  // namespace

std::vector<uint8_t> HostApplicationDevmode(const HostDeviceOptions& options) {
  std::vector<uint8_t> bytes;
  HostWithSampleInstance([&](SettingsInstance* inst) {
    if (options.dpi != 0) ItemSetValue(inst, Item::dmPrintQuality, static_cast<uint64_t>(options.dpi));
    if (options.banding) ItemSetValue(inst, Item::zdmImagePrint, 1);
    if (options.raw) ItemSetValue(inst, Item::zdmPlyfold, 1);
    if (options.textBitmap) {
      ItemSetValue(inst, Item::zdmQualityFuncTextBitmap, 1);
      ItemSetValue(inst, Item::zdmHiddenFunc26, 1);
    }
    if (options.mono) {
      ItemSetValue(inst, Item::dmColor, 1);
      ItemSetValue(inst, Item::zdmColorProcess, 1);
    }
    DEVMODEW head;
    std::memcpy(&head, inst->buffer, sizeof head);
    bytes.assign(inst->buffer, inst->buffer + head.dmSize + head.dmDriverExtra);
    return 0;
  });
  return bytes;
}

bool HostParseDeviceOptions(int argc, char** argv, int first, HostDeviceOptions* options) {
  *options = HostDeviceOptions{};
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--banding") {
      options->banding = true;
    } else if (arg == "--mono") {
      options->mono = true;
    } else if (options->dpi == 0 && !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
               arg.size() <= 5 && std::atoi(arg.c_str()) > 0 && std::atoi(arg.c_str()) <= 32767) {
      options->dpi = std::atoi(arg.c_str());
    } else {
      std::fprintf(stderr, "zelt-host: device takes [DPI] [--banding] [--mono], not \"%s\"\n", arg.c_str());
      return false;
    }
  }
  return true;
}

bool HostInstallGraphicsDriver(const std::string& buildDir) {
  return HostInstallModule(buildDir + "/render/libzeltgr.so", HostDriverFolder(), u"ZELTGR.DLL") &&
         HostInstallModule(buildDir + "/modules/zeltflt6.so", HostDriverFolder(), u"ZELTFLT6.DLL");
}

int HostShowDevice(const HostDeviceOptions& options, FILE* out) {
  std::vector<uint8_t> devmode = HostApplicationDevmode(options);
  if (devmode.size() < sizeof(DEVMODEW)) {
    std::fprintf(out, "zelt-host: no devmode of the sample printer\n");
    return 1;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(out, "zelt-host: cannot open the sample printer (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  int rc = 0;
  {
    std::unique_ptr<GdiDriver> driver = GdiDriver::Load(printer);
    if (driver == nullptr) {
      std::fprintf(out, "zelt-host: the graphics DLL does not load (error %s)\n", HostErrorLabel(GetLastError()).c_str());
      ClosePrinter(printer);
      return 1;
    }
    std::unique_ptr<GdiDevice> device = GdiDevice::Enable(*driver, printer,
                                                          reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                          kHostSamplePrinterName);
    DEVMODEW head;
    std::memcpy(&head, devmode.data(), sizeof head);
    std::fprintf(out, "printer: %s\n", HostToUtf8(kHostSamplePrinterName).c_str());
    std::fprintf(out, "devmode: dmPrintQuality %d, dmColor %d%s\n", head.dmPrintQuality, head.dmColor,
                 options.banding ? ", banding" : "");
    ShowTable(*driver, out);
    if (device == nullptr) {
      std::fprintf(out, "zelt-host: DrvEnablePDEV refused the device state (error %s)\n", HostErrorLabel(GetLastError()).c_str());
      rc = 1;
    } else {
      ShowGdiInfo(device->gdiInfo(), out);
      ShowDevInfo(device->devInfo(), out);
      ShowFilter(printer, out);
      WCHAR path[4096] = {};
      const DWORD length = GetEnvironmentVariableW(u"PATH", path, 4096);
      std::fprintf(out, "PATH: %s\n", HostToUtf8(std::u16string_view(path, length < 4096 ? length : 0)).c_str());
    }
  }
  ClosePrinter(printer);
  return rc;
}
