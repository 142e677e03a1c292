// The host program: plays the machine, the spooler and the application
// around the driver. Its main job shows what the driver's environment
// answers for the sample printer of a host root.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "tools/zelt-host/job_decode.h"
#include "tools/zelt-host/print_job.h"
#include "tools/zelt-host/sample_instance.h"
#include "tools/zelt-host/show_api.h"
#include "tools/zelt-host/show_api_allcaps.h"
#include "tools/zelt-host/show_api_caps.h"
#include "tools/zelt-host/show_api_status.h"
#include "tools/zelt-host/show_exc.h"
#include "tools/zelt-host/show_caps.h"
#include "tools/zelt-host/show_devcaps.h"
#include "tools/zelt-host/show_docevent.h"
#include "tools/zelt-host/show_device.h"
#include "tools/zelt-host/show_dialog.h"
#include "tools/zelt-host/show_device_config.h"
#include "tools/zelt-host/model_swap.h"
#include "tools/zelt-host/show_driver_sheet.h"
#include "tools/zelt-host/show_chapters.h"
#include "tools/zelt-host/show_presets.h"
#include "tools/zelt-host/show_summary.h"
#include "tools/zelt-host/show_install.h"
#include "tools/zelt-host/show_setup.h"
#include "tools/zelt-host/show_sheet.h"
#include "tools/zelt-host/show_jobcodes.h"
#include "tools/zelt-host/show_model.h"
#include "tools/zelt-host/show_picture.h"
#include "tools/zelt-host/show_preview.h"
#include "tools/zelt-host/show_package.h"
#include "tools/zelt-host/show_setfiles.h"
#include "tools/zelt-host/show_controls.h"
#include "tools/zelt-host/show_convert.h"
#include "tools/zelt-host/show_batch.h"
#include "tools/zelt-host/show_csr_fix.h"
#include "tools/zelt-host/show_default_package.h"
#include "tools/zelt-host/show_ensure.h"
#include "tools/zelt-host/show_shared_root.h"
#include "tools/zelt-host/show_uimerge.h"
#include "tools/zelt-host/show_values.h"
#include "ui/services/library_hooks.h"

void HostShowPaths(SettingsInstance* inst);
void HostShowSettings(SettingsInstance* inst, const char* title);
int HostMergeDevmodeFile(SettingsInstance* inst, const std::string& hostFile);
int HostShowDeviceQuery(SettingsInstance* inst);
int HostShowFinishing(const char* paper, const char* tray);

namespace {

const char* YesNo(int answer) { return answer ? "yes" : "no"; }

// The build folder this program was built in (<build>/tools/zelt-host/).
std::string BuildDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().parent_path().parent_path().string();
}

// Folder of the stand-in modules built beside this program.
std::string BuiltModulesDir() { return BuildDir() + "/modules"; }

bool PrepareRoot(const std::string& root) {
  if (!HostInitRoot(root)) return false;
  if (!HostPrinterExists(kHostSamplePrinterName) && !HostInstallSamplePrinter()) return false;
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
  return true;
}

int ShowEnvironment() {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(stderr, "zelt-host: cannot open the sample printer (error %u)\n", GetLastError());
    return 1;
  }
  // An instance without a buffer of its own (mode 4) carries the printer's
  // facts and names; the settings come with the model image.
  SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, 4, kInstKindInterface, 0, nullptr, nullptr);
  if (inst == nullptr) {
    std::fprintf(stderr, "zelt-host: cannot make a settings instance (error %u)\n", GetLastError());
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
  HostShowDeviceQuery(inst);
  InstDestroy(inst, 5);
  ClosePrinter(printer);
  return (first && second) ? 0 : 1;
}

