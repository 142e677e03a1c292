/*
 * Exercises the Windows spooler calls against a sample printer, from opening it to reading its
 * record, driver, jobs and stored data. The fixture opens two handles on that printer before each
 * test: values are written through the privileged one or prepared with the Host functions, then
 * mostly read back through the unprivileged one. Variable-size answers arrive as one block holding
 * a structure followed by its strings. Tests copy the structure out of the block and follow its
 * pointers, so the block has to stay alive while they are used.
 */
#include "platform/spooler.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <map>
#include <optional>
#include <cwctype>

#include "platform/host.h"
#include "testsupport/sample_printer.h"

namespace {

// These follow the registry's type numbers, 1 for a string and 3 for raw bytes. They are passed as
// the type of a written value and compared with the type read back.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;

std::u16string Name() { return kHostSamplePrinterName; }

// Returns nullptr on failure and leaves the error in GetLastError. With access 0 no defaults are
// passed at all, so the handle asks for no particular rights. The name is copied because the call
// takes a pointer to writable text.
HANDLE Open(const std::u16string& name, ACCESS_MASK access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  std::u16string n = name;
  if (!OpenPrinterW(n.data(), &h, access ? &defaults : nullptr)) return nullptr;
  return h;
}

// Runs the two-call pattern of a block call: size query, then the read.
template <class F>
std::vector<BYTE> Fetch(F call) {
  // The callable takes a buffer, its size and a place for the needed size, and returns true on
  // success. These checks don't stop the test, so after a failed one the caller still receives a
  // block.
  DWORD needed = 0;
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The structure's pointers aim into this vector's storage. Returning or move-assigning the
  // vector keeps that storage, so the pointers stay valid for the caller.
  std::vector<BYTE> block(needed);
  EXPECT_TRUE(call(block.data(), needed, &needed));
  return block;
}

// True when the whole range from p lies in the block; ending exactly at the block's end is
// allowed. For a string, pass (length + 1) * 2 bytes so that its terminator is covered too.
bool Inside(const std::vector<BYTE>& block, const void* p, size_t bytes) {
  auto* b = static_cast<const BYTE*>(p);
  return b >= block.data() && b + bytes <= block.data() + block.size();
}

// Adds two handles with different rights to the sample printer fixture, so a test can set up data
// with one and check reads or refusals with the other.
class SpoolerTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    // The base class goes first because both opens below look up the sample printer by name.
    SamplePrinterTest::SetUp();
    admin_ = Open(Name(), PRINTER_ALL_ACCESS);
    user_ = Open(Name(), 0);
    ASSERT_NE(admin_, nullptr);
    ASSERT_NE(user_, nullptr);
  }
  void TearDown() override {
    ClosePrinter(admin_);
    ClosePrinter(user_);
  }
  // Writes one value through the privileged handle and returns the status, which the data calls
  // give directly rather than through GetLastError. An empty vector stores a value of zero length.
  DWORD Set(const char16_t* name, const std::vector<BYTE>& data, DWORD type = kRegBinary) {
    std::u16string n = name;
    return SetPrinterDataW(admin_, n.data(), type, const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  }
  // Opened with PRINTER_ALL_ACCESS, which writing and deleting values need.
  HANDLE admin_ = nullptr;
  // Opened without defaults: enough for reading, while writes through it are refused with
  // ERROR_ACCESS_DENIED.
  HANDLE user_ = nullptr;
};

