#include "tools/zelt-host/common/sample_root.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/desktop_fonts.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/sheets/show_presets.h"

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
                           {"Media", "1,6,3,0"},             {"TrayFlags", "0x4,0x1,0x8,0"},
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

int HostPrepareSampleExtras(const std::string& packagesDir, const std::string& fontsDir) {
  HostEnsureSampleFonts(fontsDir);
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) {
           // The package places the model-info INI, which the device's
           // model list then joins.
           const int package = HostEnsureDefaultPackage(inst, packagesDir);
           HostEnsureSampleDevice(inst);
           // Ten chapters, from up to three trays.
           const int limits = HostEnsureChapterLimits(inst, 10, 3);
           return limits && package ? 0 : 1;
         }) == 0
             ? 1
             : 0;
}
