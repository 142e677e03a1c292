/*
 * Exercises a Windows-style system API on a simulated host: version, locale, user name, profile
 * and environment queries. The host is described by text facts set by key, so a test sets facts,
 * calls the API and compares the result, the reported size and the last error. The fixture
 * rebuilds the environment before a test and ends impersonation after it. Variables that come from
 * facts are checked after another HostResetEnvironment, once the facts have been changed.
 */
#include "platform/system.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "testsupport/host_fixture.h"

class SystemTest : public HostTest {
 protected:
  // Tests here set and delete variables such as Zelt_Var and EMPTY, so each one starts from a
  // freshly built environment.
  void SetUp() override { HostResetEnvironment(); }
  // The profile test ends while its thread still impersonates a client. Reverting here also covers
  // a test that a failed ASSERT leaves early.
  void TearDown() override { RevertToSelf(); }
};

TEST_F(SystemTest, VersionRecordIsAcceptedInBothSizesOnly) {
  HostSetFact("os.major", "5");
  HostSetFact("os.minor", "2");
  HostSetFact("os.build", "3790");
  HostSetFact("os.suite", "0x10");
  HostSetFact("os.product_type", "3");

  // The caller's size field selects the record layout, so it must be filled in before the call.
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, 5u);
  EXPECT_EQ(plain.dwMinorVersion, 2u);
  EXPECT_EQ(plain.dwBuildNumber, 3790u);
  EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);

  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  // The suite fact is hex text: "0x10" is the terminal services bit. Product type 3 is the server
  // value.
  EXPECT_EQ(ex.wSuiteMask, VER_SUITE_TERMINAL);
  EXPECT_EQ(ex.wProductType, VER_NT_SERVER);

  // With 16-bit characters the plain record is 20 + 256 = 276 bytes and the extended one 284. So
  // 275 is just short, 280 falls between the two and 300 is beyond both; a size is matched
  // exactly, not as a minimum.
  for (DWORD size : {0u, 20u, 275u, 280u, 300u}) {
    OSVERSIONINFOEXW any{};
    any.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&any))) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
    // A refused call leaves the record untouched: the major version stays 0 although the fact says
    // 5.
    EXPECT_EQ(any.dwMajorVersion, 0u) << size;
  }

  // This fact makes the query itself fail, since plain still carries a size that was accepted
  // above.
  HostSetFact("os.version_fails", "1");
  EXPECT_FALSE(GetVersionExW(&plain));
}

// No version fact is set here, so the values are the host's own defaults.
// VersionNumbersCompareAsOneVersion relies on the same 6.1.
TEST_F(SystemTest, DefaultVersionIsWindows7Workstation) {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 7601u);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(ex.wSuiteMask, 0);
}

// VER_AND needs every wanted bit, VER_OR at least one. With suite 0x100 and wanted 0x110 the
// common bits are 0x100: not equal to 0x110, so AND fails, but not zero, so OR succeeds.
TEST_F(SystemTest, SuiteTestWithAndOr) {
  struct Case {
    const char* suite;
    WORD wanted;
    BYTE condition;
    bool expected;
  } cases[] = {
      {"0x10", VER_SUITE_TERMINAL, VER_AND, true},   {"0", VER_SUITE_TERMINAL, VER_AND, false},
      {"0x110", VER_SUITE_TERMINAL, VER_AND, true},  {"0x100", 0x110, VER_AND, false},
      {"0x100", 0x110, VER_OR, true},                {"0", 0x110, VER_OR, false},
  };
  for (const auto& c : cases) {
    HostSetFact("os.suite", c.suite);
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.wSuiteMask = c.wanted;
    ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, c.condition);
    SetLastError(0);
    EXPECT_EQ(VerifyVersionInfoW(&want, VER_SUITENAME, mask) != 0, c.expected) << c.suite << " " << c.wanted;
    // A plain mismatch has its own error, which tells it apart from a badly formed request.
    if (!c.expected) {
      EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
    }
  }
}

