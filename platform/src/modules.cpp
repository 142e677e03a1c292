// Module loading over dlopen. Each loaded library has one record, found by
// its link map (the identity dlopen gives a library however it is named);
// every LoadLibrary reference holds one dlopen reference, so the library's
// constructors and destructors (its process attach and detach) run once, at
// the first load and at the last FreeLibrary.
#include "platform/modules.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "host_store.h"
#include "module_table.h"
#include "platform/host.h"
#include "platform/spooler.h"

namespace {

namespace fs = std::filesystem;
using hoststore::EqualNoCase;

enum class Kind { Library, System, Main };

struct ModuleRecord {
  Kind kind = Kind::Library;
  void* dl = nullptr;           // dlopen handle
  const void* key = nullptr;    // link map of the library
  std::u16string winPath;
  std::string hostPath;
  int refs = 0;                 // LoadLibrary references, one dlopen reference each
  bool resourcesLooked = false;
  const ZeltResourceTable* resources = nullptr;
};

struct ModuleTable {
  std::mutex lock;
  std::vector<ModuleRecord*> records;
  std::u16string mainPath;
  bool mainPathSet = false;
};

// Never destroyed: libraries may ask for their module during their own
// destructors at process exit.
ModuleTable& Table() {
  static auto* table = new ModuleTable();
  return *table;
}

constexpr const char16_t* kSystemNames[] = {
    u"kernel32.dll", u"advapi32.dll", u"userenv.dll",  u"winspool.drv", u"user32.dll",   u"gdi32.dll",
    u"version.dll",  u"ntdll.dll",    u"compstui.dll", u"comctl32.dll", u"comdlg32.dll", u"shell32.dll",
    u"crypt32.dll",  u"ole32.dll",
};
constexpr char16_t kSystemFolder[] = u"C:\\Windows\\System32";
constexpr char16_t kWindowsFolder[] = u"C:\\Windows";

const char16_t* SystemName(std::u16string_view file) {
  for (const char16_t* n : kSystemNames)
    if (EqualNoCase(file, n)) return n;
  return nullptr;
}

// A test takes a system DLL off the machine with the host fact
// "system.absent": names separated by commas ("compstui.dll").
bool SystemAbsent(const char16_t* name) {
  const std::u16string list = HostToUtf16(HostGetFact("system.absent"));
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u',', start);
    if (end == std::u16string::npos) end = list.size();
    if (end > start && EqualNoCase(std::u16string_view(list).substr(start, end - start), name)) return true;
    start = end + 1;
  }
  return false;
}

const void* LinkMapOf(void* dl) {
  link_map* lm = nullptr;
  if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0) return nullptr;
  return lm;
}

const void* LinkMapAt(const void* address, std::string* file) {
  Dl_info info{};
  link_map* lm = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm) return nullptr;
  if (file) *file = info.dli_fname ? info.dli_fname : "";
  return lm;
}

// The platform library itself: the system DLLs resolve to it.
struct Self {
  void* dl = nullptr;
  const void* key = nullptr;
};
const Self& PlatformSelf() {
  static const Self self = [] {
    Self s;
    std::string file;
    s.key = LinkMapAt(reinterpret_cast<const void*>(&LoadLibraryW), &file);
    if (!file.empty()) s.dl = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return s;
  }();
  return self;
}

const Self& MainSelf() {
  static const Self self = [] {
    Self s;
    s.dl = dlopen(nullptr, RTLD_NOW);
    s.key = LinkMapOf(s.dl);
    return s;
  }();
  return self;
}

bool IsLive(ModuleRecord* r) {
  auto& recs = Table().records;
  return std::find(recs.begin(), recs.end(), r) != recs.end();
}

// Caller holds the table lock.
ModuleRecord* MainRecord() {
  for (ModuleRecord* r : Table().records)
    if (r->kind == Kind::Main) return r;
  auto* r = new ModuleRecord();
  r->kind = Kind::Main;
  r->dl = MainSelf().dl;
  r->key = MainSelf().key;
  Table().records.push_back(r);
  return r;
}

