// The pictures of the page-layout and two-sided choices, made from their
// names: IDB_<E|D>_<what>_..., E the picture of a choice that can be made, D
// the greyed one.
//   LAY_<n><order>_<P|L>  n pages on a portrait or landscape sheet; the line
//                         through them shows the order (A across then down,
//                         B across from the right, C down then across, D
//                         down from the right); the first page is dark
//   POS_<n>_<P|L>         the n places of the pages, without an order
//   RE_<n>_A<P|L>         one page repeated n times
//   DUP_<L|R|T>_<P|L>     two pages bound at the left, right or top edge
//   BOO_<A|B><L|R|T>_<P|L> a booklet opened at its fold
// The pictures are keyed (index 0), so the list row's colour shows round
// the sheet. Indexes: 0 key, 1 frame, 2 sheet, 3 page, 4 first page,
// 5 order line and binding.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dib_builder.h"

namespace zeltres {

struct LayoutPictureSize {
  int width;
  int height;
};

// The cell sizes of the lists that show them.
constexpr LayoutPictureSize kLayoutCell{77, 78};
constexpr LayoutPictureSize kTwoSidedCell{91, 51};

inline bool IsLayoutPicture(std::string_view name) {
  for (std::string_view kind : {"_LAY_", "_POS_", "_RE_", "_DUP_", "_BOO_"}) {
    if (name.find(kind) != std::string_view::npos && name.starts_with("IDB_")) return true;
  }
  return false;
}

inline bool IsTwoSidedPicture(std::string_view name) {
  return name.find("_DUP_") != std::string_view::npos || name.find("_BOO_") != std::string_view::npos;
}

// The colour tables of the pictures: the one of a choice that can be made
// and the greyed one.
inline std::vector<uint32_t> LayoutColours(bool greyed) {
  std::vector<uint32_t> colours =
      greyed ? std::vector<uint32_t>{0xCC0033, 0x909090, 0xF4F4F4, 0xD8D8D8, 0xB0B0B0, 0xA0A0A0}
             : std::vector<uint32_t>{0xCC0033, 0x404040, 0xFFFFFF, 0xB8D0F0, 0x2060A0, 0xD04020};
  colours.resize(16, 0);
  return colours;
}

namespace detail {

struct Canvas {
  int w, h;
  std::vector<std::string> rows;
  Canvas(int width, int height) : w(width), h(height), rows(static_cast<size_t>(height), std::string(width, '.')) {}
  void Put(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < w && y < h) rows[y][x] = c;
  }
  void Fill(int l, int t, int r, int b, char c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Put(x, y, c);
  }
  void Framed(int l, int t, int r, int b, char face) {
    Fill(l, t, r, b, '1');
    Fill(l + 1, t + 1, r - 1, b - 1, face);
  }
  // A line two pixels wide from (x0, y0) to (x1, y1).
  void Line(int x0, int y0, int x1, int y1, char c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
      const int x = steps == 0 ? x0 : x0 + (x1 - x0) * s / steps;
      const int y = steps == 0 ? y0 : y0 + (y1 - y0) * s / steps;
      Put(x, y, c);
      Put(x + 1, y, c);
      Put(x, y + 1, c);
    }
  }
};

inline int Number(std::string_view s) {
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The rows and columns of n pages on a sheet.
inline void Grid(int n, bool landscape, int* cols, int* rowsOut) {
  int a = 1, b = 1;
  switch (n) {
    case 2: a = 1, b = 2; break;
    case 4: a = 2, b = 2; break;
    case 9: a = 3, b = 3; break;
    case 16: a = 4, b = 4; break;
    default: a = b = 1;
  }
  // Two pages stand side by side on a landscape sheet, one above the other
  // on a portrait one.
  *cols = landscape ? b : a;
  *rowsOut = landscape ? a : b;
}

}  // namespace detail

