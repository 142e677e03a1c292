// The host program's commands: their rows in the command table and the
// functions that run them on the sample printer of the host root.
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
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_commands.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/common/show_bidi.h"
#include "tools/zelt-host/common/sample_root.h"
#include "tools/zelt-host/api/show_api.h"
#include "tools/zelt-host/api/show_api_allcaps.h"
#include "tools/zelt-host/api/show_api_caps.h"
#include "tools/zelt-host/api/show_api_status.h"
#include "tools/zelt-host/api/show_exc.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/settings/show_devcaps.h"
#include "tools/zelt-host/print/show_docevent.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/sheets/show_dialog.h"
#include "tools/zelt-host/sheets/show_device_config.h"
#include "tools/zelt-host/common/model_swap.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"
#include "tools/zelt-host/sheets/show_chapters.h"
#include "tools/zelt-host/sheets/show_presets.h"
#include "tools/zelt-host/sheets/show_summary.h"
#include "tools/zelt-host/setup/show_install.h"
#include "tools/zelt-host/setup/show_setup.h"
#include "tools/zelt-host/sheets/show_sheet.h"
#include "tools/zelt-host/print/show_jobcodes.h"
#include "tools/zelt-host/model/show_model.h"
#include "tools/zelt-host/sheets/show_picture.h"
#include "tools/zelt-host/sheets/show_preview.h"
#include "tools/zelt-host/settings/show_package.h"
#include "tools/zelt-host/settings/show_setfiles.h"
#include "tools/zelt-host/sheets/show_controls.h"
#include "tools/zelt-host/settings/show_convert.h"
#include "tools/zelt-host/setup/show_batch.h"
#include "tools/zelt-host/settings/show_csr_fix.h"
#include "tools/zelt-host/setup/show_default_package.h"
#include "tools/zelt-host/setup/show_ensure.h"
#include "tools/zelt-host/setup/show_shared_root.h"
#include "tools/zelt-host/settings/show_uimerge.h"
#include "tools/zelt-host/settings/show_values.h"
#include "ui/services/library_hooks.h"

void HostShowPaths(SettingsInstance* inst);
void HostShowSettings(SettingsInstance* inst, const char* title);
int HostMergeDevmodeFile(SettingsInstance* inst, const std::string& hostFile);
int HostShowFinishing(const char* paper, const char* tray);

namespace {

bool lockInitialized = false;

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
  if (fresh && !(HostLeaveSampleInstallDefaults(kHostSamplePrinterName) && HostInstallInterfaceDll(BuildDir()) &&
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
  InstDestroy(inst, 5);
  ClosePrinter(printer);
  // The device query on the printer's full settings: the results it
  // stores carry their language and operating system.
  HostWithSampleInstance([](SettingsInstance* full) { return HostShowDeviceQuery(full); });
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

// dialog ID [--script FILE] [--png OUT.png], or
// dialog --sheet ID,ID,... [--script FILE] [--png DIR].
int HostDialogCommand(const HostCall& c) {
  const int argc = c.argc;
  char** argv = c.argv;
  const bool sheet = std::string(argv[2]) == "--sheet";
  std::vector<int> ids;
  long id = 0;
  if (sheet) {
    std::string list = argv[3];
    for (size_t at = 0; at <= list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      std::string item = list.substr(at, comma - at);
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end) return HostMisuse(*c.command, "--sheet takes template ids separated by commas, not '" + list + "'");
      ids.push_back(static_cast<int>(v));
      at = comma + 1;
    }
  } else {
    char* end = nullptr;
    id = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end) return HostMisuse(*c.command, std::string("ID is a template id, not '") + argv[2] + "'");
  }
  std::string script;
  std::string png;
  for (int i = sheet ? 4 : 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png") {
      png = argv[++i];
    } else if (arg == "--script") {
      std::ifstream in(argv[++i], std::ios::binary);
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      return HostMisuse(*c.command, "unexpected argument '" + arg + "'");
    }
  }
  if (sheet) return HostShowSheet(ids, HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
  return HostShowDialog(static_cast<int>(id), HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
}

// Writes a devmode the command was handed to FILE, and says so.
int WriteDevmodeFile(const std::string& file, const std::vector<uint8_t>& devmode, int rc) {
  if (file.empty() || rc != 0) return rc;
  if (devmode.empty()) {
    std::fprintf(stderr, "zelt-host: no devmode came back to write to %s\n", file.c_str());
    return 1;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
  if (!out) {
    std::fprintf(stderr, "zelt-host: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("wrote %s (%zu bytes)\n", file.c_str(), devmode.size());
  return rc;
}

// sheet document|device [--script FILE] [--png DIR] [--model FILE].
int DriverSheetCommand(const HostCall& c) {
  const int argc = c.argc;
  char** argv = c.argv;
  const std::string kind = argv[2];
  if (kind != "document" && kind != "device") return HostMisuse(*c.command, "the sheet is document or device, not '" + kind + "'");
  std::string script;
  std::string png;
  std::string model;
  std::string outFile;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png") {
      png = argv[++i];
    } else if (arg == "--model") {
      model = argv[++i];
    } else if (arg == "--out") {
      outFile = argv[++i];
    } else if (arg == "--script") {
      std::ifstream in(argv[++i], std::ios::binary);
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  if (!outFile.empty() && kind == "device") return HostMisuse(*c.command, "--out takes the document sheet's devmode");
  std::vector<uint8_t> devmode;
  const int shown = HostShowDriverSheet(kind == "device", script, png, stdout, &devmode);
  const int rc = WriteDevmodeFile(outFile, devmode, shown);
  // What the device sheet left on the device configuration and font pages.
  if (kind == "device") HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDeviceConfig(inst, stdout); });
  return rc;
}

// convert MODE SIZE [DEVMODE-FILE] [--out FILE].
int ConvertCommand(const HostCall& c) {
  const auto number = [](const char* text, DWORD* value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFul || text[0] == '-') return false;
    *value = static_cast<DWORD>(v);
    return true;
  };
  DWORD mode = 0, size = 0;
  const char* input = nullptr;
  const char* output = nullptr;
  std::vector<const char*> plain;
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      output = c.argv[++i];
    else
      plain.push_back(c.argv[i]);
  }
  if (!number(plain[0], &mode) || !number(plain[1], &size))
    return HostMisuse(*c.command, "MODE and SIZE are numbers (SIZE in bytes)");
  if (plain.size() > 2) input = plain[2];
  return HostWithSampleInstance(
      [&](SettingsInstance* inst) { return HostShowConvert(inst, mode, size, input, output, stdout); });
}

// Runs a step that tells a wrong word on standard error and answers 2 (an
// option parser, a job that checks its words first). Such an answer
// becomes the command's misuse message: what the step said on one line,
// then the usage line. Anything else it wrote to standard error goes on as
// written. Only for steps without a page counter: standard error is a file
// while they run.
template <typename Step>
int MisuseOnStderr(const HostCall& c, Step step) {
  std::fflush(stderr);
  FILE* said = std::tmpfile();
  const int saved = said != nullptr ? dup(STDERR_FILENO) : -1;
  if (saved < 0 || dup2(fileno(said), STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (said != nullptr) std::fclose(said);
    return step();
  }
  const int rc = step();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::rewind(said);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, said)) > 0;) text.append(chunk, n);
  std::fclose(said);
  if (rc != kHostExitMisuse || text.empty() || text.find("\nusage: zelt-host ") != std::string::npos) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return rc;
  }
  // The lines as one: "zelt-host: " or "zelt-host CMD: " before them goes.
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    for (const std::string& prefix : {std::string("zelt-host ") + c.command->name + ": ", std::string("zelt-host: ")})
      if (part.compare(0, prefix.size(), prefix) == 0) part.erase(0, prefix.size());
    if (!part.empty()) line += (line.empty() ? "" : "; ") + part;
    at = end + 1;
  }
  return HostMisuse(*c.command, line);
}

