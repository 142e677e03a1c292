// The host program's command table (each group's rows come from its own
// folder), the host root laid out before a command runs, and what the
// program prints without a command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/shared_lock.h"
#include "tools/zelt-host/common/command_groups.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_commands.h"
#include "tools/zelt-host/common/host_shared.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/common/sample_root.h"
#include "tools/zelt-host/common/show_bidi.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "ui/services/library_hooks.h"
#include "tools/zelt-host/common/error_names.h"

void HostShowPaths(SettingsInstance* inst);

namespace {

bool lockInitialized = false;
// The host root is the default one (ZELT_HOST_ROOT was unset).
bool defaultRoot = false;

const char* YesNo(int answer) { return answer ? "yes" : "no"; }

// Folder of the stand-in modules built beside this program.
std::string BuiltModulesDir() { return HostBuiltModulesDir(); }

bool PrepareRoot(const std::string& root) {
  if (!HostInitRoot(root)) return false;
  const bool fresh = !HostPrinterExists(kHostSamplePrinterName);
  if (fresh && !HostInstallSamplePrinter()) return false;
  std::string tts = BuiltModulesDir() + "/zeltts.so";
  if (std::filesystem::exists(tts)) HostInstallModule(tts, HostDriverFolder(), u"zeltts.dll");
  // The sample printer's model description is the project's full sample
  // model: a feature behind every control of the sheets' pages.
  std::string data;
  if (HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data)) {
    std::error_code ec;
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/full_sample.zmd", data,
                               std::filesystem::copy_options::update_existing, ec);
    if (std::filesystem::file_size(data, ec) < 64)
      std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/full_sample.zmd", data,
                                 std::filesystem::copy_options::overwrite_existing, ec);
  }
  std::string link = BuiltModulesDir() + "/zeltlink64.so";
  if (std::filesystem::exists(link)) HostInstallModule(link, HostDriverFolder(), u"zeltlink64.dll");
  // The user-interface resource modules, one per language.
  for (const char* code : {"US", "GM", "JP"}) {
    const std::string module = std::string("ZELTRS") + code;
    const std::string file = BuiltModulesDir() + "/" + module + ".so";
    if (std::filesystem::exists(file)) {
      HostInstallModule(file, HostDriverFolder(), HostToUtf16(module) + u".DLL");
    }
  }
  // The bitmap resource module, and the texts module named after the help file.
  for (const auto& [module, name] : {std::pair{"ZELTCSXX", u"ZELTCSXX.DLL"}, std::pair{"ZELTHPEN", u"ZELTHPEN.dll"}}) {
    const std::string file = BuiltModulesDir() + "/" + module + ".so";
    if (std::filesystem::exists(file)) HostInstallModule(file, HostDriverFolder(), name);
  }
  // A new printer is installed as the spooler installs one, once its
  // driver's files are in place: its default devmode asked of the
  // printer-interface DLL and stored, then the initialisation event.
  if (fresh && !(HostLeaveSampleInstallDefaults(kHostSamplePrinterName) && HostInstallInterfaceDll(HostBuildDir()) &&
                 HostRunSpoolerInstall(kHostSamplePrinterName, nullptr))) {
    std::fprintf(stderr, "zelt-host: the sample printer could not be installed as the spooler installs it\n");
  }
  // A new root holds what the sheets' pages read: the default presets and
  // quality sets, the chapter limits, the installed fonts and a device.
  if (fresh && !HostPrepareSampleExtras(ZELT_SOURCE_DIR "/testdata/full_sample_package", "/usr/share/fonts/truetype/dejavu")) {
    std::fprintf(stderr, "zelt-host: the sample printer's settings package, fonts or device could not all be set up\n");
  }
  return true;
}

int ShowEnvironment() {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(stderr, "zelt-host: cannot open the sample printer (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  // An instance without a buffer of its own (mode 4) carries the printer's
  // facts and names; the settings come with the model image.
  SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, 4, kInstKindInterface, 0, nullptr, nullptr);
  if (inst == nullptr) {
    std::fprintf(stderr, "zelt-host: cannot make a settings instance (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    ClosePrinter(printer);
    return 1;
  }
  InstanceState& state = *inst->state;

  OSVERSIONINFOEXW version;
  int haveVersion = EnvGetVersion(&version, true);
  std::printf("printer: %s\n", HostToUtf8(kHostSamplePrinterName).c_str());
  int remote = PrnIsRemote(inst);
  std::printf("driver: %s\n", HostToUtf8(state.driverName).c_str());
  if (haveVersion)
    std::printf("windows: %u.%u build %u\n", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
  else
    std::printf("windows: version unknown\n");
  std::printf("nt5 or later: %s\n", YesNo(EnvIsNt5OrLater()));
  std::printf("nt6 or later: %s\n", YesNo(EnvIsNt6OrLater()));
  std::printf("server 2003 or later: %s\n", YesNo(EnvIsServer2003OrLater()));
  std::printf("remote connection: %s\n", YesNo(remote));
  std::printf("bidirectional: %s\n", YesNo(PrnIsBidiEnabled(inst)));
  std::printf("terminal server: %s\n", YesNo(EnvIsTerminalServerCached(printer)));
  std::printf("administrator: %s\n", YesNo(EnvCheckAdministrator(inst)));

  int first = LockAcquireShared(nullptr);
  int second = first ? LockAcquireShared(inst) : 0;
  if (second) LockReleaseShared(inst);
  if (first) LockReleaseShared(nullptr);
  std::printf("settings lock: %s\n", (first && second) ? "acquired twice and released" : "unavailable");
  HostShowPaths(inst);
  InstDestroy(inst, 5);
  ClosePrinter(printer);
  // The device query on the printer's full settings: the results it
  // stores carry their language and operating system.
  HostWithSampleInstance([](SettingsInstance* full) { return HostShowDeviceQuery(full); });
  return (first && second) ? 0 : 1;
}

bool PrepareDefaultRoot() {
  const std::string root = HostRootDir();
  std::error_code ec;
  const bool made = !std::filesystem::exists(root, ec);
  if (!PrepareRoot(root)) {
    std::fprintf(stderr, "zelt-host: cannot lay out the host root %s\n", root.c_str());
    return false;
  }
  if (made && defaultRoot) {
    std::fprintf(stderr, "zelt-host: made the host root %s (ZELT_HOST_ROOT names another)\n", root.c_str());
  }
  LockInitialize();
  lockInitialized = true;
  // The host runs the settings as the printer-interface DLL does.
  UiInstallLibraryHooks();
  return true;
}

int RunBare() {
  std::printf("host root: %s\n", HostRootDir().c_str());
  int rc = ShowEnvironment();
  if (rc == 0) rc = HostShowSampleSettings(nullptr);
  return rc;
}

}  // namespace

const std::vector<HostCommand>& HostCommands() {
  static const std::vector<HostCommand> commands = [] {
    std::vector<HostCommand> rows;
    for (auto group : {HostPrintCommands, HostSheetCommands, HostApiCommands, HostSettingsCommands,
                       HostSetupCommands, HostModelCommands}) {
      std::vector<HostCommand> more = group();
      rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
  }();
  return commands;
}

int HostMain(int argc, char** argv) {
  // The default host root lies in the source tree's build folder, wherever
  // the program is run from.
  if (HostRootDir().empty()) {
    ::setenv("ZELT_HOST_ROOT", HostDefaultRoot().c_str(), 1);
    defaultRoot = true;
  }
  const int rc = HostDispatch(argc, argv, PrepareDefaultRoot, RunBare);
  if (lockInitialized) LockTerminate();
  return rc;
}