TEST_F(SpoolerTest, OpenPrinterFindsNamesWithoutCaseAndRejectsUnknownOnes) {
  HANDLE h = Open(u"ZELT SAMPLE printer", 0);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(ClosePrinter(h));
  // The first close ended the handle, so its old value must now be rejected like an unknown one.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Starts as a non-null value, so the null check below shows that a failed open overwrites the
  // caller's handle.
  HANDLE none = reinterpret_cast<HANDLE>(1);
  std::u16string unknown = u"No Such Printer";
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &none, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SpoolerTest, GetPrinterLevel2SizeQueryThenOneBlock) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(user_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The strings follow the structure in the same block, so the size must exceed that of the
  // structure alone.
  EXPECT_GT(needed, sizeof(PRINTER_INFO_2W));

  // A buffer one byte short fails the same way and is left alone.
  std::vector<BYTE> shortBlock(needed - 1, 0xEE);
  // A separate variable, so the size reported by the failed call can be compared with the one from
  // the first query.
  DWORD again = 0;
  EXPECT_FALSE(GetPrinterW(user_, 2, shortBlock.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(again, needed);
  EXPECT_EQ(shortBlock[0], 0xEE);

  std::vector<BYTE> block(needed);
  ASSERT_TRUE(GetPrinterW(user_, 2, block.data(), needed, &again));
  PRINTER_INFO_2W info;
  // Copied rather than cast, so the test doesn't depend on how the byte vector is aligned. The
  // copied pointers still lead into the block.
  std::memcpy(&info, block.data(), sizeof info);
  EXPECT_EQ(info.pServerName, nullptr);
  EXPECT_EQ(std::u16string(info.pPrinterName), Name());
  EXPECT_EQ(std::u16string(info.pPortName), u"LPT1:");
  EXPECT_EQ(std::u16string(info.pDriverName), kHostSampleDriverName);
  EXPECT_EQ(info.Attributes, 0x840u);
  EXPECT_EQ(info.pDevMode, nullptr);
  EXPECT_TRUE(Inside(block, info.pPrinterName, (Name().size() + 1) * 2));
  // Eight bytes are four UTF-16 units, counting the terminator.
  EXPECT_TRUE(Inside(block, info.pDatatype, 8));
}

TEST_F(SpoolerTest, StoredDevmodeComesInTheBlockWithRoomForItsHeader) {
  DEVMODEW dm{};
  // The name has 19 characters; with its terminator that is 20 units, or 40 bytes.
  std::memcpy(dm.dmDeviceName, u"Zelt Sample Printer", 40);
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 16;
  dm.dmOrientation = 2;
  // The 16 bytes beyond the structure match dmDriverExtra and hold 0x5A, so the later comparison
  // also notices lost or changed driver data.
  std::vector<BYTE> bytes(sizeof dm + 16, 0x5A);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  ASSERT_TRUE(HostSetStoredDevmode(Name(), bytes));

  auto block = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 2, b, n, need); });
  PRINTER_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  ASSERT_NE(info.pDevMode, nullptr);
  ASSERT_TRUE(Inside(block, info.pDevMode, bytes.size()));
  // An equal remainder modulo 8 means that the devmode starts a multiple of 8 bytes into the
  // block, whatever address the vector got.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info.pDevMode) % 8, reinterpret_cast<uintptr_t>(block.data()) % 8);
  EXPECT_EQ(std::memcmp(info.pDevMode, bytes.data(), bytes.size()), 0);

  // A stored devmode shorter than its header claims still leaves the
  // claimed size inside the block (zero-filled).
  DEVMODEW lying{};
  // Claims 220 + 1016 = 1236 bytes, while only 100 are stored below. Those 100 still include both
  // size fields, so the claim itself can be read.
  lying.dmSize = 220;
  lying.dmDriverExtra = 1016;
  std::vector<BYTE> shortBytes(100);
  std::memcpy(shortBytes.data(), &lying, 100);
  ASSERT_TRUE(HostSetStoredDevmode(Name(), shortBytes));
  block = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 2, b, n, need); });
  std::memcpy(&info, block.data(), sizeof info);
  ASSERT_NE(info.pDevMode, nullptr);
  EXPECT_TRUE(Inside(block, info.pDevMode, 1236));
}

// A stored devmode too short to hold its own dmSize and dmDriverExtra is
// not handed out: a caller would read its sizes from the bytes after it.
TEST_F(SpoolerTest, StoredDevmodeShorterThanItsHeaderIsNotHandedOut) {
  // dmDriverExtra ends at byte 72: 64 bytes of device name, then four 16-bit fields. A length of
  // 71 therefore misses just its last byte. The 0xFF filling would give huge sizes if the fields
  // were read anyway.
  for (size_t length : {size_t{1}, size_t{24}, size_t{71}}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> bytes(length, 0xFF);
    ASSERT_TRUE(HostSetStoredDevmode(Name(), bytes));
    auto block = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 2, b, n, need); });
    PRINTER_INFO_2W info;
    std::memcpy(&info, block.data(), sizeof info);
    EXPECT_EQ(info.pDevMode, nullptr);
    // Leaving out the devmode must not disturb the rest of the answer.
    EXPECT_TRUE(Inside(block, info.pPrinterName, (Name().size() + 1) * 2));
  }
  // Exactly 72 bytes is the shortest devmode handed out. Its zero sizes are no reason to drop it,
  // as only the stored length decides here.
  std::vector<BYTE> header(72, 0);
  ASSERT_TRUE(HostSetStoredDevmode(Name(), header));
  auto block = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 2, b, n, need); });
  PRINTER_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  EXPECT_NE(info.pDevMode, nullptr);
}

