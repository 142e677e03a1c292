#include "fuzz/fuzz_host.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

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

// The files and folders of the template root, by path relative to it.
std::set<std::string> g_templateFiles;
std::set<std::string> g_templateFolders;

// Whether two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  char bx[16384], by[16384];
  for (;;) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || std::memcmp(bx, by, static_cast<size_t>(x.gcount())) != 0) return false;
    if (x.gcount() == 0 || !x || !y) return x.eof() && y.eof() && x.gcount() == y.gcount();
  }
}

// Puts the whole working root back to the template by looking at all of
// it: entries the template lacks go, files that are missing, of another
// kind or hold other bytes are copied again. Files the template holds stay
// where they are when their bytes are the same (the driver's DLLs are
// loaded from the working root).
void RestoreAll() {
  std::error_code ec;
  std::vector<fs::path> extra;
  const fs::path work(g_work), templ(g_template);
  for (auto it = fs::recursive_directory_iterator(work, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().string().substr(g_work.size() + 1);
    const fs::file_status there = fs::symlink_status(templ / rel, ec);
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      if (!fs::is_directory(there)) {
        extra.push_back(it->path());
        it.disable_recursion_pending();
      }
    } else if (!fs::is_regular_file(there)) {
      extra.push_back(it->path());
    }
  }
  for (const fs::path& path : extra) fs::remove_all(path, ec);
  for (const std::string& rel : g_templateFiles) {
    const fs::path path = work / rel;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (fs::is_regular_file(st) && fs::file_size(path, ec) == fs::file_size(templ / rel, ec) && SameBytes(path, templ / rel))
      continue;
    if (fs::exists(st)) fs::remove_all(path, ec);
    fs::create_directories(path.parent_path(), ec);
    fs::copy_file(templ / rel, path, fs::copy_options::overwrite_existing, ec);
  }
}

// Every change under the working root, from an inotify watch on each of
// its folders: a change of a file (its bytes, size, times, mode, or its
// name coming or going) shows as an event of its folder, whoever made it
// (the driver, the host layer, a stand-in module, this harness, another
// process). A folder the template lacks is removed whole, so the files made
// inside it need no watch of their own. A change the events cannot tell
// (a watched folder removed or renamed, the event queue overflowed, the
// watch not to be had) makes the next restore look at the whole root.
class RootWatch {
 public:
  // Watches every folder of the working root, as it is now.
  void Start() {
    Stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    whole_ = fd_ < 0;
    if (whole_) return;
    std::error_code ec;
    Add("");
    for (auto it = fs::recursive_directory_iterator(g_work, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) Add(it->path().string().substr(g_work.size() + 1));
    }
    if (ec) whole_ = true;
  }

  // The entries changed since the last call (paths relative to the root);
  // false when the whole root must be looked at.
  bool Take(std::set<std::string>& changed) {
    if (fd_ < 0) return false;
    alignas(inotify_event) char buffer[65536];
    int lastFolder = -1;
    std::string lastName;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          whole_ = true;
          continue;
        }
        auto folder = folders_.find(e->wd);
        if (folder == folders_.end()) {
          whole_ = true;
          continue;
        }
        if (e->len == 0 || e->name[0] == 0) continue;  // the folder itself: its entries tell
        // A file written in several calls gives an event per call in a row.
        if (e->wd == lastFolder && std::strcmp(e->name, lastName.c_str()) == 0) continue;
        lastFolder = e->wd;
        lastName = e->name;
        changed.insert(folder->second.empty() ? lastName : folder->second + "/" + lastName);
      }
    }
    return !whole_;
  }

  void Stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folders_.clear();
  }

 private:
  // A write or a truncation shows as IN_MODIFY (the close after it tells
  // nothing more); a change of mode, times or links as IN_ATTRIB.
  static constexpr uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
  void Add(const std::string& rel) {
    const std::string path = rel.empty() ? g_work : g_work + "/" + rel;
    const int wd = ::inotify_add_watch(fd_, path.c_str(), kMask);
    if (wd < 0)
      whole_ = true;
    else
      folders_[wd] = rel;
  }

  int fd_ = -1;
  bool whole_ = false;
  std::map<int, std::string> folders_;
};
RootWatch g_watch;

// One entry of the working root put back to the template's; false when
// that takes a folder the watch does not know (the whole root is then
// looked at). Most entries an input leaves are the temporary files of
// writes by rename, gone again: one lstat tells.
bool RestoreOne(const std::string& rel) {
  const std::string path = g_work + "/" + rel;
  struct stat have {};
  const bool there = ::lstat(path.c_str(), &have) == 0;
  if (g_templateFolders.count(rel) != 0) return there && S_ISDIR(have.st_mode);
  std::error_code ec;
  if (there && !S_ISREG(have.st_mode)) fs::remove_all(path, ec);
  if (g_templateFiles.count(rel) == 0) {
    if (there && S_ISREG(have.st_mode)) ::unlink(path.c_str());
    return true;
  }
  fs::copy_file(g_template + "/" + rel, path, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// Puts the working root back to the template: the entries the watch saw
// change are copied again or removed; the whole root is looked at when the
// watch cannot tell. Much cheaper than a copy of the whole root, which
// holds the driver's modules, or a look at all of it.
void Restore() {
  std::set<std::string> changed;
  bool told = g_watch.Take(changed);
  for (const std::string& rel : changed) {
    if (!told) break;
    told = RestoreOne(rel);
  }
  if (told) {
    // The restore's own changes.
    changed.clear();
    told = g_watch.Take(changed);
  }
  if (!told) {
    RestoreAll();
    g_watch.Start();
  }
}

void CopyTemplate() {
  std::error_code ec;
  fs::remove_all(g_work, ec);
  fs::copy(g_template, g_work, fs::copy_options::recursive, ec);
  if (ec) Broken("cannot copy the host root");
  g_templateFiles.clear();
  g_templateFolders.clear();
  for (const auto& entry : fs::recursive_directory_iterator(g_template)) {
    const std::string rel = entry.path().string().substr(g_template.size() + 1);
    if (entry.is_symlink()) continue;
    if (entry.is_regular_file()) g_templateFiles.insert(rel);
    if (entry.is_directory()) g_templateFolders.insert(rel);
  }
  g_watch.Start();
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
