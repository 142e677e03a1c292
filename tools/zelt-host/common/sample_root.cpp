#include "tools/zelt-host/common/sample_root.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_fonts.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "platform/profile.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/printer_names.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/sheets/show_presets.h"
#include "ui/services/admin_lock_values.h"
#include "ui/services/printer_setup.h"

namespace {

// The DejaVu files a Debian machine installs, with the family each gives.
constexpr struct {
  const char* file;
  const char16_t* family;
} kDejaVuFaces[] = {
    {"DejaVuSans.ttf", u"DejaVu Sans"},
    {"DejaVuSansMono.ttf", u"DejaVu Sans Mono"},
    {"DejaVuSerif.ttf", u"DejaVu Serif"},
    {"DejaVuSansCondensed.ttf", u"DejaVu Sans Condensed"},
    {"DejaVuSerifCondensed.ttf", u"DejaVu Serif Condensed"},
    {"DejaVuSans-ExtraLight.ttf", u"DejaVu Sans Light"},
};

}  // namespace

void HostEnsureSampleDevice(SettingsInstance* inst) {
  const char* file = "C:\\zeltlink.ini";
  char probe[8] = {};
  if (GetPrivateProfileStringA("Device", "Model", "", probe, sizeof probe, file) != 0) return;
  const char* rows[][2] = {{"Model", "ZELT Sample Device"}, {"Trays", "3,4,5,2"},   {"Papers", "9,8,5,0"},
                           {"Media", "1,1,1,0"},             {"TrayFlags", "0x4,0x1,0x8,0"},
                           {"Options", "3,300"},             {"Memory", "65536"},   {"SystemVersion", "SYS 1.20"},
                           {"MemoryType", "2"},              {"EmulationVersion", "ZPL 3.1"}};
  for (auto& row : rows) WritePrivateProfileStringA("Device", row[0], row[1], file);
  // The driver lists the device's model.
  std::u16string info(PathGetModelInfoIni(inst));
  std::u16string section(IniGetDriverSection(inst));
  WCHAR models[40] = {};
  GetPrivateProfileStringW(section.c_str(), u"Models", u"", models, 40, info.c_str());
  if (models[0] == 0) WritePrivateProfileStringW(section.c_str(), u"Models", u"ZELT Sample Device", info.c_str());
}

int HostEnsureChapterLimits(SettingsInstance* inst, int chapterMax, int trayMax) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSection(inst);
  if (ini == nullptr || section == nullptr || ini[0] == 0 || section[0] == 0) return 0;
  const std::u16string file(ini);
  const std::u16string name(section);
  int present = 0;
  for (const auto& [key, value] : {std::pair{u"wdmChapterMax", chapterMax}, std::pair{u"wdmChapterTrayMax", trayMax}}) {
    if (static_cast<int>(GetPrivateProfileIntW(name.c_str(), key, -1, file.c_str())) < 0) {
      const std::u16string text = HostToUtf16(std::to_string(value));
      if (!WritePrivateProfileStringW(name.c_str(), key, text.c_str(), file.c_str())) continue;
    }
    ++present;
  }
  return present == 2 ? 1 : 0;
}

int HostEnsureSampleNupLock(SettingsInstance* inst, uint32_t kind, uint32_t type) {
  if (inst == nullptr || inst->printer == nullptr) return 0;
  uint32_t held = 0;
  DWORD got = 0;
  if (PrnReadData(inst->printer, &held, sizeof held, u"LockNUPPOSTKindData", &got) && got == sizeof held) return 1;
  // As the lock page's OK and the device sheet's apply leave it: the lock
  // bit among the printer's items, the work copy of the locked kind and the
  // locked values themselves. Each step below may reload the printer's
  // items from what is stored, so the lock is put in place before each.
  const auto arm = [&] {
    ItemSetValue(inst, Item::zdmLock000InfoBitNupKind, 1);
    ItemSetValue(inst, Item::wdmLock003Info, kind);
    ItemSetValue(inst, Item::zdmFuncSelectNup, 1);
    ItemSetValue(inst, Item::zdmNUPPOSTKind, kind);
    ItemSetValue(inst, Item::zdmNUPType, type);
  };
  arm();
  // The lock bits are stored as one byte, written through its first item.
  SettingItem* first = ItemFind(inst, Item::zdmLock000InfoBitDefault);
  if (first == nullptr) return 0;
  PrnWriteGroupedValue(inst->printer, inst, first, kItemTypeUInt8, u"zdmLock000InfoBit");
  arm();
  if (!PrnSaveAdminLocks(inst->printer, inst)) return 0;
  // The quality sets and presets carry the locked values, as the device
  // sheet's apply writes them after the lock page's OK.
  arm();
  UcfPropagateLocksToQualitySets(inst);
  arm();
  UcfPropagateLocksToPresets(inst);
  return 1;
}

