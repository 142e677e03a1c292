// What the host keeps of its files between reads, and when it looks again:
// facts that cannot change while a process runs are read once per process
// (again after this process sets one, or under another root); within one
// host call the printer's files, the fact file, profile files and missing
// registry keys are looked at once, and again after a write by this process
// or a wait that another holder of a lock could have changed things under
// (a mutex another thread or process held since this thread last did);
// outside a call, every read sees what another process changed just before.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/text.h"
#include "testsupport/host_fixture.h"
#include "testsupport/sample_printer.h"

namespace {

constexpr DWORD kRegBinary = 3;
constexpr const char16_t* kIni = u"C:\\Windows\\HostCallTest.ini";

bool SetIniValue(uint32_t v) {
  return WritePrivateProfileStringW(u"Test", u"Round", HostToUtf16(std::to_string(v)).c_str(), kIni) != FALSE;
}
uint32_t IniValue() { return GetPrivateProfileIntW(u"Test", u"Round", 0, kIni); }

HANDLE OpenSample() {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string n = kHostSamplePrinterName;
  return OpenPrinterW(n.data(), &h, &defaults) ? h : nullptr;
}

// Runs the step in a child process and waits for it.
bool InChild(const std::function<bool()>& step) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(step() ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DWORD MajorVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) ? info.dwMajorVersion : 0;
}

// The ANSI code page's reading of byte 0x80: U+20AC in 1252, U+0402 in 1251.
char16_t AnsiOf80() {
  const char byte = static_cast<char>(0x80);
  char16_t out = 0;
  return MultiByteToWideChar(CP_ACP, 0, &byte, 1, &out, 1) == 1 ? out : 0;
}

class HostFixedFactsTest : public HostTest {};

