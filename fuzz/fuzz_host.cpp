#include "fuzz/fuzz_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/env.h"
#include "settings/storage/shared_lock.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

std::string g_template;
std::string g_work;
std::vector<HANDLE> g_open;
std::vector<SettingsInstance*> g_instances;

// Size and last-write time of every file of the working root as the last
// restore left it: a file that differs was written by the input.
struct Stamp {
  uintmax_t size;
  fs::file_time_type time;
  bool operator==(const Stamp&) const = default;
};
std::map<std::string, Stamp> g_clean;

Stamp StampOf(const fs::path& path) {
  std::error_code ec;
  return {fs::file_size(path, ec), fs::last_write_time(path, ec)};
}

// Puts the working root back to the template: files the input made go,
// files it changed or removed are copied again. Much cheaper than a copy of
// the whole root, which holds the driver's modules.
void Restore() {
  std::error_code ec;
  std::vector<fs::path> extra;
  for (auto it = fs::recursive_directory_iterator(g_work, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), g_work, ec).string();
    if (it->is_directory(ec)) {
      if (!fs::exists(fs::path(g_template) / rel)) {
        extra.push_back(it->path());
        it.disable_recursion_pending();
      }
      continue;
    }
    auto clean = g_clean.find(rel);
    if (clean == g_clean.end()) {
      extra.push_back(it->path());
    } else if (StampOf(it->path()) != clean->second) {
      fs::copy_file(fs::path(g_template) / rel, it->path(), fs::copy_options::overwrite_existing, ec);
      clean->second = StampOf(it->path());
    }
  }
  for (const fs::path& path : extra) fs::remove_all(path, ec);
  // Files the input removed (and their folders).
  for (auto& [rel, stamp] : g_clean) {
    const fs::path path = fs::path(g_work) / rel;
    if (fs::exists(path, ec)) continue;
    fs::create_directories(path.parent_path(), ec);
    fs::copy_file(fs::path(g_template) / rel, path, fs::copy_options::overwrite_existing, ec);
    stamp = StampOf(path);
  }
}

void CopyTemplate() {
  std::error_code ec;
  fs::remove_all(g_work, ec);
  fs::copy(g_template, g_work, fs::copy_options::recursive, ec);
  if (ec) Broken("cannot copy the host root");
  g_clean.clear();
  for (const auto& entry : fs::recursive_directory_iterator(g_work)) {
    if (entry.is_regular_file()) g_clean[fs::relative(entry.path(), g_work).string()] = StampOf(entry.path());
  }
}

// The roots live in TMPDIR when it is set (scripts/fuzz.sh gives each run
// a folder of its own there and removes it after the run, also when a
// report ended the run before its roots were removed), else in memory where
// the machine has a memory file system: an input writes the settings files,
// the printer data and the job files of its set-ups many times over, and on
// a disk each write also waits for the file system's journal.
fs::path RootsFolder() {
  std::error_code ec;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] != 0) return tmp;
  const fs::path shm = "/dev/shm";
  if (fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return fs::temp_directory_path();
}

