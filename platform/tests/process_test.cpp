/*
 * Checks that a program started with CreateProcessW can be waited for and asked for its exit code,
 * that unusable programs and folders are refused with fitting errors, and that a host fact can fix
 * the local time. The process tests copy a program into the mapped Windows folder, start it, wait
 * on its process handle and then read the log it writes. The log is complete only after that wait,
 * because the program runs alongside the test.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "testsupport/host_fixture.h"

namespace {

class ProcessTest : public HostTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(TestBuildDir() + "/modules/setupprog", root_.Host(u"C:\\Windows\\SETUP1.EXE"));
    std::ofstream(root_.Host(u"C:\\Windows\\notes.exe")) << "plain text";
  }
  std::string Log() {
    std::ifstream in(root_.path() + "/host/setupprog.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The zeroed wShowWindow is SW_HIDE, and STARTF_USESHOWWINDOW makes it count. On success the
  // caller owns both handles in out and has to close them.
  BOOL Start(const char16_t* app, const char16_t* folder, PROCESS_INFORMATION& out) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    return CreateProcessW(app, nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &out);
  }
};

TEST_F(ProcessTest, StartsTheProgramInTheMappedFolderAndWaitsForIt) {
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(Start(u"C:\\Windows\\SETUP1.EXE", u"C:\\Windows\\System32", started));
  EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 77;
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(started.hProcess));
  EXPECT_TRUE(CloseHandle(started.hThread));
  EXPECT_EQ(Log(), "SETUP1.EXE|C:\\Windows\\System32\n");
}

TEST_F(ProcessTest, ASleepingProgramIsStillActiveUntilItEnds) {
  // The 400 ms sleep keeps the program alive long enough for the zero-timeout wait to find it
  // still running.
  ASSERT_TRUE(HostSetFact("setupprog.sleepMs", "400"));
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(Start(u"C:\\Windows\\SETUP1.EXE", nullptr, started));
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Log(), "SETUP1.EXE|C:\\\n");
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
}

TEST_F(ProcessTest, ProgramsThatCannotStartAnswerTheirError) {
  struct Case {
    const char16_t* app;
    const char16_t* folder;
    DWORD error;
  } cases[] = {
      {u"C:\\Windows\\MISSING.EXE", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\Windows", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\Windows\\notes.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Windows\\SETUP1.EXE", u"C:\\NoSuchFolder", ERROR_DIRECTORY},
      {u"C:\\Windows\\SETUP1.EXE", u"C:\\Windows\\notes.exe", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION started{};
    SetLastError(0);
    EXPECT_FALSE(Start(c.app, c.folder, started));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // An empty log means that no refused call ran the program, even where only the folder was wrong.
  EXPECT_EQ(Log(), "");
}

TEST_F(HostTest, TheLocalTimeFactFixesTheLocalTime) {
  ASSERT_TRUE(HostSetFact("time.local", "2024-03-05 14:07:09"));
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wDayOfWeek}),
            std::vector<int>({2024, 3, 5, 14, 7, 9, 2}));
  // Facts that do not parse, such as month 13, a missing time or a trailing x, are accepted but
  // not used. A year of 2025 or later rules out the 2024 fixed above.
  for (const char* bad : {"2024-13-05 14:07:09", "2024-03-05", "2024-03-05 14:07:09x", ""}) {
    ASSERT_TRUE(HostSetFact("time.local", bad));
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2025) << bad;  // the real clock
  }
}

}  // namespace