// The sample printer's settings instance with its default settings, and
// the devmode of a file merged into it when one is given.
int ShowSettings(const char* devmodeFile) {
  return HostWithSampleInstance([devmodeFile](SettingsInstance* inst) {
    if (devmodeFile == nullptr) {
      HostShowSettings(inst, "default settings");
    } else if (HostMergeDevmodeFile(inst, devmodeFile)) {
      HostShowSettings(inst, "settings after the merge");
    } else {
      return 1;
    }
    return 0;
  });
}

// zelt-host dialog ID [--script FILE] [--png OUT.png], or
// zelt-host dialog --sheet ID,ID,... [--script FILE] [--png DIR].
int HostDialogCommand(int argc, char** argv) {
  const bool sheet = std::string(argv[2]) == "--sheet";
  std::vector<int> ids;
  long id = 0;
  if (sheet) {
    std::string list = argc >= 4 ? argv[3] : "";
    for (size_t at = 0; at <= list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      std::string item = list.substr(at, comma - at);
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end) {
        std::fprintf(stderr, "zelt-host: dialog --sheet takes template ids separated by commas, not '%s'\n",
                     list.c_str());
        return 2;
      }
      ids.push_back(static_cast<int>(v));
      at = comma + 1;
    }
  } else {
    char* end = nullptr;
    id = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end) {
      std::fprintf(stderr, "zelt-host: dialog takes a template id, not '%s'\n", argv[2]);
      return 2;
    }
  }
  std::string script;
  std::string png;
  for (int i = sheet ? 4 : 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--script" || arg == "--png") && i + 1 < argc) {
      if (arg == "--png") {
        png = argv[++i];
        continue;
      }
      std::ifstream in(argv[++i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "zelt-host: cannot read the script %s\n", argv[i]);
        return 1;
      }
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      std::fprintf(stderr, "zelt-host: dialog does not take '%s'\n", arg.c_str());
      return 2;
    }
  }
  if (sheet) return HostShowSheet(ids, HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
  return HostShowDialog(static_cast<int>(id), HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
}

// zelt-host sheet document|device [--script FILE] [--png DIR] [--model FILE].
int DriverSheetCommand(int argc, char** argv) {
  const std::string kind = argv[2];
  if (kind != "document" && kind != "device") {
    std::fprintf(stderr, "zelt-host: sheet takes document or device, not '%s'\n", kind.c_str());
    return 2;
  }
  std::string script;
  std::string png;
  std::string model;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (arg == "--model" && i + 1 < argc) {
      model = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "zelt-host: cannot read the script %s\n", argv[i]);
        return 1;
      }
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      std::fprintf(stderr, "zelt-host: sheet does not take '%s'\n", arg.c_str());
      return 2;
    }
  }
  if (!HostInstallInterfaceDll(BuildDir())) {
    std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", BuildDir().c_str());
    return 1;
  }
  // The job-control stand-in records what the authentication pages hand it.
  if (!HostInstallModule(BuiltModulesDir() + "/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL")) {
    std::fprintf(stderr, "zelt-host: the job-control stand-in is not built in %s\n", BuiltModulesDir().c_str());
    return 1;
  }
  // The sample printer's own model is back however the sheet ends.
  ModelSwap swap(model);
  if (!swap.ok()) {
    std::fprintf(stderr, "zelt-host: the model description %s cannot be put in place\n", model.c_str());
    return 1;
  }
  const int rc = HostShowDriverSheet(kind == "device", script, png, stdout);
  // What the device sheet left on the device configuration and font pages.
  if (kind == "device") HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDeviceConfig(inst, stdout); });
  return rc;
}

// zelt-host convert MODE SIZE [DEVMODE-FILE] [--out FILE].
int ConvertCommand(int argc, char** argv) {
  const auto number = [](const char* text, DWORD* value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFul || text[0] == '-') return false;
    *value = static_cast<DWORD>(v);
    return true;
  };
  DWORD mode = 0, size = 0;
  if (!number(argv[2], &mode) || !number(argv[3], &size)) {
    std::fprintf(stderr, "zelt-host: convert takes a mode and a size in bytes\n");
    return 2;
  }
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      output = argv[++i];
    } else if (input == nullptr && arg.rfind("--", 0) != 0) {
      input = argv[i];
    } else {
      std::fprintf(stderr, "zelt-host: convert does not take '%s'\n", arg.c_str());
      return 2;
    }
  }
  return HostWithSampleInstance(
      [&](SettingsInstance* inst) { return HostShowConvert(inst, mode, size, input, output, stdout); });
}

}  // namespace