// The commands' functions: each gets its words from call.first on, already
// checked against its row.
int RunModel(const HostCall& c) { return HostShowModel(c.argv[c.first]); }
int RunMerge(const HostCall& c) { return ShowSettings(c.argv[c.first]); }
int RunFinishing(const HostCall& c) {
  return MisuseOnStderr(c, [&] {
    return HostShowFinishing(c.argc > c.first ? c.argv[c.first] : nullptr,
                             c.argc > c.first + 1 ? c.argv[c.first + 1] : nullptr);
  });
}
int RunSave(const HostCall& c) { return HostSettingFileCommand(true, c.argv[c.first]); }
int RunLoad(const HostCall& c) { return HostSettingFileCommand(false, c.argv[c.first]); }
int RunValues(const HostCall&) { return HostShowValues(); }

int RunDevice(const HostCall& c) {
  HostDeviceOptions options;
  const int parsed = MisuseOnStderr(
      c, [&] { return HostParseDeviceOptions(c.argc, c.argv, c.first, &options) ? kHostExitOk : kHostExitMisuse; });
  if (parsed != kHostExitOk) return parsed;
  if (!HostInstallGraphicsDriver(BuildDir())) {
    std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", BuildDir().c_str());
    return 1;
  }
  return HostShowDevice(options, stdout);
}

int RunPrint(const HostCall& c) {
  HostPrintOptions options;
  const int parsed = MisuseOnStderr(
      c, [&] { return HostParsePrintOptions(c.argc, c.argv, c.first, &options) ? kHostExitOk : kHostExitMisuse; });
  options.modulesDir = BuiltModulesDir();
  if (parsed != kHostExitOk) return parsed;
  if (!HostInstallGraphicsDriver(BuildDir())) {
    std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", BuildDir().c_str());
    return 1;
  }
  return HostPrintDocument(options, stdout);
}

int RunDecode(const HostCall& c) { return HostDecodeCommand(c.argc, c.argv, c.first, stdout); }

bool InstallSettingsApi() {
  if (HostInstallSettingsApi(BuildDir())) return true;
  std::fprintf(stderr, "zelt-host: the settings API DLL or its stand-ins are not built in %s\n", BuildDir().c_str());
  return false;
}

int RunApi(const HostCall& c) {
  int level = 16;
  if (c.argc > c.first) {
    char* end = nullptr;
    const long value = std::strtol(c.argv[c.first], &end, 10);
    if (!*c.argv[c.first] || *end) return HostMisuse(*c.command, std::string("LEVEL is a number, not '") + c.argv[c.first] + "'");
    level = static_cast<int>(value);
  }
  if (!InstallSettingsApi()) return 1;
  return HostShowApi(level, stdout);
}

int RunApiDevmode(const HostCall& c) {
  std::string mode;
  std::string file;
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      file = c.argv[++i];
    else
      mode = c.argv[i];
  }
  if (mode != "defaults" && mode != "stored" && mode != "current")
    return HostMisuse(*c.command, "the devmode is defaults, stored or current, not '" + mode + "'");
  if (!InstallSettingsApi()) return 1;
  std::vector<uint8_t> devmode;
  const int rc = HostShowApiDevmode(mode.c_str(), stdout, file.empty() ? nullptr : &devmode);
  return WriteDevmodeFile(file, devmode, rc);
}

// Runs a job whose refusal of its words (exit 2, before it opens anything)
// is its only line: that line becomes the command's misuse message with its
// usage line; any other output goes to standard output as the job wrote it.
template <typename Job>
int WithWordsChecked(const HostCall& c, Job job) {
  FILE* out = std::tmpfile();
  if (out == nullptr) return job(stdout);
  const int rc = job(out);
  std::rewind(out);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  std::fclose(out);
  const size_t end = text.find('\n');
  if (rc == kHostExitMisuse && end != std::string::npos && end + 1 == text.size())
    return HostMisuse(*c.command, text.substr(0, end));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return rc;
}

int RunApiCaps(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return WithWordsChecked(
      c, [&](FILE* out) { return HostShowApiCaps(std::vector<const char*>(c.argv + c.first, c.argv + c.argc), out); });
}

int RunApiAllCaps(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return HostShowApiAllCaps(c.argc > c.first ? c.argv[c.first] : nullptr, stdout);
}

int RunApiStatus(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return WithWordsChecked(
      c, [&](FILE* out) { return HostShowApiStatus(std::vector<const char*>(c.argv + c.first, c.argv + c.argc), out); });
}