TEST_F(HostFixedFactsTest, AFixedFactIsSeenAgainAfterThisProcessSetsItOrUnderAnotherRoot) {
  struct Case {
    const char* change;
    std::function<bool()> act;
    DWORD major;
    char16_t ansi80;
  } cases[] = {
      {"set by this process", [] { return HostSetFact("os.major", "5") && HostSetFact("acp", "1251"); }, 5, 0x0402},
      {"set back by this process", [] { return HostSetFact("os.major", "10") && HostSetFact("acp", "1252"); }, 10,
       0x20AC},
      // A running process keeps the version and code page it started with,
      // as on Windows.
      {"set by another process", [] { return InChild([] { return HostSetFact("os.major", "4"); }); }, 10, 0x20AC},
      {"another root", [] { return true; }, 6, 0x20AC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    (void)MajorVersion();  // read before the change
    (void)AnsiOf80();
    if (std::string(c.change) == "another root") {
      TempHostRoot other;  // the default facts: version 6.1, code page 1252
      EXPECT_EQ(MajorVersion(), c.major);
      EXPECT_EQ(AnsiOf80(), c.ansi80);
      continue;
    }
    ASSERT_TRUE(c.act());
    EXPECT_EQ(MajorVersion(), c.major);
    EXPECT_EQ(AnsiOf80(), c.ansi80);
  }
  // Facts that may change while a process runs are read anew.
  ASSERT_TRUE(InChild([] { return HostSetFact("user.name", "Other"); }));
  EXPECT_EQ(HostGetFact("user.name"), "Other");
}

class HostCallTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    printer_ = OpenSample();
    ASSERT_NE(printer_, nullptr);
    ASSERT_TRUE(SetValue(printer_, 1));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  static bool SetValue(HANDLE printer, uint32_t v) {
    std::u16string name = u"Round";
    return SetPrinterDataW(printer, name.data(), kRegBinary, reinterpret_cast<BYTE*>(&v), 4) == ERROR_SUCCESS;
  }
  uint32_t Value() const {
    std::u16string name = u"Round";
    uint32_t v = 0;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer_, name.data(), &type, reinterpret_cast<BYTE*>(&v), 4, &needed) == ERROR_SUCCESS
               ? v
               : 0;
  }
  DWORD Status() const {
    DWORD size = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size < sizeof(PRINTER_INFO_2W) || !GetPrinterW(printer_, 2, info.data(), size, &size)) return 0xFFFFFFFF;
    PRINTER_INFO_2W p2;
    std::memcpy(&p2, info.data(), sizeof p2);
    return p2.Status;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(HostCallTest, InACallAFileIsLookedAtOnceUntilAWriteOrAWait) {
  // After `then`, the call sees the new printer data, status and fact only
  // when `seen`.
  // MutexTaken: the writer holds the mutex for its write, then this thread
  // takes it. MutexTakenAgain: this thread held the mutex last, before the
  // write, and takes it again; no one else held it in between.
  enum class Then { Nothing, MutexTaken, MutexTakenAgain, CallEnds, RenewAsked };
  enum class By { ThisThread, AnotherThread, AnotherProcess };
  struct Case {
    const char* what;
    By by;
    Then then;
    bool seen;
  } cases[] = {
      {"written by this process", By::ThisThread, Then::Nothing, true},
      {"written by another thread of this process", By::AnotherThread, Then::Nothing, true},
      {"written by another process", By::AnotherProcess, Then::Nothing, false},
      {"written by another process holding a mutex, then the mutex taken", By::AnotherProcess, Then::MutexTaken,
       true},
      {"written by another process, then a mutex taken that no one else held", By::AnotherProcess,
       Then::MutexTakenAgain, false},
      {"written by another process, then a new look asked", By::AnotherProcess, Then::RenewAsked, true},
      {"written by another process, then the call ends", By::AnotherProcess, Then::CallEnds, true},
  };
  uint32_t round = 1;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\HostCallTest");
  ASSERT_NE(mutex, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t before = round++;
    const uint32_t after = round;
    ASSERT_TRUE(SetValue(printer_, before));
    ASSERT_TRUE(HostSetPrinterStatus(kHostSamplePrinterName, before));
    ASSERT_TRUE(HostSetFact("test.round", std::to_string(before)));
    ASSERT_TRUE(SetIniValue(before));
    bool seen = false;
    {
      HostCallScope call;
      ASSERT_EQ(Value(), before);
      ASSERT_EQ(Status(), before);
      ASSERT_EQ(HostGetFact("test.round"), std::to_string(before));
      ASSERT_EQ(IniValue(), before);
      ASSERT_EQ(IniValue(), before) << "read again within the look";
      if (c.then == Then::MutexTakenAgain) {
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
      }
      auto write = [&] {
        HANDLE held = nullptr;
        if (c.then == Then::MutexTaken) {
          held = CreateMutexW(nullptr, FALSE, u"Local\\HostCallTest");
          if (held == nullptr || WaitForSingleObject(held, INFINITE) != WAIT_OBJECT_0) return false;
        }
        HANDLE p = OpenSample();
        const bool ok = p != nullptr && SetValue(p, after) && HostSetPrinterStatus(kHostSamplePrinterName, after) &&
                        HostSetFact("test.round", std::to_string(after)) && SetIniValue(after);
        if (p != nullptr) ClosePrinter(p);
        if (held != nullptr) {
          ReleaseMutex(held);
          CloseHandle(held);
        }
        return ok;
      };
      bool written = false;
      if (c.by == By::ThisThread) {
        written = write();
      } else if (c.by == By::AnotherThread) {
        std::thread other([&] { written = write(); });
        other.join();
      } else {
        written = InChild(write);
      }
      ASSERT_TRUE(written);
      if (c.then == Then::MutexTaken || c.then == Then::MutexTakenAgain) {
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
      } else if (c.then == Then::RenewAsked) {
        HostCallRenew();
      }
      if (c.then != Then::CallEnds) {
        const bool value = Value() == after, status = Status() == after,
                   fact = HostGetFact("test.round") == std::to_string(after), ini = IniValue() == after;
        EXPECT_EQ(value, status);
        EXPECT_EQ(value, fact);
        EXPECT_EQ(value, ini);
        seen = value;
      }
    }
    if (c.then == Then::CallEnds) seen = Value() == after && Status() == after && IniValue() == after;
    EXPECT_EQ(seen, c.seen);
    // Outside a call every read sees the last write.
    EXPECT_EQ(Value(), after);
    EXPECT_EQ(Status(), after);
    EXPECT_EQ(HostGetFact("test.round"), std::to_string(after));
    EXPECT_EQ(IniValue(), after);
  }
  CloseHandle(mutex);
}

// A taken mutex starts a new look only when someone else held it since
// this thread last did (or no one ever did): a thread that takes its own
// lock again keeps what it looked at.
TEST_F(HostCallTest, OnlyAMutexTakenFromAnotherHolderStartsANewLook) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\HostCallLookTest");
  ASSERT_NE(mutex, nullptr);
  auto byAnotherThread = [&](bool release) {
    std::thread other([&] {
      HANDLE own = CreateMutexW(nullptr, FALSE, u"Local\\HostCallLookTest");
      if (own == nullptr) return;
      if (WaitForSingleObject(own, INFINITE) == WAIT_OBJECT_0 && release) ReleaseMutex(own);
      CloseHandle(own);
    });
    other.join();
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    DWORD result;
    int releases;  // after the take
    bool newLook;
  } steps[] = {
      {"never taken before", [] {}, WAIT_OBJECT_0, 1, true},
      {"taken again by this thread", [] {}, WAIT_OBJECT_0, 0, false},
      {"taken while this thread holds it", [] {}, WAIT_OBJECT_0, 2, false},
      {"after another thread held it", [&] { byAnotherThread(true); }, WAIT_OBJECT_0, 1, true},
      {"after another thread ended holding it", [&] { byAnotherThread(false); }, WAIT_ABANDONED, 1, true},
      {"again by this thread after the abandonment", [] {}, WAIT_OBJECT_0, 1, false},
  };
  HostCallScope call;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    const uint64_t look = HostCallLook();
    ASSERT_NE(look, 0u);
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), step.result);
    EXPECT_EQ(HostCallLook() != look, step.newLook);
    for (int i = 0; i < step.releases; ++i) EXPECT_TRUE(ReleaseMutex(mutex));
  }
  CloseHandle(mutex);
}

