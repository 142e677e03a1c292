// The run-length code of downloaded glyph bitmaps. A token is a run of
// zero bytes followed by a repeat run or a literal run; its first byte
// holds the repeat bit (7), the zero count (bits 3 to 6, 15 meaning more
// follow) and the run's count (bits 0 to 2, 7 meaning more follow).
#include "render/src/glyph_cache.h"

namespace {

class TokenWriter {
 public:
  TokenWriter(uint8_t* out, int32_t capacity) : out_(out), capacity_(capacity) {}
  bool Put(uint8_t b) {
    if (length_ >= capacity_) return false;
    out_[length_++] = b;
    return true;
  }
  // The rest of a count beyond its field: 255 while 255 or more remain.
  bool Extension(int32_t rest) {
    while (rest >= 255) {
      if (!Put(255)) return false;
      rest -= 255;
    }
    return Put(static_cast<uint8_t>(rest));
  }
  int32_t Length() const { return length_; }

 private:
  uint8_t* out_;
  int32_t capacity_;
  int32_t length_ = 0;
};

// Where a literal run that starts at `start` ends (exclusive).
int32_t LiteralEnd(const uint8_t* data, int32_t length, int32_t start) {
  int32_t anchor = start;
  int32_t repeats = 0;
  for (int32_t j = start + 1; j < length; ++j) {
    const uint8_t b = data[j];
    if (b == data[anchor]) {
      if (++repeats == 3) return anchor;
      continue;
    }
    if (b == 0 && repeats == 2) return anchor;
    if (b == 0) return j;
    anchor = j;
    repeats = 0;
  }
  return length;
}

}  // namespace

int32_t FontCompressGlyph(const uint8_t* data, int32_t length, uint8_t* out, int32_t capacity) {
  if (data == nullptr || length <= 0) return 0;
  if (out == nullptr || capacity < 0) return -1;
  TokenWriter writer(out, capacity);
  int32_t pos = 0;
  while (true) {
    int32_t zeros = 0;
    while (pos < length && data[pos] == 0) ++zeros, ++pos;
    if (pos >= length) return writer.Length();
    const uint8_t v = data[pos];
    int32_t same = 0;
    while (pos + 1 + same < length && data[pos + 1 + same] == v) ++same;
    const bool repeat = same >= 2;
    const int32_t runEnd = repeat ? pos + same + 1 : LiteralEnd(data, length, pos);
    const int32_t count = repeat ? same - 1 : runEnd - pos - 1;
    const uint8_t token = static_cast<uint8_t>((repeat ? 0x80 : 0) | ((zeros < 15 ? zeros : 15) << 3) |
                                               (count < 7 ? count : 7));
    if (!writer.Put(token)) return -1;
    if (zeros >= 15 && !writer.Extension(zeros - 15)) return -1;
    if (count >= 7 && !writer.Extension(count - 7)) return -1;
    if (repeat) {
      if (!writer.Put(v)) return -1;
    } else {
      for (int32_t i = pos; i < runEnd; ++i)
        if (!writer.Put(data[i])) return -1;
    }
    pos = runEnd;
  }
}

int32_t FontCompressGlyphBits(Pdev* pdev, const uint8_t* bits, uint8_t* out, int32_t capacity, int32_t rows,
                              int32_t bytesPerRow) {
  (void)pdev;
  if (rows <= 0 || bytesPerRow <= 0 || static_cast<int64_t>(rows) * bytesPerRow > INT32_MAX) return 0;
  const int32_t length = FontCompressGlyph(bits, rows * bytesPerRow, out, capacity);
  return length < 0 ? 0 : length;
}
