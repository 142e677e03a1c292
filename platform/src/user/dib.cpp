// Checked reading and writing of device-independent bitmaps, and the DIB
// calls of the display: SetDIBitsToDevice, StretchDIBits, CreateDIBitmap,
// GetDIBits and CreateBitmap.
#include "dib.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// Turns device-independent bitmaps into rows of 0x00RRGGBB pixels and back. DibReadHeader checks a
// header and fills a DibInfo with size, stride, masks and colours, and DibDecode relies on that to
// unpack the pixel data, so the header has to be read first. Decoded pixels run top-down whatever
// the order in the source. DrawDib hands them to BlitImage, and CreateDIBitmap stores them in a
// new bitmap. GetDIBits goes the other way, and CreateBitmap reads raw device rows without a
// header; the device calls hold the GDI lock throughout.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixelBytes = int64_t{256} << 20;

// Sets the error and returns false, so a failed check can leave its function in one statement.
bool Refuse() {
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

// Copied rather than read through a cast pointer, because the data may lie at an address not
// aligned for 32 bits.
uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Shift and width of a channel mask, for BI_BITFIELDS.
void MaskShape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // An empty mask must stop here: the search for the lowest set bit would not end within the 32
  // bits. Width 0 makes Channel return 0. For a mask such as 0x07E0 the result is shift 5 and
  // width 6.
  if (mask == 0) return;
  while (((mask >> *shift) & 1) == 0) ++*shift;
  while (*shift + *bits < 32 && ((mask >> (*shift + *bits)) & 1) != 0) ++*bits;
}

uint32_t Channel(uint32_t v, uint32_t mask, int shift, int bits) {
  if (bits == 0) return 0;
  uint32_t c = (v & mask) >> shift;
  // A wide channel keeps its top 8 bits; one of 10 bits loses the lower two.
  if (bits >= 8) return c >> (bits - 8);
  // Widen to 8 bits by repeating the high bits.
  uint32_t out = 0;
  // Repeating the bits makes a full channel come out as 255 rather than 248. For c = 10000 in 5
  // bits, two rounds give 1000010000.
  for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | c;
  // Drops what was built beyond 8 bits. For 5 bits that is 2 * 5 - 8 = 2, so 1000010000 becomes
  // 10000100, which is 132.
  return (out >> (((8 + bits - 1) / bits) * bits - 8)) & 0xFF;
}

// Red, green and blue in that order, worked out once per DIB so that the pixel loops need not
// examine the masks again.
struct Fields {
  uint32_t mask[3];
  int shift[3];
  int bits[3];
};

Fields FieldsOf(const DibInfo& dib) {
  Fields f{};
  uint32_t defaults16[3] = {0x7C00, 0x03E0, 0x001F};
  uint32_t defaults32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    // Without BI_BITFIELDS, 16-bit pixels have five bits a channel. The 32-bit defaults also fill
    // the entry for other depths, where DecodeRow does not use the fields.
    f.mask[i] = dib.compression == BI_BITFIELDS ? dib.masks[i] : (dib.bpp == 16 ? defaults16[i] : defaults32[i]);
    MaskShape(f.mask[i], &f.shift[i], &f.bits[i]);
  }
  return f;
}

uint32_t IndexColor(const DibInfo& dib, uint32_t index) {
  // A colour table may be shorter than the depth allows, so pixel data can name a missing entry;
  // it becomes black.
  return index < dib.colors.size() ? dib.colors[index] : 0;
}

