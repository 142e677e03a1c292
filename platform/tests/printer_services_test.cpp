// The spooler and system calls the printer interface makes around its
// sheets: forms, publishing, stepping out of the client's identity,
// printer DCs and their escapes, help, system message texts, shell folders.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "testsupport/sample_printer.h"

namespace {

// Resets the host's printer forms and its spooler, help and printer DC journals before each test,
// so the entries a test counts come from its own calls. Handles from Open are closed in TearDown,
// so tests leave them open.
class PrinterServicesTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    HostResetPrinterForms();
    HostResetSpoolerJournal();
    HostHelpReset();
    HostPrinterDcReset();
  }
  void TearDown() override {
    for (HANDLE h : open_) ClosePrinter(h);
    HostResetPrinterForms();
  }
  // Opens the sample printer and records the handle for TearDown. With access 0 no defaults are
  // passed at all. The name is copied to a local string because OpenPrinterW takes a writable
  // pointer.
  HANDLE Open(ACCESS_MASK access) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    std::u16string n = kHostSamplePrinterName;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, access ? &defaults : nullptr));
    if (h) open_.push_back(h);
    return h;
  }
  std::vector<HANDLE> open_;
};

TEST_F(PrinterServicesTest, EnumFormsSizesAndRecords) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  DWORD needed = 0;
  DWORD count = 99;
  SetLastError(0);
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  ASSERT_GT(needed, 6 * sizeof(FORM_INFO_1W));
  // One byte short is refused and nothing is written past it.
  std::vector<BYTE> block(needed + 16, 0xCD);
  EXPECT_FALSE(EnumFormsW(h, 1, block.data(), needed - 1, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(block[needed - 1], 0xCD);
  ASSERT_TRUE(EnumFormsW(h, 1, block.data(), needed, &needed, &count));
  // The vector has 16 spare bytes of 0xCD after the needed size; the first of them must survive a
  // call that fills the block exactly.
  EXPECT_EQ(block[needed], 0xCD);
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block.data());
  const FORM_INFO_1W* a4 = nullptr;
  const FORM_INFO_1W* letter = nullptr;
  for (DWORD i = 0; i < count; ++i) {
    // Names have to lie in the same block, after the array of count records and before needed, so
    // one allocation carries everything the records point to.
    EXPECT_GE(reinterpret_cast<const BYTE*>(forms[i].pName), block.data() + count * sizeof(FORM_INFO_1W));
    EXPECT_LT(reinterpret_cast<const BYTE*>(forms[i].pName), block.data() + needed);
    if (std::u16string(forms[i].pName) == u"A4") a4 = &forms[i];
    if (std::u16string(forms[i].pName) == u"Letter") letter = &forms[i];
  }
  ASSERT_NE(a4, nullptr);
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(a4->Flags, FORM_BUILTIN);
  // Sizes are in thousandths of a millimetre: A4 is 210 mm by 297 mm, and Letter's 8.5 inches
  // times 25.4 gives 215.9 mm, so 215900.
  EXPECT_EQ(a4->Size.cx, 210000);
  EXPECT_EQ(a4->Size.cy, 297000);
  EXPECT_EQ(a4->ImageableArea.right, 210000);
  EXPECT_EQ(a4->ImageableArea.bottom, 297000);
  EXPECT_EQ(letter->Size.cx, 215900);
  EXPECT_EQ(letter->Size.cy, 279400);

  HostSetPrinterForms({{u"Zelt Banner", FORM_PRINTER, 210000, 900000, {5000, 5000, 205000, 895000}}});
  // The block is filled again from its start, so forms now shows the new list, while a4 and letter
  // belong to the old one and must not be used from here on.
  ASSERT_TRUE(EnumFormsW(h, 1, block.data(), static_cast<DWORD>(block.size()), &needed, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(forms[0].Flags, FORM_PRINTER);
  EXPECT_EQ(std::u16string(forms[0].pName), u"Zelt Banner");
  EXPECT_EQ(forms[0].ImageableArea.left, 5000);
  EXPECT_EQ(forms[0].ImageableArea.bottom, 895000);
}

TEST_F(PrinterServicesTest, EnumFormsAndSetPrinterRefuse) {
  HANDLE user = Open(PRINTER_ACCESS_USE);
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  DWORD needed = 0;
  DWORD count = 0;
  // Too small for the default list, which needs more than six records' space, so a forms case that
  // answers its own error shows that this check comes ahead of the size check.
  BYTE buf[64];
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"forms of no printer", [&] { return EnumFormsW(nullptr, 1, buf, 64, &needed, &count); },
       ERROR_INVALID_HANDLE},
      {"forms level 2", [&] { return EnumFormsW(user, 2, buf, 64, &needed, &count); }, ERROR_INVALID_LEVEL},
      {"forms without a count", [&] { return EnumFormsW(user, 1, buf, 64, &needed, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"set level 2", [&] { return SetPrinterW(admin, 2, buf, 0); }, ERROR_INVALID_LEVEL},
      {"set level 7 without a record", [&] { return SetPrinterW(admin, 7, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"set level 7 without administer access",
       [&] { return SetPrinterW(user, 7, reinterpret_cast<LPBYTE>(&info), 0); }, ERROR_ACCESS_DENIED},
      {"set on no printer", [&] { return SetPrinterW(nullptr, 7, reinterpret_cast<LPBYTE>(&info), 0); },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  // None of the refused calls may leave a publishing entry. The same info record then succeeds
  // through admin, so the access-denied case failed for the handle's rights and not for the
  // record.
  EXPECT_TRUE(HostPublishJournal().empty());
  ASSERT_TRUE(SetPrinterW(admin, 7, reinterpret_cast<LPBYTE>(&info), 0));
  auto journal = HostPublishJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].printer, kHostSamplePrinterName);
  EXPECT_EQ(journal[0].action, DSPRINT_UPDATE);
}

TEST_F(PrinterServicesTest, RevertAndImpersonateAgain) {
  // Returns the token user's SID as bytes. The SID pointer leads into the local buffer, so the
  // bytes are copied out before it goes; comparing them tells whether two tokens name the same
  // user.
  auto user = [](HANDLE token) {
    BYTE buf[256];
    DWORD n = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buf, sizeof buf, &n));
    auto* tu = reinterpret_cast<TOKEN_USER*>(buf);
    return std::vector<BYTE>(static_cast<BYTE*>(tu->User.Sid),
                             static_cast<BYTE*>(tu->User.Sid) + GetLengthSid(tu->User.Sid));
  };
  // Not impersonating: nothing to revert.
  SetLastError(0);
  EXPECT_EQ(RevertToPrinterSelf(), nullptr);
  EXPECT_FALSE(ImpersonatePrinterClient(nullptr));
  EXPECT_EQ(HostPrinterRevertBalance(), 0);

  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE before = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &before));
  const std::vector<BYTE> client = user(before);
  CloseHandle(before);

  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  HANDLE none = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none)) << "the thread runs as itself";
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
  // The balance counts reverts not yet undone: 1 after RevertToPrinterSelf, 0 again once
  // ImpersonatePrinterClient has put the token back.
  EXPECT_EQ(HostPrinterRevertBalance(), 1);

  ASSERT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_EQ(HostPrinterRevertBalance(), 0);
  HANDLE after = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &after));
  EXPECT_EQ(user(after), client);
  CloseHandle(after);
  // ImpersonatePrinterClient closes the token it is given, so a caller must not use or close it
  // afterwards.
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(token, &flags)) << "the token was closed";
  // The thread is impersonating again at this point; ending that keeps the token from staying on
  // the thread after the test.
  RevertToSelf();
}

