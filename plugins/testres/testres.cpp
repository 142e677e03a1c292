// Test resource module: strings for LoadStringW, exports for
// GetProcAddress (one gives the handle the module found at attach), and
// attach/detach counters kept in the process environment
// (ZELT_TESTRES_ATTACH, ZELT_TESTRES_DETACH) so that they survive the
// module's unloading.
#include <cstdio>
#include <cstdlib>

#include "platform/modules.h"
#include "platform/resources.h"
#include "../resources/dib_builder.h"

namespace {

void Bump(const char* name) {
  const char* old = std::getenv(name);
  int n = old ? std::atoi(old) : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", n + 1);
  ::setenv(name, text, 1);
}

HMODULE g_self = nullptr;

// As a DLL's entry point does, the module learns its own handle at attach.
__attribute__((constructor)) void Attach() {
  Bump("ZELT_TESTRES_ATTACH");
  g_self = HostModuleFromAddress(reinterpret_cast<const void*>(&Bump));
}
__attribute__((destructor)) void Detach() { Bump("ZELT_TESTRES_DETACH"); }

const ZeltStringResource kStrings[] = {
    ZELT_STRING(1, u"Hello"),
    ZELT_STRING(2, u"Paper size"),
    ZELT_STRING(3, u""),
    ZELT_STRING(153, u"mm"),
    ZELT_STRING(1000, u"Gr\u00FC\u00DFe"),
};

// Pictures: a 4-bit picture whose bottom-left pixel is white (id 900),
// the same as RLE4 (901) and by name ("SAMPLE"); then bitmaps whose data
// does not hold what their header says (910-915).
const std::vector<uint32_t> kColours = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xCC0033};
const zeltres::PixelMap kMap = zeltres::MapFromRows({"12345",
                                                     "54321",
                                                     "04400"},
                                                    "012345");
std::vector<uint8_t> g_dibs[10];
ZeltBitmapResource g_bitmaps[10];
DWORD g_cursorPixels[2][16 * 16];
ZeltIconResource g_cursors[2];
ZeltIconResource g_icons[1];

void Bitmap(int slot, UINT id, const WCHAR* name, std::vector<uint8_t> data) {
  g_dibs[slot] = std::move(data);
  g_bitmaps[slot] = ZeltBitmapResource{id, static_cast<UINT>(g_dibs[slot].size()), name, g_dibs[slot].data()};
}

std::vector<uint8_t> WithHeader(int w, int h, int bpp, uint32_t compression, size_t extra) {
  std::vector<uint8_t> d;
  zeltres::PutHeader(&d, w, h, bpp, compression, 0, 0);
  d.resize(d.size() + extra, 0);
  return d;
}

void BuildPictures() {
  Bitmap(0, 900, nullptr, zeltres::IndexedDib(kMap, 4, kColours));
  Bitmap(1, 901, nullptr, zeltres::Rle4Dib(kMap, kColours));
  Bitmap(2, 0, u"SAMPLE", zeltres::IndexedDib(kMap, 4, kColours));
  Bitmap(3, 910, nullptr, WithHeader(5, 3, 3, 0, 64));
  Bitmap(4, 911, nullptr, WithHeader(0, 3, 24, 0, 64));
  Bitmap(5, 912, nullptr, WithHeader(1, 40000, 24, 0, 64));
  {
    auto d = WithHeader(5, 3, 4, 0, 0);
    d.resize(d.size() + 8 * 4);  // 16 colours promised, 8 present
    Bitmap(6, 913, nullptr, d);
  }
  Bitmap(7, 914, nullptr, WithHeader(10, 10, 24, 0, 50));
  {
    auto d = WithHeader(5, 3, 4, 2, 0);
    zeltres::PutTable(&d, kColours);
    const uint32_t colors = static_cast<uint32_t>(kColours.size()), size = 4;
    std::memcpy(d.data() + 32, &colors, 4);
    std::memcpy(d.data() + 20, &size, 4);
    const uint8_t run[4] = {20, 0x11, 0, 1};  // 20 pixels in a row of 5
    d.insert(d.end(), run, run + 4);
    Bitmap(8, 915, nullptr, d);
  }
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 16 * 16; ++i) g_cursorPixels[c][i] = (i % 16 == i / 16) ? 0xFF000000u + static_cast<DWORD>(c) : 0;
    g_cursors[c] = ZeltIconResource{static_cast<UINT>(8000 + c), 16, 16, 1, 1, 0, g_cursorPixels[c]};
  }
  g_icons[0] = ZeltIconResource{100, 16, 16, 0, 0, 0, g_cursorPixels[0]};
}

const ZeltResourceTable kTable = {sizeof(ZeltResourceTable),
                                  ZELT_RESOURCE_TABLE_VERSION,
                                  sizeof(kStrings) / sizeof(kStrings[0]),
                                  0,
                                  kStrings,
                                  9,
                                  1,
                                  g_bitmaps,
                                  g_icons,
                                  2,
                                  0,
                                  g_cursors};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() {
  static const bool built = (BuildPictures(), true);
  (void)built;
  return &kTable;
}

extern "C" __attribute__((visibility("default"))) int ZeltTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) HMODULE ZeltTestOwnModule() { return g_self; }