int main(int argc, char** argv) {
  // zelt-host decode FILE [--png DIR] [--dpi N]: a job file's records, the
  // commands of each page and, with a folder, a picture of each page. It
  // reads a host file and needs no machine.
  if (argc >= 2 && std::string(argv[1]) == "decode") return HostDecodeCommand(argc, argv, 2, stdout);
  std::string root = HostRootDir();
  if (root.empty()) {
    root = std::filesystem::absolute("build/host-root").string();
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
  }
  if (!PrepareRoot(root)) {
    std::fprintf(stderr, "zelt-host: cannot lay out the host root %s\n", root.c_str());
    return 1;
  }
  LockInitialize();
  // The host runs the settings as the printer-interface DLL does.
  UiInstallLibraryHooks();
  int rc = 0;
  if (argc >= 3 && std::string(argv[1]) == "model") {
    // zelt-host model FILE: compile a model description, list it and report
    // its errors (exit 1 when it has any).
    rc = HostShowModel(argv[2]);
  } else if (argc >= 3 && std::string(argv[1]) == "merge") {
    // zelt-host merge FILE: merge a devmode file into the default settings.
    rc = ShowSettings(argv[2]);
  } else if (argc >= 2 && std::string(argv[1]) == "finishing") {
    // zelt-host finishing [PAPER [TRAY]]: the staple and punch types allowed.
    rc = HostShowFinishing(argc >= 3 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr);
  } else if (argc >= 3 && (std::string(argv[1]) == "save" || std::string(argv[1]) == "load")) {
    // zelt-host save FILE / load FILE: the settings into or from a setting file.
    rc = HostSettingFileCommand(std::string(argv[1]) == "save", argv[2]);
  } else if (argc >= 2 && std::string(argv[1]) == "values") {
    // zelt-host values: display texts of the settings and the driver's
    // printer-data values.
    rc = HostShowValues();
  } else if (argc >= 2 && std::string(argv[1]) == "device") {
    // zelt-host device [DPI] [--banding] [--mono]: a device state of the
    // graphics DLL through the driver host.
    HostDeviceOptions options;
    if (!HostParseDeviceOptions(argc, argv, 2, &options)) {
      rc = 2;
    } else if (!HostInstallGraphicsDriver(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostShowDevice(options, stdout);
    }
  } else if (argc >= 2 && std::string(argv[1]) == "print") {
    // zelt-host print [--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT] [--png DIR]
    // [--model FILE] [--account CODE[,OWNER]] [--raw-page FILE] [--reset-landscape N] [--plugin]:
    // the sample document through the engine and the graphics DLL into the
    // stand-in filter's job file, then its listing.
    HostPrintOptions options;
    const bool parsed = HostParsePrintOptions(argc, argv, 2, &options);
    options.modulesDir = BuiltModulesDir();
    if (!parsed) {
      rc = 2;
    } else if (!HostInstallGraphicsDriver(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostPrintDocument(options, stdout);
    }
  } else if (argc >= 2 && std::string(argv[1]) == "api") {
    // zelt-host api [LEVEL]: a session of the settings API DLL, loaded as
    // an outside program loads it. zelt-host api devmode MODE: the
    // session's devmode of the mode (defaults, stored, current). zelt-host
    // api caps [ID ...]: the session's capabilities. zelt-host api allcaps
    // [MODEL]: its all-capabilities record, on MODEL for this run if given.
    // zelt-host api status [ID ...], api set ID VALUE [SWITCH] and api set
    // ID FIELD=VALUE ...: its status records.
    const bool devmode = argc >= 3 && std::string(argv[2]) == "devmode";
    const bool caps = argc >= 3 && std::string(argv[2]) == "caps";
    const bool allcaps = argc >= 3 && std::string(argv[2]) == "allcaps";
    const bool status = argc >= 3 && std::string(argv[2]) == "status";
    const bool set = argc >= 3 && std::string(argv[2]) == "set";
    const int level = argc >= 3 && !devmode && !caps && !allcaps && !status && !set ? std::atoi(argv[2]) : 16;
    if (!HostInstallSettingsApi(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the settings API DLL or its stand-ins are not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else if (devmode) {
      rc = HostShowApiDevmode(argc >= 4 ? argv[3] : nullptr, stdout);
    } else if (caps) {
      rc = HostShowApiCaps(std::vector<const char*>(argv + 3, argv + argc), stdout);
    } else if (allcaps) {
      rc = HostShowApiAllCaps(argc >= 4 ? argv[3] : nullptr, ZELT_SOURCE_DIR "/testdata/models/sample.zmd", stdout);
    } else if (status) {
      rc = HostShowApiStatus(std::vector<const char*>(argv + 3, argv + argc), stdout);
    } else if (set && argc >= 5 && std::strchr(argv[4], '=') != nullptr) {
      rc = HostSetApiStatusFields(argv[3], std::vector<const char*>(argv + 4, argv + argc), stdout);
    } else if (set) {
      rc = HostSetApiStatus(argc >= 4 ? argv[3] : nullptr, argc >= 5 ? argv[4] : nullptr, argc >= 6 ? argv[5] : nullptr,
                            stdout);
    } else {
      rc = HostShowApi(level, stdout);
    }
  } else if (argc >= 3 && std::string(argv[1]) == "devcaps" && std::string(argv[2]) == "--instance") {
    // zelt-host devcaps --instance: the model's lists read from a settings
    // instance of the sample printer, without the DLL.
    rc = HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDevCaps(inst, stdout); });
  } else if (argc >= 2 && (std::string(argv[1]) == "devcaps" || std::string(argv[1]) == "caps" ||
                           (std::string(argv[1]) == "devquery" && argc >= 3))) {
    // zelt-host devcaps: the sample printer's capability lists; caps
    // [DEVMODE-FILE]: every capability; devquery DEVMODE-FILE: the held-job
    // check. All through the exports of ZELTUI.DLL.
    const std::string job = argv[1];
    if (!HostInstallInterfaceDll(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else if (job == "devcaps") {
      rc = HostShowDriverCapLists(stdout);
    } else if (job == "caps") {
      rc = HostShowDriverCaps(argc >= 3 ? argv[2] : nullptr, stdout);
    } else {
      rc = HostShowDevQuery(argv[2], stdout);
    }
  } else if (argc >= 3 && std::string(argv[1]) == "exc") {
    // zelt-host exc FILE [LINE ...]: an exclusive session of the settings
    // API DLL with FILE as its base text and each LINE as an update.
    if (!HostInstallSettingsApi(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the settings API DLL or its stand-ins are not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostShowExc(argv[2], std::vector<std::string>(argv + 3, argv + argc), stdout);
    }
  } else if (argc >= 4 && std::string(argv[1]) == "picture") {
    // zelt-host picture ID|FILE.bmp OUT.png: a bitmap of the resource
    // modules (or a bitmap file) with a caption, as a PNG.
    // An id is loaded as the driver loads it, from the module of its range.
    rc = HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowInstancePicture(inst, argv[2], argv[3], stdout); });
  } else if (argc >= 3 && std::string(argv[1]) == "preview") {
    // zelt-host preview [--watermark TEXT] [--copyguard] OUT.png: the page
    // preview of the basic page with the watermark or the copy guard.
    std::string text;
    bool guard = false;
    int i = 2;
    for (; i + 1 < argc; ++i) {
      if (std::string(argv[i]) == "--watermark" && i + 2 < argc) {
        text = argv[++i];
      } else if (std::string(argv[i]) == "--copyguard") {
        guard = true;
      } else {
        break;
      }
    }
    const std::string png = argv[argc - 1];
    rc = HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowPreview(inst, text, guard, png, stdout); });
  } else if (argc >= 2 && std::string(argv[1]) == "docevent") {
    // zelt-host docevent: DrvDocumentEvent 1, 5, 6 and 13 through ZELTUI.DLL
    // on a printer DC, with the escapes each sent.
    if (!HostInstallInterfaceDll(BuildDir()) || !HostInstallTextsModule(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the printer-interface DLL or the texts module is not built in %s\n",
                   BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostShowDocEvent(stdout);
    }
  } else if (argc >= 3 && std::string(argv[1]) == "dialog") {
    // zelt-host dialog ID [--script FILE] [--png OUT.png]: a dialog template
    // of the user-interface resource module, driven by a script; with
    // --sheet ID,ID,... [--png DIR] those templates as the pages of a sheet
    // run through the common property-sheet service.
    rc = HostDialogCommand(argc, argv);
  } else if (argc >= 2 && std::string(argv[1]) == "jobcodes") {
    // zelt-host jobcodes: job codes through the job-control stand-in and
    // the printer's data, and back.
    rc = HostShowJobCodes(BuiltModulesDir(), stdout);
  } else if (argc >= 3 && std::string(argv[1]) == "uimerge") {
    // zelt-host uimerge FILE [MEMBERS]: the printer-interface DLL's merge of a
    // devmode file, optionally with a common-block request, item by item.
    const char* members = argc >= 4 ? argv[3] : nullptr;
    rc = HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowUiMerge(inst, argv[2], members, stdout); });
  } else if (argc == 2 && std::string(argv[1]) == "install") {
    // zelt-host install: a fresh printer of the sample driver initialised
    // and asked for its default devmode through ZELTUI.DLL.
    if (!HostInstallInterfaceDll(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostShowInstall(stdout);
    }
  } else if (argc == 3 && std::string(argv[1]) == "setup") {
    // zelt-host setup KIND: one printer set-up of the kind on the sample
    // printer (kinds 0 to 2 through ZELTUI.DLL's exports) and what it changed.
    if (!HostInstallInterfaceDll(BuildDir())) {
      std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", BuildDir().c_str());
      rc = 1;
    } else {
      rc = HostShowSetup(HostParseSetupKind(argv[2]), HostDriverFolder() + u"ZELTUI.DLL", stdout);
    }
  } else if (argc >= 3 && std::string(argv[1]) == "sheet") {
    // zelt-host sheet document|device [--script FILE] [--png DIR] [--model FILE]: the
    // printer-interface DLL's own sheet through the property-sheet service.
    rc = DriverSheetCommand(argc, argv);
  } else if (argc >= 4 && std::string(argv[1]) == "setfile" &&
             (std::string(argv[2]) == "load" || std::string(argv[2]) == "save")) {
    // zelt-host setfile load|save FILE [FLAGS]: a setting file through the
    // printer-interface DLL's loader or section writer.
    const bool save = std::string(argv[2]) == "save";
    char* end = nullptr;
    const unsigned long flags = argc >= 5 ? std::strtoul(argv[4], &end, 0) : 0;
    if (argc >= 5 && (end == argv[4] || *end != 0)) {
      std::fprintf(stderr, "zelt-host: FLAGS must be a number, not \"%s\"\n", argv[4]);
      rc = 2;
    } else {
      rc = HostWithSampleInstance([&](SettingsInstance* inst) {
        return HostSetFileUiCommand(inst, save, argv[3], static_cast<uint32_t>(flags), stdout);
      });
    }
  } else if (argc >= 3 && std::string(argv[1]) == "controls") {
    // zelt-host controls PAGE: the sample printer's instance bound, and each
    // control of that page with its item, feature, flags and states.
    char* end = nullptr;
    const unsigned long page = std::strtoul(argv[2], &end, 10);
    if (!*argv[2] || *end || page == 0 || page > 0xFFFF) {
      std::fprintf(stderr, "zelt-host: controls takes a page id\n");
      rc = 2;
    } else {
      rc = HostWithSampleInstance(
          [&](SettingsInstance* inst) { return HostShowControls(inst, static_cast<uint16_t>(page), stdout); });
    }
  } else if (argc == 3 && std::string(argv[1]) == "summary") {
    // zelt-host summary 2248|2148|3086: a settings summary of the sample printer.
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[2], &end, 10);
    rc = *end != 0 || id > 0xFFFF ? 2 : HostWithSampleInstance([&](SettingsInstance* inst) {
      return HostShowSummary(inst, static_cast<uint16_t>(id), stdout);
    });
    if (rc == 2 && *end != 0) std::fprintf(stderr, "zelt-host: summary takes 2248, 2148 or 3086\n");
  } else if ((argc == 2 || argc == 4) && std::string(argv[1]) == "presets") {
    // zelt-host presets [save NAME | delete N | up N | down N]: the sample
    // printer's preset list after one action of the presets row.
    const std::string action = argc == 4 ? argv[2] : "";
    const std::string argument = argc == 4 ? argv[3] : "";
    rc = HostWithSampleInstanceForChange(
        [&](SettingsInstance* inst) {
          if (!HostEnsureDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages")) {
            std::fprintf(stderr, "zelt-host: the sample printer's default package cannot be placed\n");
          }
          return HostRunPresetAction(inst, action, argument, stdout);
        });
  } else if (argc >= 3 && argc <= 6 && std::string(argv[1]) == "chapters") {
    // zelt-host chapters LIST [KIND] [--max N]: a page list parsed as the
    // chapter dialog does, with the sample printer's chapter maximum or N.
    unsigned long kind = 0;
    long max = -1;
    bool ok = true;
    for (int i = 3; i < argc && ok; ++i) {
      char* end = nullptr;
      if (std::string(argv[i]) == "--max" && i + 1 < argc) {
        max = std::strtol(argv[++i], &end, 10);
        ok = *end == 0 && max >= 0 && max <= 0xFFFF;
      } else if (i == 3) {
        kind = std::strtoul(argv[i], &end, 10);
        ok = *end == 0 && kind <= 3;
      } else {
        ok = false;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "zelt-host: chapters takes a page list, a kind 0-3 and --max N\n");
      rc = 2;
    } else {
      rc = HostWithSampleInstance([&](SettingsInstance* inst) {
        return HostShowChapterList(inst, HostToUtf16(argv[2]), static_cast<uint32_t>(kind), max, stdout);
      });
    }
  } else if (argc == 3 && std::string(argv[1]) == "cmm-check") {
    // zelt-host cmm-check FILE: a host file, or a path as the driver sees it
    // ("C:\..."), through the colour profile check.
    std::u16string path = HostToUtf16(argv[2]);
    const bool windows = path.size() > 2 && path[1] == u':';
    if (!windows) {
      std::string host;
      path = u"C:\\cmm-check.icm";
      std::error_code ec;
      if (HostMapPath(path, host)) std::filesystem::copy_file(argv[2], host, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) path = u"C:\\cmm-check-missing.icm";
    }
    rc = HostCmmCheck(path, stdout);
  } else if (argc >= 4 && std::string(argv[1]) == "convert") {
    // zelt-host convert MODE SIZE [DEVMODE-FILE] [--out FILE]: the spooler's
    // devmode conversion on the sample printer.
    rc = ConvertCommand(argc, argv);
  } else if ((argc == 3 || (argc == 4 && std::string(argv[2]) == "--delete")) &&
             std::string(argv[1]) == "package") {
    // zelt-host package [--delete] FILE: the settings saved into FILE with
    // their settings package, or both deleted again.
    const bool remove = argc == 4;
    const std::string file = argv[argc - 1];
    rc = HostWithSampleInstanceForChange(
        [&](SettingsInstance* inst) { return HostPackageCommand(inst, remove, file, stdout); });
  } else if (argc == 3 && std::string(argv[1]) == "csr-fix") {
    // zelt-host csr-fix FILE: a copy of FILE stripped of its client-side
    // rendering sections as the fix-up does it.
    rc = HostCsrFix(HostToUtf16(argv[2]), stdout);
  } else if (argc >= 2 && std::string(argv[1]) == "ensure") {
    // zelt-host ensure [--connection] [--terminal-server] [--capability]: the
    // install-state step every entry runs first, on the sample printer.
    HostEnsureOptions options;
    rc = HostParseEnsureOptions(argc, argv, 2, &options) ? HostEnsureCommand(options, stdout) : 2;
  } else if (argc == 2 && std::string(argv[1]) == "default-package") {
    // zelt-host default-package: the sample model's default package and
    // list defaults installed on the sample printer as set-up does.
    rc = HostWithSampleInstanceForChange([](SettingsInstance* inst) {
      return HostShowDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages", stdout);
    });
  } else if (argc == 3 && std::string(argv[1]) == "batch") {
    // zelt-host batch FILE: FILE as the system directory's "ZELT.ini", the
    // sample printer's section applied as set-up applies it.
    const std::string file = argv[2];
    rc = HostWithSampleInstanceForChange([&](SettingsInstance* inst) { return HostBatchCommand(inst, file, stdout); });
  } else if (argc == 2 && std::string(argv[1]) == "shared-root") {
    // zelt-host shared-root: the sample printer's shared root created and
    // secured as set-up does it, then its user lists.
    rc = HostWithSampleInstanceForChange([](SettingsInstance* inst) { return HostShowSharedRoot(inst, stdout); });
  } else if (argc >= 2) {
    std::fprintf(stderr,
                 "usage: zelt-host [model FILE | merge DEVMODE-FILE | finishing [PAPER [TRAY]] | save FILE | load FILE"
                 " | values | device [DPI] [--banding] [--mono] | print [--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT]"
                 " [--png DIR] | decode FILE [--png DIR] [--dpi N] | api [LEVEL]"
                 " | exc FILE [LINE ...]"
                 " | api devmode defaults|stored|current | api caps [ID ...] | api allcaps [MODEL] | devcaps [--instance]"
                 " | caps [DEVMODE-FILE] | devquery DEVMODE-FILE | api status [ID ...] | api set ID VALUE [SWITCH]"
                 " | api set ID FIELD=VALUE ... | picture ID|FILE.bmp OUT.png | preview [--watermark TEXT] [--copyguard] OUT.png | docevent | dialog ID [--script FILE] [--png OUT.png]"
                 " | dialog --sheet ID,ID,... [--script FILE] [--png DIR] | jobcodes"
                 " | uimerge FILE [MEMBERS] | convert MODE SIZE [DEVMODE-FILE] [--out FILE]"
                 " | setfile load|save FILE [FLAGS] | controls PAGE | shared-root | default-package | csr-fix FILE"
                 " | ensure [--connection] [--terminal-server] [--capability]"
                 " | package [--delete] FILE | batch FILE | summary ID | presets [save NAME|delete N|up N|down N] | chapters LIST [KIND] [--max N] | cmm-check FILE"
                 " | sheet document|device [--script FILE] [--png DIR] [--model FILE] | install | setup KIND]\n");
    rc = 2;
  } else {
    std::printf("host root: %s\n", root.c_str());
    rc = ShowEnvironment();
    if (rc == 0) rc = ShowSettings(nullptr);
  }
  LockTerminate();
  return rc;
}