TEST_F(PrinterServicesTest, PrinterDcsAndTheirEscapes) {
  std::u16string printer = kHostSamplePrinterName;
  struct Case {
    const char* name;
    LPCWSTR driver;
    LPCWSTR device;
    bool printerDc;
  };
  const Case cases[] = {
      {"the spooler's driver name", u"WINSPOOL", printer.c_str(), true},
      {"no driver", nullptr, printer.c_str(), true},
      {"an unknown printer", u"WINSPOOL", u"No Such Printer", false},
      {"nothing", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPrinterDcReset();
    HDC dc = CreateDCW(c.driver, c.device, nullptr, nullptr);
    EXPECT_EQ(dc != nullptr, c.printerDc);
    if (!dc) continue;
    // Five bytes with zeros among them: the journal must hold all five, so the input is taken by
    // its given length and not cut at the first zero.
    const char rows[] = {'a', 0, 'b', 0, 0};
    EXPECT_EQ(ExtEscape(dc, 122, sizeof rows, rows, 0, nullptr), 0);
    EXPECT_EQ(ExtEscape(dc, 122, -1, rows, 0, nullptr), -1);
    auto journal = HostPrinterDcJournal();
    // Two entries, not three: creating the DC leaves one with escape -1, the first ExtEscape
    // leaves 122, and the call with size -1 is refused without an entry.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].printer, printer);
    EXPECT_EQ(journal[0].escape, -1);
    EXPECT_EQ(journal[1].escape, 122);
    EXPECT_EQ(journal[1].input, std::vector<unsigned char>(rows, rows + sizeof rows));
    EXPECT_TRUE(DeleteDC(dc));
  }
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HostPrinterDcReset();
  EXPECT_EQ(ExtEscape(screen, 122, 0, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(HostPrinterDcJournal().empty()) << "only printer DCs' escapes are journalled";
  DeleteDC(screen);
}

TEST_F(PrinterServicesTest, WinHelpIsJournalled) {
  // The pair 9999, 1 lies after the closing zero pair, so it would show up in the journal if
  // reading ran on. Starting at pairs + 2 skips the first pair and leaves 2047, 22006.
  const DWORD pairs[] = {2046, 22005, 2047, 22006, 0, 0, 9999, 1};
  HWND w = reinterpret_cast<HWND>(0x1234);
  EXPECT_TRUE(WinHelpW(w, u"C:\\help\\ZELTHPEN.HLP", HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs)));
  EXPECT_TRUE(WinHelpW(w, u"C:\\help\\ZELTHPEN.HLP", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs + 2)));
  EXPECT_TRUE(WinHelpW(w, u"C:\\help\\ZELTHPEN.HLP", HELP_CONTEXT, 3001));
  EXPECT_TRUE(WinHelpW(w, nullptr, HELP_QUIT, 0));
  SetLastError(0);
  // A null file is accepted with HELP_QUIT but refused with HELP_CONTEXT. The refused call is not
  // journalled, so five calls give four entries.
  EXPECT_FALSE(WinHelpW(w, nullptr, HELP_CONTEXT, 3001));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  auto j = HostHelpJournal();
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0].window, w);
  EXPECT_EQ(j[0].file, u"C:\\help\\ZELTHPEN.HLP");
  EXPECT_EQ(j[0].command, HELP_CONTEXTMENU);
  EXPECT_EQ(j[0].pairs, (std::vector<DWORD>{2046, 22005, 2047, 22006})) << "pairs end at the zero pair";
  EXPECT_EQ(j[1].pairs, (std::vector<DWORD>{2047, 22006}));
  EXPECT_EQ(j[2].data, 3001u);
  EXPECT_TRUE(j[2].pairs.empty());
  EXPECT_EQ(j[3].command, HELP_QUIT);
}

