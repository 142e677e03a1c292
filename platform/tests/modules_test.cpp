#include "platform/modules.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "testsupport/host_fixture.h"

namespace {

std::string BuiltTestModule() { return TestBuildDir() + "/modules/testres.so"; }

int Counter(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}

std::u16string FileNameOf(HMODULE m) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, buf, MAX_PATH);
  return std::u16string(buf, n < MAX_PATH ? n : 0);
}

using AddFn = int (*)(int, int);

class ModuleTest : public HostTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(BuiltTestModule())) << BuiltTestModule();
    // Two spellings the loader must find: by the exact name and by stem + ".so".
    ASSERT_TRUE(HostInstallModule(BuiltTestModule(), u"C:\\Zelt\\Plugins", u"ZTRES.DLL"));
    ASSERT_TRUE(HostInstallModule(BuiltTestModule(), u"C:\\Zelt\\Plugins", u"Other.so"));
  }
};

TEST_F(ModuleTest, FindsFilesWithoutRegardToCaseAndByStem) {
  HMODULE exact = LoadLibraryW(u"c:\\zelt\\PLUGINS\\ztres.dll");
  ASSERT_NE(exact, nullptr) << GetLastError();
  EXPECT_EQ(FileNameOf(exact), u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  auto add = reinterpret_cast<AddFn>(GetProcAddress(exact, "ZeltTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);

  HMODULE stem = LoadLibraryW(u"C:\\Zelt\\Plugins\\OTHER.DLL");
  ASSERT_NE(stem, nullptr) << GetLastError();
  EXPECT_NE(stem, exact);
  EXPECT_EQ(FileNameOf(stem), u"C:\\Zelt\\Plugins\\OTHER.DLL");
  EXPECT_EQ(GetModuleHandleW(u"other.dll"), stem);
  EXPECT_EQ(GetModuleHandleW(u"C:\\ZELT\\plugins\\Other"), stem);
  EXPECT_TRUE(FreeLibrary(stem));
  EXPECT_TRUE(FreeLibrary(exact));
  EXPECT_EQ(GetModuleHandleW(u"other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, MissingFilesExportsAndBadImages) {
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"C:\\Zelt\\Plugins\\Missing.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\No\\Such\\Folder\\ZTRES.DLL", ERROR_MOD_NOT_FOUND},
      {u"ZTRES.DLL", ERROR_MOD_NOT_FOUND},  // bare names are not looked for in other folders
      {u"C:\\Zelt\\Plugins\\Bad.dll", ERROR_BAD_EXE_FORMAT},
  };
  std::ofstream(root_.Host(u"C:\\Zelt\\Plugins\\Bad.dll")) << "not a library";
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr) << HostToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << HostToUtf8(c.name);
  }

  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(m, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // An export of a library the module depends on is not the module's own.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(m, "GetLastError"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(ModuleTest, BareNamesAreSearchedInTheSystemFolder) {
  ASSERT_TRUE(HostInstallModule(BuiltTestModule(), u"C:\\Windows\\System32", u"zsys.dll"));
  HMODULE m = LoadLibraryW(u"ZSYS");
  ASSERT_NE(m, nullptr) << GetLastError();
  EXPECT_EQ(FileNameOf(m), u"C:\\Windows\\System32\\zsys.dll");
  HMODULE a = LoadLibraryA("zSys.DLL");
  EXPECT_EQ(a, m);
  FreeLibrary(a);
  FreeLibrary(m);
}

TEST_F(ModuleTest, AttachRunsOnceAndTheLastFreeUnloads) {
  int attach = Counter("ZELT_TESTRES_ATTACH"), detach = Counter("ZELT_TESTRES_DETACH");
  HMODULE first = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  HMODULE second = LoadLibraryW(u"C:\\ZELT\\plugins\\ztres.DLL");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Counter("ZELT_TESTRES_ATTACH"), attach + 1);

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Counter("ZELT_TESTRES_DETACH"), detach);
  EXPECT_NE(GetProcAddress(first, "ZeltTestAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Counter("ZELT_TESTRES_DETACH"), detach + 1);

  HMODULE again = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Counter("ZELT_TESTRES_ATTACH"), attach + 2);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(ModuleTest, ModuleOfAnAddressIsTheLoadedModule) {
  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(m, nullptr);
  auto add = GetProcAddress(m, "ZeltTestAdd");
  EXPECT_EQ(HostModuleFromAddress(reinterpret_cast<const void*>(add)), m);
  // The handle the module asked for during its own attach is the same one.
  auto own = reinterpret_cast<HMODULE (*)()>(GetProcAddress(m, "ZeltTestOwnModule"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), m);
  EXPECT_EQ(FileNameOf(own()), u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  // The platform's own code belongs to the system module.
  HMODULE self = HostModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryW));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(FileNameOf(self), u"C:\\Windows\\System32\\kernel32.dll");
  FreeLibrary(m);
}

TEST_F(ModuleTest, SystemDllsAreThePlatformItself) {
  for (const char16_t* name : {u"KERNEL32.DLL", u"UserEnv.dll", u"winspool.drv", u"advapi32", u"gdi32.dll",
                               u"user32.dll", u"version.dll", u"C:\\Windows\\system32\\kernel32.dll"}) {
    HMODULE m = LoadLibraryW(name);
    ASSERT_NE(m, nullptr) << HostToUtf8(name);
    EXPECT_TRUE(FreeLibrary(m));
  }
  HMODULE spool = LoadLibraryW(u"WinSpool.drv");
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spool, "OpenPrinterW")), reinterpret_cast<void*>(&OpenPrinterW));
  EXPECT_EQ(GetProcAddress(spool, "NoSuchCall"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(FileNameOf(LoadLibraryW(u"USERENV.DLL")), u"C:\\Windows\\System32\\userenv.dll");
  EXPECT_EQ(GetModuleHandleW(u"userenv.dll"), LoadLibraryW(u"userenv"));
}

TEST_F(ModuleTest, MainProgramPath) {
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
  EXPECT_EQ(FileNameOf(nullptr), u"C:\\Windows\\System32\\spoolsv.exe");
  ASSERT_TRUE(HostSetFact("process.image", "C:\\Windows\\explorer.exe"));
  EXPECT_EQ(FileNameOf(GetModuleHandleW(nullptr)), u"C:\\Windows\\explorer.exe");
  HostSetMainModulePath(u"C:\\Windows\\splwow64.exe");
  EXPECT_EQ(FileNameOf(nullptr), u"C:\\Windows\\splwow64.exe");
  HostSetMainModulePath(u"");
}

TEST_F(ModuleTest, GetModuleFileNameCutsLikeWindows) {
  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(m, nullptr);
  const std::u16string path = u"C:\\Zelt\\Plugins\\ZTRES.DLL";
  const DWORD len = static_cast<DWORD>(path.size());
  struct Case {
    DWORD size;
    DWORD result;
    DWORD error;  // 0: not set
    DWORD chars;  // characters before the terminator
  } cases[] = {
      {len + 5, len, 0, len},
      {len + 1, len, 0, len},
      {len, len, ERROR_INSUFFICIENT_BUFFER, len - 1},
      {4, 4, ERROR_INSUFFICIENT_BUFFER, 3},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, 0},
      {0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
  };
  for (const auto& c : cases) {
    std::u16string buf(len + 8, u'#');
    SetLastError(0);
    DWORD r = GetModuleFileNameW(m, buf.data(), c.size);
    SCOPED_TRACE("size " + std::to_string(c.size));
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.size == 0) {
      EXPECT_EQ(buf[0], u'#');
      continue;
    }
    EXPECT_EQ(buf.substr(0, c.chars), path.substr(0, c.chars));
    EXPECT_EQ(buf[c.chars], 0);
    EXPECT_EQ(buf[c.size], u'#');  // nothing past the buffer
  }
  FreeLibrary(m);
  SetLastError(0);
  WCHAR out[8];
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&out), out, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, LoadStringFollowsTheWindowsRules) {
  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(m, nullptr);
  struct Case {
    UINT id;
    int cch;
    int result;
    const char16_t* text;
    DWORD error;  // checked when the result is 0
  } cases[] = {
      {1, 32, 5, u"Hello", 0},
      {2, 11, 10, u"Paper size", 0},
      {2, 10, 9, u"Paper siz", 0},
      {2, 6, 5, u"Paper", 0},
      {2, 1, 0, u"", 0},
      {1000, 8, 5, u"Gr\u00FC\u00DFe", 0},
      {3, 32, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // an empty string reads as missing
      {999, 32, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " cch " + std::to_string(c.cch));
    std::u16string buf(40, u'#');
    SetLastError(0);
    int r = LoadStringW(m, c.id, buf.data(), c.cch);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(std::u16string(buf.c_str()), c.text);
    EXPECT_EQ(buf[c.cch], u'#');
    if (r == 0 && c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }

  // cchMax 0: a read-only pointer to the string itself and its length.
  const WCHAR* ptr = nullptr;
  ASSERT_EQ(LoadStringW(m, 2, reinterpret_cast<LPWSTR>(&ptr), 0), 10);
  ASSERT_NE(ptr, nullptr);
  EXPECT_EQ(std::u16string(ptr, 10), u"Paper size");

  // A module without a string table.
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(LoadLibraryW(u"user32.dll"), 1, buf, 8), 0);
  FreeLibrary(m);
}

TEST_F(ModuleTest, InjectedFaultsFailTheCallWithTheSetError) {
  constexpr DWORD kErr = 1450;
  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  ASSERT_NE(m, nullptr);
  WCHAR buf[64];

  HostFaultSet("LoadLibraryW", 1, kErr);
  EXPECT_EQ(LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), kErr);
  HostFaultSet("GetProcAddress", 1, kErr);
  EXPECT_EQ(GetProcAddress(m, "ZeltTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), kErr);
  HostFaultSet("LoadStringW", 1, kErr);
  EXPECT_EQ(LoadStringW(m, 1, buf, 64), 0);
  EXPECT_EQ(GetLastError(), kErr);
  HostFaultSet("GetModuleFileNameW", 1, kErr);
  EXPECT_EQ(GetModuleFileNameW(m, buf, 64), 0u);
  EXPECT_EQ(GetLastError(), kErr);

  // Each fault fired once; the calls work again.
  EXPECT_NE(GetProcAddress(m, "ZeltTestAdd"), nullptr);
  EXPECT_EQ(LoadStringW(m, 1, buf, 64), 5);
  FreeLibrary(m);
}

// A record of a module can outlive its library when something else held the
// library past the last FreeLibrary, and a library loaded later may be keyed
// as that record. Whatever file is loaded next under the name, its handle
// gives that file's strings, never those of the library that went.
TEST_F(ModuleTest, AModuleLoadedAgainReadsItsOwnResources) {
  const std::string strings = BuiltTestModule();
  const std::string none = TestBuildDir() + "/modules/testui.so";
  ASSERT_TRUE(std::filesystem::exists(none)) << none;
  for (int round = 0; round < 12; ++round) {
    const bool withStrings = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(HostInstallModule(withStrings ? strings : none, u"C:\\Zelt\\Plugins", u"SWAP.DLL"));
    HMODULE m = LoadLibraryW(u"C:\\Zelt\\Plugins\\SWAP.DLL");
    ASSERT_NE(m, nullptr);
    WCHAR text[16] = {u'#'};
    EXPECT_EQ(LoadStringW(m, 1, text, 16), withStrings ? 5 : 0);
    EXPECT_EQ(std::u16string(text), withStrings ? u"Hello" : u"");
    // Another holder keeps the library mapped past the last FreeLibrary,
    // then lets it go.
    std::string host;
    ASSERT_TRUE(HostMapPath(u"C:\\Zelt\\Plugins\\SWAP.DLL", host));
    void* holder = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    dlclose(holder);
  }
}

// Names of the symbols an ELF file defines with the GNU "unique" binding, read
// from its dynamic symbol table; "unreadable" when the file is no 64-bit ELF
// image with sound tables.
std::vector<std::string> UniqueSymbols(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> unreadable{"unreadable"};
  auto fits = [&](uint64_t off, uint64_t len) { return off <= image.size() && len <= image.size() - off; };
  Elf64_Ehdr eh;
  if (!fits(0, sizeof eh)) return unreadable;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr)))
    return unreadable;
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, image.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    if (sym.sh_link >= eh.e_shnum || sym.sh_entsize != sizeof(Elf64_Sym) || !fits(sym.sh_offset, sym.sh_size))
      return unreadable;
    const Elf64_Shdr str = section(sym.sh_link);
    if (!fits(str.sh_offset, str.sh_size)) return unreadable;
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, image.data() + sym.sh_offset + off, sizeof s);
      if (ELF64_ST_BIND(s.st_info) != STB_GNU_UNIQUE || s.st_shndx == SHN_UNDEF) continue;
      if (s.st_name >= str.sh_size) return unreadable;
      const char* name = image.data() + str.sh_offset + s.st_name;
      names.emplace_back(name, strnlen(name, str.sh_size - s.st_name));
    }
  }
  return names;
}