// One plain row of the DIB into 0x00RRGGBB pixels.
void DecodeRow(const DibInfo& dib, const Fields& f, const uint8_t* src, uint32_t* out) {
  const int w = dib.width;
  switch (dib.bpp) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) out[x] = IndexColor(dib, (src[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      // The even pixel is in the high half of the byte, the odd one in the low half.
      for (int x = 0; x < w; ++x) out[x] = IndexColor(dib, (x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4));
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = IndexColor(dib, src[x]);
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        const uint32_t v = static_cast<uint32_t>(src[2 * x]) | (static_cast<uint32_t>(src[2 * x + 1]) << 8);
        out[x] = (Channel(v, f.mask[0], f.shift[0], f.bits[0]) << 16) |
                 (Channel(v, f.mask[1], f.shift[1], f.bits[1]) << 8) | Channel(v, f.mask[2], f.shift[2], f.bits[2]);
      }
      break;
    case 24:
      // The bytes of a pixel are stored blue, green, red.
      for (int x = 0; x < w; ++x)
        out[x] = (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) | src[3 * x];
      break;
    case 32:
      if (dib.compression != BI_BITFIELDS) {
        // The fourth byte is not part of the colour and is cleared.
        for (int x = 0; x < w; ++x) out[x] = Read32(src + 4 * x) & 0xFFFFFF;
      } else {
        for (int x = 0; x < w; ++x) {
          const uint32_t v = Read32(src + 4 * x);
          out[x] = (Channel(v, f.mask[0], f.shift[0], f.bits[0]) << 16) |
                   (Channel(v, f.mask[1], f.shift[1], f.bits[1]) << 8) |
                   Channel(v, f.mask[2], f.shift[2], f.bits[2]);
        }
      }
      break;
  }
}

// RLE4 and RLE8: every read is checked against n, every write against the
// bitmap. Pixels the stream skips stay colour 0 of the table.
bool DecodeRle(const DibInfo& dib, const uint8_t* p, size_t n, std::vector<uint32_t>* out) {
  const int w = dib.width, h = dib.height;
  const bool four = dib.compression == BI_RLE4;
  out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), IndexColor(dib, 0));
  int x = 0, y = 0;  // y counts bottom-up lines
  size_t i = 0;
  // Writes one pixel and moves right. Lines are counted from the bottom while the output starts at
  // the top, hence h - 1 - y. A run past the right edge fails instead of wrapping into the next
  // line.
  auto put = [&](uint32_t index) -> bool {
    if (x >= w || y >= h) return false;
    (*out)[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
        IndexColor(dib, index);
    ++x;
    return true;
  };
  while (true) {
    if (i == n) return true;  // the data ends without an end mark: what was read stands
    // Codes come in pairs of bytes, so a single byte left over is an error.
    if (i + 2 > n) return Refuse();
    const uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      // In RLE4 the two halves of the value alternate: count 5 with value 0x12 gives the indexes
      // 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) {
        const uint32_t index = four ? ((k & 1) ? (value & 0xF) : (value >> 4)) : value;
        if (!put(index)) return Refuse();
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        // The line number may reach h here, since streams often end the last line before the end
        // mark. Only writing a pixel there is refused.
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // delta
        if (i + 2 > n) return Refuse();
        x += p[i];
        y += p[i + 1];
        i += 2;
        // Standing exactly on the right or top limit is allowed, because no pixel has been written
        // yet; put refuses the next one.
        if (x > w || y > h) return Refuse();
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a word
        // Five RLE4 pixels take 3 bytes, padded to 4; five RLE8 pixels take 5, padded to 6. The
        // padding is included in the bounds check, so i does not pass n.
        const size_t bytes = four ? (static_cast<size_t>(value) + 1) / 2 : value;
        const size_t padded = (bytes + 1) & ~size_t{1};
        if (i + padded > n) return Refuse();
        for (int k = 0; k < value; ++k) {
          const uint32_t index = four ? ((k & 1) ? (p[i + k / 2] & 0xF) : (p[i + k / 2] >> 4)) : p[i + k];
          if (!put(index)) return Refuse();
        }
        i += padded;
        break;
      }
    }
  }
}

// The header sizes there are: BITMAPINFOHEADER, the two that add the colour
// masks (and the alpha mask), BITMAPV4HEADER and BITMAPV5HEADER. Every one
// but the first holds the masks at bytes 40 to 51.
bool KnownHeaderSize(DWORD size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

}  // namespace

