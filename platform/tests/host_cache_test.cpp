// The host layer keeps facts, printer records, printer data, folder
// listings and parsed settings files in memory. Two processes take turns: one changes a value, the
// other reads it right after and must never be served the value it had read
// before. The rounds follow each other within the same clock tick, with
// values of the same size, so only a cache that checks each file every time
// passes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

namespace {

constexpr DWORD kRegBinary = 3;
constexpr int kRounds = 24;

HANDLE OpenSample(ACCESS_MASK access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  std::u16string n = kHostSamplePrinterName;
  return OpenPrinterW(n.data(), &h, &defaults) ? h : nullptr;
}

std::string RoundText(int r) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", r);
  return text;
}

std::u16string MixedName(int r) { return HostToUtf16("MiXeD" + RoundText(r) + ".txt"); }

// A file whose stored attributes change every round, its size and times not.
const std::u16string kAttributeFile = u"C:\\Windows\\Temp\\attributes.bin";
DWORD RoundAttributes(int r) { return r % 2 == 1 ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM; }

const std::u16string kProfileFile = u"C:\\Windows\\round.ini";
const std::u16string kHandFile = u"C:\\Windows\\Temp\\hand.ini";

// Writes every kind of value for round r.
bool WriteRound(HANDLE admin, int r) {
  if (!HostSetFact("test.round", RoundText(r))) return false;
  std::u16string value = u"Round";
  uint32_t data = static_cast<uint32_t>(r);
  if (SetPrinterDataW(admin, value.data(), kRegBinary, reinterpret_cast<BYTE*>(&data), 4) != ERROR_SUCCESS) {
    return false;
  }
  if (!HostSetPrinterStatus(kHostSamplePrinterName, static_cast<DWORD>(r))) return false;
  std::string folder;
  if (!HostMapPath(u"C:\\Windows\\Temp", folder)) return false;
  std::ofstream(std::filesystem::path(folder) / HostToUtf8(MixedName(r))) << r;
  // A settings file written through the profile functions, another by hand
  // in place: both keep their size from round to round.
  const std::u16string text = HostToUtf16(RoundText(r));
  if (!WritePrivateProfileStringW(u"S", u"round", text.c_str(), kProfileFile.c_str())) return false;
  std::string hand;
  if (!HostMapPath(kHandFile, hand)) return false;
  std::ofstream(hand, std::ios::trunc) << "[S]\r\nround=" << RoundText(r) << "\r\n";
  return SetFileAttributesW(kAttributeFile.c_str(), RoundAttributes(r)) != FALSE;
}

// Reads every kind of value back; empty when all show round r, else what
// differed.
std::string ReadRound(HANDLE user, int r) {
  std::string wrong;
  if (HostGetFact("test.round") != RoundText(r)) wrong += " fact=" + HostGetFact("test.round");
  std::u16string value = u"Round";
  uint32_t data = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(user, value.data(), &type, reinterpret_cast<BYTE*>(&data), 4, &needed) != ERROR_SUCCESS ||
      data != static_cast<uint32_t>(r)) {
    wrong += " data=" + std::to_string(data);
  }
  DWORD size = 0;
  GetPrinterW(user, 2, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  if (size < sizeof(PRINTER_INFO_2W) || !GetPrinterW(user, 2, info.data(), size, &size)) {
    wrong += " no printer info";
  } else {
    PRINTER_INFO_2W p2;
    std::memcpy(&p2, info.data(), sizeof p2);
    if (p2.Status != static_cast<DWORD>(r)) wrong += " status=" + std::to_string(p2.Status);
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(kAttributeFile.c_str(), GetFileExInfoStandard, &attributes) ||
      attributes.dwFileAttributes != RoundAttributes(r) || GetFileAttributesW(kAttributeFile.c_str()) != RoundAttributes(r)) {
    wrong += " attributes=" + std::to_string(attributes.dwFileAttributes);
  }
  for (const std::u16string* file : {&kProfileFile, &kHandFile}) {
    WCHAR text[16] = {};
    GetPrivateProfileStringW(u"S", u"round", u"", text, 16, file->c_str());
    if (HostToUtf8(text) != RoundText(r)) wrong += " " + HostToUtf8(*file) + "=" + HostToUtf8(text);
  }
  // The name in another case finds the file the other process just made.
  std::u16string asked = u"c:\\WINDOWS\\temp\\mixed" + HostToUtf16(RoundText(r)) + u".TXT";
  std::string host;
  if (!HostMapPath(asked, host) || std::filesystem::path(host).filename() != HostToUtf8(MixedName(r))) {
    wrong += " path=" + host;
  }
  return wrong;
}

class HostCacheTest : public SamplePrinterTest {};

TEST_F(HostCacheTest, ValuesWrittenByOneProcessAreReadByTheOtherRightAfter) {
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  HANDLE admin = OpenSample(PRINTER_ALL_ACCESS);
  HANDLE user = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(admin, nullptr);
  ASSERT_NE(user, nullptr);
  {
    std::string host;
    ASSERT_TRUE(HostMapPath(kAttributeFile, host));
    std::ofstream(host) << "same size";
  }
  ASSERT_TRUE(WriteRound(admin, 0));
  ASSERT_EQ(ReadRound(user, 0), "");  // both processes start with round 0 in their caches

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Commands: 'w' write round r and read it back; 'r' read round r. The
    // answer is one byte, '1' for success.
    int bad = 0;
    for (;;) {
      char command[2];
      if (read(toChild[0], command, 2) != 2 || command[0] == 'q') break;
      const int r = static_cast<unsigned char>(command[1]);
      bool ok = command[0] == 'w' ? WriteRound(admin, r) && ReadRound(user, r).empty() : ReadRound(user, r).empty();
      bad += ok ? 0 : 1;
      const char answer = ok ? '1' : '0';
      if (write(toParent[1], &answer, 1) != 1) break;
    }
    _exit(bad);
  }
  auto ask = [&](char command, int r) {
    const char message[2] = {command, static_cast<char>(r)};
    char answer = 0;
    EXPECT_EQ(write(toChild[1], message, 2), 2);
    EXPECT_EQ(read(toParent[0], &answer, 1), 1);
    return answer == '1';
  };
  for (int r = 1; r <= kRounds; ++r) {
    if (r % 2 == 1) {
      EXPECT_TRUE(ask('w', r)) << "round " << r << ": the child could not write";
      EXPECT_EQ(ReadRound(user, r), "") << "round " << r << ", written by the child";
    } else {
      ASSERT_TRUE(WriteRound(admin, r));
      EXPECT_EQ(ReadRound(user, r), "") << "round " << r << ", read back by the writer";
      EXPECT_TRUE(ask('r', r)) << "round " << r << ": the child read a stale value";
    }
  }
  const char quit[2] = {'q', 0};
  EXPECT_EQ(write(toChild[1], quit, 2), 2);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ClosePrinter(admin);
  ClosePrinter(user);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

// A file changed in place, keeping its size, within the tick it was read
// in: the next read still sees the new bytes.
TEST_F(HostCacheTest, FactFileRewrittenInPlaceIsReadAgain) {
  ASSERT_TRUE(HostSetFact("test.same", "aaaa"));
  EXPECT_EQ(HostGetFact("test.same"), "aaaa");
  const std::string file = HostRootDir() + "/host/facts.ini";
  for (const char* v : {"bbbb", "cccc", "dddd"}) {
    std::ofstream(file, std::ios::trunc) << "test.same=" << v << "\n";
    EXPECT_EQ(HostGetFact("test.same"), v);
  }
}

}  // namespace