TEST_F(SpoolerTest, OtherLevelsAndBadLevel) {
  auto one = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 1, b, n, need); });
  PRINTER_INFO_1W i1;
  std::memcpy(&i1, one.data(), sizeof i1);
  EXPECT_EQ(std::u16string(i1.pName), Name());
  // The description joins the printer name, the driver name and a third part with commas. The
  // third part is empty here, which leaves the trailing comma.
  EXPECT_EQ(std::u16string(i1.pDescription), Name() + u"," + kHostSampleDriverName + u",");

  auto four = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(user_, 4, b, n, need); });
  PRINTER_INFO_4W i4;
  std::memcpy(&i4, four.data(), sizeof i4);
  EXPECT_EQ(std::u16string(i4.pPrinterName), Name());
  EXPECT_EQ(i4.pServerName, nullptr);
  EXPECT_EQ(i4.Attributes, 0x840u);

  // A bad level is reported as such even without a buffer, and a bad handle with a valid level
  // gives the handle error, so neither is hidden behind ERROR_INSUFFICIENT_BUFFER.
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(user_, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(GetPrinterW(reinterpret_cast<HANDLE>(0x7777), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, ConnectionReportsItsServerAndDirectoryValues) {
  HostPrinterSpec p;
  p.name = u"\\\\PRINTSRV.example.com\\Laser";
  p.driverName = kHostSampleDriverName;
  p.attributes = PRINTER_ATTRIBUTE_NETWORK;
  ASSERT_TRUE(HostAddPrinter(p));
  ASSERT_TRUE(HostSetPrinterServer(p.name, u"\\\\PRINTSRV.example.com"));
  // Both the server and the printer part differ in case from the registered name, so the lookup
  // has to ignore case across the whole path.
  HANDLE h = Open(u"\\\\printsrv.EXAMPLE.com\\laser", 0);
  ASSERT_NE(h, nullptr);
  auto block = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  PRINTER_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  // A connection carries its server here, whereas the local sample printer has a null pointer in
  // this field.
  ASSERT_NE(info.pServerName, nullptr);
  EXPECT_EQ(std::u16string(info.pServerName), u"\\\\PRINTSRV.example.com");

  WCHAR text[260];
  DWORD type = 0, needed = 0;
  // The short name is the server without its backslashes and domain: \\PRINTSRV.example.com gives
  // PRINTSRV. It keeps the registered case although the handle was opened with another one.
  ASSERT_EQ(GetPrinterDataExW(h, u"DsSpooler", u"shortServerName", &type, reinterpret_cast<BYTE*>(text),
                              sizeof text, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(std::u16string(text), u"PRINTSRV");
  // The key and value names are found without regard to case too. For a connection, the answer is
  // the part after the server, not the full path.
  ASSERT_EQ(GetPrinterDataExW(h, u"dsspooler", u"PRINTERNAME", &type, reinterpret_cast<BYTE*>(text), sizeof text,
                              &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Laser");
  ClosePrinter(h);
}

TEST_F(SpoolerTest, GetPrinterDriverLevels2And3GiveFullPaths) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(user_, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof(DRIVER_INFO_3W));

  // Ends in a backslash, so an expected path is simply this folder with the file name appended.
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(HostDriverFolder(), folder);
  auto b3 = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(user_, nullptr, 3, b, n, need); });
  DRIVER_INFO_3W d3;
  std::memcpy(&d3, b3.data(), sizeof d3);
  EXPECT_EQ(d3.cVersion, 3u);
  EXPECT_EQ(std::u16string(d3.pName), kHostSampleDriverName);
  EXPECT_EQ(std::u16string(d3.pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(d3.pDriverPath), folder + u"ZELTGR.DLL");
  EXPECT_EQ(std::u16string(d3.pConfigFile), folder + u"ZELTUI.DLL");
  EXPECT_EQ(std::u16string(d3.pDataFile), folder + u"ZELTC770.ZDF");
  ASSERT_NE(d3.pHelpFile, nullptr);
  EXPECT_EQ(std::u16string(d3.pHelpFile), folder + u"ZELTHPEN.CHM");
  // A driver without dependent files gives a null pointer, not an empty list.
  EXPECT_EQ(d3.pDependentFiles, nullptr);

  // The data and help files exist in the driver folder; the settings folder is empty.
  EXPECT_TRUE(std::filesystem::is_regular_file(root_.Host(d3.pDataFile)));
  EXPECT_TRUE(std::filesystem::is_regular_file(root_.Host(d3.pHelpFile)));
  // root_.Host turns a Windows path into one on the host's file system, where std::filesystem can
  // inspect it.
  std::string settings = root_.Host(u"C:\\_zelt");
  EXPECT_TRUE(std::filesystem::is_directory(settings));
  EXPECT_TRUE(std::filesystem::is_empty(settings));

  // Naming the environment must lead to the same driver as the null pointer used above.
  std::u16string env = u"Windows x64";
  auto b2 = Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(user_, env.data(), 2, b, n, need); });
  ASSERT_GE(b2.size(), sizeof(DRIVER_INFO_2W));
  DRIVER_INFO_2W d2;
  std::memcpy(&d2, b2.data(), sizeof d2);
  EXPECT_EQ(std::u16string(d2.pDriverPath), folder + u"ZELTGR.DLL");
  EXPECT_TRUE(Inside(b2, d2.pConfigFile, 2));

  // Two different refusals: the first environment is recognised but has no driver for this
  // printer, while the second isn't an environment at all.
  std::u16string x86 = u"Windows NT x86", bogus = u"Amiga";
  EXPECT_FALSE(GetPrinterDriverW(user_, x86.data(), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_FALSE(GetPrinterDriverW(user_, bogus.data(), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
}

// Each answer follows the printer, the level and the driver's record as they
// are: asked in turn for two printers and two levels, and after the driver
// is installed again with another data file, in a host call and outside one.
TEST_F(SpoolerTest, GetPrinterDriverFollowsThePrinterTheLevelAndTheDriverRecord) {
  // The second driver differs from the sample one in its data file, and that path tells the tests
  // which driver's record answered.
  HostDriverSpec d;
  d.name = u"Two Driver";
  d.driverPath = u"TWO.DLL";
  d.dataFile = u"TWO.ZDF";
  ASSERT_TRUE(HostAddPrinterDriver(d));
  HostPrinterSpec p;
  p.name = u"Two";
  p.driverName = d.name;
  ASSERT_TRUE(HostAddPrinter(p));
  HANDLE two = Open(u"Two", 0);
  ASSERT_NE(two, nullptr);
  // Reads either level through DRIVER_INFO_2W, since a level 3 record begins with the same fields.
  // The marker texts turn a short block or a null pointer into a failed comparison instead of a
  // crash. The string is built before the block is destroyed.
  auto dataFile = [](HANDLE h, DWORD level) -> std::u16string {
    auto b = Fetch([&](BYTE* out, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, level, out, n, need); });
    if (b.size() < sizeof(DRIVER_INFO_2W)) return u"(none)";
    DRIVER_INFO_2W d2;
    std::memcpy(&d2, b.data(), sizeof d2);
    return d2.pDataFile != nullptr ? std::u16string(d2.pDataFile) : u"(null)";
  };
  const std::u16string folder = HostDriverFolder();
  for (const bool inCall : {false, true}) {
    SCOPED_TRACE(inCall ? "in a call" : "outside a call");
    // The optional holds the scope open until the end of the pass, so the checks below run inside
    // the call; in the first pass it stays empty.
    std::optional<HostCallScope> call;
    if (inCall) call.emplace();
    // Neighbouring questions differ in printer or level, so an answer carried over from the
    // previous one would show.
    EXPECT_EQ(dataFile(user_, 3), folder + u"ZELTC770.ZDF");
    EXPECT_EQ(dataFile(two, 3), folder + u"TWO.ZDF");
    EXPECT_EQ(dataFile(two, 2), folder + u"TWO.ZDF");
    EXPECT_EQ(dataFile(user_, 2), folder + u"ZELTC770.ZDF");
    EXPECT_EQ(dataFile(two, 2), folder + u"TWO.ZDF");
    // Installing under the same name replaces the record. The next question repeats the last one
    // asked before the change, so an answer remembered from then would still say TWO.ZDF.
    d.dataFile = u"TWO-B.ZDF";
    ASSERT_TRUE(HostAddPrinterDriver(d));
    EXPECT_EQ(dataFile(two, 2), folder + u"TWO-B.ZDF") << "the same question after the change";
    EXPECT_EQ(dataFile(user_, 2), folder + u"ZELTC770.ZDF");
    // Puts the first data file back, since the second pass begins by expecting TWO.ZDF again.
    d.dataFile = u"TWO.ZDF";
    ASSERT_TRUE(HostAddPrinterDriver(d));
    EXPECT_EQ(dataFile(two, 2), folder + u"TWO.ZDF");
  }
  ClosePrinter(two);
}

TEST_F(SpoolerTest, DependentFilesAreAFullPathMultiString) {
  HostDriverSpec d;
  d.name = u"Dep Driver";
  d.driverPath = u"A.DLL";
  // One bare name and one full path: the driver folder is put before the first, and the second is
  // left as it is.
  d.dependentFiles = {u"B.DLL", u"D:\\Other\\C.DLL"};
  ASSERT_TRUE(HostAddPrinterDriver(d));
  HostPrinterSpec p;
  p.name = u"Dep";
  p.driverName = d.name;
  ASSERT_TRUE(HostAddPrinter(p));
  HANDLE h = Open(u"Dep", 0);
  ASSERT_NE(h, nullptr);
  auto b = Fetch([&](BYTE* out, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, out, n, need); });
  DRIVER_INFO_3W d3;
  std::memcpy(&d3, b.data(), sizeof d3);
  const WCHAR* m = d3.pDependentFiles;
  ASSERT_NE(m, nullptr);
  std::u16string first(m);
  // The second string starts right after the first one's terminator. With the 40-character driver
  // folder, the first has 45 characters and the second starts at index 46.
  std::u16string second(m + first.size() + 1);
  EXPECT_EQ(first, HostDriverFolder() + u"B.DLL");
  EXPECT_EQ(second, u"D:\\Other\\C.DLL");
  // An extra zero closes the list. With lengths 45 and 14 it sits at index 61, so the list takes
  // 45 + 14 + 3 = 62 units, or 124 bytes, which the next check wants inside the block.
  EXPECT_EQ(m[first.size() + 1 + second.size() + 1], 0);
  EXPECT_TRUE(Inside(b, m, (first.size() + second.size() + 3) * 2));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DriverDirectory) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::u16string want = u"C:\\Windows\\System32\\spool\\drivers\\x64";
  // Sizes are in bytes and include the terminator: 37 characters make 38 units, or 76 bytes. This
  // folder has no version subfolder and no trailing backslash.
  EXPECT_EQ(needed, (want.size() + 1) * 2);
  std::vector<WCHAR> buf(needed / 2);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(buf.data()), needed, &needed));
  EXPECT_EQ(std::u16string(buf.data()), want);
}

TEST_F(SpoolerTest, GetPrinterDataAnswersLikeWindows) {
  ASSERT_EQ(Set(u"Blob", {1, 2, 3, 4, 5, 6}), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"Empty", {}), ERROR_SUCCESS);
  // The rows cover an exact fit, a larger buffer with another case of the name, a buffer one byte
  // short, a plain size query, an empty value and a missing one. Unlike the block calls, a short
  // buffer here gives ERROR_MORE_DATA, and an empty value succeeds even without a buffer.
  struct Case {
    const char16_t* name;
    DWORD size;      // buffer given
    bool buffer;     // a buffer pointer at all
    DWORD result;
    DWORD needed;
  } cases[] = {
      {u"Blob", 6, true, ERROR_SUCCESS, 6},   {u"blob", 64, true, ERROR_SUCCESS, 6},
      {u"Blob", 5, true, ERROR_MORE_DATA, 6}, {u"Blob", 0, false, ERROR_MORE_DATA, 6},
      {u"Empty", 0, false, ERROR_SUCCESS, 0}, {u"Missing", 64, true, ERROR_FILE_NOT_FOUND, 0},
  };
  for (const auto& c : cases) {
    // Refilled for each row, so the 0xEE check below can't be met or spoilt by bytes from an
    // earlier read.
    std::vector<BYTE> buf(64, 0xEE);
    DWORD type = 0, needed = 0;
    std::u16string n = c.name;
    DWORD r = GetPrinterDataW(user_, n.data(), &type, c.buffer ? buf.data() : nullptr, c.size, &needed);
    SCOPED_TRACE(HostToUtf8(c.name) + " size " + std::to_string(c.size));
    EXPECT_EQ(r, c.result);
    // For a missing value only the status is checked, not the size or type.
    if (r == ERROR_FILE_NOT_FOUND) continue;
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(type, kRegBinary);
    if (r == ERROR_SUCCESS && c.needed) {
      EXPECT_EQ(buf[5], 6);
    }
    if (r == ERROR_MORE_DATA) {
      EXPECT_EQ(buf[0], 0xEE);
    }
  }
}