// Checks the header and the colour table against avail, the bytes the caller vouches for. *out is
// assigned on success only, so a refused header leaves the caller's DibInfo as it was.
bool DibReadHeader(const void* info, size_t avail, UINT usage, const Dc* dc, DibInfo* out) {
  if (!info || avail < sizeof(DWORD)) return Refuse();
  const auto* p = static_cast<const uint8_t*>(info);
  // The header's own size first: nothing past it is read before it is known.
  const DWORD headerSize = Read32(p);
  if (!KnownHeaderSize(headerSize) || headerSize > avail) return Refuse();
  BITMAPINFOHEADER h;
  // The known headers share these first 40 bytes, so the fields are read the same way for each of
  // them.
  std::memcpy(&h, p, sizeof h);
  if (h.biPlanes != 1) return Refuse();
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Refuse();
  // Widened before the sign is changed, because the most negative 32-bit height has no positive
  // 32-bit counterpart.
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  if (h.biWidth < 1 || h.biWidth > kMaxSide || height < 1 || height > kMaxSide) return Refuse();
  switch (h.biCompression) {
    case BI_RGB: break;
    // Compressed data counts its lines from the bottom, so a top-down height is refused, as is a
    // depth that does not match the code.
    case BI_RLE8: if (bpp != 8 || h.biHeight < 0) return Refuse(); break;
    case BI_RLE4: if (bpp != 4 || h.biHeight < 0) return Refuse(); break;
    case BI_BITFIELDS: if (bpp != 16 && bpp != 32) return Refuse(); break;
    default: return Refuse();
  }
  DibInfo d;
  d.width = h.biWidth;
  d.height = static_cast<int>(height);
  d.topDown = h.biHeight < 0;
  d.bpp = bpp;
  d.compression = h.biCompression;
  d.sizeImage = h.biSizeImage;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4, times 4
  // is 16 bytes.
  d.stride = ((static_cast<size_t>(d.width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  size_t offset = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    // The three masks follow a plain header; the longer headers hold them.
    if (h.biSize == sizeof(BITMAPINFOHEADER)) {
      // The subtraction can't wrap, since the header size was checked against avail above.
      if (avail - offset < 12) return Refuse();
      offset += 12;
    }
    // One offset serves both layouts: byte 40 is just after a plain header and also where the
    // longer ones keep the masks.
    for (int i = 0; i < 3; ++i) d.masks[i] = Read32(p + sizeof(BITMAPINFOHEADER) + 4 * i);
  }
  const uint64_t maxEntries = bpp <= 8 ? (uint64_t{1} << bpp) : 0;
  // A count of 0 means the full table, 2, 16 or 256 entries. At the greater depths it means no
  // table.
  uint64_t entries = h.biClrUsed != 0 ? h.biClrUsed : maxEntries;
  if (bpp <= 8 && entries > maxEntries) return Refuse();
  // Above 8 bits a table does not take part in decoding, but it still takes up space before the
  // pixels, so its length is counted in headerBytes.
  if (bpp > 8 && entries > 256) return Refuse();
  const uint64_t entryBytes = usage == DIB_PAL_COLORS ? 2 : 4;
  // The count is at most 256 by now, so the product is small.
  if (entries * entryBytes > avail - offset) return Refuse();
  if (bpp <= 8) {
    d.colors.reserve(static_cast<size_t>(entries));
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = p + offset + i * entryBytes;
      // The table here holds 16-bit indexes into the DC's palette. Without a DC or a palette, or
      // with an index beyond it, the entry becomes black but still takes its place, so that later
      // entries keep their numbers.
      if (usage == DIB_PAL_COLORS) {
        uint16_t index;
        std::memcpy(&index, e, 2);
        uint32_t c = 0;
        auto* pal = dc ? static_cast<Palette*>(dc->s.palette.get()) : nullptr;
        if (pal && index < pal->entries.size()) {
          const PALETTEENTRY& pe = pal->entries[index];
          c = (uint32_t{pe.peRed} << 16) | (uint32_t{pe.peGreen} << 8) | pe.peBlue;
        }
        d.colors.push_back(c);
      } else {
        // Table entries are stored blue, green, red and a fourth byte that is ignored.
        d.colors.push_back((uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0]);
      }
    }
  }
  // Where the pixels begin when header and pixels are one block, which DibDecodePacked depends on.
  d.headerBytes = offset + static_cast<size_t>(entries * entryBytes);
  *out = std::move(d);
  return true;
}

bool DibDecode(const DibInfo& dib, const void* bits, size_t avail, int firstLine, int lines,
               std::vector<uint32_t>* pixels) {
  if (!bits) return Refuse();
  const auto* p = static_cast<const uint8_t*>(bits);
  // Compressed rows have no fixed offsets, so the picture is decoded as a whole and the wanted
  // rows are cut out afterwards.
  if (dib.compression == BI_RLE4 || dib.compression == BI_RLE8) {
    // The header's own image size narrows the bound but does not widen it beyond avail.
    size_t n = dib.sizeImage != 0 ? std::min<size_t>(dib.sizeImage, avail) : avail;
    if (n == kUnknownSize) return Refuse();  // nothing bounds the stream
    std::vector<uint32_t> full;
    if (!DecodeRle(dib, p, n, &full)) return false;
    // Keep the rows asked for.
    const int top = dib.height - firstLine - lines;
    pixels->assign(full.begin() + static_cast<ptrdiff_t>(top) * dib.width,
                   full.begin() + static_cast<ptrdiff_t>(top + lines) * dib.width);
    return true;
  }
  // The sum is made in 64 bits, so large values can't overflow past the check.
  if (firstLine < 0 || lines < 1 || firstLine + static_cast<int64_t>(lines) > dib.height) return Refuse();
  // The side limit alone would allow about 4 GB of decoded pixels, so the total is capped as well
  // before the memory is taken.
  if (int64_t{dib.width} * lines * 4 > kMaxPixelBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const uint64_t need = static_cast<uint64_t>(dib.stride) * static_cast<uint64_t>(lines);
  if (need > avail) return Refuse();
  // The size in the header describes the whole picture, so it is compared only when all lines are
  // asked for.
  if (dib.sizeImage != 0 && lines == dib.height && need > dib.sizeImage) return Refuse();
  const Fields f = FieldsOf(dib);
  pixels->assign(static_cast<size_t>(dib.width) * static_cast<size_t>(lines), 0);
  for (int o = 0; o < lines; ++o) {
    // Bottom-up data is turned over: of 4 lines, output row 0 comes from data row 3.
    const int dataRow = dib.topDown ? o : lines - 1 - o;
    DecodeRow(dib, f, p + static_cast<size_t>(dataRow) * dib.stride,
              pixels->data() + static_cast<size_t>(o) * static_cast<size_t>(dib.width));
  }
  return true;
}

// For a block with header, table and pixels in a row. No DC is involved, so the table is read as
// colours and not as palette indexes.
bool DibDecodePacked(const void* data, size_t size, DibInfo* info, std::vector<uint32_t>* pixels) {
  if (!DibReadHeader(data, size, DIB_RGB_COLORS, nullptr, info)) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  // The subtraction can't wrap: DibReadHeader has already checked that the header and the table
  // fit into size.
  return DibDecode(*info, p + info->headerBytes, size - info->headerBytes, 0, info->height, pixels);
}

}  // namespace gdi

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The decoded DIB region drawn through the DC, as a colour source.
int DrawDib(const char* name, HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
            int hSrc, UINT firstLine, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  Guard hold(GdiLock());
  if (Fault(name)) return 0;
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  DibInfo dib;
  if (!DibReadHeader(bmi, kUnknownSize, usage, dc, &dib)) return 0;
  const bool rle = dib.compression == BI_RLE4 || dib.compression == BI_RLE8;
  // StretchDIBits passes 0 lines to mean the whole picture, and an RLE picture is taken whole
  // because it can't be entered in the middle.
  if (rle || lines == 0 || firstLine >= static_cast<UINT>(dib.height)) {
    firstLine = 0;
    lines = static_cast<UINT>(dib.height);
  }
  // firstLine is below the height at this point, so the unsigned subtraction does not wrap.
  lines = std::min<UINT>(lines, static_cast<UINT>(dib.height) - firstLine);
  // The decoded rows reuse the thread's buffer: a fresh block for every
  // call costs more than the drawing of a picture-sized DIB.
  static thread_local std::vector<uint32_t> px;
  if (!DibDecode(dib, bits, kUnknownSize, static_cast<int>(firstLine), static_cast<int>(lines), &px)) return 0;
  // Source rows count from the bottom in a bottom-up DIB.
  const int top = dib.topDown ? ySrc - static_cast<int>(firstLine)
                              : static_cast<int>(firstLine + lines) - ySrc - hSrc;
  SourceImage img;
  // This points into the thread's buffer, so it holds until the next DrawDib on this thread
  // decodes into it.
  img.px = px.data();
  img.width = dib.width;
  img.height = static_cast<int>(lines);
  img.nearest = true;
  JournalBlit(name, rop, RECT{xDest, yDest, xDest + wDest, yDest + hDest}, RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc});
  // The source row is top, counted within px, and not ySrc. A whole bottom-up DIB of 10 rows with
  // ySrc 2 and hSrc 3 starts at row 10 - 2 - 3 = 5.
  BlitImage(dc, xDest, yDest, wDest, hDest, &img, xSrc, top, wSrc, hSrc, RasterIndex(rop));
  return static_cast<int>(lines);
}

}  // namespace