TEST_F(PrinterServicesTest, SystemMessageTexts) {
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  struct Case {
    DWORD code;
    bool known;
  };
  const Case cases[] = {{2, true}, {5, true}, {87, true}, {0x7FFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LPWSTR text = nullptr;
    SetLastError(0);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of the pointer, hence
    // the cast. The caller owns the allocated text and frees it with LocalFree, which returns null
    // on success.
    DWORD n = FormatMessageW(kFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, c.code, 0,
                             reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    EXPECT_EQ(n != 0, c.known);
    if (!c.known) {
      EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::char_traits<char16_t>::length(text), n);
    EXPECT_EQ(LocalFree(text), nullptr);
  }
  // A caller's buffer: the text fits or nothing is written.
  WCHAR small[8];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_EQ(FormatMessageW(kFlags, nullptr, 5, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[0], u'#');
  WCHAR big[128];
  // 17 characters plus CR and LF make 19. The terminating zero is not counted but needs room, so
  // the text takes 20 places and the 8 above cannot hold it.
  EXPECT_EQ(FormatMessageW(kFlags, nullptr, 5, 0, big, 128, nullptr), 19u);
  EXPECT_EQ(std::u16string(big), u"Access is denied.\r\n");
}

TEST_F(PrinterServicesTest, DocumentsFolder) {
  WCHAR path[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  WCHAR profile[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(u"USERPROFILE", profile, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), std::u16string(profile) + u"\\Documents");
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::u16string(path), std::u16string(profile) + u"\\AppData\\Local");
  DWORD attrs = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would also pass for a
  // path that does not exist.
  EXPECT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attrs & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
  // The buffer still held the AppData path from the call before, so the empty string shows that a
  // refused call clears it.
  EXPECT_EQ(path[0], 0);
}

}  // namespace