TEST_F(SpoolerTest, ReadOnlyHandleCannotChangePrinterData) {
  std::u16string n = u"Value";
  BYTE data[2] = {1, 2};
  EXPECT_EQ(SetPrinterDataW(user_, n.data(), kRegBinary, data, 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetPrinterDataExW(user_, u"PrinterDriverData", n.c_str(), kRegBinary, data, 2), ERROR_ACCESS_DENIED);
  // Stored with the privileged handle so that the refused delete below has a real value to leave
  // alone; the read after it shows that the value survived.
  ASSERT_EQ(SetPrinterDataW(admin_, n.data(), kRegBinary, data, 2), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataW(user_, n.data()), ERROR_ACCESS_DENIED);
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(user_, n.data(), nullptr, data, 2, &needed), ERROR_SUCCESS);

  EXPECT_EQ(DeletePrinterDataW(admin_, n.data()), ERROR_SUCCESS);
  // Deleting again reports the missing value rather than succeeding quietly.
  EXPECT_EQ(DeletePrinterDataW(admin_, n.data()), ERROR_FILE_NOT_FOUND);

  // A printer that refuses administration to this user.
  ASSERT_TRUE(HostSetPrinterAdministerAllowed(Name(), false));
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = Name();
  // The refusal comes when the handle is requested, not at a later write. The same printer still
  // opens for plain use below.
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, &all));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, &use));
  ClosePrinter(h);
}

