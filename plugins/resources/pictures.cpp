// Pictures of the driver's user-interface resource modules, the same in
// every language: check marks (7001-7004), the information mark (7006,
// RLE4), a printer illustration (6001, 8 bits), the printed page with two,
// four or nine pages per sheet (6015-6020), the sheets of the paper
// and output sizes and the scaling arrow (6178, 6180, 6187), a page (6205, 24 bits), the
// page-layout and finishing pictures (6002, 6100, 6193, 6194, 6206-6208),
// the tracks of the density and colour-balance sliders (6162, 6163), one
// page per sheet (6013, 6014), the preview page (6209), the
// user quality sets (6137-6144, greyed 6152-6159), the
// hand and pressed-hand cursors (8000, 8001) and the information icon
// (7006), and the page-layout and two-sided choices of the lists
// (6239-6400, layout_pictures.h). The indexed pictures carry the pages' colour key, RGB 204, 0, 51,
// where they are transparent; a 4-bit picture's key is its bottom-left pixel.
#include "pictures.h"

#include <mutex>

#include "dialogs.h"
#include "dib_builder.h"
#include "layout_pictures.h"
#include "picture_maps.h"

namespace {

constexpr uint32_t kKey = 0xCC0033;  // RGB 204, 0, 51

// The pictures of the table: the check marks, the information mark and the
// printer (slots 0-5), then the page-layout and finishing pictures, then
// the quality sets.
constexpr int kQualitySets = 8;
constexpr int kPictures = 28 + 2 * kQualitySets;

// The choices whose option value is the id of their picture in this module.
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
constexpr bool InThisModule(UINT id) { return id >= 6239 && id <= 6400; }
constexpr int kMost = kPictures + static_cast<int>(std::size(kChoicePictures));

std::vector<uint8_t> g_data[kMost];
ZeltBitmapResource g_bitmaps[kMost];
int g_count = kPictures;
std::vector<DWORD> g_argb[3];
ZeltIconResource g_cursors[2];
ZeltIconResource g_icons[1];
ZeltResourceTable g_table;

void Put(int slot, UINT id, std::vector<uint8_t> data) {
  g_data[slot] = std::move(data);
  g_bitmaps[slot] = ZeltBitmapResource{id, static_cast<UINT>(g_data[slot].size()), nullptr, g_data[slot].data()};
}

// A slider track: a two-colour chequer, wider and taller than the tracks
// of the pages.
constexpr int kSliderTrackWidth = 1024;
constexpr int kSliderTrackHeight = 40;
zeltres::PixelMap SliderTrack() {
  zeltres::PixelMap m;
  m.width = kSliderTrackWidth;
  m.height = kSliderTrackHeight;
  m.index.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.index[static_cast<size_t>(y * m.width + x)] = static_cast<uint8_t>((x + y) & 1);
  return m;
}

std::vector<uint32_t> TrackColours(uint32_t shade) {
  std::vector<uint32_t> colours = {0xFFFFFF, shade};
  colours.resize(16, 0);
  return colours;
}

// A tray's sheet as it is fed, short edge first (upright) or long edge
// first (lying), its leading edge drawn thick. The tray labels and the trays
// list draw it in a square of one text line at the top left of the 24 x 24
// picture, so the sheet keeps to the top-left 12 x 12 pixels; the rest is
// the colour key.
zeltres::PixelMap FeedSheet(bool longEdge) {
  std::vector<std::string> rows(24, std::string(24, '.'));
  const int l = longEdge ? 1 : 3, r = longEdge ? 11 : 9, t = longEdge ? 3 : 1, b = longEdge ? 9 : 11;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) rows[y][x] = (x == l || x == r || y == t || y == b) ? 'f' : 'w';
  for (int x = l; x <= r; ++x) rows[t + 1][x] = 'm';  // the leading edge
  return zeltres::MapFromRows(rows, ".fwm");
}

// A 32 x 32 badge of quality set `set` (0-7): a framed face with set + 1
// dots on a three-by-three grid (indexes: 0 key, 1 frame, 2 face, 3 dots).
zeltres::PixelMap QualityBadge(int set) {
  constexpr int kSide = 32;  // the rows of the user-set list are 42 pixels high
  std::vector<std::string> rows(kSide, std::string(kSide, '.'));
  for (int y = 2; y < kSide - 2; ++y)
    for (int x = 2; x < kSide - 2; ++x) {
      const bool frame = x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4;
      rows[y][x] = frame ? 'f' : 'w';
    }
  for (int d = 0; d <= set; ++d) {
    const int left = 7 + (d % 3) * 7, top = 7 + (d / 3) * 7;
    for (int y = top; y < top + 4; ++y)
      for (int x = left; x < left + 4; ++x) rows[y][x] = 'm';
  }
  return zeltres::MapFromRows(rows, ".fwm");
}