std::string MakeTemp(const char* stem) {
  std::string pattern = (RootsFolder() / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Broken("cannot make a temporary folder");
  return pattern;
}

void RemoveRoots() {
  std::error_code ec;
  if (!g_work.empty()) fs::remove_all(g_work, ec);
  if (!g_template.empty()) fs::remove_all(g_template, ec);
}

void MakeTemplate(const HostSetup& setup) {
  g_template = MakeTemp("zelt-fuzz-template");
  g_work = MakeTemp("zelt-fuzz-root");
  std::atexit(RemoveRoots);
  ::setenv("ZELT_HOST_ROOT", g_template.c_str(), 1);
  if (!HostInitRoot(g_template) || !HostInstallSamplePrinter()) Broken("cannot lay out the host root");
  std::error_code ec;
  fs::copy_file(fs::path(SourceDir()) / "testdata" / "models" / setup.model, HostFile(HostDriverFolder() + u"ZELTC770.ZDF"),
                fs::copy_options::overwrite_existing, ec);
  if (ec) Broken("cannot install the model description");
  if (setup.bidiLibrary &&
      !HostInstallModule(std::string(ZELT_FUZZ_BUILD_DIR) + "/modules/zeltlink64.so", HostDriverFolder(),
                         u"zeltlink64.dll"))
    Broken("cannot install the bidirectional library");
  const std::string built = ZELT_FUZZ_BUILD_DIR;
  if (setup.driverDlls &&
      (!HostInstallModule(built + "/ui/libzeltui.so", HostDriverFolder(), u"ZELTUI.DLL") ||
       !HostInstallModule(built + "/render/libzeltgr.so", HostDriverFolder(), u"ZELTGR.DLL") ||
       !HostInstallModule(built + "/modules/zeltflt6.so", HostDriverFolder(), u"ZELTFLT6.DLL")))
    Broken("cannot install the driver's DLLs");
  // The stand-in filter takes a document's bytes, keeps none of them and
  // logs no page or write calls: a job file and a log line per write cost
  // more than the graphics DLL's page, no target reads them, and the
  // document of a devmode with a very large paper holds more bytes than
  // the fuzzer's memory limit. The job file, when a
  // document asks for one (zeltflt.sink set to "file"), is one file written
  // again. Set in the template, so every restore keeps them.
  if (setup.driverDlls &&
      (!HostSetFact("zeltflt.sink", "none") || !HostSetFact("zeltflt.job", "host/jobs/fuzz.zjob")))
    Broken("cannot set the spool filter's facts");
  if (setup.settingsApi) {
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    if (!HostInstallModule(built + "/api/libzeltexc.so", system, u"ZELTEXC6.DLL") ||
        !HostInstallModule(built + "/modules/testui.so", HostDriverFolder(), u"ZELTUI.DLL"))
      Broken("cannot install the settings API");
    for (const char16_t* code : {u"US", u"GM", u"JP"}) {
      const std::u16string module = std::u16string(u"ZELTRS") + code;
      std::string file = built + "/modules/ZELTRS";
      for (const char16_t* c = code; *c != 0; ++c) file.push_back(static_cast<char>(*c));
      if (!HostInstallModule(file + ".so", HostDriverFolder(), module + u".DLL")) Broken("cannot install a resource DLL");
    }
    const std::u16string info = HostDriverFolder() + u"ZELTINFO.ini";
    WritePrivateProfileStringW(u"ZELTAPI", u"ZELTAPIVer", u"16", info.c_str());
  }
  if (setup.terminalServer &&
      (!HostInstallModule(built + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll") ||
       !HostSetFact("zeltts.answer", "1")))
    Broken("cannot install the terminal-server library");
  if (setup.bidiLibrary) {
    // The driver lists the device's model, so that a query may run.
    const std::u16string info = HostDriverFolder() + u"ZELTINFO.ini";
    WritePrivateProfileStringW(kHostSampleDriverName, u"Models", u"ZELT Sample Device", info.c_str());
  }
}

}  // namespace

void FreshHost(const HostSetup& setup) {
  CloseAll();
  LockTerminate();
  if (g_template.empty()) {
    MakeTemplate(setup);
    CopyTemplate();
  } else {
    Restore();
  }
  ::setenv("ZELT_HOST_ROOT", g_work.c_str(), 1);
  HostFaultClear();
  RevertToSelf();
  HostResumeTickCount();
  HostResetEnvironment();
  EnvResetProcessAnswersForTest();
  SettingsSetFlavour(SettingsFlavour::Api);
  LockInitialize();
}

std::string HostFile(const std::u16string& winPath) {
  std::string out;
  HostMapPath(winPath, out);
  return out;
}

void WriteHostFile(const std::u16string& winPath, std::span<const uint8_t> bytes) {
  std::ofstream out(HostFile(winPath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadHostFile(const std::u16string& winPath) {
  std::ifstream in(HostFile(winPath), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

HANDLE TryOpenSample() {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults)) return nullptr;
  g_open.push_back(printer);
  return printer;
}

}  // namespace

HANDLE OpenSample() {
  HANDLE printer = TryOpenSample();
  if (printer == nullptr) Broken("cannot open the sample printer");
  return printer;
}

SettingsInstance* SampleInstance(uint16_t flags) {
  HANDLE printer = TryOpenSample();
  if (printer == nullptr) return nullptr;
  SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, flags, kInstKindApiHandle, 0, nullptr, nullptr);
  if (inst != nullptr) g_instances.push_back(inst);
  return inst;
}

void CloseAll() {
  for (SettingsInstance* inst : g_instances) InstDestroy(inst, kInstReleaseDestroy);
  g_instances.clear();
  InstCachePurge(1);
  for (HANDLE h : g_open) ClosePrinter(h);
  g_open.clear();
}

std::string SourceDir() { return ZELT_FUZZ_SOURCE_DIR; }

void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
