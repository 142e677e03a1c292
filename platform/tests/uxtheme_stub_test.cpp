// The visual-styles library: absent from the host until a test installs
// the stand-in into the system folder; then a theme for "Tab" only, drawn
// in the colour the test sets, and SetWindowTheme journalled.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "testsupport/host_fixture.h"

namespace {

using HTHEME = void*;

// The fixture adds nothing to HostTest; a named class only gives the test its own suite.
class UxThemeTest : public HostTest {};

// The steps depend on their order: the failed load must be seen before HostInstallModule adds the
// library, and the functions found after it serve the rest of the test.
TEST_F(UxThemeTest, AbsentUntilInstalled) {
  // Clearing the error first means ERROR_MOD_NOT_FOUND can only come from the load that follows.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"UxTheme.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  const std::string built = TestBuildDir() + "/modules/UxTheme.so";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  ASSERT_TRUE(HostInstallModule(built, u"C:\\Windows\\System32", u"UxTheme.DLL"));
  HMODULE m = LoadLibraryW(u"UxTheme.DLL");
  ASSERT_NE(m, nullptr);
  auto open = reinterpret_cast<HTHEME (*)(HWND, LPCWSTR)>(GetProcAddress(m, "OpenThemeData"));
  auto close = reinterpret_cast<HRESULT (*)(HTHEME)>(GetProcAddress(m, "CloseThemeData"));
  auto draw = reinterpret_cast<HRESULT (*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
      GetProcAddress(m, "DrawThemeBackground"));
  auto active = reinterpret_cast<BOOL (*)()>(GetProcAddress(m, "IsThemeActive"));
  auto setTheme = reinterpret_cast<HRESULT (*)(HWND, LPCWSTR, LPCWSTR)>(GetProcAddress(m, "SetWindowTheme"));
  // GetProcAddress gives null for a name the library does not export, so all five pointers are
  // checked before the first call through one.
  ASSERT_TRUE(open && close && draw && active && setTheme);

  EXPECT_TRUE(active());
  struct Case {
    const char16_t* classes;
    bool themed;
  };
  // A class list is split at semicolons and matched without regard to case: "Window;TAB" is themed
  // through its second name. A null list gets no theme.
  const Case cases[] = {{u"Tab", true}, {u"Window;TAB", true}, {u"Button", false}, {nullptr, false}};
  for (const Case& c : cases) {
    HTHEME t = open(nullptr, c.classes);
    EXPECT_EQ(t != nullptr, c.themed);
    if (t) {
      EXPECT_EQ(close(t), S_OK);
    }
  }

  HTHEME tab = open(nullptr, u"Tab");
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  // The previous bitmap is kept so it can be put back before bmp is deleted; a bitmap should not
  // be deleted while a DC holds it.
  HGDIOBJ old = SelectObject(dc, bmp);
  ASSERT_TRUE(HostSetFact("uxtheme.colour", "0x3366CC"));
  // Right and bottom edges are exclusive. The rectangle covers x 0 to 3 and y 0 to 7, the clip x 0
  // to 7 and y 0 to 1. So (1,1) lies in both, (1,5) only in the rectangle and (6,1) only in the
  // clip.
  RECT r{0, 0, 4, 8};
  RECT clip{0, 0, 8, 2};
  EXPECT_EQ(draw(tab, dc, 1, 1, &r, &clip), S_OK);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x33, 0x66, 0xCC));
  EXPECT_NE(GetPixel(dc, 1, 5), RGB(0x33, 0x66, 0xCC)) << "the clip holds";
  EXPECT_NE(GetPixel(dc, 6, 1), RGB(0x33, 0x66, 0xCC)) << "the rectangle holds";
  EXPECT_EQ(draw(nullptr, dc, 1, 1, &r, nullptr), E_INVALIDARG);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteDC(screen);
  close(tab);

  HWND fake = reinterpret_cast<HWND>(0x10);
  // Empty and null names must leave the same journal entry, with nothing between the separators.
  EXPECT_EQ(setTheme(fake, u"", u""), S_OK);
  EXPECT_EQ(setTheme(fake, nullptr, nullptr), S_OK);
  EXPECT_EQ(HostGetFact("uxtheme.journal"), "SetWindowTheme  ;SetWindowTheme  ;");
  // The library stays loaded here, so the same function pointers must notice the changed fact.
  ASSERT_TRUE(HostSetFact("uxtheme.active", "0"));
  EXPECT_FALSE(active());
  EXPECT_EQ(open(nullptr, u"Tab"), nullptr);
  FreeLibrary(m);
}

}  // namespace