// glibc keeps a library loaded for good once a symbol of it with the "unique"
// binding is the first of its name in the process, which depends on what the
// program around it defines, and so differs from build to build. No module
// the driver loads by name may have one, and each one's last FreeLibrary
// unloads it.
TEST_F(ModuleTest, EveryBuiltModuleDefinesNoUniqueSymbolAndUnloadsOnItsLastFree) {
  // Each built library with the file name it is loaded by: the three driver
  // DLLs under their own names, every stand-in module as its stem.
  std::vector<std::pair<std::filesystem::path, std::u16string>> modules;
  for (const auto& entry : std::filesystem::directory_iterator(TestBuildDir() + "/modules")) {
    if (entry.path().extension() == ".so")
      modules.emplace_back(entry.path(), HostToUtf16(entry.path().stem().string()) + u".DLL");
  }
  std::sort(modules.begin(), modules.end());
  const std::pair<const char*, const char16_t*> drivers[] = {
      {"/ui/libzeltui.so", u"ZELTUI.DLL"},
      {"/render/libzeltgr.so", u"ZELTGR.DLL"},
      {"/api/libzeltexc.so", u"ZELTEXC6.DLL"},
  };
  for (const auto& [file, dll] : drivers) {
    const std::filesystem::path path = TestBuildDir() + file;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    if (std::filesystem::exists(path)) modules.emplace_back(path, dll);
  }
  // The job-control, spool-filter, bidirectional and resource stand-ins at least.
  for (const char* needed : {"vrkjc64.so", "zeltflt6.so", "zeltlink64.so", "ZELTRSUS.so", "testres.so"}) {
    EXPECT_TRUE(std::filesystem::exists(TestBuildDir() + "/modules/" + needed)) << needed;
  }
  for (const auto& [path, file] : modules) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    std::string unique;
    for (const std::string& s : UniqueSymbols(path.string())) unique += s + " ";
    EXPECT_EQ(unique, "");

    const std::u16string winName = u"C:\\Zelt\\Unload\\" + file;
    ASSERT_TRUE(HostInstallModule(path.string(), u"C:\\Zelt\\Unload", file));
    HMODULE m = LoadLibraryW(winName.c_str());
    EXPECT_NE(m, nullptr) << GetLastError();
    if (m == nullptr) continue;
    std::string host;
    ASSERT_TRUE(HostMapPath(winName, host));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(GetModuleHandleW(winName.c_str()), nullptr);
    void* still = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library stays mapped after its last FreeLibrary";
    if (still) dlclose(still);
  }
}

}  // namespace