// Caller holds the table lock. `name` is one of kSystemNames.
ModuleRecord* SystemRecord(const char16_t* name) {
  std::u16string path = std::u16string(kSystemFolder) + u"\\" + name;
  for (ModuleRecord* r : Table().records)
    if (r->kind == Kind::System && r->winPath == path) return r;
  auto* r = new ModuleRecord();
  r->kind = Kind::System;
  r->dl = PlatformSelf().dl;
  r->key = PlatformSelf().key;
  r->winPath = path;
  Table().records.push_back(r);
  return r;
}

// A record that holds no reference may have outlived the library it was
// made for: the link map it is keyed by can belong to a library loaded
// since, even from another file. Such a record takes what it tells of its
// module afresh, the resource table included, which would otherwise still
// point into the mapping of the library that went.
void Rebind(ModuleRecord* rec, const std::string& hostPath, const std::u16string& winPath) {
  rec->hostPath = hostPath;
  rec->winPath = winPath;
  rec->resourcesLooked = false;
  rec->resources = nullptr;
}

ModuleRecord* LibraryByKey(const void* key) {
  for (ModuleRecord* r : Table().records)
    if (r->kind == Kind::Library && r->key == key) return r;
  return nullptr;
}

std::u16string MainPath() {
  {
    std::lock_guard<std::mutex> hold(Table().lock);
    if (Table().mainPathSet) return Table().mainPath;
  }
  return HostToUtf16(HostGetFact("process.image", "C:\\Windows\\System32\\spoolsv.exe"));
}

// ---- name resolution ----------------------------------------------------

struct Resolved {
  const char16_t* system = nullptr;
  std::string hostPath;
  // The folder the file was found in (host and Windows forms) and the name
  // the Windows path ends in; WinPath spells it out, only when a module
  // record takes it.
  std::string hostFolder;
  std::u16string winFolder;
  std::u16string winName;

  // The path as the disk spells it, as Windows reports it.
  std::u16string WinPath() const {
    std::u16string folder = hoststore::WindowsPathOf(hostFolder);
    if (folder.empty()) folder = winFolder;
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    return folder + winName;
  }
};

size_t LastSeparator(std::u16string_view s) {
  size_t a = s.find_last_of(u"\\/");
  return a;
}

// Windows appends ".dll" to a file name without an extension; a trailing
// dot means "no extension".
std::u16string WithExtension(std::u16string file) {
  if (!file.empty() && file.back() == u'.') {
    file.pop_back();
    return file;
  }
  if (file.find(u'.') == std::u16string::npos) file += u".dll";
  return file;
}

std::u16string AbsoluteFolder(std::u16string folder) {
  for (char16_t& c : folder)
    if (c == u'/') c = u'\\';
  if (folder.size() >= 2 && folder[1] == u':') return folder;
  if (folder.size() >= 2 && folder[0] == u'\\' && folder[1] == u'\\') return folder;
  if (!folder.empty() && folder[0] == u'\\') return u"C:" + folder;
  return u"C:\\" + folder;
}

// Looks for `file` (or its stem with ".so") in a Windows folder.
bool FindInFolder(const std::u16string& winFolder, const std::u16string& file, Resolved& out) {
  std::string dir;
  if (!HostMapPath(winFolder, dir)) return false;
  size_t dot = file.rfind(u'.');
  std::u16string soName = (dot == std::u16string::npos ? file : file.substr(0, dot)) + u".so";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::string exact, bySo;
  std::u16string exactName;
  // Only the entries whose names match are looked at further: the first
  // regular file of each name (a link counts by what it points to).
  while (dirent* e = ::readdir(d)) {
    std::u16string name = HostToUtf16(e->d_name);
    const bool asFile = exact.empty() && EqualNoCase(name, file);
    const bool asSo = !asFile && bySo.empty() && EqualNoCase(name, soName);
    if (!asFile && !asSo) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (asFile) {
      exact = full;
      exactName = name;
    } else {
      bySo = full;
    }
  }
  ::closedir(d);
  if (exact.empty() && bySo.empty()) return false;
  // A file found by its ".so" stem keeps the name it was asked for.
  out.hostPath = exact.empty() ? bySo : exact;
  out.hostFolder = dir;
  out.winFolder = winFolder;
  out.winName = exact.empty() ? file : exactName;
  return true;
}

