// The placement table of the option pictures: 1140 rows for the picture ids
// 6001 to 8504, in id order, built at compile time from the lists below.
//
// The rows this system chose:
// - ids: 6001-7100 (the option, printer, paper, layout and finishing
//   pictures), 7379 and 7380 (the two overlay pages), 7445-7452 (the small
//   finishing pictures), 7685-7688 (the tray marks), 8300 (the keyed tile of
//   the bitmap module) and 8480-8504 (the preview frames);
// - centred (flags 0x50), 166 rows: the printer and option pictures
//   6001-6046, the paper and layout pictures 6100-6199, the check marks
//   7001-7006, 7445-7452, 7379, 7380, 8300 and 6230-6232;
// - stretched (flag 2): the pages 6205-6208;
// - offsets: the finishing marks 6801-6806, 6821-6823, 6826, 6831-6833 and
//   6836, and the tray marks 7685-7688, at their places on the printer;
// - widths and heights (for the hover test): the sizes of the pictures the
//   resource modules hold; 0 for the others;
// - no row has an underlay or kind 3.
#include <array>

#include "ui/engine/picture_draw.h"

namespace {

struct Range {
  uint16_t first, last;
};
constexpr Range kIds[] = {{6001, 7100}, {7379, 7380}, {7445, 7452}, {7685, 7688}, {8300, 8300}, {8480, 8504}};
constexpr Range kCentred[] = {{6001, 6046}, {6100, 6199}, {7001, 7006}, {7445, 7452},
                              {7379, 7380}, {8300, 8300}, {6230, 6232}};
constexpr Range kStretched[] = {{6205, 6208}};

struct Offset {
  uint16_t id;
  int16_t x, y;
};
constexpr Offset kOffsets[] = {{6801, 99, 25},  {6802, 99, 11},  {6803, 34, 55},  {6804, 34, 78},  {6805, 99, 4},
                               {6806, 99, 0},   {6821, 130, 71}, {6822, 130, 83}, {6823, 130, 97}, {6826, 130, 55},
                               {6831, 64, 71},  {6832, 64, 83},  {6833, 64, 97},  {6836, 64, 55},  {7685, 71, 80},
                               {7686, 71, 94},  {7687, 122, 59}, {7688, 160, 68}};

struct Size {
  uint16_t first, last;
  int16_t width, height;
};
constexpr Size kSizes[] = {{6001, 6001, 108, 80}, {6002, 6002, 64, 48}, {6013, 6013, 40, 56}, {6014, 6014, 56, 40},
                           {6100, 6100, 32, 40},  {6162, 6163, 1024, 40}, {6193, 6194, 24, 24}, {6205, 6205, 60, 80}, {6206, 6208, 30, 40}, {6209, 6209, 150, 200},
                           {6230, 6230, 36, 24},  {6801, 6801, 40, 28}, {7001, 7005, 16, 14}, {7006, 7006, 20, 20},
                           {7379, 7379, 30, 42}, {7380, 7380, 42, 30}, {7445, 7452, 24, 20},  {8300, 8300, 48, 36}};

template <size_t N>
constexpr bool In(const Range (&ranges)[N], uint16_t id) {
  for (const Range& r : ranges) {
    if (id >= r.first && id <= r.last) return true;
  }
  return false;
}

constexpr std::array<PicturePlacement, kPicturePlacementRows + 1> Build() {
  std::array<PicturePlacement, kPicturePlacementRows + 1> rows{};
  size_t n = 0;
  for (const Range& range : kIds) {
    for (uint32_t id = range.first; id <= range.last; ++id) {
      PicturePlacement row{};
      row.pictureId = static_cast<uint16_t>(id);
      if (In(kCentred, row.pictureId)) row.flags |= kPictureCentred;
      if (In(kStretched, row.pictureId)) row.flags |= kPictureStretch;
      for (const Offset& o : kOffsets) {
        if (o.id == id) {
          row.x = o.x;
          row.y = o.y;
        }
      }
      for (const Size& s : kSizes) {
        if (id >= s.first && id <= s.last) {
          row.width = s.width;
          row.height = s.height;
        }
      }
      rows[n++] = row;
    }
  }
  return rows;
}

constexpr std::array<PicturePlacement, kPicturePlacementRows + 1> kRows = Build();
static_assert(kRows[kPicturePlacementRows - 1].pictureId == 8504 && kRows[kPicturePlacementRows].pictureId == 0,
              "the lists make exactly the table's rows");

}  // namespace

const PicturePlacement* PicturePlacementTable() { return kRows.data(); }

int PicturePlacementIndex(uint16_t picture) {
  if (picture == 0) return -1;
  // The rows are in id order and each id has one.
  int lo = 0, hi = kPicturePlacementRows - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (kRows[mid].pictureId == picture) return mid;
    if (kRows[mid].pictureId < picture) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

const PicturePlacement* PictureFindPlacement(uint16_t picture) {
  const int index = PicturePlacementIndex(picture);
  return index >= 0 ? &kRows[static_cast<size_t>(index)] : nullptr;
}