// The host is 6.1. Against 5.9 a field-by-field test would fail on minor 1 < 9; the major number
// decides first, so "greater or equal" holds.
TEST_F(SystemTest, VersionNumbersCompareAsOneVersion) {
  struct Case {
    DWORD major, minor;
    BYTE condition;
    bool expected;
  } cases[] = {
      {5, 1, VER_GREATER_EQUAL, true},  {6, 1, VER_GREATER_EQUAL, true}, {6, 2, VER_GREATER_EQUAL, false},
      {5, 9, VER_GREATER_EQUAL, true},  // 6.1 is later than 5.9
      {7, 0, VER_GREATER_EQUAL, false}, {6, 1, VER_EQUAL, true},         {6, 0, VER_EQUAL, false},
      {6, 2, VER_LESS, true},
  };
  for (const auto& c : cases) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, c.condition);
    // The second call takes the first mask, so the conditions for both fields add up in one value.
    mask = VerSetConditionMask(mask, VER_MINORVERSION, c.condition);
    EXPECT_EQ(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) != 0, c.expected)
        << c.major << "." << c.minor << " cond " << int(c.condition);
  }
  OSVERSIONINFOEXW want{};
  want.wProductType = VER_NT_WORKSTATION;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)));
  // A field that is selected but has no condition in the mask is a bad argument, not a mismatch.
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, 0));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
}