bool Resolve(std::u16string_view name, Resolved& out) {
  size_t sep = LastSeparator(name);
  std::u16string file = WithExtension(std::u16string(sep == std::u16string_view::npos ? name : name.substr(sep + 1)));
  if (file.empty()) return false;
  if (sep == std::u16string_view::npos) {
    if ((out.system = SystemName(file))) return true;
    return FindInFolder(kSystemFolder, file, out) || FindInFolder(kWindowsFolder, file, out);
  }
  std::u16string folder = AbsoluteFolder(std::u16string(name.substr(0, sep)));
  if (EqualNoCase(folder, kSystemFolder) && (out.system = SystemName(file))) return true;
  return FindInFolder(folder, file, out);
}

DWORD ErrorOfDlerror(const char* text) {
  if (!text) return ERROR_MOD_NOT_FOUND;
  if (std::strstr(text, "undefined symbol")) return ERROR_PROC_NOT_FOUND;
  if (std::strstr(text, "cannot open shared object file")) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// Windows-1252 bytes 0x80..0x9F; the others are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The module's own export (not one of a library it depends on).
void* OwnSymbol(const ModuleRecord* r, const char* name) {
  if (!r->dl) return nullptr;
  dlerror();
  void* sym = dlsym(r->dl, name);
  if (!sym) return nullptr;
  if (LinkMapAt(sym, nullptr) != r->key) return nullptr;
  return sym;
}

// Every LoadLibraryW/ExW call of this process, when the journal is on.
struct LoadJournal {
  std::mutex lock;
  bool on = false;
  std::vector<HostModuleLoadRecord> records;
};
LoadJournal& Journal() {
  static auto* journal = new LoadJournal();
  return *journal;
}
void JournalLoad(LPCWSTR name, DWORD flags, HMODULE module) {
  LoadJournal& j = Journal();
  std::lock_guard<std::mutex> hold(j.lock);
  if (!j.on) return;
  j.records.push_back({name != nullptr ? std::u16string(name) : std::u16string(), flags, module != nullptr});
}

HMODULE LoadLibraryCore(LPCWSTR lpLibFileName) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Resolved r;
  if (!Resolve(lpLibFileName, r)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (r.system && SystemAbsent(r.system)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (r.system) {
    std::lock_guard<std::mutex> hold(Table().lock);
    ModuleRecord* rec = SystemRecord(r.system);
    ++rec->refs;
    return reinterpret_cast<HMODULE>(rec);
  }
  // Not under the table lock: the library's constructors may call us.
  void* dl = dlopen(r.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ErrorOfDlerror(dlerror()));
    return nullptr;
  }
  const void* key = LinkMapOf(dl);
  std::lock_guard<std::mutex> hold(Table().lock);
  ModuleRecord* rec = LibraryByKey(key);
  if (!rec) {
    rec = new ModuleRecord();
    rec->key = key;
    Table().records.push_back(rec);
  }
  if (rec->refs == 0) Rebind(rec, r.hostPath, r.WinPath());
  rec->dl = dl;
  ++rec->refs;
  return reinterpret_cast<HMODULE>(rec);
}

}  // namespace

extern "C" HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  DWORD err;
  if (HostFaultHit("LoadLibraryW", &err)) {
    SetLastError(err);
    JournalLoad(lpLibFileName, 0, nullptr);
    return nullptr;
  }
  HMODULE module = LoadLibraryCore(lpLibFileName);
  JournalLoad(lpLibFileName, 0, module);
  return module;
}