// Inside a call the host root is taken from the environment once per look;
// outside one, on every use.
TEST_F(HostCallTest, TheHostRootIsReadOncePerLook) {
  const std::string root = HostRootDir();
  ASSERT_FALSE(root.empty());
  {
    HostCallScope call;
    EXPECT_EQ(HostRootDir(), root);
    ::setenv("ZELT_HOST_ROOT", "/nonexistent/other-root", 1);
    EXPECT_EQ(HostRootDir(), root) << "within the look";
    HostCallRenew();
    EXPECT_EQ(HostRootDir(), "/nonexistent/other-root");
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
  }
  ::setenv("ZELT_HOST_ROOT", "/nonexistent/other-root", 1);
  EXPECT_EQ(HostRootDir(), "/nonexistent/other-root");
  ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
  EXPECT_EQ(HostRootDir(), root);
}

TEST_F(HostCallTest, AMissingRegistryKeyOrProfileFileIsFoundOnceItIsMade) {
  // What a call found missing stays missing for the call, with the same
  // answer every time, until this process makes it or a new look.
  const char16_t* kKey = u"Software\\HostCallTest\\Sub";
  const char16_t* kMissingIni = u"C:\\Windows\\HostCallMissing.ini";
  struct Store {
    const char* name;
    std::function<bool(DWORD*)> found;  // the error of a missing one in *error
    DWORD missingError;
    std::function<bool()> make, remove;
  } stores[] = {
      {"registry key",
       [&](DWORD* error) {
         HKEY key = nullptr;
         const LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key);
         if (rc == ERROR_SUCCESS) RegCloseKey(key);
         *error = static_cast<DWORD>(rc);
         return rc == ERROR_SUCCESS;
       },
       ERROR_FILE_NOT_FOUND,
       [&] {
         HKEY key = nullptr;
         const LSTATUS rc =
             RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
         if (rc == ERROR_SUCCESS) RegCloseKey(key);
         return rc == ERROR_SUCCESS;
       },
       [&] {
         return RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey) == ERROR_SUCCESS &&
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\HostCallTest") == ERROR_SUCCESS;
       }},
      {"profile file",
       [&](DWORD* error) {
         WCHAR value[16] = {};
         SetLastError(0);
         GetPrivateProfileStringW(u"Test", u"Key", u"none", value, 16, kMissingIni);
         *error = GetLastError();
         return std::u16string(value) == u"made";
       },
       ERROR_FILE_NOT_FOUND,
       [&] { return WritePrivateProfileStringW(u"Test", u"Key", u"made", kMissingIni) != FALSE; },
       [&] { return DeleteFileW(kMissingIni) != FALSE; }},
  };
  struct Case {
    const char* what;
    bool inCall;
    bool byThisProcess;
    bool seen;
  } cases[] = {
      {"made by this process", false, true, true},
      {"made by another process", false, false, true},
      {"made by this process within a call", true, true, true},
      {"made by another process within a call", true, false, false},
  };
  for (const Store& store : stores) {
    auto found = [&] {
      DWORD error = 0;
      return store.found(&error);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << store.name << " " << c.what);
      HostCallScope* call = c.inCall ? new HostCallScope() : nullptr;
      for (const char* ask : {"asked", "asked again"}) {
        DWORD error = 0;
        ASSERT_FALSE(store.found(&error)) << ask;
        EXPECT_EQ(error, store.missingError) << ask;
      }
      ASSERT_TRUE(c.byThisProcess ? store.make() : InChild(store.make));
      EXPECT_EQ(found(), c.seen);
      if (call != nullptr) {
        HostCallRenew();
        EXPECT_TRUE(found()) << "a new look finds it";
        delete call;
      }
      EXPECT_TRUE(found());
      // Removed again by the other side: missing on the next look.
      ASSERT_TRUE(c.byThisProcess ? InChild(store.remove) : store.remove());
      EXPECT_FALSE(found());
    }
  }
}

}  // namespace