TEST_F(ModuleTest, TheLoadJournalKeepsEveryLoadWithItsFlagsWhileOn) {
  HMODULE before = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");  // the journal is off
  HostModuleLoadJournalEnable(true);
  HMODULE plain = LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL");
  HMODULE data = LoadLibraryExW(u"C:\\Zelt\\Plugins\\other.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(LoadLibraryW(u"C:\\Zelt\\Plugins\\none.dll"), nullptr);
  EXPECT_EQ(LoadLibraryA("C:\\Zelt\\Plugins\\ZTRES.DLL"), plain);
  const auto loads = HostModuleLoadJournalTake();
  struct Want {
    std::u16string name;
    DWORD flags;
    bool loaded;
  } want[] = {{u"C:\\Zelt\\Plugins\\ZTRES.DLL", 0, true},
              {u"C:\\Zelt\\Plugins\\other.dll", LOAD_LIBRARY_AS_DATAFILE, true},
              {u"C:\\Zelt\\Plugins\\none.dll", 0, false},
              {u"C:\\Zelt\\Plugins\\ZTRES.DLL", 0, true}};
  ASSERT_EQ(loads.size(), std::size(want));
  for (size_t i = 0; i < loads.size(); ++i) {
    EXPECT_EQ(loads[i].name, want[i].name) << i;
    EXPECT_EQ(loads[i].flags, want[i].flags) << i;
    EXPECT_EQ(loads[i].loaded, want[i].loaded) << i;
  }
  EXPECT_TRUE(HostModuleLoadJournalTake().empty());
  HostModuleLoadJournalEnable(false);
  FreeLibrary(LoadLibraryW(u"C:\\Zelt\\Plugins\\ZTRES.DLL"));
  EXPECT_TRUE(HostModuleLoadJournalTake().empty());
  for (HMODULE m : {before, plain, plain, data}) FreeLibrary(m);
}

namespace {

// The stand-in spool filter's sinks: every write is taken whole whatever
// the sink; "file" appends the bytes to the job's file, "memory" keeps them
// for the caller, and "none" keeps them nowhere, so that a document larger
// than memory can be printed (a fuzzed devmode of 25600 copies made one).
TEST_F(ModuleTest, TheStandInFiltersSinksTakeEveryWriteAndKeepOnlyWhatTheyAreFor) {
  using StartDocFn = uint64_t (*)(HANDLE, DWORD);
  using WriteFn = BOOL (*)(uint64_t, const void*, uint32_t, uint32_t*);
  using EndFn = BOOL (*)(uint64_t);
  using SinkFn = size_t (*)(const uint8_t**);
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltflt6.so", u"C:\\Zelt\\Filter", u"ZELTFLT6.DLL"));
  HMODULE m = LoadLibraryW(u"C:\\Zelt\\Filter\\ZELTFLT6.DLL");
  ASSERT_NE(m, nullptr) << GetLastError();
  auto start = reinterpret_cast<StartDocFn>(GetProcAddress(m, "DrvSplStartDoc"));
  auto write = reinterpret_cast<WriteFn>(GetProcAddress(m, "DrvSplWritePrinter"));
  auto end = reinterpret_cast<EndFn>(GetProcAddress(m, "DrvSplEndDoc"));
  auto sink = reinterpret_cast<SinkFn>(GetProcAddress(m, "ZeltFltMemorySink"));
  ASSERT_TRUE(start && write && end && sink);
  struct Case {
    const char* sink;
    DWORD jobId;
    size_t kept;     // in memory
    size_t inFile;   // in the job's file
  } cases[] = {
      {"memory", 7, 3 * 4096, 0}, {"none", 8, 0, 0}, {"file", 9, 0, 3 * 4096}, {"memory", 10, 3 * 4096, 0},
  };
  const std::vector<uint8_t> block(4096, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sink);
    ASSERT_TRUE(HostSetFact("zeltflt.sink", c.sink));
    const uint64_t handle = start(nullptr, c.jobId);
    for (int i = 0; i < 3; ++i) {
      uint32_t written = 0;
      EXPECT_TRUE(write(handle, block.data(), static_cast<uint32_t>(block.size()), &written));
      EXPECT_EQ(written, block.size());
    }
    EXPECT_TRUE(end(handle));
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(sink(&bytes), c.kept);
    if (c.kept > 0) {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(bytes[c.kept - 1], 0x5A);
    }
    const std::string job = HostRootDir() + "/host/jobs/job-" + std::to_string(c.jobId) + ".zjob";
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(job, ec);
    EXPECT_EQ(ec ? 0 : size, c.inFile);
  }
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