extern "C" HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  DWORD err;
  if (HostFaultHit("LoadLibraryExW", &err)) {
    SetLastError(err);
    return nullptr;
  }
  if (hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    JournalLoad(lpLibFileName, dwFlags, nullptr);
    return nullptr;
  }
  HMODULE module = LoadLibraryCore(lpLibFileName);
  JournalLoad(lpLibFileName, dwFlags, module);
  return module;
}

extern "C" HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  DWORD err;
  if (HostFaultHit("LoadLibraryA", &err)) {
    SetLastError(err);
    return nullptr;
  }
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide;
  for (const char* p = lpLibFileName; *p; ++p) {
    auto b = static_cast<unsigned char>(*p);
    wide.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  }
  return LoadLibraryW(wide.c_str());
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  DWORD err;
  if (HostFaultHit("GetProcAddress", &err)) {
    SetLastError(err);
    return nullptr;
  }
  ModuleRecord copy;
  {
    std::lock_guard<std::mutex> hold(Table().lock);
    auto* rec = hModule ? reinterpret_cast<ModuleRecord*>(hModule) : MainRecord();
    if (!IsLive(rec)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    copy.dl = rec->dl;
    copy.key = rec->key;
  }
  // Export ordinals are not supported.
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = OwnSymbol(&copy, lpProcName);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

extern "C" BOOL FreeLibrary(HMODULE hLibModule) {
  DWORD err;
  if (HostFaultHit("FreeLibrary", &err)) {
    SetLastError(err);
    return FALSE;
  }
  void* dl = nullptr;
  std::string hostPath;
  auto* rec = reinterpret_cast<ModuleRecord*>(hLibModule);
  {
    std::lock_guard<std::mutex> hold(Table().lock);
    if (!rec || !IsLive(rec)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (rec->refs == 0) return TRUE;  // a handle that holds no reference (GetModuleHandleW)
    --rec->refs;
    if (rec->kind != Kind::Library) return TRUE;
    dl = rec->dl;
    hostPath = rec->hostPath;
  }
  // Not under the table lock: the library's destructors may call us.
  dlclose(dl);
  bool stillLoaded = false;
  if (void* probe = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    stillLoaded = LinkMapOf(probe) == rec->key;
    dlclose(probe);
  }
  std::lock_guard<std::mutex> hold(Table().lock);
  if (!stillLoaded && IsLive(rec) && rec->refs == 0) {
    auto& recs = Table().records;
    recs.erase(std::find(recs.begin(), recs.end(), rec));
    delete rec;
  }
  return TRUE;
}

extern "C" DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  DWORD err;
  if (HostFaultHit("GetModuleFileNameW", &err)) {
    SetLastError(err);
    return 0;
  }
  std::u16string path;
  if (!hModule) {
    path = MainPath();
  } else {
    std::lock_guard<std::mutex> hold(Table().lock);
    auto* rec = reinterpret_cast<ModuleRecord*>(hModule);
    if (!IsLive(rec)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = rec->kind == Kind::Main ? std::u16string() : rec->winPath;
  }
  if (path.empty()) path = MainPath();
  if (nSize == 0 || !lpFilename) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  DWORD err;
  if (HostFaultHit("GetModuleHandleW", &err)) {
    SetLastError(err);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(Table().lock);
  if (!lpModuleName) return reinterpret_cast<HMODULE>(MainRecord());
  std::u16string_view name(lpModuleName);
  size_t sep = LastSeparator(name);
  std::u16string file = WithExtension(std::u16string(sep == std::u16string_view::npos ? name : name.substr(sep + 1)));
  if (sep == std::u16string_view::npos) {
    if (const char16_t* sys = SystemName(file)) return reinterpret_cast<HMODULE>(SystemRecord(sys));
  } else {
    std::u16string folder = AbsoluteFolder(std::u16string(name.substr(0, sep)));
    if (EqualNoCase(folder, kSystemFolder))
      if (const char16_t* sys = SystemName(file)) return reinterpret_cast<HMODULE>(SystemRecord(sys));
  }
  std::u16string full = sep == std::u16string_view::npos
                            ? std::u16string()
                            : AbsoluteFolder(std::u16string(name.substr(0, sep))) + u"\\" + file;
  for (ModuleRecord* r : Table().records) {
    if (r->kind != Kind::Library) continue;
    if (!full.empty()) {
      if (EqualNoCase(r->winPath, full)) return reinterpret_cast<HMODULE>(r);
      continue;
    }
    size_t s = LastSeparator(r->winPath);
    std::u16string_view own = std::u16string_view(r->winPath).substr(s == std::u16string::npos ? 0 : s + 1);
    if (EqualNoCase(own, file)) return reinterpret_cast<HMODULE>(r);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE HostModuleFromAddress(const void* address) {
  std::string file;
  const void* key = LinkMapAt(address, &file);
  if (!key) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(Table().lock);
  if (key == MainSelf().key) return reinterpret_cast<HMODULE>(MainRecord());
  if (key == PlatformSelf().key) return reinterpret_cast<HMODULE>(SystemRecord(kSystemNames[0]));
  std::u16string winPath = hoststore::WindowsPathOf(file);
  if (winPath.empty()) winPath = HostDriverFolder() + HostToUtf16(fs::path(file).filename().string());
  if (ModuleRecord* r = LibraryByKey(key)) {
    if (r->refs == 0) Rebind(r, file, winPath);
    return reinterpret_cast<HMODULE>(r);
  }
  auto* r = new ModuleRecord();
  r->key = key;
  r->dl = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (r->dl) dlclose(r->dl);  // only its identity is needed; it stays valid while the library is loaded
  r->hostPath = file;
  r->winPath = winPath;
  Table().records.push_back(r);
  return reinterpret_cast<HMODULE>(r);
}

void HostSetMainModulePath(std::u16string_view winPath) {
  std::lock_guard<std::mutex> hold(Table().lock);
  Table().mainPath = std::u16string(winPath);
  Table().mainPathSet = !winPath.empty();
}

bool HostInstallModule(const std::string& hostFilePath, std::u16string_view winFolder, std::u16string_view winName) {
  std::u16string target(winFolder);
  if (!target.empty() && target.back() != u'\\') target.push_back(u'\\');
  target += winName;
  std::string host;
  if (!HostMapPath(target, host)) return false;
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  if (ec) return false;
  fs::copy_file(hostFilePath, host, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

const ZeltResourceTable* HostModuleResources(HMODULE module, bool* known) {
  std::lock_guard<std::mutex> hold(Table().lock);
  auto* rec = module ? reinterpret_cast<ModuleRecord*>(module) : MainRecord();
  if (!IsLive(rec)) {
    if (known) *known = false;
    return nullptr;
  }
  if (known) *known = true;
  if (!rec->resourcesLooked) {
    rec->resourcesLooked = true;
    auto get = reinterpret_cast<ZeltGetResourcesFn>(OwnSymbol(rec, ZELT_RESOURCE_EXPORT));
    const ZeltResourceTable* t = get ? get() : nullptr;
    // A table the module built differently from us is not used.
    if (t && t->size >= ZELT_RESOURCE_TABLE_STRINGS_SIZE && t->version >= 1 && t->stringCount <= 0x10000 &&
        (t->stringCount == 0 || t->strings))
      rec->resources = t;
  }
  return rec->resources;
}

void HostModuleLoadJournalEnable(bool on) {
  LoadJournal& j = Journal();
  std::lock_guard<std::mutex> hold(j.lock);
  j.on = on;
  j.records.clear();
}

std::vector<HostModuleLoadRecord> HostModuleLoadJournalTake() {
  LoadJournal& j = Journal();
  std::lock_guard<std::mutex> hold(j.lock);
  std::vector<HostModuleLoadRecord> out;
  out.swap(j.records);
  return out;
}