// Each step changes the store and then every value is read back: a value
// removed from the middle moves the ones after it, and each must still
// answer with its own bytes, in any case of its name.
TEST_F(SpoolerTest, EveryValueKeepsItsBytesAsOthersComeAndGo) {
  // Names change case between steps, so "FIRST" must rewrite the value stored as "First", with
  // data that grows from one byte to two. After the last step only the third and fourth values
  // remain.
  struct Step {
    const char* what;
    const char16_t* name;
    std::vector<BYTE> data;  // written; empty: the value is deleted
  } steps[] = {
      {"first", u"First", {1}},          {"second", u"Second", {2, 2}},  {"third", u"Third", {3, 3, 3}},
      {"fourth", u"Fourth", {4}},        {"middle deleted", u"second", {}},
      {"first rewritten", u"FIRST", {9, 9}}, {"second again", u"Second", {5}},
      {"first deleted", u"first", {}},   {"last deleted", u"SECOND", {}},
  };
  // A model of the store, keyed by the lower-case name because the calls treat names that differ
  // only in case as one value.
  std::map<std::u16string, std::vector<BYTE>> expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    std::u16string n = s.name;
    std::u16string key = n;
    for (auto& c : key) c = static_cast<char16_t>(std::towlower(c));
    if (s.data.empty()) {
      ASSERT_EQ(DeletePrinterDataW(admin_, n.data()), ERROR_SUCCESS);
      expected.erase(key);
    } else {
      ASSERT_EQ(Set(s.name, s.data), ERROR_SUCCESS);
      expected[key] = s.data;
    }
    // Asks for each of the four names after each step, including those not written yet or already
    // deleted, which must be reported as missing.
    for (const char16_t* asked : {u"first", u"SECOND", u"Third", u"fourTH"}) {
      std::u16string a = asked;
      std::u16string lower = a;
      for (auto& c : lower) c = static_cast<char16_t>(std::towlower(c));
      BYTE buf[8] = {};
      DWORD type = 0, needed = 0;
      const DWORD r = GetPrinterDataW(user_, a.data(), &type, buf, sizeof buf, &needed);
      auto want = expected.find(lower);
      if (want == expected.end()) {
        EXPECT_EQ(r, ERROR_FILE_NOT_FOUND) << HostToUtf8(a);
        continue;
      }
      ASSERT_EQ(r, ERROR_SUCCESS) << HostToUtf8(a);
      // Takes exactly the number of bytes reported, so a wrong length fails the comparison just as
      // wrong contents do.
      EXPECT_EQ(std::vector<BYTE>(buf, buf + needed), want->second) << HostToUtf8(a);
    }
  }
}