int HostEnsureSampleFonts(const std::string& fontsDir) {
  if (HostRootDir().empty()) return 0;
  const std::filesystem::path fonts = std::filesystem::path(HostRootDir()) / "host" / "fonts.txt";
  std::error_code ec;
  if (std::filesystem::exists(fonts, ec)) return 0;
  int added = 0;
  for (const auto& face : kDejaVuFaces) {
    if (!std::filesystem::exists(std::filesystem::path(fontsDir) / face.file, ec)) continue;
    if (HostAddFont(face.family, TRUETYPE_FONTTYPE)) ++added;
  }
  return added;
}

int HostLeaveSampleInstallDefaults(const std::u16string& printer) {
  const char16_t* file = u"C:\\_zelt\\zeltdefs.ini";
  // DispLang 1 is the language of the sample's help file (ZELTHPEN.CHM);
  // another help file's language replaces it at set-up.
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"DispLang", u"1"}, {u"DefPaper", u"9"}, {u"DefUnit", u"0"}, {u"ZeltInstDone", u"0"}};
  for (const auto& [key, value] : rows)
    if (!WritePrivateProfileStringW(printer.c_str(), key, value, file)) return 0;
  return 1;
}

int HostRunSpoolerInstall(const std::u16string& printer, FILE* out) {
  using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
  using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
  const auto say = [out](const char* line, unsigned error) {
    if (out != nullptr) std::fprintf(out, "%s (error %u)\n", line, error);
  };
  HMODULE dll = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
  if (dll == nullptr) {
    say("install: ZELTUI.DLL does not load", GetLastError());
    return 0;
  }
  auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(dll, "DrvConvertDevMode"));
  auto event = reinterpret_cast<PrinterEventFn>(GetProcAddress(dll, "DrvPrinterEvent"));
  int ok = 0;
  if (convert == nullptr || event == nullptr) {
    say("install: ZELTUI.DLL lacks DrvConvertDevMode or DrvPrinterEvent", 0);
  } else {
    std::u16string name(printer);
    // The size first: a call without a buffer answers how much it needs.
    LONG size = 0;
    SetLastError(0);
    convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
    std::vector<BYTE> devmode(size >= static_cast<LONG>(sizeof(DEVMODEW)) ? static_cast<size_t>(size) : 0, 0);
    SetLastError(0);
    const BOOL built = !devmode.empty() && convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                   &size, CDM_DRIVER_DEFAULT);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    const bool whole = built && size > 0 && static_cast<size_t>(size) <= devmode.size() &&
                       static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra <= devmode.size();
    if (!whole) {
      say("install: DrvConvertDevMode(CDM_DRIVER_DEFAULT) failed", GetLastError());
    } else {
      devmode.resize(static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
      say("install: DrvConvertDevMode(CDM_DRIVER_DEFAULT): the printer's devmode", 0);
      if (!HostSetStoredDevmode(printer, devmode)) {
        say("install: the printer's devmode cannot be stored", GetLastError());
      } else {
        SetLastError(0);
        const BOOL initialised = event(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0);
        say(initialised ? "install: DrvPrinterEvent(PRINTER_EVENT_INITIALIZE): TRUE"
                        : "install: DrvPrinterEvent(PRINTER_EVENT_INITIALIZE): FALSE",
            GetLastError());
        ok = initialised ? 1 : 0;
      }
    }
  }
  FreeLibrary(dll);
  return ok;
}

int HostPrepareSampleExtras(const std::string& packagesDir, const std::string& fontsDir) {
  HostEnsureSampleFonts(fontsDir);
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) {
           // The package places the model-info INI, which the device's
           // model list then joins.
           const int package = HostEnsureDefaultPackage(inst, packagesDir);
           // As the printer's set-up leaves it: its name stored with the
           // package applied. A printer without a stored name is taken as
           // renamed by its first sheet, which applies the default package
           // again and so starts the preset list anew: a preset saved
           // before that sheet would be dropped.
           InstallSyncRenamedPrinter(inst);
           HostEnsureSampleDevice(inst);
           // Ten chapters, from up to three trays.
           const int limits = HostEnsureChapterLimits(inst, 10, 3);
           // Two pages on each sheet, locked.
           const int lock = HostEnsureSampleNupLock(inst, kSampleLockedNupKind, kSampleLockedNupType);
           return limits && package && lock ? 0 : 1;
         }) == 0
             ? 1
             : 0;
}