extern "C" int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                 UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                 UINT ColorUse) {
  // Sizes arrive unsigned; they are capped so that a huge one does not turn into a negative int,
  // which would mean something else to the drawing.
  const int iw = static_cast<int>(std::min<DWORD>(w, 0x7FFFFFFF)), ih = static_cast<int>(std::min<DWORD>(h, 0x7FFFFFFF));
  return DrawDib("SetDIBitsToDevice", hdc, xDest, yDest, iw, ih, xSrc, ySrc, iw, ih, StartScan, cLines, lpvBits,
                 lpbmi, ColorUse, SRCCOPY);
}

extern "C" int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                             int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                             DWORD rop) {
  const int lines = DrawDib("StretchDIBits", hdc, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth,
                            SrcHeight, 0, 0, lpBits, lpbmi, iUsage, rop);
  // Success is reported as the source height asked for, not as the number of lines decoded.
  return lines == 0 ? 0 : std::abs(SrcHeight);
}

// The size comes from pbmih, the initial pixels from pbmi, and the two may differ. Without
// CBM_INIT the pixel arguments are not looked at.
extern "C" HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                  const BITMAPINFO* pbmi, UINT iUsage) {
  Guard hold(GdiLock());
  if (Fault("CreateDIBitmap")) return nullptr;
  Dc* dc = nullptr;
  if (hdc && !(dc = GetDc(hdc))) return nullptr;
  if (!pbmih) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, pbmih, sizeof h);
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  if (h.biWidth < 1 || h.biWidth > 32767 || height < 1 || height > 32767) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<uint32_t> px;
  DibInfo dib;
  // Decoded before the bitmap is made, so bad data fails without leaving a bitmap behind.
  if (flInit & CBM_INIT) {
    if (!DibReadHeader(pbmi, kUnknownSize, iUsage, dc, &dib)) return nullptr;
    if (!DibDecode(dib, pjBits, kUnknownSize, 0, dib.height, &px)) return nullptr;
  }
  // The bitmap takes the depth of the DC's surface, or the display's if there is none, not the
  // depth of the DIB.
  const int bpp = dc && dc->surface ? dc->surface->bpp : DisplayBits();
  auto b = NewBitmap(h.biWidth, static_cast<int>(height), bpp);
  if (!b) return nullptr;
  if (bpp == 8 && dc && dc->surface) b->palette = dc->surface->palette;
  if (flInit & CBM_INIT) {
    // Only the area both have in common is copied, because either may be the larger.
    const int rows = std::min(b->height, dib.height), cols = std::min(b->width, dib.width);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x)
        b->Row(y)[x] = Store(*b, px[static_cast<size_t>(y) * static_cast<size_t>(dib.width) + static_cast<size_t>(x)]);
  }
  return ToHandle<HBITMAP>(Insert(b));
}