TEST_F(SpoolerTest, PrinterDriverDataIsTheKeyOfThePlainCalls) {
  ASSERT_EQ(Set(u"Shared", {9, 8, 7}), ERROR_SUCCESS);
  BYTE buf[8];
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(user_, u"PrinterDriverData", u"Shared", &type, buf, sizeof buf, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(needed, 3u);
  // The same value name under another key isn't found, so values are kept apart by key.
  EXPECT_EQ(GetPrinterDataExW(user_, u"DsSpooler", u"Shared", &type, buf, sizeof buf, &needed),
            ERROR_FILE_NOT_FOUND);

  WCHAR text[64];
  // This value exists without having been written by the test. The sample printer has no server,
  // so its full name comes back, and the size counts the terminator.
  ASSERT_EQ(GetPrinterDataExW(user_, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(text),
                              sizeof text, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), Name());
  EXPECT_EQ(needed, (Name().size() + 1) * 2);
}

TEST_F(SpoolerTest, EnumPrinterDataWalksTheValuesInOrder) {
  DWORD cbName = 0, cbData = 0, type = 0;
  // With no values stored, even the size query at index 0 reports the end of the list.
  EXPECT_EQ(EnumPrinterDataW(user_, 0, nullptr, 0, &cbName, &type, nullptr, 0, &cbData), ERROR_NO_MORE_ITEMS);

  ASSERT_EQ(Set(u"A", {1}), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"LongerName", {1, 2, 3, 4, 5}), ERROR_SUCCESS);
  ASSERT_EQ(Set(u"C", {1, 2}, kRegSz), ERROR_SUCCESS);

  // Both sizes zero: the largest name and data of any value.
  ASSERT_EQ(EnumPrinterDataW(user_, 0, nullptr, 0, &cbName, &type, nullptr, 0, &cbData), ERROR_SUCCESS);
  // "LongerName" has 10 characters, so with its terminator it needs 11 units, or 22 bytes; its
  // five data bytes are the largest as well.
  EXPECT_EQ(cbName, 22u);
  EXPECT_EQ(cbData, 5u);

  // Four units are 8 bytes, too few for the 22-byte name at index 1. The data buffer is large
  // enough, so the name alone causes the failure, and the needed size is still reported.
  WCHAR name[4];
  BYTE data[8];
  EXPECT_EQ(EnumPrinterDataW(user_, 1, name, sizeof name, &cbName, &type, data, sizeof data, &cbData),
            ERROR_MORE_DATA);
  EXPECT_EQ(cbName, 22u);

  // Values come back in the order they were written, not sorted: "C" stays after "LongerName".
  const char16_t* expected[] = {u"A", u"LongerName", u"C"};
  WCHAR big[32];
  for (DWORD i = 0; i < 3; ++i) {
    ASSERT_EQ(EnumPrinterDataW(user_, i, big, sizeof big, &cbName, &type, data, sizeof data, &cbData),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(big), expected[i]);
  }
  // Left over from the last pass of the loop, so this is the type of "C", the one value written as
  // a string.
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(EnumPrinterDataW(user_, 3, big, sizeof big, &cbName, &type, data, sizeof data, &cbData),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(SpoolerTest, DataWrittenByOneProcessIsReadByAnother) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child opens its own handle and reports through its exit code. It leaves with _exit, which
  // skips destructors and exit handlers, so the parent's fixture isn't torn down from the child.
  if (child == 0) {
    HANDLE h = Open(Name(), PRINTER_ALL_ACCESS);
    std::u16string n = u"FromChild";
    BYTE data[3] = {7, 7, 7};
    DWORD r = h ? SetPrinterDataW(h, n.data(), kRegBinary, data, 3) : 1;
    _exit(r == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::u16string n = u"FromChild";
  BYTE data[3] = {};
  DWORD needed = 0;
  // The parent's handle was opened before the child wrote, so a handle must see later changes made
  // by another process.
  EXPECT_EQ(GetPrinterDataW(user_, n.data(), nullptr, data, 3, &needed), ERROR_SUCCESS);
  EXPECT_EQ(data[2], 7);
}

TEST_F(SpoolerTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcs = 4, kValues = 15;
  std::vector<pid_t> kids;
  // The children are started without waiting in between, so their writes can overlap. A write that
  // saved a stale copy of the store would drop another child's value.
  for (int p = 0; p < kProcs; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE h = Open(Name(), PRINTER_ALL_ACCESS);
      int bad = h ? 0 : 1;
      for (int v = 0; v < kValues && !bad; ++v) {
        std::u16string n = HostToUtf16("P" + std::to_string(p) + "V" + std::to_string(v));
        // The value index stays below 16, so each process and index pair gets its own byte; the
        // last is 3 * 16 + 14 = 62.
        BYTE b = static_cast<BYTE>(p * 16 + v);
        bad = SetPrinterDataW(h, n.data(), kRegBinary, &b, 1) != ERROR_SUCCESS;
      }
      _exit(bad);
    }
    kids.push_back(child);
  }
  // The children have to finish before the values are read back, or a missing value might just not
  // be written yet.
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcs; ++p)
    for (int v = 0; v < kValues; ++v) {
      std::u16string n = HostToUtf16("P" + std::to_string(p) + "V" + std::to_string(v));
      BYTE b = 0;
      DWORD needed = 0;
      ASSERT_EQ(GetPrinterDataW(user_, n.data(), nullptr, &b, 1, &needed), ERROR_SUCCESS) << HostToUtf8(n);
      EXPECT_EQ(b, p * 16 + v);
    }
}

TEST_F(SpoolerTest, DamagedDataStoreFailsCleanly) {
  ASSERT_EQ(Set(u"Value", {1, 2, 3, 4}), ERROR_SUCCESS);
  // Finds the store by searching for its file name, so the test needn't know how printer folders
  // are named.
  std::string file;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path() + "/printers"))
    if (e.path().filename() == "data.bin") file = e.path().string();
  ASSERT_FALSE(file.empty());
  std::vector<char> whole;
  {
    std::ifstream in(file, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure that the 12-byte cut below really shortens the file.
  ASSERT_GT(whole.size(), 12u);
  // Each cut is taken from the intact copy in memory, so the damage doesn't add up. The last one
  // lacks a single byte.
  for (size_t cut : {size_t(3), size_t(8), size_t(12), whole.size() - 1}) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(cut));
    }
    std::u16string n = u"Value";
    BYTE b[8];
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(user_, n.data(), nullptr, b, sizeof b, &needed), ERROR_INVALID_DATA) << cut;
    // A write is refused too, instead of starting a new store over the damaged one.
    EXPECT_EQ(SetPrinterDataW(admin_, n.data(), kRegBinary, b, 1), ERROR_INVALID_DATA) << cut;
  }
}

