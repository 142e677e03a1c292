// Memory bitmaps the pictures and overlays are composed in.
#pragma once

#include "platform/display.h"

// A memory DC with a bitmap of its own, compatible with a reference DC.
class MemoryCanvas {
 public:
  MemoryCanvas(HDC reference, int width, int height) {
    if (width <= 0 || height <= 0) return;
    dc_ = CreateCompatibleDC(reference);
    if (dc_ == nullptr) return;
    bitmap_ = CreateCompatibleBitmap(reference, width, height);
    if (bitmap_ == nullptr) {
      DeleteDC(dc_);
      dc_ = nullptr;
      return;
    }
    old_ = SelectObject(dc_, bitmap_);
  }
  // Selects an existing bitmap (not owned).
  MemoryCanvas(HDC reference, HBITMAP bitmap) {
    if (bitmap == nullptr) return;
    dc_ = CreateCompatibleDC(reference);
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~MemoryCanvas() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  HDC dc() const { return dc_; }
  // The canvas's own bitmap (null for a selected one).
  HBITMAP bitmap() const { return bitmap_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Fills the first width x height pixels of the DC with one colour.
inline void CanvasFill(HDC dc, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) return;
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

