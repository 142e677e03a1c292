#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Narrow(const std::u16string& s) { return HostToUtf8(s); }

// Owns a file handle for the length of a test step.
struct File {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit File(HANDLE handle) : h(handle) {}
  ~File() {
    if (ok()) CloseHandle(h);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition, DWORD share = kShareAll, DWORD flags = 0) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool WriteAllText(const std::u16string& path, const std::string& bytes) {
  File f(Open(path, GENERIC_WRITE, CREATE_ALWAYS));
  if (!f.ok()) return false;
  DWORD done = 0;
  return WriteFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
}

// The file's bytes, or "<error N>".
std::string ReadAllText(const std::u16string& path) {
  File f(Open(path, GENERIC_READ, OPEN_EXISTING));
  if (!f.ok()) return "<error " + std::to_string(GetLastError()) + ">";
  std::string out;
  char buf[256];
  DWORD got = 0;
  while (ReadFile(f.h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  return out;
}

// Names a search reports, in order, or {"<error N>"}.
std::vector<std::string> FindAll(const std::u16string& pattern) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return {"<error " + std::to_string(GetLastError()) + ">"};
  std::vector<std::string> names;
  do names.push_back(Narrow(d.cFileName));
  while (FindNextFileW(h, &d));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

class FilesTest : public HostTest {
 protected:
  const std::u16string dir_ = u"C:\\Windows\\Temp\\";
  std::u16string At(const std::u16string& name) const { return dir_ + name; }
};

TEST_F(FilesTest, CreationDispositionsFollowWindows) {
  struct Case {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD error;
    std::string contentAfter;  // "<error 2>" when no file is left
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<error 2>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<error 2>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("disposition " + std::to_string(c.disposition) + (c.existsBefore ? " existing" : " missing"));
    const std::u16string path = At(u"disp.bin");
    DeleteFileW(path.c_str());
    if (c.existsBefore) {
      ASSERT_TRUE(WriteAllText(path, "old"));
    }
    SetLastError(12345);
    {
      File f(Open(path, GENERIC_READ | GENERIC_WRITE, c.disposition));
      EXPECT_EQ(f.ok(), c.opens);
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadAllText(path), c.contentAfter);
  }
}

TEST_F(FilesTest, OpenAlwaysMakesAnEmptyFileThatExistsAfterClose) {
  const std::u16string path = At(u"new.ini");
  ASSERT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  {
    File f(Open(path, GENERIC_READ, OPEN_ALWAYS));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(GetFileSize(f.h, nullptr), 0u);
  }
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadAllText(path), "");
}

TEST_F(FilesTest, OpenFailuresSetTheWindowsErrors) {
  struct Case {
    std::u16string path;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {u"C:\\Windows\\Temp\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"C:\\NoSuchFolder\\x.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"C:\\NoSuchFolder\\x.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {u"C:\\Windows", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\a|b.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_INVALID_NAME},
      {u"C:\\Windows\\Temp\\x.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Windows\\Temp\\x.txt", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    SetLastError(0);
    EXPECT_EQ(Open(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FilesTest, PathsMatchWithoutRegardToCase) {
  ASSERT_TRUE(WriteAllText(u"C:\\Windows\\Temp\\MixedCase.Ini", "[s]\r\n"));
  EXPECT_EQ(ReadAllText(u"c:\\WINDOWS\\temp\\mixedcase.INI"), "[s]\r\n");
  // Another spelling is the same file, never a second one.
  SetLastError(0);
  EXPECT_EQ(Open(u"C:\\windows\\TEMP\\MIXEDCASE.INI", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  ASSERT_TRUE(WriteAllText(u"C:\\windows\\TEMP\\MIXEDCASE.INI", "x"));
  EXPECT_EQ(FindAll(u"C:\\Windows\\Temp\\*"), (std::vector<std::string>{".", "..", "MixedCase.Ini"}));
  EXPECT_EQ(ReadAllText(u"C:/Windows/Temp/mixedcase.ini"), "x");
}

TEST_F(FilesTest, ReadWriteSeekAndEndOfFile) {
  const std::u16string path = At(u"data.bin");
  File f(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
  ASSERT_TRUE(f.ok());
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(f.h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(SetFilePointer(f.h, 0, nullptr, FILE_CURRENT), 11u);
  EXPECT_EQ(SetFilePointer(f.h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(f.h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  // At the end a read succeeds with nothing.
  ASSERT_TRUE(ReadFile(f.h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);

  SetLastError(0);
  EXPECT_EQ(SetFilePointer(f.h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(f.h, 0, nullptr, FILE_CURRENT), 11u) << "a failed seek keeps the position";
  EXPECT_EQ(SetFilePointer(f.h, 3, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  LONG high = 0;
  EXPECT_EQ(SetFilePointer(f.h, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 0);
  ASSERT_TRUE(SetEndOfFile(f.h));
  DWORD sizeHigh = 99;
  EXPECT_EQ(GetFileSize(f.h, &sizeHigh), 5u);
  EXPECT_EQ(sizeHigh, 0u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(f.h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(f.h));

  // Positioned reads through OVERLAPPED on a synchronous handle.
  OVERLAPPED ov{};
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(f.h, buf, 3, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "ell");
  EXPECT_EQ(ReadAllText(path), "hello");
}

TEST_F(FilesTest, HandlesOnlyDoWhatTheirAccessAllows) {
  const std::u16string path = At(u"acc.bin");
  ASSERT_TRUE(WriteAllText(path, "abc"));
  DWORD n = 0;
  char buf[4];
  {
    File r(Open(path, GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(WriteFile(r.h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(r.h));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FlushFileBuffers(r.h));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  {
    File w(Open(path, GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(w.ok());
    EXPECT_FALSE(ReadFile(w.h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, ShareModesAreEnforcedBetweenHandles) {
  const std::u16string path = At(u"share.bin");
  ASSERT_TRUE(WriteAllText(path, "abc"));
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {GENERIC_READ, 0, GENERIC_READ, kShareAll, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // second must share write
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {0, 0, GENERIC_READ, kShareAll, true},  // an attributes-only handle blocks nobody
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstAccess) + "/" + std::to_string(c.firstShare) + " then " +
                 std::to_string(c.secondAccess) + "/" + std::to_string(c.secondShare));
    File a(Open(path, c.firstAccess, OPEN_EXISTING, c.firstShare));
    ASSERT_TRUE(a.ok());
    SetLastError(0);
    File b(Open(path, c.secondAccess, OPEN_EXISTING, c.secondShare));
    EXPECT_EQ(b.ok(), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  {
    File a(Open(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  {
    File a(Open(path, GENERIC_READ, OPEN_EXISTING, kShareAll));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
  }
}

TEST_F(FilesTest, ReadOnlyAttributeBlocksWritesAndDeletes) {
  const std::u16string path = At(u"locked.ini");
  const std::u16string other = At(u"other.ini");
  ASSERT_TRUE(WriteAllText(path, "keep"));
  ASSERT_TRUE(WriteAllText(other, "new"));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_READONLY);

  struct Attempt {
    const char* what;
    bool (*run)(const std::u16string& path, const std::u16string& other);
  } attempts[] = {
      {"open for writing", [](auto& p, auto&) { return Open(p, GENERIC_WRITE, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"create always", [](auto& p, auto&) { return Open(p, GENERIC_READ, CREATE_ALWAYS) != INVALID_HANDLE_VALUE; }},
      {"truncate", [](auto& p, auto&) { return Open(p, GENERIC_WRITE, TRUNCATE_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"delete", [](auto& p, auto&) { return DeleteFileW(p.c_str()) != FALSE; }},
      {"copy over", [](auto& p, auto& o) { return CopyFileW(o.c_str(), p.c_str(), FALSE) != FALSE; }},
      {"move over", [](auto& p, auto& o) {
         return MoveFileExW(o.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
       }},
  };
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.what);
    SetLastError(0);
    EXPECT_FALSE(a.run(path, other));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadAllText(path), "keep");

  // Copies keep the attribute; clearing it allows the delete.
  ASSERT_TRUE(CopyFileW(path.c_str(), At(u"copy.ini").c_str(), TRUE));
  EXPECT_EQ(GetFileAttributesW(At(u"copy.ini").c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(FilesTest, AttributesOfFoldersAndNewFiles) {
  const std::u16string folder = u"C:\\ProgramData\\Zelt";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"c:\\programdata\\ZELT"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

  File f(Open(folder + u"\\h.dat", GENERIC_WRITE, CREATE_NEW, 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(f.ok());
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(f.h, "ok", 2, &n, nullptr)) << "the creating handle may write a read-only file";
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(f.h, &info));
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(info.nFileSizeLow, 2u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);

  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"C:\\nothing\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesW(u"C:\\ProgramData\\nothing", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CopyAndMove) {
  const std::u16string a = At(u"a.txt"), b = At(u"b.txt"), c = At(u"c.txt");
  ASSERT_TRUE(WriteAllText(a, "AAA"));
  ASSERT_TRUE(WriteAllText(b, "BBB"));

  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadAllText(b), "BBB");
  ASSERT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(ReadAllText(b), "AAA");
  EXPECT_FALSE(CopyFileW(At(u"none.txt").c_str(), c.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileW(a.c_str(), u"C:\\NoFolder\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Copies keep the write time.
  FILETIME wa{}, wb{};
  {
    File fa(Open(a, GENERIC_READ, OPEN_EXISTING));
    File fb(Open(b, GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(GetFileTime(fa.h, nullptr, nullptr, &wa));
    ASSERT_TRUE(GetFileTime(fb.h, nullptr, nullptr, &wb));
  }
  EXPECT_EQ(Ticks(wa), Ticks(wb));

  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(WriteAllText(c, "CCC"));
  ASSERT_TRUE(MoveFileExW(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadAllText(b), "CCC");
  EXPECT_EQ(GetFileAttributesW(c.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(MoveFileW(c.c_str(), At(u"d.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A change of case only renames.
  ASSERT_TRUE(MoveFileW(a.c_str(), At(u"A.TXT").c_str()));
  EXPECT_EQ(FindAll(At(u"a.*")), (std::vector<std::string>{"A.TXT"}));
  // Folders move too.
  ASSERT_TRUE(CreateDirectoryW(At(u"sub").c_str(), nullptr));
  ASSERT_TRUE(MoveFileW(At(u"sub").c_str(), At(u"sub2").c_str()));
  EXPECT_EQ(GetFileAttributesW(At(u"SUB2").c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, CreateAndRemoveDirectories) {
  const std::u16string d = At(u"folder");
  ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\WINDOWS\\TEMP\\FOLDER", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\no\\such", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(WriteAllText(d + u"\\f.txt", "x"));

  struct Case {
    std::u16string path;
    DWORD error;
  } failures[] = {
      {d, ERROR_DIR_NOT_EMPTY},
      {d + u"\\f.txt", ERROR_DIRECTORY},
      {At(u"missing"), ERROR_FILE_NOT_FOUND},
      {u"C:\\", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(Narrow(c.path));
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryW(c.path.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(DeleteFileW(d.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(DeleteFileW((d + u"\\F.TXT").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(d.c_str()));
  EXPECT_EQ(GetFileAttributesW(d.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, FindMatchesWildcardsWithoutRegardToCase) {
  const std::u16string d = u"C:\\Windows\\Temp\\find";
  ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  for (const char16_t* name : {u"a.txt", u"B.TXT", u"c.ini", u"readme", u"ab.txt.bak"})
    ASSERT_TRUE(WriteAllText(d + u"\\" + name, "1234"));
  ASSERT_TRUE(CreateDirectoryW((d + u"\\Sub").c_str(), nullptr));

  using Names = std::vector<std::string>;
  struct Case {
    std::u16string pattern;
    Names names;
  } cases[] = {
      {u"*.txt", {"a.txt", "B.TXT"}},
      {u"?.TXT", {"a.txt", "B.TXT"}},
      {u"*", {".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.ini", "readme", "Sub"}},
      {u"*.*", {".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.ini", "readme", "Sub"}},
      {u"*.", {".", "..", "readme", "Sub"}},
      {u"A*", {"a.txt", "ab.txt.bak"}},
      {u"readme.*", {"readme"}},
      {u"README", {"readme"}},
      {u"s?b", {"Sub"}},
      {u"*.zip", {"<error 2>"}},
      {u"nothing", {"<error 2>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.pattern));
    EXPECT_EQ(FindAll(d + u"\\" + c.pattern), c.names);
  }
  EXPECT_EQ(FindAll(u"C:\\Windows\\NoFolder\\*"), Names{"<error 3>"});
  EXPECT_EQ(FindAll(d + u"\\"), Names{"<error 2>"});

  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((d + u"\\s*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(data.cAlternateFileName[0], 0);
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  h = FindFirstFileW((d + u"\\c.INI").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Narrow(data.cFileName), "c.ini");
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  FindClose(h);
}

TEST_F(FilesTest, FileTimesRoundTripAndAgree) {
  const std::u16string path = At(u"times.bin");
  File f(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
  ASSERT_TRUE(f.ok());
  FILETIME written{};
  // 2005-06-01 12:00:00.1234567 UTC in 100 ns units since 1601.
  const uint64_t ticks = 127621008001234567ULL;
  written.dwLowDateTime = static_cast<DWORD>(ticks);
  written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  ASSERT_TRUE(SetFileTime(f.h, nullptr, nullptr, &written));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(f.h, &c, &a, &w));
  EXPECT_EQ(Ticks(w), ticks);
  EXPECT_GT(Ticks(c), 116444736000000000ULL) << "creation time is after 1970";

  // A zero time leaves the time as it is.
  FILETIME zero{};
  ASSERT_TRUE(SetFileTime(f.h, nullptr, nullptr, &zero));
  ASSERT_TRUE(GetFileTime(f.h, nullptr, nullptr, &w));
  EXPECT_EQ(Ticks(w), ticks);

  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(f.h, &info));
  EXPECT_EQ(Ticks(info.ftLastWriteTime), ticks);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(path.c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Ticks(data.ftLastWriteTime), ticks);
  FindClose(h);

  File r(Open(path, GENERIC_READ, OPEN_EXISTING));
  EXPECT_FALSE(SetFileTime(r.h, nullptr, nullptr, &written));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, WindowsFoldersAndTheirBufferRule) {
  struct Case {
    const char* what;
    UINT (*get)(LPWSTR, UINT);
    std::u16string text;
  } cases[] = {
      {"system", [](LPWSTR b, UINT n) { return GetSystemDirectoryW(b, n); }, u"C:\\Windows\\system32"},
      {"windows", [](LPWSTR b, UINT n) { return GetWindowsDirectoryW(b, n); }, u"C:\\Windows"},
      {"temp", [](LPWSTR b, UINT n) { return static_cast<UINT>(GetTempPathW(n, b)); }, u"C:\\Windows\\Temp\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR buf[MAX_PATH];
    UINT len = static_cast<UINT>(c.text.size());
    EXPECT_EQ(c.get(buf, MAX_PATH), len);
    EXPECT_EQ(std::u16string(buf), c.text);
    EXPECT_EQ(c.get(buf, len + 1), len);
    EXPECT_EQ(c.get(buf, len), len + 1) << "too small: the size with the terminator";
    EXPECT_EQ(c.get(nullptr, 0), len + 1);
  }
  // The folders exist under the root.
  WCHAR sys[MAX_PATH];
  GetSystemDirectoryW(sys, MAX_PATH);
  EXPECT_EQ(GetFileAttributesW(sys), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, FullPathNames) {
  struct Case {
    std::u16string in, out, filePart;
  } cases[] = {
      {u"C:\\Windows\\..\\Temp\\.\\x.ini", u"C:\\Temp\\x.ini", u"x.ini"},
      {u"c:/a/b/", u"c:\\a\\b\\", u""},
      {u"x.ini", u"C:\\x.ini", u"x.ini"},
      {u"\\Windows\\win.ini", u"C:\\Windows\\win.ini", u"win.ini"},
      {u"C:\\..\\..\\a", u"C:\\a", u"a"},
      {u"\\\\srv\\share\\..\\..\\f.txt", u"\\\\srv\\share\\f.txt", u"f.txt"},
      {u"C:\\dir\\name. ", u"C:\\dir\\name", u"name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.in));
    WCHAR buf[MAX_PATH];
    LPWSTR part = nullptr;
    EXPECT_EQ(GetFullPathNameW(c.in.c_str(), MAX_PATH, buf, &part), c.out.size());
    EXPECT_EQ(std::u16string(buf), c.out);
    EXPECT_EQ(part ? std::u16string(part) : std::u16string(), c.filePart);
    EXPECT_EQ(GetFullPathNameW(c.in.c_str(), static_cast<DWORD>(c.out.size()), buf, &part), c.out.size() + 1);
  }
}

TEST_F(FilesTest, ReadOnlyMappingOfAFile) {
  const std::u16string empty = At(u"empty.bin"), full = At(u"full.bin");
  ASSERT_TRUE(WriteAllText(empty, ""));
  std::string bytes(70000, 'z');
  bytes.replace(0, 5, "ZELT!");
  bytes.replace(65536, 4, "PAGE");
  ASSERT_TRUE(WriteAllText(full, bytes));

  {
    File f(Open(empty, GENERIC_READ, OPEN_EXISTING));
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(f.h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  }

  HANDLE map = nullptr;
  {
    File f(Open(full, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(CreateFileMappingW(f.h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    map = CreateFileMappingW(f.h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
  }  // the mapping outlives the file handle

  const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, bytes.data(), bytes.size()), 0);
  const void* page = MapViewOfFile(map, FILE_MAP_READ, 0, 65536, 4);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(std::memcmp(page, "PAGE", 4), 0);

  struct Bad {
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } bad[] = {
      {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {FILE_MAP_ALL_ACCESS, 0, 0, ERROR_ACCESS_DENIED},
      {FILE_MAP_READ, 100, 0, ERROR_MAPPED_ALIGNMENT},
      {FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
      {FILE_MAP_READ, 0, 70001, ERROR_ACCESS_DENIED},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(std::to_string(b.access) + " at " + std::to_string(b.offset));
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(map, b.access, 0, b.offset, b.bytes), nullptr);
    EXPECT_EQ(GetLastError(), b.error);
  }
  EXPECT_TRUE(CloseHandle(map));
  EXPECT_EQ(std::memcmp(view, "ZELT!", 5), 0) << "a view outlives its mapping handle";
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(page));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(FilesTest, InjectedFaultsFailWithTheGivenError) {
  const std::u16string path = At(u"fault.bin");
  ASSERT_TRUE(WriteAllText(path, "x"));
  HostFaultSet("CreateFileW", 1, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  File f(Open(path, GENERIC_READ, OPEN_EXISTING));
  ASSERT_TRUE(f.ok());
  HostFaultSet("ReadFile", 1, ERROR_READ_FAULT);
  char c;
  DWORD n = 7;
  EXPECT_FALSE(ReadFile(f.h, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  HostFaultSet("DeleteFileW", 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, NarrowNamesUseTheAnsiCodePage) {
  // "Gr\xFC\xDF" is "Grüß" in code page 1252.
  File f(CreateFileA("C:\\Windows\\Temp\\Gr\xFC\xDF.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(FindAll(u"C:\\Windows\\Temp\\GR\u00DC*"), (std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F.txt"}));
}

}  // namespace

namespace {

// GetFileAttributesExW answers what the other calls answer, also after
// changes made by name, by handle and from outside the host layer, each made
// after the last answer was old enough to be kept.
TEST_F(FilesTest, AttributesByNameFollowEveryChange) {
  const std::u16string path = At(u"stamped.bin");
  ASSERT_TRUE(WriteAllText(path, "12345"));
  std::string host;
  ASSERT_TRUE(HostMapPath(path, host));
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  auto expectSame = [&](const char* what) -> DWORD {
    SCOPED_TRACE(what);
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) {
      ADD_FAILURE() << "no attributes";
      return INVALID_FILE_ATTRIBUTES;
    }
    EXPECT_EQ(d.dwFileAttributes, GetFileAttributesW(path.c_str()));
    File f(Open(path, GENERIC_READ, OPEN_EXISTING));
    FILETIME written{};
    EXPECT_TRUE(f.ok() && GetFileTime(f.h, nullptr, nullptr, &written));
    EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
    DWORD high = 0;
    EXPECT_EQ(d.nFileSizeLow, GetFileSize(f.h, &high));
    EXPECT_EQ(d.nFileSizeHigh, high);
    return d.dwFileAttributes;
  };
  settle();
  EXPECT_EQ(expectSame("written"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  struct Change {
    const char* what;
    std::function<void()> run;
    DWORD attributes;
  } const changes[] = {
      {"read-only by name", [&] { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)); },
       FILE_ATTRIBUTE_READONLY},
      {"hidden by name", [&] { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)); },
       FILE_ATTRIBUTE_HIDDEN},
      {"read-only from outside",
       [&] {
         std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
       },
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
      {"writable from outside",
       [&] { std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add); },
       FILE_ATTRIBUTE_HIDDEN},
      {"normal by name", [&] { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)); },
       FILE_ATTRIBUTE_NORMAL},
      {"grown", [&] { ASSERT_TRUE(WriteAllText(path, "1234567890")); }, FILE_ATTRIBUTE_NORMAL},
  };
  for (const Change& c : changes) {
    c.run();
    EXPECT_EQ(expectSame(c.what), c.attributes) << c.what;
    settle();
    EXPECT_EQ(expectSame(c.what), c.attributes) << c.what << ", kept";
  }

  WIN32_FILE_ATTRIBUTE_DATA d{};
  EXPECT_FALSE(GetFileAttributesExW(At(u"missing.bin").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(GetFileAttributesExW(path.c_str(), GetFileExMaxInfoLevel, &d));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Windows\\Temp", GetFileExInfoStandard, &d));
  EXPECT_NE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace

TEST_F(FilesTest, TheOpenFileCountFollowsCreateAndClose) {
  const size_t start = HostOpenFileCount();
  HANDLE a = CreateFileW(At(u"count.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  HANDLE b = CreateFileA("C:\\Windows\\Temp\\count.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_EQ(HostOpenFileCount(), start + 2);
  // Failed opens leave the count alone.
  EXPECT_EQ(CreateFileW(At(u"missing.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(At(u"count.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);  // shared with writers only
  EXPECT_EQ(HostOpenFileCount(), start + 2);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_EQ(HostOpenFileCount(), start + 1);
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(HostOpenFileCount(), start);
}