TEST_F(SpoolerTest, InjectedFaultsFailTheCallWithTheSetError) {
  constexpr DWORD kErr = 1722;
  std::u16string name = Name(), value = u"V";
  BYTE b[4] = {};
  DWORD needed = 0, type = 0;
  HANDLE h = nullptr;
  // The calls report errors in two ways: some return false and set the last error, others return
  // the code. Each lambda reduces this to one number, 0 for success. Only that number is checked,
  // so the enumeration can share one variable for both sizes.
  struct Case {
    const char* fn;
    std::function<DWORD()> call;  // the error the call reports, 0 on success
  } cases[] = {
      {"OpenPrinterW",
       [&] {
         BOOL ok = OpenPrinterW(name.data(), &h, nullptr);
         // The open also runs once without a fault, and that handle has to be closed again.
         if (ok) ClosePrinter(h);
         return ok ? 0u : GetLastError();
       }},
      {"GetPrinterW", [&] { return GetPrinterW(user_, 2, nullptr, 0, &needed) ? 0u : GetLastError(); }},
      {"GetPrinterDriverW",
       [&] { return GetPrinterDriverW(user_, nullptr, 3, nullptr, 0, &needed) ? 0u : GetLastError(); }},
      {"GetPrinterDataW", [&] { return GetPrinterDataW(user_, value.data(), &type, b, 4, &needed); }},
      {"GetPrinterDataExW",
       [&] { return GetPrinterDataExW(user_, u"DsSpooler", u"printerName", &type, nullptr, 0, &needed); }},
      {"SetPrinterDataW", [&] { return SetPrinterDataW(admin_, value.data(), kRegBinary, b, 4); }},
      {"EnumPrinterDataW",
       [&] { return EnumPrinterDataW(user_, 0, nullptr, 0, &needed, &type, nullptr, 0, &needed); }},
      {"DeletePrinterDataW", [&] { return DeletePrinterDataW(admin_, value.data()); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fn);
    HostFaultSet(c.fn, 1, kErr);
    // Cleared so that an error left by an earlier case can't pass for the injected one.
    SetLastError(0);
    EXPECT_EQ(c.call(), kErr);
    EXPECT_NE(c.call(), kErr);  // one-shot: the next call runs normally
  }
}

}  // namespace

