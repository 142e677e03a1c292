// Stand-in for the visual-styles library: a theme for the "Tab" class
// only, drawn as a fill of the colour the host fact "uxtheme.colour" names
// (0xRRGGBB, light grey by default); "uxtheme.active" = 0 turns themes off.
// Each SetWindowTheme call is added to the host fact "uxtheme.journal" as
// "SetWindowTheme APP IDS;" (an empty text for a null one).
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/user.h"

namespace {

struct Theme {
  int magic = 0x7AB;
};
Theme g_tab;

std::string Text(LPCWSTR s) { return s ? HostToUtf8(std::u16string(s, StrLenW(s, 256))) : std::string(); }

}  // namespace

using HTHEME = void*;

ZELT_EXPORT BOOL IsThemeActive() { return HostGetFactInt("uxtheme.active", 1) != 0; }

// A list of class names separated by semicolons; only "Tab" has a theme.
ZELT_EXPORT HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList) {
  (void)hwnd;
  if (!IsThemeActive() || !pszClassList) return nullptr;
  std::u16string list(pszClassList, StrLenW(pszClassList, 256));
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(u';', at);
    if (end == std::u16string::npos) end = list.size();
    std::u16string name = list.substr(at, end - at);
    if (StrEqualIW(name.c_str(), u"Tab")) return &g_tab;
    at = end + 1;
  }
  return nullptr;
}

ZELT_EXPORT HRESULT CloseThemeData(HTHEME hTheme) { return hTheme == &g_tab ? S_OK : E_INVALIDARG; }

ZELT_EXPORT HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                        const RECT* pClipRect) {
  (void)iPartId;
  (void)iStateId;
  if (hTheme != &g_tab || !hdc || !pRect) return E_INVALIDARG;
  RECT r = *pRect;
  if (pClipRect && !IntersectRect(&r, pRect, pClipRect)) return S_OK;
  const unsigned long rgb = std::strtoul(HostGetFact("uxtheme.colour", "0xE0E0E0").c_str(), nullptr, 16);
  HBRUSH brush = CreateSolidBrush(RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)));
  if (!brush) return E_FAIL;
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
  return S_OK;
}

ZELT_EXPORT HRESULT SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) {
  if (!hwnd) return E_INVALIDARG;
  HostSetFact("uxtheme.journal", HostGetFact("uxtheme.journal") + "SetWindowTheme " + Text(pszSubAppName) + " " +
                                     Text(pszSubIdList) + ";");
  return S_OK;
}
