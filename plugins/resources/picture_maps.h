// Pixel maps that several resource modules draw: the check boxes, the
// information mark and a framed tile with bars for the small pictures.
#pragma once

#include <string>
#include <vector>

#include "dib_builder.h"

namespace zeltres {

// A 16 x 14 check box: frame, face, and a mark when checked (indexes: 0 key,
// 1 frame, 2 face, 3 mark).
inline PixelMap CheckBox(bool checked) {
  std::vector<std::string> rows(14, std::string(16, '.'));
  for (int y = 1; y <= 13; ++y)
    for (int x = 1; x <= 13; ++x) rows[y][x] = (x == 1 || y == 1 || x == 13 || y == 13) ? 'f' : 'w';
  if (checked) {
    const int mark[][2] = {{4, 7}, {5, 8}, {6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}, {4, 6}, {5, 7}, {6, 8},
                           {7, 7}, {8, 6}, {9, 5}, {10, 4}};
    for (const auto& m : mark) rows[m[1]][m[0]] = 'm';
  }
  return MapFromRows(rows, ".fwm");
}

// A 20 x 20 blue disc with a white "i" (indexes: 0 key, 1 disc, 2 letter).
inline PixelMap InfoMark() {
  std::vector<std::string> rows(20, std::string(20, '.'));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const double dx = x - 9.5, dy = y - 9.5;
      if (dx * dx + dy * dy <= 9.3 * 9.3) rows[y][x] = 'b';
    }
  for (int y = 8; y <= 15; ++y) rows[y][9] = rows[y][10] = 'w';
  rows[4][9] = rows[4][10] = rows[5][9] = rows[5][10] = 'w';
  return MapFromRows(rows, ".bw");
}

// A w x h tile: a one-pixel frame (index 1) on a face (index 2) with `bars`
// horizontal bars (index 3) spread over its height; the corner pixels keep
// index 0 (the background or colour key).
inline PixelMap Tile(int w, int h, int bars) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), 'w'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) rows[y][x] = 'f';
  for (int b = 0; b < bars; ++b) {
    const int y = (b + 1) * h / (bars + 1);
    for (int x = 3; x < w - 3; ++x) rows[y][x] = 'm';
  }
  for (int y : {0, h - 1})
    for (int x : {0, w - 1}) rows[y][x] = '.';
  return MapFromRows(rows, ".fwm");
}

}  // namespace zeltres