namespace {

TEST_F(SpoolerTest, JobsReportTheirOwnerAndDocument) {
  const DWORD job = HostAddJob(Name(), u"alice", u"Report.txt");
  ASSERT_NE(job, 0u);
  // An unknown printer yields job number 0, so 0 is never a valid job here.
  EXPECT_EQ(HostAddJob(u"No such printer", u"alice", u"x"), 0u);
  for (DWORD level : {1u, 2u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetJobW(user_, job, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W));
    // 64-bit elements give the block 8-byte alignment. Dividing and adding one leaves enough room:
    // 100 bytes give 13 elements, or 104 bytes.
    std::vector<uint64_t> block(needed / 8 + 1);
    auto* bytes = reinterpret_cast<LPBYTE>(block.data());
    // The size is passed by value before the call writes the full size back into needed, and the
    // successful read below relies on that.
    EXPECT_FALSE(GetJobW(user_, job, level, bytes, needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetJobW(user_, job, level, bytes, needed, &needed));
    if (level == 1) {
      JOB_INFO_1W info;
      std::memcpy(&info, bytes, sizeof info);
      EXPECT_EQ(info.JobId, job);
      EXPECT_EQ(std::u16string(info.pUserName), u"alice");
      EXPECT_EQ(std::u16string(info.pDocument), u"Report.txt");
      EXPECT_EQ(std::u16string(info.pPrinterName), Name());
    } else {
      JOB_INFO_2W info;
      std::memcpy(&info, bytes, sizeof info);
      EXPECT_EQ(info.JobId, job);
      EXPECT_EQ(std::u16string(info.pUserName), u"alice");
      EXPECT_EQ(std::u16string(info.pDocument), u"Report.txt");
      EXPECT_EQ(info.pDevMode, nullptr);
    }
  }
  DWORD needed = 0;
  // Too small for a job record, so the errors below must be found before the buffer size is
  // considered.
  BYTE small[8];
  struct Bad {
    HANDLE printer;
    DWORD job, level;
    DWORD error;
  };
  // Each row has one thing wrong: a job number not in use, an unsupported level, or an unknown
  // handle.
  const Bad bad[] = {{user_, job + 1000, 1, ERROR_INVALID_PARAMETER},
                     {user_, job, 3, ERROR_INVALID_LEVEL},
                     {reinterpret_cast<HANDLE>(0x4444), job, 1, ERROR_INVALID_HANDLE}};
  for (const Bad& b : bad) {
    SetLastError(0);
    EXPECT_FALSE(GetJobW(b.printer, b.job, b.level, small, sizeof small, &needed));
    EXPECT_EQ(GetLastError(), b.error);
  }
  // Removal works once. Afterwards the job's number gives the same error as one that was never
  // assigned.
  EXPECT_TRUE(HostRemoveJob(job));
  EXPECT_FALSE(HostRemoveJob(job));
  EXPECT_FALSE(GetJobW(user_, job, 1, small, sizeof small, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {

TEST_F(SpoolerTest, SetPrinterLevel7RecordsTheDirectoryAction) {
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  auto* bytes = reinterpret_cast<LPBYTE>(&info);
  // Each row spoils one argument and leaves the others valid, so the expected error can be traced
  // to a single cause.
  struct Case {
    const char* what;
    HANDLE handle;
    DWORD level;
    LPBYTE record;
    BOOL result;
    DWORD error;
  } const cases[] = {
      {"bad handle", reinterpret_cast<HANDLE>(0x5151), 7, bytes, FALSE, ERROR_INVALID_HANDLE},
      {"another level", admin_, 2, bytes, FALSE, ERROR_INVALID_LEVEL},
      {"no administer access", user_, 7, bytes, FALSE, ERROR_ACCESS_DENIED},
      {"no record", admin_, 7, nullptr, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetPrinterW(c.handle, c.level, c.record, 0), c.result) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Starts at a value that isn't expected back, so the 0 below must have been written by the call.
  DWORD action = 99;
  ASSERT_TRUE(HostGetPublishAction(Name(), &action));
  EXPECT_EQ(action, 0u) << "nothing recorded by a refused call";
  EXPECT_TRUE(SetPrinterW(admin_, 7, bytes, 0));
  ASSERT_TRUE(HostGetPublishAction(Name(), &action));
  EXPECT_EQ(action, DSPRINT_UPDATE);
  // bytes points at this same structure, so changing the field changes what the next call
  // receives. The handle, level and pointer stay valid, which leaves the action as the cause of
  // the refusal.
  info.dwAction = 3;  // not an action
  EXPECT_FALSE(SetPrinterW(admin_, 7, bytes, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