// A user default LCID follows the language and country facts. An explicit LCID ignores them:
// 0x0411 answers "ja" and "81" although the facts say 0x0409 and "1".
TEST_F(SystemTest, LocaleAnswersFromTheUserFacts) {
  struct Case {
    const char* lang;
    const char* country;
    LCID lcid;
    LCTYPE type;
    const char16_t* expected;
  } cases[] = {
      {"0x0409", "1", LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"1"},
      {"0x0409", "1", LOCALE_USER_DEFAULT, LOCALE_IMEASURE, u"1"},
      {"0x0409", "1", LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, u"US"},
      {"0x0407", "49", LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"49"},
      {"0x0407", "49", LOCALE_USER_DEFAULT, LOCALE_IMEASURE, u"0"},
      {"0x0407", "49", LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, u"de"},
      {"0x0407", "49", LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, u"DE"},
      {"0x0411", "81", LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {"0x0409", "44", LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, u"GB"},  // language and country apart
      {"0x0409", "1", LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {"0x0409", "1", 0x0411, LOCALE_SISO639LANGNAME, u"ja"},
      {"0x0409", "1", 0x0411, LOCALE_ICOUNTRY, u"81"},
  };
  for (const auto& c : cases) {
    HostSetFact("user.lang", c.lang);
    HostSetFact("user.country", c.country);
    WCHAR buffer[16];
    // A zero-length query returns the size with the terminator, and the real call must return the
    // same number: "49" gives 3 both times.
    int need = GetLocaleInfoW(c.lcid, c.type, nullptr, 0);
    int got = GetLocaleInfoW(c.lcid, c.type, buffer, 16);
    std::u16string want(c.expected);
    EXPECT_EQ(need, static_cast<int>(want.size() + 1)) << HostToUtf8(want);
    ASSERT_EQ(got, need) << HostToUtf8(want);
    EXPECT_EQ(std::u16string(buffer), want);
  }
  // The last row left user.lang at 0x0409.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
}

TEST_F(SystemTest, LocaleBufferRules) {
  HostSetFact("user.country", "49");
  WCHAR small[3];
  SetLastError(0);
  // "49" plus its terminator fills exactly 3 units; with room for 2 the next call returns 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, small, 3), 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The buffer is too short here as well, yet the unknown type is what gets reported.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the output is a binary DWORD, but the size still counts 16-bit
  // characters. Four bytes make 2, both passed and returned.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 49u);
}

TEST_F(SystemTest, UserNameAndProfileFollowTheFactsWithTheSizePattern) {
  HostSetFact("user.name", "Alice");
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Five letters and the terminator.
  EXPECT_EQ(size, 6u);
  WCHAR name[6];
  size = 5;
  // One unit short: the call fails and writes the needed 6 back into size, which the next call
  // then uses as its capacity.
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Alice");
  EXPECT_EQ(size, 6u);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  WCHAR dir[MAX_PATH];
  size = 0;
  EXPECT_FALSE(GetUserProfileDirectoryW(token, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // sizeof of the narrow literal counts 14 characters and the terminator, which equals the wide
  // length of 15.
  EXPECT_EQ(size, sizeof("C:\\Users\\Alice"));
  size = MAX_PATH;
  ASSERT_TRUE(GetUserProfileDirectoryW(token, dir, &size));
  EXPECT_EQ(std::u16string(dir), u"C:\\Users\\Alice");

  // An explicit profile fact replaces the path built from the user name.
  HostSetFact("user.profile", "D:\\Profiles\\alice");
  size = MAX_PATH;
  ASSERT_TRUE(GetUserProfileDirectoryW(token, dir, &size));
  EXPECT_EQ(std::u16string(dir), u"D:\\Profiles\\alice");
  CloseHandle(token);

  // An impersonated client has its own profile.
  HANDLE client = HostMakeUserToken(u"Bob", false);
  // The thread has a token to open only while it impersonates. The user.profile fact is still set,
  // so the client's path below also shows that the fact does not apply to other users.
  ASSERT_TRUE(HostImpersonate(client));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  size = MAX_PATH;
  ASSERT_TRUE(GetUserProfileDirectoryW(token, dir, &size));
  EXPECT_EQ(std::u16string(dir), u"C:\\Users\\Bob");
  CloseHandle(token);
  CloseHandle(client);
}

TEST_F(SystemTest, ProfileDirectoryIsFoundByNameInTheLibrary) {
  using Fn = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
  // dlsym matches the exact unmangled name, so this fails if the function loses C linkage or is no
  // longer exported. The cast is unchecked, so Fn must be kept in step with the real signature.
  auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "GetUserProfileDirectoryW"));
  ASSERT_NE(fn, nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  WCHAR dir[MAX_PATH];
  DWORD size = MAX_PATH;
  EXPECT_TRUE(fn(token, dir, &size));
  CloseHandle(token);
}

TEST_F(SystemTest, EnvironmentStartsWithTheWindowsVariables) {
  HostSetFact("user.name", "Carol");
  // The fixture built the environment before the name changed; it is rebuilt so that USERNAME and
  // USERPROFILE pick up the new one.
  HostResetEnvironment();
  struct Case {
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {u"windir", u"C:\\Windows"},         {u"SYSTEMROOT", u"C:\\Windows"},  {u"SystemDrive", u"C:"},
      {u"USERPROFILE", u"C:\\Users\\Carol"}, {u"USERNAME", u"Carol"},         {u"TEMP", u"C:\\Windows\\Temp"},
      {u"TMP", u"C:\\Windows\\Temp"},      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"ProgramData", u"C:\\ProgramData"},
  };
  for (const auto& c : cases) {
    WCHAR buffer[64];
    std::u16string want(c.value);
    // On success the length excludes the terminator.
    EXPECT_EQ(GetEnvironmentVariableW(c.name, buffer, 64), want.size()) << HostToUtf8(c.name);
    EXPECT_EQ(std::u16string(buffer), want);
  }
}

TEST_F(SystemTest, EnvironmentSizePatternSetAndDelete) {
  WCHAR small[4] = {u'x', 0};
  // When the buffer is too small the result is the needed size with the terminator: 10 + 1 = 11. A
  // caller detects this by a result larger than its buffer.
  EXPECT_EQ(GetEnvironmentVariableW(u"windir", small, 4), sizeof("C:\\Windows"));
  EXPECT_EQ(GetEnvironmentVariableW(u"windir", nullptr, 0), sizeof("C:\\Windows"));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZELT_NONE", small, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  // Set, read and delete each spell the name in a different case, so they must all reach the same
  // variable.
  ASSERT_TRUE(SetEnvironmentVariableW(u"Zelt_Var", u"abc"));
  EXPECT_EQ(GetEnvironmentVariableW(u"ZELT_VAR", small, 4), 3u);
  EXPECT_EQ(std::u16string(small), u"abc");
  // A null value deletes the variable.
  ASSERT_TRUE(SetEnvironmentVariableW(u"zelt_var", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"Zelt_Var", small, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SystemTest, ExpandEnvironmentStrings) {
  // EMPTY has to exist: an unknown name stays in the text with its percent signs, as NO_SUCH does
  // below.
  SetEnvironmentVariableW(u"EMPTY", u"");
  struct Case {
    const char16_t* source;
    const char16_t* expected;
  } cases[] = {
      {u"%windir%\\system32", u"C:\\Windows\\system32"},
      {u"%SystemDrive%%SYSTEMROOT%", u"C:C:\\Windows"},
      {u"%NO_SUCH%\\x", u"%NO_SUCH%\\x"},
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"a%EMPTY%b", u"ab"},
      {u"plain", u"plain"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string want(c.expected);
    WCHAR buffer[64];
    // Unlike GetEnvironmentVariableW, the result counts the terminator on success too.
    EXPECT_EQ(ExpandEnvironmentStringsW(c.source, nullptr, 0), want.size() + 1) << HostToUtf8(c.source);
    EXPECT_EQ(ExpandEnvironmentStringsW(c.source, buffer, 64), want.size() + 1) << HostToUtf8(c.source);
    EXPECT_EQ(std::u16string(buffer), want) << HostToUtf8(c.source);
  }
  // Too small: the needed size, and a terminated start in the buffer.
  WCHAR small[4];
  // Four units hold "C:\" and a terminator, while the return value is the full 11.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", small, 4), sizeof("C:\\Windows"));
  EXPECT_EQ(std::u16string(small), u"C:\\");
}