int RunApiSet(const HostCall& c) {
  const int words = c.argc - c.first;
  const bool fields = words >= 2 && std::strchr(c.argv[c.first + 1], '=') != nullptr;
  if (!fields && words > 3) return HostMisuse(*c.command, std::string("unexpected argument '") + c.argv[c.first + 3] + "'");
  if (!InstallSettingsApi()) return 1;
  return WithWordsChecked(c, [&](FILE* out) {
    if (fields)
      return HostSetApiStatusFields(c.argv[c.first], std::vector<const char*>(c.argv + c.first + 1, c.argv + c.argc),
                                    out);
    return HostSetApiStatus(c.argv[c.first], c.argv[c.first + 1], words >= 3 ? c.argv[c.first + 2] : nullptr, out);
  });
}

int RunExc(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return HostShowExc(c.argv[c.first], std::vector<std::string>(c.argv + c.first + 1, c.argv + c.argc), stdout);
}

bool InstallInterfaceDll() {
  if (HostInstallInterfaceDll(BuildDir())) return true;
  std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", BuildDir().c_str());
  return false;
}

int RunDevcaps(const HostCall& c) {
  if (c.argc > c.first) return HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDevCaps(inst, stdout); });
  if (!InstallInterfaceDll()) return 1;
  return HostShowDriverCapLists(stdout);
}

int RunCaps(const HostCall& c) {
  if (!InstallInterfaceDll()) return 1;
  return HostShowDriverCaps(c.argc > c.first ? c.argv[c.first] : nullptr, stdout);
}

int RunDevquery(const HostCall& c) {
  if (!InstallInterfaceDll()) return 1;
  return HostShowDevQuery(c.argv[c.first], stdout);
}

int RunPicture(const HostCall& c) {
  // A word of digits is a bitmap id; any other names a bitmap file.
  const std::string source = c.argv[c.first];
  if (source.find_first_not_of("0123456789") != std::string::npos) {
    std::string path;
    std::error_code ec;
    if (!HostResolveFileArgument(source, &path) || !std::ifstream(path, std::ios::binary) ||
        std::filesystem::is_directory(path, ec))
      return HostMisuse(*c.command, "cannot read " + source + " (ID is a bitmap id such as 6001)");
  }
  return HostWithSampleInstance(
      [&](SettingsInstance* inst) { return HostShowInstancePicture(inst, c.argv[c.first], c.argv[c.first + 1], stdout); });
}

int RunPreview(const HostCall& c) {
  std::string text;
  bool guard = false;
  std::string png;
  for (int i = c.first; i < c.argc; ++i) {
    const std::string arg = c.argv[i];
    if (arg == "--watermark") {
      text = c.argv[++i];
    } else if (arg == "--copyguard") {
      guard = true;
    } else {
      png = arg;
    }
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowPreview(inst, text, guard, png, stdout); });
}

int RunDocevent(const HostCall&) {
  if (!HostInstallInterfaceDll(BuildDir()) || !HostInstallTextsModule(BuildDir())) {
    std::fprintf(stderr, "zelt-host: the printer-interface DLL or the texts module is not built in %s\n",
                 BuildDir().c_str());
    return 1;
  }
  return HostShowDocEvent(stdout);
}

int RunDialog(const HostCall& c) {
  if (c.argc <= c.first) return HostMisuse(*c.command, "missing argument ID or --sheet ID,ID,...");
  return HostDialogCommand(c);
}
int RunJobcodes(const HostCall&) { return HostShowJobCodes(BuiltModulesDir(), stdout); }

int RunUimerge(const HostCall& c) {
  const char* members = c.argc > c.first + 1 ? c.argv[c.first + 1] : nullptr;
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowUiMerge(inst, c.argv[c.first], members, stdout); });
}

int RunInstall(const HostCall&) {
  if (!InstallInterfaceDll()) return 1;
  return HostShowInstall(stdout);
}

int RunSetup(const HostCall& c) {
  const int kind = HostParseSetupKind(c.argv[c.first]);
  if (kind < 0) return HostMisuse(*c.command, std::string("KIND is 0 to 7, not '") + c.argv[c.first] + "'");
  if (!InstallInterfaceDll()) return 1;
  return HostShowSetup(kind, HostDriverFolder() + u"ZELTUI.DLL", stdout);
}

int RunSheet(const HostCall& c) { return DriverSheetCommand(c); }

int RunSetfile(const HostCall& c) {
  const std::string action = c.argv[c.first];
  if (action != "load" && action != "save") return HostMisuse(*c.command, "the first word is load or save, not '" + action + "'");
  const bool save = action == "save";
  const char* file = c.argv[c.first + 1];
  std::string path;
  if (!HostResolveFileArgument(file, &path)) return HostMisuse(*c.command, std::string("'") + file + "' is no path of the host root's machine");
  if (!save) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec)) return HostMisuse(*c.command, std::string("cannot read ") + file);
  }
  unsigned long flags = 0;
  if (c.argc > c.first + 2) {
    char* end = nullptr;
    flags = std::strtoul(c.argv[c.first + 2], &end, 0);
    if (end == c.argv[c.first + 2] || *end != 0)
      return HostMisuse(*c.command, std::string("FLAGS must be a number, not \"") + c.argv[c.first + 2] + "\"");
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) {
    return HostSetFileUiCommand(inst, save, path, static_cast<uint32_t>(flags), stdout);
  });
}

int RunControls(const HostCall& c) {
  char* end = nullptr;
  const char* text = c.argv[c.first];
  const unsigned long page = std::strtoul(text, &end, 10);
  if (!*text || *end || page == 0 || page > 0xFFFF) return HostMisuse(*c.command, "PAGE is a page id such as 1001");
  return MisuseOnStderr(c, [&] {
    return HostWithSampleInstance(
        [&](SettingsInstance* inst) { return HostShowControls(inst, static_cast<uint16_t>(page), stdout); });
  });
}

int RunSummary(const HostCall& c) {
  char* end = nullptr;
  const char* text = c.argv[c.first];
  const unsigned long id = std::strtoul(text, &end, 10);
  if (!*text || *end != 0 || (id != 2248 && id != 2148 && id != 3086))
    return HostMisuse(*c.command, std::string("ID is 2248, 2148 or 3086, not '") + text + "'");
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowSummary(inst, static_cast<uint16_t>(id), stdout); });
}