void Build() {
  const std::vector<uint32_t> check = {kKey, 0x707070, 0xFFFFFF, 0x000000};
  const std::vector<uint32_t> checkGrey = {kKey, 0xA0A0A0, 0xF0F0F0, 0x8C8C8C};
  std::vector<uint32_t> check16 = check, grey16 = checkGrey;
  check16.resize(16, 0);
  grey16.resize(16, 0);
  Put(0, 7001, zeltres::IndexedDib(zeltres::CheckBox(false), 4, check16));
  Put(1, 7002, zeltres::IndexedDib(zeltres::CheckBox(false), 4, grey16));
  Put(2, 7003, zeltres::IndexedDib(zeltres::CheckBox(true), 4, check16));
  Put(3, 7004, zeltres::IndexedDib(zeltres::CheckBox(true), 4, grey16));
  std::vector<uint32_t> info = {kKey, 0x0060C0, 0xFFFFFF};
  info.resize(16, 0);
  Put(4, 7006, zeltres::Rle4Dib(zeltres::InfoMark(), info));
  Put(5, 6001, zeltres::IndexedDib(zeltres::Printer(), 8, zeltres::PrinterColours()));
  // 6205: a page with a shadow, in true colour.
  std::vector<uint8_t> page = zeltres::TrueColorDib(60, 80, [](int x, int y) -> uint32_t {
    if (x >= 56 || y >= 76) return (x >= 4 && y >= 4) ? 0x808080 : 0xF0F0F0;
    if (x == 0 || y == 0 || x == 55 || y == 75) return 0x404040;
    if (y % 6 == 0 && x > 6 && x < 48 && y > 8 && y < 68) return 0xA0A0C0;
    return 0xFFFFFF;
  });
  Put(6, 6205, std::move(page));
  // 6002: the printer with its finisher; 6100: a sheet; 6193 and 6194: a
  // tray's sheet fed short or long edge first;
  // 6206-6208: pages with one, two and three bars of text.
  const std::vector<uint32_t> tile = {kKey, 0x404040, 0xFFFFFF, 0x2060A0};
  std::vector<uint32_t> tile16 = tile;
  tile16.resize(16, 0);
  Put(7, 6002, zeltres::IndexedDib(zeltres::Tile(64, 48, 2), 8, tile));
  Put(8, 6100, zeltres::IndexedDib(zeltres::Tile(32, 40, 0), 8, tile));
  // 6162 and 6163: the tracks of the density and the colour-balance
  // sliders. The slider copies its track from the picture's top-left
  // corner, unscaled, and shows black wherever the picture ends, so each is
  // larger than any track of a page and looks the same cut anywhere: the
  // chequer of a scroll bar's track, light grey for density, light blue
  // for colour balance.
  Put(9, 6162, zeltres::IndexedDib(SliderTrack(), 4, TrackColours(0xC0C0C0)));
  Put(10, 6163, zeltres::IndexedDib(SliderTrack(), 4, TrackColours(0xB8C8E0)));
  Put(11, 6193, zeltres::IndexedDib(FeedSheet(false), 4, tile16));
  Put(12, 6194, zeltres::IndexedDib(FeedSheet(true), 4, tile16));
  for (int i = 0; i < 3; ++i) {
    Put(13 + i, static_cast<UINT>(6206 + i), zeltres::TrueColorDib(30, 40, [i](int x, int y) -> uint32_t {
          if (x == 0 || y == 0 || x == 29 || y == 39) return 0x404040;
          return (y % 10 == 5 && y / 10 <= i && x > 4 && x < 25) ? 0x2060A0 : 0xFFFFFF;
        }));
  }

  // 6013 and 6014: one page per sheet, portrait and landscape, keyed.
  Put(16, 6013, zeltres::IndexedDib(zeltres::Tile(40, 56, 4), 8, tile));
  Put(17, 6014, zeltres::IndexedDib(zeltres::Tile(56, 40, 3), 8, tile));

  // 6209: the page of the page preview, 150 x 200, with lines of text.
  Put(18, 6209, zeltres::TrueColorDib(150, 200, [](int x, int y) -> uint32_t {
        if (x == 0 || y == 0 || x == 149 || y == 199) return 0x707070;
        if (y > 14 && y < 186 && y % 9 == 0 && x > 14 && x < 135 - (y % 27 == 0 ? 30 : 0)) return 0xB0B4C0;
        return 0xFFFFFF;
      }));

  // 6178 and 6180: the sheet of the paper size and the sheet of the output
  // size beside the Basic page's size choices; 6187: the scaling arrow
  // between them.
  Put(19 + 2 * kQualitySets, 6178, zeltres::IndexedDib(zeltres::Sheet(36, 50, 6), 8, zeltres::SheetColours(0x808080)));
  Put(20 + 2 * kQualitySets, 6180, zeltres::IndexedDib(zeltres::Sheet(36, 50, 4), 8, zeltres::SheetColours(0x2060A0)));
  Put(21 + 2 * kQualitySets, 6187, zeltres::IndexedDib(zeltres::Arrow(20, 14, false), 8, zeltres::ArrowColours()));

  // 6015-6020: two, four and nine pages per sheet, upright and lying, the
  // printed page of the preview while pages per sheet is on.
  const int grids[3][2] = {{1, 2}, {2, 2}, {3, 3}};
  for (int n = 0; n < 3; ++n) {
    Put(22 + 2 * kQualitySets + 2 * n, static_cast<UINT>(6015 + 2 * n),
        zeltres::IndexedDib(zeltres::NupSheet(40, 56, grids[n][0], grids[n][1]), 8, tile));
    Put(23 + 2 * kQualitySets + 2 * n, static_cast<UINT>(6016 + 2 * n),
        zeltres::IndexedDib(zeltres::NupSheet(56, 40, grids[n][1], grids[n][0]), 8, tile));
  }

  // 6137-6144: the eight user quality sets, each dot colour its own;
  // 6152-6159: the same badges greyed, for a disabled list.
  const uint32_t dots[kQualitySets] = {0x2060A0, 0x20A040, 0xC06020, 0xA02080,
                                       0x208C8C, 0x8C6C20, 0x6040C0, 0xC02040};
  for (int i = 0; i < kQualitySets; ++i) {
    std::vector<uint32_t> colours = {kKey, 0x404040, 0xFFFFFF, dots[i]};
    colours.resize(16, 0);
    Put(19 + i, static_cast<UINT>(6137 + i), zeltres::IndexedDib(QualityBadge(i), 4, colours));
    Put(19 + kQualitySets + i, static_cast<UINT>(6152 + i), zeltres::IndexedDib(QualityBadge(i), 4, grey16));
  }

  // The page-layout and two-sided choices, each id once.
  for (const PictureName& p : kChoicePictures) {
    if (!InThisModule(p.id) || !zeltres::IsLayoutPicture(p.name)) continue;
    bool made = false;
    for (int i = kPictures; i < g_count; ++i) made |= g_bitmaps[i].id == p.id;
    if (made) continue;
    const bool greyed = std::string_view(p.name).starts_with("IDB_D_");
    Put(g_count++, p.id, zeltres::IndexedDib(zeltres::LayoutPicture(p.name), 4, zeltres::LayoutColours(greyed)));
  }

  // Cursors: a hand, and the hand pressed (darker), 32 x 32 with the hot
  // spot at the finger tip.
  auto hand = [](uint32_t colour) {
    std::vector<std::string> rows(32, std::string(32, '.'));
    for (int y = 2; y < 16; ++y) rows[y][10] = rows[y][11] = rows[y][12] = 'h';
    for (int y = 14; y < 28; ++y)
      for (int x = 6; x < 22; ++x) rows[y][x] = 'h';
    for (int y = 2; y < 28; ++y)
      for (int x = 5; x < 23; ++x)
        if (rows[y][x] == '.' && ((x > 0 && rows[y][x - 1] == 'h') || rows[y][x + 1] == 'h' ||
                                  (y > 0 && rows[y - 1][x] == 'h') || (y < 31 && rows[y + 1][x] == 'h')))
          rows[y][x] = 'o';
    const auto map = zeltres::MapFromRows(rows, ".ho");
    return zeltres::Argb(map, {0, colour, 0x000000});
  };
  g_argb[0] = hand(0xFFFFFF);
  g_argb[1] = hand(0xC0C0C0);
  g_cursors[0] = ZeltIconResource{8000, 32, 32, 11, 2, 0, g_argb[0].data()};
  g_cursors[1] = ZeltIconResource{8001, 32, 32, 11, 2, 0, g_argb[1].data()};
  g_argb[2] = zeltres::Argb(zeltres::InfoMark(), {0, 0x0060C0, 0xFFFFFF});
  g_icons[0] = ZeltIconResource{7006, 20, 20, 0, 0, 0, g_argb[2].data()};

  g_table.size = sizeof(ZeltResourceTable);
  g_table.version = ZELT_RESOURCE_TABLE_VERSION;
  g_table.bitmapCount = static_cast<DWORD>(g_count);
  g_table.bitmaps = g_bitmaps;
  g_table.iconCount = 1;
  g_table.icons = g_icons;
  g_table.cursorCount = 2;
  g_table.cursors = g_cursors;
  g_table.dialogs = ZeltUiDialogs(&g_table.dialogCount);
  g_table.menus = ZeltUiMenus(&g_table.menuCount);
}

}  // namespace

const ZeltResourceTable* ZeltUiResourceTable(const ZeltStringResource* strings, DWORD count) {
  static std::once_flag once;
  std::call_once(once, [&] {
    Build();
    g_table.strings = strings;
    g_table.stringCount = count;
  });
  return &g_table;
}