namespace {

// The colour table GetDIBits gives for a depth of 8 bits or less.
std::vector<uint32_t> TableFor(const Bitmap& b, int bpp) {
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4) {
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
            0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  }
  std::vector<uint32_t> t;
  if (b.bpp == 8) t = b.palette;
  // Without a usable palette, a table is built from 6 * 6 * 6 = 216 colours and 40 greys, exactly
  // 256. Red step 1, green 2 and blue 3 give 0x336699 at index 36 + 12 + 3 = 51.
  if (t.empty() || t.size() > 256) {
    t.clear();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int bl = 0; bl < 6; ++bl) t.push_back(static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | bl * 51));
    // The greys run evenly from 0 to 255, and the multiplication copies the level into the three
    // channels.
    for (int i = 0; i < 40; ++i) t.push_back(static_cast<uint32_t>(i * 255 / 39) * 0x010101u);
  }
  // A shorter palette is filled up with black, because GetDIBits writes out the full table.
  t.resize(256, 0);
  return t;
}

}  // namespace

// Without a pixel buffer this only fills in the header and colour table and returns the height, so
// a caller can ask first and allocate afterwards. The header is overwritten in both cases.
extern "C" int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                         UINT usage) {
  Guard hold(GdiLock());
  if (Fault("GetDIBits")) return 0;
  if (!GetDc(hdc)) return 0;
  Bitmap* b = Get<Bitmap>(hbm, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpbmi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, &lpbmi->bmiHeader, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int bpp = h.biBitCount;
  if (bpp == 0 || !lpvBits) {
    // A depth of 0 asks for the bitmap's own depth, and the answer goes back in the header.
    if (bpp == 0) bpp = b->bpp;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative height selects top-down output, but only when pixels are wanted; a query reports a
  // positive height.
  const bool topDown = lpvBits && h.biHeight < 0;
  const size_t stride = ((static_cast<size_t>(b->width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  h.biWidth = b->width;
  h.biHeight = topDown ? -b->height : b->height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(b->height));
  const std::vector<uint32_t> table = bpp <= 8 ? TableFor(*b, bpp) : std::vector<uint32_t>{};
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  std::memcpy(&lpbmi->bmiHeader, &h, sizeof h);
  if (bpp <= 8) {
    auto* colors = reinterpret_cast<uint8_t*>(lpbmi) + sizeof(BITMAPINFOHEADER);
    // The caller's structure needs room for the whole table: 2, 16 or 256 entries of four bytes,
    // so 1024 bytes after the header at 8 bits.
    for (size_t i = 0; i < table.size(); ++i) {
      const uint8_t q[4] = {static_cast<uint8_t>(table[i]), static_cast<uint8_t>(table[i] >> 8),
                            static_cast<uint8_t>(table[i] >> 16), 0};
      std::memcpy(colors + 4 * i, q, 4);
    }
  }
  if (!lpvBits) return b->height;
  if (start >= static_cast<UINT>(b->height)) return 0;
  // Asking for more lines than remain is shortened, not refused; start is below the height here,
  // so the subtraction does not wrap.
  const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(b->height) - start);
  auto* out = static_cast<uint8_t*>(lpvBits);
  std::vector<uint32_t> indexCache;
  for (UINT k = 0; k < lines; ++k) {
    // Line k of the output is bottom-up line start + k (or top-down).
    const int line = static_cast<int>(start + k);
    const int y = topDown ? line : b->height - 1 - line;
    const uint32_t* src = b->Row(y);
    uint8_t* dst = out + static_cast<size_t>(k) * stride;
    // The 1-bit and 4-bit cases add their pixels with OR, so the row must start at zero. This also
    // gives the padding bytes a defined value.
    std::memset(dst, 0, stride);
    for (int x = 0; x < b->width; ++x) {
      const uint32_t c = src[x];
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const uint32_t n = Nearest(table, c);
          // Nearest gives a colour, not a position, so the position is searched for. If the table
          // holds a colour twice, the first entry is used.
          const uint32_t index = static_cast<uint32_t>(std::find(table.begin(), table.end(), n) - table.begin());
          if (bpp == 1) dst[x >> 3] |= static_cast<uint8_t>((index & 1) << (7 - (x & 7)));
          else if (bpp == 4) dst[x >> 1] |= static_cast<uint8_t>((x & 1) ? (index & 0xF) : (index << 4));
          else dst[x] = static_cast<uint8_t>(index);
          break;
        }
        case 16: {
          // Keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, packed as
          // 0x7E00.
          const uint16_t v = static_cast<uint16_t>((((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F));
          std::memcpy(dst + 2 * x, &v, 2);
          break;
        }
        case 24:
          dst[3 * x] = static_cast<uint8_t>(c);
          dst[3 * x + 1] = static_cast<uint8_t>(c >> 8);
          dst[3 * x + 2] = static_cast<uint8_t>(c >> 16);
          break;
        case 32:
          std::memcpy(dst + 4 * x, &c, 4);
          break;
      }
    }
  }
  return static_cast<int>(lines);
}

extern "C" HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  Guard hold(GdiLock());
  if (Fault("CreateBitmap")) return nullptr;
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 4 && nBitCount != 8 && nBitCount != 16 &&
                       nBitCount != 24 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((nBitCount == 4 || nBitCount == 8) && lpBits) {  // device bitmaps of these depths carry no colours
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // One-bit bitmaps keep their depth, and the other depths are stored as 32 bits.
  auto b = NewBitmap(nWidth, nHeight, nBitCount == 1 ? 1 : 32);
  if (!b) return nullptr;
  if (lpBits) {
    const auto* p = static_cast<const uint8_t*>(lpBits);
    // Device rows are padded to two bytes, not four as in a DIB: 3 pixels of 24 bits take 10 bytes
    // here and 12 there.
    const size_t stride = ((static_cast<size_t>(nWidth) * nBitCount + 15) / 16) * 2;
    for (int y = 0; y < nHeight; ++y) {
      const uint8_t* r = p + static_cast<size_t>(y) * stride;
      uint32_t* d = b->Row(y);
      for (int x = 0; x < nWidth; ++x) {
        switch (nBitCount) {
          // With no colour table to consult, a set bit is white and a clear bit black.
          case 1: d[x] = ((r[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0; break;
          case 16: {
            const uint32_t v = uint32_t{r[2 * x]} | (uint32_t{r[2 * x + 1]} << 8);
            // Five bits are scaled by 255 / 31, rounding down: 31 becomes 255 and 16 becomes 131.
            d[x] = (((v >> 10) & 0x1F) * 255 / 31) << 16 | (((v >> 5) & 0x1F) * 255 / 31) << 8 | ((v & 0x1F) * 255 / 31);
            break;
          }
          case 24: d[x] = (uint32_t{r[3 * x + 2]} << 16) | (uint32_t{r[3 * x + 1]} << 8) | r[3 * x]; break;
          case 32: d[x] = Read32(r + 4 * x) & 0xFFFFFF; break;
        }
      }
    }
  }
  return ToHandle<HBITMAP>(Insert(b));
}