int RunPresets(const HostCall& c) {
  const int words = c.argc - c.first;
  if (words == 1) return HostMisuse(*c.command, std::string("'") + c.argv[c.first] + "' needs its NAME or N");
  const std::string action = words == 2 ? c.argv[c.first] : "";
  const std::string argument = words == 2 ? c.argv[c.first + 1] : "";
  if (words == 2 && action != "save" && action != "delete" && action != "up" && action != "down")
    return HostMisuse(*c.command, "the action is save, delete, up or down, not '" + action + "'");
  return MisuseOnStderr(c, [&] {
    return HostWithSampleInstanceForChange([&](SettingsInstance* inst) {
      if (!HostEnsureDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages")) {
        std::fprintf(stderr, "zelt-host: the sample printer's default package cannot be placed\n");
      }
      return HostRunPresetAction(inst, action, argument, stdout);
    });
  });
}

int RunChapters(const HostCall& c) {
  unsigned long kind = 0;
  long max = -1;
  for (int i = c.first + 1; i < c.argc; ++i) {
    char* end = nullptr;
    if (std::string(c.argv[i]) == "--max") {
      max = std::strtol(c.argv[++i], &end, 10);
      if (*end != 0 || max < 0 || max > 0xFFFF) return HostMisuse(*c.command, "--max takes a number from 0 to 65535");
    } else {
      kind = std::strtoul(c.argv[i], &end, 10);
      if (*end != 0 || kind > 3) return HostMisuse(*c.command, "KIND is 0 to 3");
    }
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) {
    return HostShowChapterList(inst, HostToUtf16(c.argv[c.first]), static_cast<uint32_t>(kind), max, stdout);
  });
}

int RunCmmCheck(const HostCall& c) {
  // The profile check reads the file as the driver sees it: a file of this
  // machine is copied into the host root first.
  const std::string file = c.argv[c.first];
  std::u16string path = HostToUtf16(file);
  if (!HostIsWindowsPath(file)) {
    std::string host;
    path = u"C:\\cmm-check.icm";
    std::error_code ec;
    if (HostMapPath(path, host)) std::filesystem::copy_file(file, host, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) path = u"C:\\cmm-check-missing.icm";
  }
  return HostCmmCheck(path, stdout);
}

int RunConvert(const HostCall& c) { return ConvertCommand(c); }

// The driver writes beside these files (a package folder, a fixed copy):
// they are named as the driver sees them.
bool NeedsWindowsPath(const HostCall& c, const char* file, int* rc) {
  if (HostIsWindowsPath(file)) return true;
  *rc = HostMisuse(*c.command, std::string("FILE is a path of the host root's machine such as C:\\data\\office.yst, not '") +
                                   file + "'");
  return false;
}

int RunPackage(const HostCall& c) {
  const bool remove = c.argc - c.first == 2;
  if (remove && std::string(c.argv[c.first]) != "--delete") return HostMisuse(*c.command, "unexpected argument");
  const std::string file = c.argv[c.argc - 1];
  int rc = 0;
  if (!NeedsWindowsPath(c, file.c_str(), &rc)) return rc;
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) { return HostPackageCommand(inst, remove, file, stdout); });
}

int RunCsrFix(const HostCall& c) {
  int rc = 0;
  if (!NeedsWindowsPath(c, c.argv[c.first], &rc)) return rc;
  std::string path;
  std::error_code ec;
  if (!HostResolveFileArgument(c.argv[c.first], &path) || !std::ifstream(path, std::ios::binary) ||
      std::filesystem::is_directory(path, ec))
    return HostMisuse(*c.command, std::string("cannot read ") + c.argv[c.first]);
  return HostCsrFix(HostToUtf16(c.argv[c.first]), stdout);
}

int RunEnsure(const HostCall& c) {
  HostEnsureOptions options;
  return HostParseEnsureOptions(c.argc, c.argv, c.first, &options) ? HostEnsureCommand(options, stdout) : kHostExitMisuse;
}

int RunDefaultPackage(const HostCall&) {
  return HostWithSampleInstanceForChange([](SettingsInstance* inst) {
    return HostShowDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages", stdout);
  });
}

int RunBatch(const HostCall& c) {
  const std::string file = c.argv[c.first];
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) { return HostBatchCommand(inst, file, stdout); });
}

int RunSharedRoot(const HostCall&) {
  return HostWithSampleInstanceForChange([](SettingsInstance* inst) { return HostShowSharedRoot(inst, stdout); });
}

bool PrepareDefaultRoot() {
  const std::string root = HostRootDir();
  if (!PrepareRoot(root)) {
    std::fprintf(stderr, "zelt-host: cannot lay out the host root %s\n", root.c_str());
    return false;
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
  if (rc == 0) rc = ShowSettings(nullptr);
  return rc;
}

}  // namespace

