// A device-independent bitmap from an application at the display graphics'
// DIB functions: CreateDIBitmap, StretchDIBits and SetDIBitsToDevice with
// the input's header, colour table and bits, each in a block of exactly the
// bytes the header claims (header size, colour masks after a plain header,
// table entries, rows or compressed bytes), and the made bitmap read back
// with GetDIBits. Whatever the header, the functions read only those bytes,
// and a bitmap they make is of the header's size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/display.h"

namespace {

constexpr size_t kMostPixels = 1 << 16;
constexpr size_t kMostCompressed = 1 << 16;

uint32_t Word(const uint8_t* p, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t{p[at + i]} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0: the colour use (DIB_RGB_COLORS or DIB_PAL_COLORS); then the
  // header, its table and the bits.
  if (size < 1 + 40) return 0;
  const UINT usage = data[0] & 1 ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  const uint32_t headerSize = Word(p, 0, 4);
  if (headerSize < 4 || headerSize > 4096) return 0;
  const int32_t width = static_cast<int32_t>(Word(p, 4, 4));
  const int32_t height = static_cast<int32_t>(Word(p, 8, 4));
  const uint32_t bpp = Word(p, 14, 2);
  const uint32_t compression = Word(p, 16, 4);
  const uint32_t sizeImage = Word(p, 20, 4);
  const uint32_t clrUsed = Word(p, 32, 4);
  // What the header claims: itself, the masks after a plain header, the table.
  size_t claimed = headerSize;
  if (compression == BI_BITFIELDS && headerSize == 40) claimed += 12;
  const uint64_t entries = bpp <= 8 ? (clrUsed != 0 ? clrUsed : (uint64_t{1} << std::min<uint32_t>(bpp, 8))) : clrUsed;
  claimed += static_cast<size_t>(std::min<uint64_t>(entries, 256)) * (usage == DIB_PAL_COLORS ? 2 : 4);
  const int64_t rows = std::llabs(int64_t{height});
  if (width < 1 || rows < 1 || uint64_t(width) * uint64_t(rows) > kMostPixels) return 0;
  const size_t stride = (static_cast<size_t>(width) * std::min<uint32_t>(bpp, 32) + 31) / 32 * 4;
  const bool rle = compression == BI_RLE4 || compression == BI_RLE8;
  if (rle && sizeImage > kMostCompressed) return 0;
  const size_t bitsBytes = rle ? sizeImage : stride * static_cast<size_t>(rows);

  std::vector<uint8_t> header(claimed, 0);
  std::memcpy(header.data(), p, std::min(n, claimed));
  std::vector<uint8_t> bits(bitsBytes, 0);
  if (n > claimed && !bits.empty()) std::memcpy(bits.data(), p + claimed, std::min(n - claimed, bitsBytes));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(header.data());
  const void* rowsAt = bits.empty() ? nullptr : bits.data();

  static bool ready = false;
  if (!ready) {
    fuzz::FreshHost();
    ready = true;
  }
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old = SelectObject(mem, target);
  if (headerSize >= 40) {
    HBITMAP made = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, rowsAt, info, usage);
    if (made != nullptr) {
      BITMAP bm{};
      if (GetObjectW(made, sizeof bm, &bm) != sizeof bm || bm.bmWidth != width || bm.bmHeight != rows)
        fuzz::Broken("a bitmap differs from its header's size");
      std::vector<uint8_t> back(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
      BITMAPINFOHEADER q{};
      q.biSize = sizeof q;
      q.biWidth = width;
      q.biHeight = static_cast<LONG>(rows);
      q.biPlanes = 1;
      q.biBitCount = 32;
      std::memcpy(back.data(), &q, sizeof q);
      std::vector<uint32_t> px(static_cast<size_t>(width) * static_cast<size_t>(rows));
      GetDIBits(screen, made, 0, static_cast<UINT>(rows), px.data(), reinterpret_cast<BITMAPINFO*>(back.data()),
                DIB_RGB_COLORS);
      DeleteObject(made);
    }
  }
  StretchDIBits(mem, 0, 0, 32, 32, 0, 0, width, static_cast<int>(rows), rowsAt, info, usage, SRCCOPY);
  SetDIBitsToDevice(mem, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0, 0,
                    static_cast<UINT>(rows), rowsAt, info, usage);
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
  DeleteDC(screen);
  return 0;
}
