// The host program's setting files: the sample printer's settings saved
// into a setting file of the host, and a setting file of the host loaded
// into them. The driver works on a copy in the printer's settings folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/settings/show_setfiles.h"
#include "tools/zelt-host/settings/show_uimerge.h"
#include "settings/storage/resource_strings.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/error_names.h"
#include "ui/services/setting_file_ui.h"

void HostShowSettings(SettingsInstance* inst, const char* title);

namespace {

// The Windows path of the working copy and its host path.
bool WorkingCopy(SettingsInstance* inst, std::u16string& winPath, std::string& hostPath) {
  WCHAR folder[MAX_PATH] = {};
  if (PathGetSettingsFolder(inst, folder, MAX_PATH) <= 0) return false;
  winPath = std::u16string(folder) + u"\\zelt-host.yst";
  return HostMapPath(winPath, hostPath);
}

const char* StatusText(uint32_t status) {
  switch (status) {
    case 0: return "loaded";
    case 1: return "the header does not match this printer, nothing loaded";
    case 2: return "the file cannot be read";
    case 3: return "locked values differ, nothing loaded";
    default: return "unknown";
  }
}

// Copies the working file the driver saved to FILE; false, with the
// reason on standard error, when the driver did not save or FILE cannot be
// written.
bool CopySavedFile(int saved, const std::string& copy, const std::string& hostFile) {
  if (!saved) {
    std::fprintf(stderr, "zelt-host: the driver did not save the settings (error %s)\n",
                 HostErrorLabel(GetLastError()).c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::copy_file(copy, hostFile, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "zelt-host: cannot write %s: %s\n", hostFile.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// A plain save of the settings into FILE.
int SaveSettingFile(SettingsInstance* inst, const std::string& hostFile) {
  std::u16string winPath;
  std::string copy;
  if (!WorkingCopy(inst, winPath, copy)) {
    std::fprintf(stderr, "zelt-host: the printer has no settings folder\n");
    return 0;
  }
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  const int saved = SetFileSave(inst->printer, winPath.c_str(), kSetFileWrite, inst);
  if (!CopySavedFile(saved, copy, hostFile)) return 0;
  const WCHAR* section = IniGetDriverSection(inst);
  std::printf("saved the settings into %s (section \"%s\"): yes\n", hostFile.c_str(),
              section != nullptr ? HostToUtf8(section).c_str() : "");
  return 1;
}

// A plain load of FILE into the settings.
int LoadSettingFile(SettingsInstance* inst, const std::string& hostFile) {
  std::u16string winPath;
  std::string copy;
  std::error_code ec;
  std::string why;
  if (!HostCanRead(hostFile, &why)) {
    std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", hostFile.c_str(), why.c_str());
    return 0;
  }
  if (!WorkingCopy(inst, winPath, copy) ||
      !std::filesystem::copy_file(hostFile, copy, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "zelt-host: cannot copy %s into the settings folder%s%s\n", hostFile.c_str(),
                 ec ? ": " : "", ec ? ec.message().c_str() : "");
    return 0;
  }
  // The printer-interface DLL's loader may show a message; the host's
  // user answers it with OK.
  HostUiScriptSet(std::vector<HostUiStep>(4, HostUiStep::Answer(IDOK)));
  const int loaded = SetFileLoad(inst->printer, winPath.c_str(), kSetFileRead, inst);
  HostUiScriptReset();
  const uint32_t status = InstGetFileLoadStatus(inst);
  // The result is 0 also when the file lacks the key of an item the load
  // asks for; the status tells whether the file was taken.
  std::printf("loaded %s: status %u (%s)%s\n", hostFile.c_str(), status, StatusText(status),
              status == 0 && !loaded ? ", some items without a key kept their values" : "");
  return status == 0 ? 1 : 0;
}

}  // namespace

int HostSettingFileCommand(bool save, const std::string& hostFile) {
  return HostWithSampleInstance([save, &hostFile](SettingsInstance* inst) {
    if (save) return SaveSettingFile(inst, hostFile) ? 0 : 1;
    if (!LoadSettingFile(inst, hostFile)) return 1;
    HostShowSettings(inst, "settings after the load");
    return 0;
  });
}

namespace {

// The message the text of a box came from: the setting-file messages
// formatted with the path, as the boxes show them.
uint32_t MessageIdOf(SettingsInstance* inst, const std::u16string& text, const std::u16string& path) {
  for (uint32_t id : {kMsgSettingFileOtherModel, kMsgSettingFileLocked}) {
    WCHAR format[1025] = {};
    ResLoadString(inst, id, format, 1025, 0);
    std::u16string expected(format);
    const size_t at = expected.find(u"%s");
    if (at != std::u16string::npos) expected.replace(at, 2, path);
    if (expected == text) return id;
  }
  return 0;
}

}  // namespace

int HostSetFileUiCommand(SettingsInstance* inst, bool save, const std::string& hostFile, uint32_t flags, FILE* out) {
  std::u16string winPath;
  std::string copy;
  std::error_code ec;
  if (!WorkingCopy(inst, winPath, copy)) {
    std::fprintf(stderr, "zelt-host: the printer has no settings folder\n");
    return 1;
  }
  if (save) {
    std::filesystem::remove(copy, ec);
    const int saved = SetFileSave(inst->printer, winPath.c_str(), flags | kSetFileWrite, inst);
    std::fflush(out);
    if (!CopySavedFile(saved, copy, hostFile)) return 1;
    std::fprintf(out, "saved the settings into %s with flags 0x%x: yes\n", hostFile.c_str(), flags | kSetFileWrite);
    return 0;
  }
  std::string why;
  if (!HostCanRead(hostFile, &why) ||
      !std::filesystem::copy_file(hostFile, copy, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", hostFile.c_str(), why.empty() ? ec.message().c_str() : why.c_str());
    return 1;
  }
  HostUiScriptReset();
  HostUiScriptSet(std::vector<HostUiStep>(4, HostUiStep::Answer(IDOK)));
  std::vector<uint8_t> before(inst->buffer, inst->buffer + kSettingsBufferSize);
  const int loaded = SetFileLoadUi(inst->printer, winPath.c_str(), flags, inst);
  const uint32_t status = InstGetFileLoadStatus(inst);
  std::fprintf(out, "loaded %s with flags 0x%x: answer %d, file-load status %u (%s)\n", hostFile.c_str(), flags,
               loaded, status, StatusText(status));
  for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) {
    std::fprintf(out, "message %u: %s\n", MessageIdOf(inst, box.text, winPath), HostToUtf8(box.text).c_str());
  }
  HostPrintChangedItems(inst, before, out);
  HostUiScriptReset();
  return status == 0 ? 0 : 1;
}