const std::vector<HostCommand>& HostCommands() {
  static const std::vector<HostCommand> commands = {
      // Printing and jobs.
      {.name = "print",
       .group = "print",
       .arguments = "[--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT] [--png DIR] [--model FILE] "
                    "[--account CODE[,OWNER]] [--raw-page FILE] [--reset-landscape N] [--plugin] [--devmode FILE]",
       .summary = "Print the sample document through the graphics DLL and list the job",
       .help = R"(Plays an application printing through the graphics engine: installs the
graphics DLL as ZELTGR.DLL and the stand-in spool filter as ZELTFLT6.DLL,
enables a device state and its surface, starts a spooler job and prints N
pages of the sample document (2 unless --pages; the pages go round four:
a blank frame, a vector drawing, an image page and a text page), then lists
the job file host/jobs/print.zjob of the host root as `decode` does. When
standard error is a terminal and the listing goes to a file or a pipe, a page
counter on standard error shows how far the print is.
  --pages N             pages to print (1 to 999, default 2)
  --banding             draw into a band bitmap; the job gets one image a band
  --raw                 page 1 is the application's own bytes
  --text-bitmap         text as glyph bitmaps instead of device text
  --name TEXT           the document's name (empty: unnamed)
  --png DIR             draw each page of the job as DIR/page-N.png
  --model FILE          print with this model description (the printer's own
                        is put back afterwards), e.g. testdata/models/job_account.zmd
  --account CODE[,OWNER] hand the DLL a user code and owner (escapes 111, 112)
  --raw-page FILE       page 1 is FILE's bytes, sent through PASSTHROUGH
  --reset-landscape N   ResetDC to landscape before page N
  --plugin              install the stand-in job-control plug-in with sample values
  --devmode FILE        print with the devmode in FILE, as an application hands
                        it to CreateDC (one that `sheet document --out` or
                        `api devmode --out` wrote); the job's PJL header shows it)",
       .example = {"print --pages 4 --png build/sample-pages"},
       .options = {{"--pages", "N"}, {"--banding", nullptr}, {"--raw", nullptr}, {"--text-bitmap", nullptr},
                   {"--name", "TEXT"}, {"--png", "DIR"}, {"--model", "FILE"}, {"--account", "CODE[,OWNER]"},
                   {"--raw-page", "FILE"}, {"--reset-landscape", "N"}, {"--plugin", nullptr}, {"--devmode", "FILE"}},
       .inputs = {"--model", "--raw-page", "--devmode"},
       .outputs = {"--png"},
       .run = RunPrint},
      {.name = "decode",
       .group = "print",
       .arguments = "FILE [--png DIR] [--dpi N]",
       .summary = "List a job file's records and display lists, and draw its pages",
       .help = R"(Reads a job file as the spool filter received it (the stand-in filter writes
them under host/jobs/ of the host root) and lists its records with their
offsets (PJL text as lines, control bytes in hex like <1B>, the devmode's
public fields and private header, bytes passed through as "raw N bytes")
and each page's display list command by command. Bad data ends the listing
with its offset and the reason, and the answer is then 2.
  --png DIR   draw each page as the device would into DIR/page-N.png
  --dpi N     the pictures' resolution (default 150))",
       .example = {"print --pages 1", "decode build/host-root/host/jobs/print.zjob --png build/decoded"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--png", "DIR"}, {"--dpi", "N"}},
       .inputs = {"1"},
       .outputs = {"--png"},
       .needsRoot = false,
       .run = RunDecode},
      {.name = "device",
       .group = "print",
       .arguments = "[DPI] [--banding] [--mono]",
       .summary = "Enable a device state of the graphics DLL and print what it reported",
       .help = R"(Installs the graphics DLL and the stand-in spool filter for the sample
printer, loads the DLL with LoadLibraryW as GDI does, enables a device state
for an application's devmode (resolution DPI, banding, monochrome) and prints
the DLL's table of entries, the GDIINFO and DEVINFO it reported and the spool
filter a document would bind.)",
       .example = {"device 600 --banding"},
       .maxWords = 1,
       .options = {{"--banding", nullptr}, {"--mono", nullptr}},
       .run = RunDevice},
      {.name = "docevent",
       .group = "print",
       .arguments = "",
       .summary = "Send document events to the printer-interface DLL on a printer DC",
       .help = R"(Installs the printer-interface DLL as ZELTUI.DLL with the texts module
ZELTHPEN.dll beside it, makes a printer DC of the sample printer and calls
DrvDocumentEvent with events 1, 5, 6 and 13 as GDI does; prints each answer,
every escape the DC received and the custom-text table of escape 122.)",
       .example = {"docevent"},
       .run = RunDocevent},
      {.name = "jobcodes",
       .group = "print",
       .arguments = "",
       .summary = "Send job codes through the job-control stand-in and read them back",
       .help = R"(Installs the stand-in job-control plug-in as VRKJC64.DLL, sends job codes of
mask 14495 with sample values, saves them to the printer's data and prints the
plug-in's calls and each value stored (passwords and keys only as
"protected, N bytes"), then loads them back and says whether each came back
equal.)",
       .example = {"jobcodes"},
       .run = RunJobcodes},
      // Property sheets and dialogs.
      {.name = "sheet",
       .group = "sheets",
       .arguments = "document|device [--script FILE] [--png DIR] [--model FILE] [--out FILE]",
       .summary = "Run the driver's document or device property sheet",
       .help = R"(Runs ZELTUI.DLL's DrvDocumentPropertySheets or DrvDevicePropertySheets on the
sample printer through the common property-sheet service, under a script (the
steps are in docs/sheet-scripts.md; a sheet the script leaves up gets OK). It
prints the service's calls, each page as it was first shown, the result and,
for the document sheet, the fields of the output devmode, then what the
driver changed after each script line and the job-control calls.
  --script FILE   the steps to run on the sheet
  --png DIR       pictures of every page, each shown in turn: DIR/page-N.png
                  as the sheet first comes up, before the script runs, and
                  with a script DIR/page-N-after-script.png once it is done
  --model FILE    run with this model description (the printer's own is put
                  back afterwards), e.g. testdata/models/sheet_states.zmd
  --out FILE      write the document sheet's output devmode to FILE, for
                  `print --devmode FILE`: choose in the sheet, then print)",
       .example = {"sheet document --png build/sheet-document"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--script", "FILE"}, {"--png", "DIR"}, {"--model", "FILE"}, {"--out", "FILE"}},
       .inputs = {"--script", "--model"},
       .outputs = {"--png", "--out"},
       .run = RunSheet},
      {.name = "dialog",
       .group = "sheets",
       .arguments = "ID [--script FILE] [--png OUT.png] | --sheet ID,ID,... [--script FILE] [--png DIR]",
       .summary = "Show a dialog template of the resource module, or several as a sheet",
       .help = R"(Shows dialog template ID of the sample printer's user-interface resource
module (4001 the setting files, 4006 the status window) with a plain
procedure, runs the script, writes the dialog's picture and prints the
result and each control's id, class, text, state and the script errors (the
answer is then 2). With --sheet the templates are the pages of a property
sheet through the common property-sheet service, each page saved as
DIR/page-ID.png when it is shown. The script steps are in
docs/sheet-scripts.md.)",
       .example = {"dialog 4001 --png build/dialog-4001.png"},
       .maxWords = 1,
       .options = {{"--sheet", "ID,ID,..."}, {"--script", "FILE"}, {"--png", "OUT"}},
       .inputs = {"--script"},
       .outputs = {"--png"},
       .run = RunDialog},
      {.name = "controls",
       .group = "sheets",
       .arguments = "PAGE",
       .summary = "List each control of a sheet page with its setting and state",
       .help = R"(Binds the sample printer's settings instance to its pages as the first page
of a property sheet does and lists each control of page PAGE (a dialog id
such as 1001): id, kind, keyword, setting item and option code, whether the
model gives it a feature, its flags and its hidden, disabled and locked
state. A page the table does not hold is refused.)",
       .example = {"controls 1001"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunControls},
      {.name = "summary",
       .group = "sheets",
       .arguments = "2248|2148|3086",
       .summary = "Build the settings summary of a list control",
       .help = R"(Builds the settings summary of that list control (the status list of page
1020, the preset list of page 1007 or the version list of page 4027) for the
sample printer's current settings into a headless edit control, prints the
text and how many entries each of the summary's condition tables left out.)",
       .example = {"summary 2248"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunSummary},
      {.name = "presets",
       .group = "sheets",
       .arguments = "[save NAME | delete N | up N | down N]",
       .summary = "Print the preset list after one action of the presets row",
       .help = R"(Prints the sample printer's preset list (index, key, name, comment, setting
file, "read-only") after one action: save stores the current settings under
NAME, delete removes entry N, up and down move entry N; entry 0, the driver's
defaults, never moves, is never deleted and is never saved over. A refusal
prints the message shown and the answer is 1. The watermark list follows.
The first run sets up the sample model's default package (testdata/packages).)",
       .example = {"presets save Mine", "presets up 2"},
       .maxWords = 2,
       .run = RunPresets},
      {.name = "chapters",
       .group = "sheets",
       .arguments = "LIST [KIND] [--max N]",
       .summary = "Parse a chapter page list as the chapter dialog does",
       .help = R"(Parses a page list such as 1,5,10-20 with the sample printer's chapter
maximum (or N) and prints the maximum and the sorted pages, for kind 3 the
range entries, or the message id that refuses the list (10073, 10065, 12049).
KIND is 0 to 3.)",
       .example = {"chapters 1,5,10-20 --max 30"},
       .minWords = 1,
       .maxWords = 2,
       .options = {{"--max", "N"}},
       .run = RunChapters},
      {.name = "picture",
       .group = "sheets",
       .arguments = "ID|FILE.bmp OUT.png",
       .summary = "Draw a bitmap of the resource modules (or a .bmp file) as a PNG",
       .help = R"(Loads bitmap ID as the printer-interface DLL does, from the bitmap resource
module ZELTCSXX.DLL or the user-interface module, whichever the id's range
names (6001 a printer, 6100 a sheet, 7001 to 7004 check boxes), or a bitmap
file through CreateDIBitmap, draws it under a caption line and writes
OUT.png; prints its width, height, bits per pixel and colour-table size.)",
       .example = {"picture 6001 build/picture-6001.png"},
       .minWords = 2,
       .maxWords = 2,
       .outputs = {"2"},
       .run = RunPicture},
      {.name = "preview",
       .group = "sheets",
       .arguments = "[--watermark TEXT] [--copyguard] OUT.png",
       .summary = "Draw the basic page's page preview with a watermark or copy guard",
       .help = R"(Draws the page preview (picture 2039 of the basic page 1002) for the sample
printer's settings: the page picture, then with --watermark a text watermark
of TEXT and with --copyguard the copy-guard preview, and writes the 150 x 200
picture to OUT.png.)",
       .example = {"preview --watermark DRAFT build/preview.png"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--watermark", "TEXT"}, {"--copyguard", nullptr}},
       .outputs = {"1"},
       .run = RunPreview},
      // Settings API.
      {.name = "api",
       .group = "api",
       .arguments = "[LEVEL]",
       .summary = "Open and close a session of the settings API DLL",
       .help = R"(Installs the settings API DLL as ZELTEXC6.DLL (and a stand-in
printer-interface DLL), loads it with LoadLibraryW and calls its ZELTDrv*
exports as an application does: the level the model allows, the levels after
ZELTDrvInit with LEVEL (default 16), the session's handle, the supported
status ids, the last error and what ZELTDrvDisable answers.
Each api command is a session of its own: what one changes is gone when it
ends.)",
       .example = {"api 16"},
       .maxWords = 1,
       .run = RunApi},
      {.name = "api devmode",
       .group = "api",
       .arguments = "defaults|stored|current [--out FILE]",
       .summary = "Get a devmode from a settings API session",
       .help = R"(Opens a session at level 16 and has it hand out its devmode with
ZELTDrvGetDevmode flag 1 (the model's defaults), 2 (the printer's stored
settings) or 4 (the current settings re-validated); prints the size, the last
error and the public fields. --out FILE writes the devmode to FILE, for
`print --devmode FILE`.)",
       .example = {"api devmode defaults --out build/api.dm"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--out", "FILE"}},
       .outputs = {"--out"},
       .run = RunApiDevmode},
      {.name = "api caps",
       .group = "api",
       .arguments = "[ID ...]",
       .summary = "Ask a settings API session for capabilities",
       .help = R"(Opens a session at level 16 and asks each capability id (all of 1-127,
257-282 and 0x30000 when none is given) with ZELTDrvGetCaps, the count call
and then the fill call. Each line is the id, what the capability answers
("id 17 largest copy count: 999"), then its number, point, list, names or
paper sizes, or "failed" with the last error; a list shows its count in
parentheses. The names are in tools/zelt-host/api/api_names.def.)",
       .example = {"api caps 2 13 17"},
       .maxWords = -1,
       .run = RunApiCaps},
      {.name = "api allcaps",
       .group = "api",
       .arguments = "[MODEL]",
       .summary = "Build and free the all-capabilities record of a session",
       .help = R"(Opens a session at level 16 (with MODEL as the sample printer's model
description for that run), builds the all-capabilities record with
ZELTDrvGetCaps id 0x80000001, prints every gathered field with its offset,
its capability's id and name and its answer, and gives the record back with
id 0x80000002. A record that cannot be built prints "record: none" with the
last error.)",
       .example = {"api allcaps testdata/models/caps_job.zmd"},
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunApiAllCaps},
      {.name = "api status",
       .group = "api",
       .arguments = "[ID ...] [FIELD=VALUE ...]",
       .summary = "Read status records from a settings API session",
       .help = R"(Opens a session at level 16 and reads each status id given (every supported
one when none is) with ZELTDrvGetStatus. Each line is the id and the
record's name, then its fields: a plain record as "status 9 StatusCopies:
version 1, value 1", a record with named fields by its field names (the
FIELD words of "api set"), texts in quotes, passwords only as "set" or
"empty". FIELD=VALUE words after an id are the input of its read, e.g.
"api status 1 path=C:\sets\office.yst".)",
       .example = {"api status 9 15"},
       .maxWords = -1,
       .run = RunApiStatus},
      {.name = "api set",
       .group = "api",
       .arguments = "ID VALUE [SWITCH] | ID FIELD=VALUE ...",
       .summary = "Set a status record in a settings API session and read it back",
       .help = R"(Sets a status with ZELTDrvSetStatus: a plain record (version 1, VALUE, the
on/off SWITCH when given), or a record by its field names, the others 0
(version=N for another record version, as "api status ID" shows it; a text
field takes the text). Prints the answer (0 taken, -1 refused), the other
statuses the set changed through the rules, the last error, and the record
read back in the same session. The session ends with the command, so a later
"api status" reads the printer's settings again.)",
       .example = {"api set 9 3"},
       .minWords = 2,
       .maxWords = -1,
       .run = RunApiSet},
      {.name = "exc",
       .group = "api",
       .arguments = "FILE [LINE ...]",
       .summary = "Run an exclusive session on PJL text",
       .help = R"(Opens an exclusive session on the sample printer with ExcGetExclusive, sets
the "@PJL SET" lines of FILE as the base text and applies each LINE with
ExcUpdateCommand, printing each result with its change list; then the
rewritten base text, the value lists of every job command, the printer
options, the settings INI path and what ExcGetDriverDevmode answers.)",
       .example = {"exc testdata/pjl/valid.pjl \"@PJL SET NUP = 4IN1P1\""},
       .minWords = 1,
       .maxWords = -1,
       .inputs = {"1"},
       .run = RunExc},
      // Settings and storage.
      {.name = "values",
       .group = "settings",
       .arguments = "",
       .summary = "List every feature's option and display text, and the printer-data values",
       .help = R"(Lists every feature of the sample printer's model with its option code and
display text in metric and inch display, then writes the driver, help-file
and log-file names that printer set-up records and prints each value written
with its type and size.)",
       .example = {"values"},
       .run = RunValues},
      {.name = "save",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Save the sample printer's settings into a setting file",
       .help = R"(Saves the sample printer's settings into the setting file FILE.)",
       .example = {"save build/settings.yst"},
       .minWords = 1,
       .maxWords = 1,
       .outputs = {"1"},
       .run = RunSave},
      {.name = "load",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Load a setting file and print the settings",
       .help = R"(Loads the setting file FILE into the sample printer's settings and prints
them.)",
       .example = {"save build/settings.yst", "load build/settings.yst"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunLoad},
      {.name = "setfile",
       .group = "settings",
       .arguments = "load|save FILE [FLAGS]",
       .summary = "Load or save a setting file as the printer-interface DLL does",
       .help = R"(Loads or saves a setting file the way the printer-interface DLL does (FLAGS
the setting-file flag word, default 0: a plain load or save; 4 a preset,
0x10 a quality set, 0x20 a stamp). A load prints the answer and the
file-load status (0 loaded, 1 made for another printer, 2 unreadable, 3
would change a locked setting), each message box shown and every setting
item that changed.)",
       .example = {"setfile save 'C:\\office.yst'", "setfile load 'C:\\office.yst'"},
       .minWords = 2,
       .maxWords = 3,
       .run = RunSetfile},
      {.name = "merge",
       .group = "settings",
       .arguments = "DEVMODE-FILE",
       .summary = "Merge a devmode file into the default settings",
       .help = R"(Merges the devmode in DEVMODE-FILE into the sample printer's default settings
and prints the settings after the merge.)",
       .example = {"convert 1 4096 --out build/default.dm", "merge build/default.dm"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunMerge},
      {.name = "uimerge",
       .group = "settings",
       .arguments = "FILE [MEMBERS]",
       .summary = "Merge a devmode file as the document sheet does, item by item",
       .help = R"(Merges the devmode in FILE into the sample printer's settings as the
printer-interface DLL's document sheet does (flags 0x2000008), optionally
after writing MEMBERS (64 hex digits) into the common block of its private
part; prints each setting item the merge changed and the common block.)",
       .example = {"convert 1 4096 --out build/default.dm", "uimerge build/default.dm"},
       .minWords = 1,
       .maxWords = 2,
       .inputs = {"1"},
       .run = RunUimerge},
      {.name = "convert",
       .group = "settings",
       .arguments = "MODE SIZE [DEVMODE-FILE] [--out FILE]",
       .summary = "Run the spooler's devmode conversion on the sample printer",
       .help = R"(Runs the body of DrvConvertDevMode as the spooler would: converts
DEVMODE-FILE (default: the printer's own default devmode) in MODE (1 to the
driver's format, 2 to the 3.51 format, 4 the driver default) into a buffer
of SIZE bytes and prints the result, the last error, the needed size and the
converted devmode's sizes. --out writes the converted devmode to FILE.)",
       .example = {"convert 1 4096 --out build/default.dm"},
       .minWords = 2,
       .maxWords = 3,
       .options = {{"--out", "FILE"}},
       .inputs = {"3"},
       .outputs = {"--out"},
       .run = RunConvert},
      {.name = "package",
       .group = "settings",
       .arguments = "[--delete] FILE",
       .summary = "Save the settings with their settings package, or delete both",
       .help = R"(Saves the sample printer's settings into FILE (a Windows path of the host
root's machine) with its settings package, as the settings-file dialog does,
and prints the package folder and its members; --delete deletes the file and
its package again. The host fact time.local fixes the package's names.)",
       .example = {"package 'C:\\office.yst'", "package --delete 'C:\\office.yst'"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--delete", nullptr}},
       .run = RunPackage},
      {.name = "csr-fix",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Strip the client-side-rendering sections from a copy of a file",
       .help = R"(Copies FILE (a Windows path of the host root's machine) to FILE.csr-fix,
strips the copy's client-side-rendering sections as the fix-up does and
prints each section kept or dropped.)",
       .example = {"setfile save 'C:\\office.yst'", "csr-fix 'C:\\office.yst'"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunCsrFix},
      {.name = "finishing",
       .group = "settings",
       .arguments = "[PAPER [TRAY]]",
       .summary = "Show which staple and punch types a paper and tray allow",
       .help = R"(Sets the host's own finisher, trays and papers on the sample printer and
shows, for a paper (A4 when not given) and an input tray (auto, tray1 to
tray7, lct, bypass), the condition items of the finishing rules and, for
every staple and punch type, whether it is allowed on a portrait and a
landscape sheet and the feed direction it needs.)",
       .example = {"finishing A4 tray1"},
       .maxWords = 2,
       .run = RunFinishing},
      {.name = "devcaps",
       .group = "settings",
       .arguments = "[--instance]",
       .summary = "Print the capability lists of DrvDeviceCapabilities",
       .help = R"(Installs the printer-interface DLL as ZELTUI.DLL and prints the capability
lists it answers through DrvDeviceCapabilities: bins, papers with their
sizes, the paper extents, the copy limit, the orientation and resolutions.
With --instance the model's lists read from a settings instance, without
the DLL.)",
       .example = {"devcaps"},
       .options = {{"--instance", nullptr}},
       .run = RunDevcaps},
      {.name = "caps",
       .group = "settings",
       .arguments = "[DEVMODE-FILE]",
       .summary = "Ask DrvDeviceCapabilities every capability",
       .help = R"(Asks the printer-interface DLL's DrvDeviceCapabilities every capability 1 to
33 (with the devmode file merged when given) and prints each name and answer
with its list in full.)",
       .example = {"caps"},
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunCaps},
      {.name = "devquery",
       .group = "settings",
       .arguments = "DEVMODE-FILE",
       .summary = "Check a held job's devmode with DevQueryPrintEx",
       .help = R"(Hands the job devmode of the file to the DLL's DevQueryPrintEx as the spooler
checks a held job and prints the answer and the form fields it wrote back.)",
       .example = {"convert 1 4096 --out build/default.dm", "devquery build/default.dm"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunDevquery},
      {.name = "cmm-check",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Run the colour profile check on a file",
       .help = R"(Runs the colour profile check on FILE and prints "passes" or the first
header field that fails.)",
       .example = {"cmm-check testdata/models/sample.zmd"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .exampleExit = 1,
       .run = RunCmmCheck},
      // Set-up and installation.
      {.name = "install",
       .group = "setup",
       .arguments = "",
       .summary = "Add a fresh printer of the sample driver and ask its default devmode",
       .help = R"(Adds a fresh printer of the sample driver, sends it PRINTER_EVENT_INITIALIZE
and asks DrvConvertDevMode for the default devmode, first with no room and
then with the size it named; prints the answers, sizes and install marks.)",
       .example = {"install"},
       .run = RunInstall},
      {.name = "setup",
       .group = "setup",
       .arguments = "KIND",
       .summary = "Run one printer set-up of kind 0 to 7 and show what it changed",
       .help = R"(Runs one printer set-up on the sample printer: kind 0 through
DrvConvertDevMode, 1 through PRINTER_EVENT_INITIALIZE, 2 through
PRINTER_EVENT_ADD_CONNECTION, the others through the set-up operation
itself. Prints the answer and what changed: printer-data values, registry
values, INI keys and the files of the shared root.)",
       .example = {"setup 1"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunSetup},
      {.name = "ensure",
       .group = "setup",
       .arguments = "[--connection] [--terminal-server] [--capability]",
       .summary = "Run the install-state step every printer-interface entry runs first",
       .help = R"(Runs the entry preamble on the sample printer, as a connection of "\\SERVER",
on a terminal server, or as a capability query when asked, and prints each
INI key and section that changed, the files copied into the per-user folder
and the answer (0: the entry stops).)",
       .example = {"ensure --connection"},
       .options = {{"--connection", nullptr}, {"--terminal-server", nullptr}, {"--capability", nullptr}},
       .run = RunEnsure},
      {.name = "default-package",
       .group = "setup",
       .arguments = "",
       .summary = "Install the sample model's default settings package as set-up does",
       .help = R"(Places the sample model's default settings package (testdata/packages) in
the driver folder, copies the model's list defaults and job-merge keys and
applies the package as set-up does, then prints the lists and the install
marks written.)",
       .example = {"default-package"},
       .run = RunDefaultPackage},
      {.name = "shared-root",
       .group = "setup",
       .arguments = "",
       .summary = "Create and secure the shared settings root and list its user lists",
       .help = R"(Creates and secures the sample printer's shared settings root as set-up does
and prints its path, attributes, owner and access-list entries, then the
printer's preset, quality-set, stamp and free-size lists.)",
       .example = {"shared-root"},
       .run = RunSharedRoot},
      {.name = "batch",
       .group = "setup",
       .arguments = "FILE",
       .summary = "Apply a batch-install ZELT.ini as set-up does",
       .help = R"(Puts FILE in place as the system directory's batch-install INI "ZELT.ini",
applies the sample printer's section as set-up does and prints the keys read
and deleted, the items set, the marks written and the values written.)",
       .example = {"batch testdata/batch/ZELT.ini"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunBatch},
      // Model descriptions.
      {.name = "model",
       .group = "model",
       .arguments = "FILE",
       .summary = "Compile a model description, list it and report its errors",
       .help = R"(Compiles a model description and lists its features, options, command
templates and rules, then checks it: every statement the reader or the
compiler refused and every statement lost at the end of the text (with its
line number and the reason; a brace fault is told at the line of the brace
left open or out of place, with that line), the FileVersion, references that
name nothing, the image check and whether the image would be cached (never
for a description with errors). Exits 1 when the description has errors.)",
       .example = {"model testdata/models/sample.zmd"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunModel},
  };
  return commands;
}

int HostMain(int argc, char** argv) {
  if (HostRootDir().empty()) {
    const std::string root = std::filesystem::absolute("build/host-root").string();
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
  }
  const int rc = HostDispatch(argc, argv, PrepareDefaultRoot, RunBare);
  if (lockInitialized) LockTerminate();
  return rc;
}