// The picture of `name` (one that IsLayoutPicture accepts).
inline PixelMap LayoutPicture(std::string_view name) {
  using detail::Canvas;
  const bool twoSided = IsTwoSidedPicture(name);
  const LayoutPictureSize cell = twoSided ? kTwoSidedCell : kLayoutCell;
  Canvas c(cell.width, cell.height);
  std::string_view rest = name.substr(name.find('_', 4) + 1);  // after IDB_E_
  const size_t cut = rest.find('_');
  const std::string_view kind = rest.substr(0, cut);
  std::string_view args = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  const bool wideSheet = args.ends_with("_L") || args.ends_with("AL");
  if (!twoSided) {
    // One sheet in the middle of the cell.
    const int sw = wideSheet ? 66 : 50, sh = wideSheet ? 50 : 66;
    const int l = (cell.width - sw) / 2, t = (cell.height - sh) / 2;
    c.Framed(l, t, l + sw, t + sh, '2');
    const int n = detail::Number(args);
    int cols = 1, rows = 1;
    detail::Grid(n, wideSheet, &cols, &rows);
    const char order = args.size() > std::to_string(n).size() ? args[std::to_string(n).size()] : '_';
    const int gap = n >= 9 ? 2 : 3;
    const int pw = (sw - 4 - gap * (cols + 1)) / cols, ph = (sh - 4 - gap * (rows + 1)) / rows;
    std::vector<std::pair<int, int>> centres;
    for (int k = 0; k < cols * rows; ++k) {
      int col = 0, row = 0;
      switch (order) {
        case 'B': row = k / cols, col = cols - 1 - k % cols; break;
        case 'C': col = k / rows, row = k % rows; break;
        case 'D': col = cols - 1 - k / rows, row = k % rows; break;
        default: row = k / cols, col = k % cols; break;
      }
      const int x = l + 2 + gap + col * (pw + gap), y = t + 2 + gap + row * (ph + gap);
      const bool first = k == 0 && kind == "LAY";
      c.Framed(x, y, x + pw, y + ph, first ? '4' : '3');
      centres.emplace_back(x + pw / 2, y + ph / 2);
    }
    if (kind == "LAY") {
      for (size_t k = 1; k < centres.size(); ++k)
        c.Line(centres[k - 1].first, centres[k - 1].second, centres[k].first, centres[k].second, '5');
    }
    return MapFromRows(c.rows, ".123456");
  }
  // Two pages, side by side for a portrait job, one above the other for a
  // landscape one, with the binding drawn on the bound edge.
  const bool wide = args.ends_with("_L");
  const int pw = wide ? 40 : 30, ph = wide ? 30 : 42;
  const char edge = kind == "DUP" ? (args.empty() ? 'L' : args[0]) : (args.size() >= 2 ? args[1] : 'L');
  const bool booklet = kind == "BOO";
  const int total = booklet ? 2 * pw : 2 * pw + 8;
  const int l = (cell.width - total) / 2, t = (cell.height - ph) / 2;
  for (int p = 0; p < 2; ++p) {
    const int x = l + p * (booklet ? pw : pw + 8);
    c.Framed(x, t, x + pw, t + ph, '2');
    for (int y = t + 6; y < t + ph - 4; y += 5) c.Fill(x + 5, y, x + pw - 5, y + 1, '3');
    if (!booklet) {
      switch (edge) {
        case 'R': c.Fill(x + pw - 4, t + 2, x + pw - 2, t + ph - 2, '5'); break;
        case 'T': c.Fill(x + 2, t + 2, x + pw - 2, t + 4, '5'); break;
        default: c.Fill(x + 2, t + 2, x + 4, t + ph - 2, '5'); break;
      }
    }
  }
  if (booklet) {
    // The fold, and the first page dark on the side the booklet opens from.
    c.Fill(l + pw - 1, t - 2, l + pw + 1, t + ph + 2, '5');
    const bool fromRight = edge == 'R' || args.starts_with("B");
    const int x = fromRight ? l + pw + 3 : l + 3;
    c.Fill(x, t + 3, x + 6, t + 9, '4');
  }
  return MapFromRows(c.rows, ".123456");
}

}  // namespace zeltres
