// The desktop window's device context and the font families of the host.
#include "platform/desktop_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

struct Seen {
  std::vector<std::u16string> faces;
  std::vector<DWORD> types;
  int stopAfter = 0;  // 0: never stop
};

int Collect(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM lParam) {
  auto* seen = reinterpret_cast<Seen*>(lParam);
  // The face lies at byte 28 of the record.
  seen->faces.emplace_back(reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(font) + 28));
  seen->types.push_back(type);
  EXPECT_GT(metric->tmHeight, 0);
  if (seen->stopAfter != 0 && static_cast<int>(seen->faces.size()) == seen->stopAfter) return 0;
  return 7;
}

class DesktopFonts : public HostTest {};

TEST_F(DesktopFonts, EveryFaceOnceInTheOrderAdded) {
  ASSERT_TRUE(HostAddFont(u"FaceT", TRUETYPE_FONTTYPE));
  ASSERT_TRUE(HostAddFont(u"@FaceT", TRUETYPE_FONTTYPE));
  ASSERT_TRUE(HostAddFont(u"FaceR", RASTER_FONTTYPE));
  ASSERT_TRUE(HostAddFont(u"FaceT", TRUETYPE_FONTTYPE | DEVICE_FONTTYPE));
  HDC dc = GetDC(GetDesktopWindow());
  ASSERT_NE(dc, nullptr);
  Seen all;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 7);
  EXPECT_EQ(all.faces, (std::vector<std::u16string>{u"FaceT", u"@FaceT", u"FaceR"}));
  EXPECT_EQ(all.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE | DEVICE_FONTTYPE, TRUETYPE_FONTTYPE, RASTER_FONTTYPE}));
  Seen stopped;
  stopped.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&stopped)), 0);
  EXPECT_EQ(stopped.faces.size(), 2u);
  Seen family;
  EXPECT_EQ(EnumFontFamiliesW(dc, u"facer", Collect, reinterpret_cast<LPARAM>(&family)), 7);
  EXPECT_EQ(family.faces, (std::vector<std::u16string>{u"FaceR"}));
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
  ASSERT_TRUE(HostClearFonts());
  Seen none;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.faces.empty());
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, 0), 0);
}

TEST_F(DesktopFonts, GetDcCanBeMadeToFail) {
  HostFaultSet("GetDC", 1, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0);
  EXPECT_EQ(GetDC(GetDesktopWindow()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(GetDC(GetDesktopWindow()), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
}

}  // namespace
