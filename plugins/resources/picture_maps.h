// Pixel maps that several resource modules draw: the check boxes, the
// information mark, a framed tile with bars for the small pictures, the
// printer and its large capacity tray, sheets, arrows and the paper's way
// in and out.
#pragma once

#include <cstdlib>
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

// A 108 x 80 printer as a user sees it from the front: the standard output
// tray on top with a printed sheet, the upper bin at the left, the panel,
// the paper trays 1 and 2 as drawers, the bypass tray at the right. The
// printer-interface DLL's picture hit rows (ui/services/static_tables.cpp)
// are these rectangles: a change here moves them too. The user-interface
// modules hold it as 6001, the bitmap module as the Basic page's printer
// (7676).
inline PixelMap Printer() {
  const int w = 108, h = 80;
  std::vector<std::string> rows(h, std::string(w, '.'));
  auto box = [&](int l, int t, int r, int b, char c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) rows[y][x] = c;
  };
  box(10, 24, 98, 74, 'd');  // body outline
  box(11, 25, 97, 73, 'g');  // body
  box(24, 8, 84, 27, 'd');   // standard output tray: sheet outline
  box(25, 9, 83, 26, 'w');   // the printed sheet
  for (int y = 13; y < 24; y += 4) box(30, y, 78 - (y % 3) * 6, y + 1, 'l');  // lines of text
  box(0, 28, 12, 35, 'd');   // upper bin
  box(1, 29, 11, 34, 'w');
  box(74, 28, 94, 37, 'p');  // panel
  box(88, 30, 92, 34, 'e');  // light
  box(14, 46, 94, 57, 'd');  // tray 1
  box(15, 47, 93, 56, 'l');
  box(48, 50, 60, 52, 'k');  // its handle
  box(14, 60, 94, 71, 'd');  // tray 2
  box(15, 61, 93, 70, 'l');
  box(48, 64, 60, 66, 'k');
  box(97, 38, 108, 54, 'd');  // bypass tray, open at the right
  box(98, 39, 107, 53, 'w');
  box(12, 74, 96, 78, 'd');  // feet
  return MapFromRows(rows, ".dgwlkpe");
}

inline std::vector<uint32_t> PrinterColours() {
  return {0xCC0033, 0x404048, 0xC8C8D0, 0xFFFFFF, 0x9090A0, 0x202020, 0x607080, 0x20C040};
}

// The large capacity tray of the printer above, to be drawn over it: a
// cabinet under its feet, 108 x 101 with the rest keyed (the printer's
// colours).
inline PixelMap LargeCapacityTray() {
  const int w = 108, h = 101;
  std::vector<std::string> rows(h, std::string(w, '.'));
  auto box = [&](int l, int t, int r, int b, char c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) rows[y][x] = c;
  };
  box(12, 78, 96, 101, 'd');  // the cabinet
  box(13, 79, 95, 100, 'g');
  box(15, 82, 93, 97, 'd');   // its drawer
  box(16, 83, 92, 96, 'l');
  box(46, 88, 62, 91, 'k');   // the handle
  return MapFromRows(rows, ".dgwlkpe");
}

// A sheet of w x h with a folded top-right corner and `lines` lines of
// text (indexes: 0 key, 1 edge, 2 paper, 3 text).
inline PixelMap Sheet(int w, int h, int lines) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  const int fold = w / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x > w - 1 - fold + y) continue;  // cut corner
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == w - 1 - fold + y;
      rows[y][x] = edge ? 'e' : 'p';
    }
  for (int y = 0; y < fold; ++y) rows[y][w - 1 - fold] = 'e';
  for (int x = w - 1 - fold; x < w; ++x) rows[fold][x] = 'e';
  for (int l = 0; l < lines; ++l) {
    const int y = fold + 4 + l * (h - fold - 8) / (lines > 1 ? lines : 1);
    for (int x = 5; x < w - 5 - (l % 3 == 2 ? w / 4 : 0); ++x) rows[y][x] = 't';
  }
  return MapFromRows(rows, ".ept");
}
inline std::vector<uint32_t> SheetColours(uint32_t text) { return {0xCC0033, 0x404040, 0xFFFFFF, text}; }

