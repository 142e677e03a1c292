// The driver's bitmap resource module ZELTCSXX.DLL: the pictures of the
// bitmap ranges that are not in the user-interface modules, the same for
// every language. 6801 is a 4-bit picture whose bottom-left pixel (its
// colour key) is white; 8300 (and the larger 8310) an 8-bit picture keyed by
// RGB 204, 0, 51; 6230 a 24-bit picture; 7001-7006 the check marks and the
// information mark;
// 7445-7452 the small finishing pictures; 7379 and 7380 the overlay pages;
// "ZELTLOGO" the one picture found by name; the Basic page's printer, its
// large capacity tray and the paper's way in and out (7676, 7683, 6451,
// 7680, 7681); 7355-7370 the repeated-page
// choices (layout_pictures.h).
#include <mutex>

#include "dib_builder.h"
#include "layout_pictures.h"
#include "picture_maps.h"
#include "platform/resources.h"

namespace {

constexpr uint32_t kKey = 0xCC0033;  // RGB 204, 0, 51
constexpr int kPictures = 27 + 16;

// The repeated-page choices, whose option value is their picture's id.
struct PictureName {
  UINT id;
  const char* name;
};
constexpr PictureName kChoicePictures[] = {
#define CONSTANT_ROW(item, keyword, code, selectable, name, stored) {code, name},
#include "settings/model/constants_primary.def"
#include "settings/model/constants_secondary.def"
#undef CONSTANT_ROW
};

std::vector<uint8_t> g_data[kPictures];
ZeltBitmapResource g_bitmaps[kPictures];
ZeltResourceTable g_table;
int g_count = 0;

void Put(UINT id, const WCHAR* name, std::vector<uint8_t> data) {
  g_data[g_count] = std::move(data);
  g_bitmaps[g_count] =
      ZeltBitmapResource{id, static_cast<UINT>(g_data[g_count].size()), name, g_data[g_count].data()};
  ++g_count;
}

std::vector<uint32_t> Table16(std::vector<uint32_t> colours) {
  colours.resize(16, 0);
  return colours;
}

void Build() {
  const auto check = Table16({kKey, 0x707070, 0xFFFFFF, 0x000000});
  const auto grey = Table16({kKey, 0xA0A0A0, 0xF0F0F0, 0x8C8C8C});
  Put(7001, nullptr, zeltres::IndexedDib(zeltres::CheckBox(false), 4, check));
  Put(7002, nullptr, zeltres::IndexedDib(zeltres::CheckBox(false), 4, grey));
  Put(7003, nullptr, zeltres::IndexedDib(zeltres::CheckBox(true), 4, check));
  Put(7004, nullptr, zeltres::IndexedDib(zeltres::CheckBox(true), 4, grey));
  // 7005: a pressed check box, face and mark darker.
  Put(7005, nullptr, zeltres::IndexedDib(zeltres::CheckBox(true), 4, Table16({kKey, 0x505050, 0xC0C0C0, 0x000000})));
  Put(7006, nullptr, zeltres::Rle4Dib(zeltres::InfoMark(), Table16({kKey, 0x0060C0, 0xFFFFFF})));
  // 6801: a white-keyed 4-bit tile (its corners, the bottom-left pixel among
  // them, are index 0 = white).
  Put(6801, nullptr, zeltres::IndexedDib(zeltres::Tile(40, 28, 2), 4, Table16({0xFFFFFF, 0x000080, 0xE0E8F0, 0xC00000})));
  // 8300: an 8-bit tile keyed by RGB 204, 0, 51.
  Put(8300, nullptr, zeltres::IndexedDib(zeltres::Tile(48, 36, 3), 8, {kKey, 0x303030, 0xF8F8F8, 0x008040}));
  // 6230: a 24-bit colour ramp in a frame.
  Put(6230, nullptr, zeltres::TrueColorDib(36, 24, [](int x, int y) -> uint32_t {
        if (x == 0 || y == 0 || x == 35 || y == 23) return 0x202020;
        return static_cast<uint32_t>(x * 7) << 16 | static_cast<uint32_t>(y * 10) << 8 | 0x80;
      }));
  // 7445-7452: eight finishing pictures, one to eight bars.
  for (int i = 0; i < 8; ++i) {
    Put(static_cast<UINT>(7445 + i), nullptr,
        zeltres::IndexedDib(zeltres::Tile(24, 20, 1 + i % 4), 4, Table16({kKey, 0x404040, 0xFFFFFF, 0x2060A0})));
  }
  // 7379 and 7380: the overlay pages, portrait and landscape.
  Put(7379, nullptr, zeltres::IndexedDib(zeltres::Tile(30, 42, 2), 8, {kKey, 0x404040, 0xFFFFFF, 0x808080}));
  Put(7380, nullptr, zeltres::IndexedDib(zeltres::Tile(42, 30, 2), 8, {kKey, 0x404040, 0xFFFFFF, 0x808080}));
  // 8310: a 200 x 200 8-bit tile keyed by RGB 204, 0, 51, the size the
  // picture benchmark draws.
  Put(8310, nullptr, zeltres::IndexedDib(zeltres::Tile(200, 200, 9), 8, {kKey, 0x303030, 0xF8F8F8, 0x2060A0}));
  for (UINT id = 7355; id <= 7370; ++id) {
    for (const PictureName& p : kChoicePictures) {
      if (p.id != id || !zeltres::IsLayoutPicture(p.name)) continue;
      const bool greyed = std::string_view(p.name).starts_with("IDB_D_");
      Put(id, nullptr, zeltres::IndexedDib(zeltres::LayoutPicture(p.name), 4, zeltres::LayoutColours(greyed)));
      break;
    }
  }
  // The Basic page's printer (7676) with its large capacity tray drawn over
  // it (7683), the paper going in (6451) and the printed sheet going out to
  // the standard tray (7680) or the upper bin (7681).
  Put(7676, nullptr, zeltres::IndexedDib(zeltres::Printer(), 8, zeltres::PrinterColours()));
  Put(7683, nullptr, zeltres::IndexedDib(zeltres::LargeCapacityTray(), 8, zeltres::PrinterColours()));
  Put(6451, nullptr, zeltres::IndexedDib(zeltres::PaperPath(true, false), 8, zeltres::PaperPathColours()));
  Put(7680, nullptr, zeltres::IndexedDib(zeltres::PaperPath(false, false), 8, zeltres::PaperPathColours()));
  Put(7681, nullptr, zeltres::IndexedDib(zeltres::PaperPath(false, true), 8, zeltres::PaperPathColours()));
  Put(0, u"ZELTLOGO", zeltres::IndexedDib(zeltres::Tile(32, 16, 1), 8, {kKey, 0x000000, 0xFFFFFF, 0xCC0033}));

  g_table.size = sizeof(ZeltResourceTable);
  g_table.version = ZELT_RESOURCE_TABLE_VERSION;
  g_table.bitmapCount = static_cast<DWORD>(g_count);
  g_table.bitmaps = g_bitmaps;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() {
  static std::once_flag once;
  std::call_once(once, Build);
  return &g_table;
}