// An arrow of w x h pointing right (or left) (indexes: 0 key, 1 arrow).
inline PixelMap Arrow(int w, int h, bool left) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  const int head = h / 2 + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int ax = left ? w - 1 - x : x;
      const int dy = std::abs(2 * y - (h - 1));
      const bool shaft = ax < w - head && dy <= h / 3;
      const bool tip = ax >= w - head && dy <= 2 * (w - 1 - ax);
      if (shaft || tip) rows[y][x] = 'a';
    }
  return MapFromRows(rows, ".a");
}
inline std::vector<uint32_t> ArrowColours() { return {0xCC0033, 0x2060A0}; }

// Paper on its way: a lying sheet and an arrow, 100 x 32, drawn from the
// top-left corner. in: the sheet and then the arrow into the printer;
// otherwise the arrow out of it and the printed sheet, on the standard
// tray (flat) or in the upper bin (`upper`, a bin's walls round it)
// (indexes: 0 key, 1 edge, 2 paper, 3 text, 4 arrow, 5 tray).
inline PixelMap PaperPath(bool in, bool upper) {
  const int w = 100, h = 32;
  std::vector<std::string> rows(h, std::string(w, '.'));
  const int sheetLeft = in ? 2 : 52, sheetTop = 6;
  for (int y = sheetTop; y < sheetTop + 20; ++y)
    for (int x = sheetLeft; x < sheetLeft + 40; ++x) {
      const bool edge = x == sheetLeft || y == sheetTop || x == sheetLeft + 39 || y == sheetTop + 19;
      rows[y][x] = edge ? 'e' : 'p';
    }
  if (!in)
    for (int l = 0; l < 3; ++l)
      for (int x = sheetLeft + 4; x < sheetLeft + 34 - l * 6; ++x) rows[sheetTop + 5 + l * 5][x] = 't';
  const PixelMap arrow = Arrow(40, 14, false);
  const int arrowLeft = in ? 50 : 4;
  for (int y = 0; y < arrow.height; ++y)
    for (int x = 0; x < arrow.width; ++x)
      if (arrow.index[static_cast<size_t>(y * arrow.width + x)] != 0) rows[9 + y][arrowLeft + x] = 'a';
  if (!in) {
    for (int x = 48; x < 98; ++x) rows[28][x] = rows[29][x] = 'r';  // the tray
    if (upper)
      for (int y = 2; y < 30; ++y) rows[y][48] = rows[y][49] = rows[y][96] = rows[y][97] = 'r';
  }
  return MapFromRows(rows, ".epta" "r");
}
inline std::vector<uint32_t> PaperPathColours() {
  return {0xCC0033, 0x404040, 0xFFFFFF, 0x808080, 0x2060A0, 0x707880};
}

// A sheet of w x h with cols x rows pages on it, each page framed with
// lines of text (indexes: 0 key, 1 frame, 2 paper, 3 text).
inline PixelMap NupSheet(int w, int h, int cols, int rows) {
  std::vector<std::string> map(static_cast<size_t>(h), std::string(static_cast<size_t>(w), 'w'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) map[y][x] = 'f';
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int l = 2 + c * (w - 4) / cols, rr = 1 + (c + 1) * (w - 4) / cols;
      const int t = 2 + r * (h - 4) / rows, b = 1 + (r + 1) * (h - 4) / rows;
      for (int y = t; y <= b; ++y)
        for (int x = l; x <= rr; ++x)
          if (x == l || x == rr || y == t || y == b) map[y][x] = 'f';
      for (int y = t + 3; y < b - 1; y += 3)
        for (int x = l + 2; x < rr - 1; ++x) map[y][x] = 'm';
    }
  for (int y : {0, h - 1})
    for (int x : {0, w - 1}) map[y][x] = '.';
  return MapFromRows(map, ".fwm");
}

}  // namespace zeltres
