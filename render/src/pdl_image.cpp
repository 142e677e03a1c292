#include "render/src/pdl_image.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "render/src/output_stream.h"
#include "render/src/pdev.h"
#include "render/src/pdl_format.h"

namespace {

uint8_t GreyOf(const uint8_t* bgr) {
  return static_cast<uint8_t>((306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10);
}

#if defined(__x86_64__)
// Four pixels at the start of w as four 32-bit sums, shifted down.
__attribute__((target("ssse3"))) inline __m128i GreyOfFour(__m128i w) {
  const __m128i blueGreen = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
  const __m128i red = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m128i blueGreenWeights = _mm_setr_epi16(117, 601, 117, 601, 117, 601, 117, 601);
  const __m128i redWeights = _mm_setr_epi16(306, 0, 306, 0, 306, 0, 306, 0);
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(w, blueGreen), blueGreenWeights),
                                    _mm_madd_epi16(_mm_shuffle_epi8(w, red), redWeights));
  return _mm_srli_epi32(sum, 10);
}

// Sixteen pixels (48 bytes) at a time; the rest one by one.
__attribute__((target("ssse3"))) void GreyFromBgrWide(uint8_t* out, const uint8_t* bgr, uint32_t count) {
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16, bgr += 48, out += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32));
    // White paper (every byte 0xFF) is white in grey: (306 + 601 + 117) x
    // 255 >> 10 = 255, without the arithmetic.
    const __m128i all = _mm_and_si128(_mm_and_si128(a, b), c);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), all);
      continue;
    }
    const __m128i p0 = GreyOfFour(a);
    const __m128i p1 = GreyOfFour(_mm_alignr_epi8(b, a, 12));
    const __m128i p2 = GreyOfFour(_mm_alignr_epi8(c, b, 8));
    const __m128i p3 = GreyOfFour(_mm_srli_si128(c, 4));
    const __m128i grey = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), grey);
  }
  for (; i < count; ++i, bgr += 3) *out++ = GreyOf(bgr);
}

// Eight pixels as eight 32-bit sums, shifted down: the first four from the
// low half, the next four from the high half (each half holds its four
// pixels in its first 12 bytes).
__attribute__((target("avx2"))) inline __m256i GreyOfEight(__m256i w) {
  const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1,
                                             0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
  const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,
                                       2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m256i blueGreenWeights = _mm256_setr_epi16(117, 601, 117, 601, 117, 601, 117, 601, 117, 601, 117, 601,
                                                     117, 601, 117, 601);
  const __m256i redWeights = _mm256_setr_epi16(306, 0, 306, 0, 306, 0, 306, 0, 306, 0, 306, 0, 306, 0, 306, 0);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(w, blueGreen), blueGreenWeights),
                                       _mm256_madd_epi16(_mm256_shuffle_epi8(w, red), redWeights));
  return _mm256_srli_epi32(sum, 10);
}

// Four pixels at low and four at high, one group in each half.
__attribute__((target("avx2"))) inline __m256i FourAndFour(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The same without reading past the 12 bytes at high: its half is loaded
// from 4 bytes before and moved down by 4.
__attribute__((target("avx2"))) inline __m256i FourAndLastFour(const uint8_t* low, const uint8_t* high) {
  const __m128i last = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high - 4)), 4);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 last, 1);
}

constexpr int kPrefetchAhead = 4096;

// Thirty-two pixels (96 bytes) to 32 grey bytes. Each of the four sums
// holds pixels 4k to 4k + 3 in its low half and 16 + 4k to 19 + 4k in its
// high half, so that packing them leaves the bytes in order. The loads
// reach 4 bytes past the group unless withinGroup is set.
template <bool withinGroup>
__attribute__((target("avx2"))) inline void GreyOfThirtyTwo(uint8_t* out, const uint8_t* bgr) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr + 32));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr + 64));
  const __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), c);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_set1_epi8(-1))) == -1) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), all);
    return;
  }
  const __m256i s0 = GreyOfEight(FourAndFour(bgr, bgr + 48));
  const __m256i s1 = GreyOfEight(FourAndFour(bgr + 12, bgr + 60));
  const __m256i s2 = GreyOfEight(FourAndFour(bgr + 24, bgr + 72));
  const __m256i s3 = GreyOfEight(withinGroup ? FourAndLastFour(bgr + 36, bgr + 84) : FourAndFour(bgr + 36, bgr + 84));
  const __m256i grey = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), grey);
}

// Thirty-two pixels at a time while the loads (which reach 4 bytes past the
// group's last pixel) stay inside the row; the groups after that read
// within the row, the last one being the row's last 32 pixels (again over
// pixels already done when the row is not a multiple of 32: they get the
// same bytes); a row shorter than 32 pixels as above.
__attribute__((target("avx2"))) void GreyFromBgrAvx2(uint8_t* out, const uint8_t* bgr, uint32_t count) {
  uint32_t i = 0;
  for (; i + 34 <= count; i += 32) {
    // Source rows are read once, mostly from memory; the lines a few pages
    // on are asked for now (the hardware's own prefetch stops at each page).
    const uint8_t* at = bgr + size_t{i} * 3;
    _mm_prefetch(reinterpret_cast<const char*>(at) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at) + kPrefetchAhead + 64, _MM_HINT_T0);
    GreyOfThirtyTwo<false>(out + i, at);
  }
  if (count < 32) return GreyFromBgrWide(out, bgr, count);
  for (; i + 32 <= count; i += 32) GreyOfThirtyTwo<true>(out + i, bgr + size_t{i} * 3);
  if (i != count) GreyOfThirtyTwo<true>(out + count - 32, bgr + size_t{count - 32} * 3);
}

const bool kHaveSsse3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
const bool kHaveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// How the row bytes are reserved.
enum class Pieces { Sized, Single, PerRow };

// Everything about one image command that follows from the request.
struct ImagePlan {
  uint8_t byte1 = 0;
  uint8_t byte2 = 0;
  uint8_t byte3 = 0;
  uint32_t paletteEntries = 0;  // written entries (0 without a palette)
  bool grey = false;
  uint32_t rowSize = 0;    // destination bytes a row
  uint32_t readBytes = 0;  // source bytes taken from each row, the rest is 0
  int64_t stride = 0;      // from one source row to the next
  uint32_t headerSize = 0;   // 56 + palette, rounded up to a multiple of 4
  uint32_t headerTail = 0;   // bytes of row data at the end of the header reservation
  uint32_t size = 0;
  uint32_t rowsPerPiece = 1;
};

// dmColor of a monochrome job.
constexpr uint32_t kDmColorMonochrome = 1;

uint32_t BitsOfDepthCode(uint32_t code, uint8_t* depth, uint32_t* entries) {
  switch (code) {
    case 0:
      *depth = kPdlImageDepth1;
      *entries = 2;
      return 1;
    case 1:
      *depth = kPdlImageDepth4;
      *entries = 16;
      return 4;
    case 2:
      *depth = kPdlImageDepth8;
      *entries = 256;
      return 8;
    default:
      *depth = kPdlImageDepth24;
      *entries = 0;
      return 24;
  }
}

bool ColourJob(const Pdev* pdev) {
  return pdev != nullptr && pdev->machineColorType != 0 && pdev->color != kDmColorMonochrome;
}

// The plan of a command; false when it cannot be encoded.
bool Plan(const OutputChannel* channel, const PdlImageRequest& image, uint32_t depthCode, bool mayGrey,
          Pieces pieces, ImagePlan* plan) {
  const Pdev* pdev = channel->pdev;
  uint8_t depth = 0;
  uint32_t entries = 0;
  const uint32_t bits = BitsOfDepthCode(depthCode, &depth, &entries);
  const uint64_t sourceRow = PdlImageRowSize(image.sourceWidth, bits);
  if (sourceRow == 0 || sourceRow > UINT32_MAX) return false;
  if (image.rows != 0 && image.firstRow == nullptr) return false;
  plan->grey = mayGrey && image.format == 4 && !ColourJob(pdev);
  plan->byte1 = static_cast<uint8_t>(image.format >> 16);
  plan->byte3 = static_cast<uint8_t>(image.format >> 8);
  if (pieces != Pieces::PerRow && pdev != nullptr && pdev->banding != 0) plan->byte3 |= kPdlImageBanding;
  plan->readBytes = static_cast<uint32_t>(sourceRow);
  plan->stride = image.bottomUp != 0 ? -static_cast<int64_t>(sourceRow) : static_cast<int64_t>(sourceRow);
  if (plan->grey) {
    plan->byte2 = kPdlImageNoPalette | kPdlImageGrey | kPdlImageDepth8;
    plan->rowSize = static_cast<uint32_t>(PdlImageRowSize(image.sourceWidth, 8));
    plan->paletteEntries = 0;
  } else {
    plan->byte2 = depth;
    if (image.palette == nullptr) plan->byte2 |= kPdlImageNoPalette;
    // A bit-block transfer's rows hold the whole source (format bit 0x80);
    // the row-by-row fallback takes the format's low 7 bits only.
    if (pieces != Pieces::PerRow) plan->byte2 |= static_cast<uint8_t>(image.format & kPdlImageWholeSource);
    plan->rowSize = static_cast<uint32_t>(sourceRow);
    plan->paletteEntries = image.palette != nullptr ? entries : 0;
  }
  const uint32_t paletteBytes = plan->paletteEntries * 3;
  plan->headerSize = static_cast<uint32_t>(PdlRoundUp4(kPdlImageHeaderSize + paletteBytes));
  plan->headerTail = plan->headerSize - kPdlImageHeaderSize - paletteBytes;
  const uint64_t size = uint64_t{plan->headerSize} + uint64_t{image.rows} * plan->rowSize;
  if (size > UINT32_MAX) return false;
  plan->size = static_cast<uint32_t>(size);
  plan->rowsPerPiece = pieces == Pieces::PerRow ? 1 : std::max<uint32_t>(1, kPdlImagePieceBytes / plan->rowSize);
  return true;
}

void PutHeader(uint8_t* at, const PdlImageRequest& image, const ImagePlan& plan) {
  std::memset(at, 0, kPdlImageHeaderSize);
  at[0] = PDL_IMAGE;
  at[1] = plan.byte1;
  at[2] = plan.byte2;
  at[3] = plan.byte3;
  PdlPut32(at + 4, plan.size);
  PdlPut32(at + 8, static_cast<uint32_t>(image.x));
  PdlPut32(at + 12, static_cast<uint32_t>(image.y));
  PdlPut32(at + 16, static_cast<uint32_t>(image.x + image.width));
  PdlPut32(at + 20, static_cast<uint32_t>(image.y + image.height));
  PdlPut32(at + 24, static_cast<uint32_t>(image.sourceX));
  PdlPut32(at + 28, static_cast<uint32_t>(image.sourceY));
  PdlPut32(at + 32, image.sourceWidth);
  PdlPut32(at + 36, image.rows);
  PdlPut32(at + 40, static_cast<uint32_t>(image.x));
  PdlPut32(at + 44, static_cast<uint32_t>(image.y));
  PdlPut32(at + 48, static_cast<uint32_t>(image.width));
  PdlPut32(at + 52, static_cast<uint32_t>(image.height));
  uint8_t* entry = at + kPdlImageHeaderSize;
  for (uint32_t i = 0; i < plan.paletteEntries; ++i, entry += 3) {
    const uint32_t color = image.palette[i];
    entry[0] = static_cast<uint8_t>(color);
    entry[1] = static_cast<uint8_t>(color >> 8);
    entry[2] = static_cast<uint8_t>(color >> 16);
  }
}

// Produces the row bytes of the command in order, into whatever pieces
// they were reserved in; past the last row it writes zeros.
class RowWriter {
 public:
  RowWriter(const PdlImageRequest& image, const ImagePlan& plan) : image_(image), plan_(plan) {}

  void Fill(uint8_t* at, uint32_t n) {
    if (plan_.grey && offset_ == 0) FillGreyRows(at, n);
    while (n != 0) {
      if (row_ >= image_.rows) {
        std::memset(at, 0, n);
        return;
      }
      const uint32_t take = std::min(n, plan_.rowSize - offset_);
      Produce(at, take);
      at += take;
      n -= take;
      offset_ += take;
      if (offset_ == plan_.rowSize) {
        offset_ = 0;
        ++row_;
      }
    }
  }

 private:
  const uint8_t* Source() const { return image_.firstRow + plan_.stride * static_cast<int64_t>(row_); }

  // The whole grey rows at the start of a piece. Advances at, n and the
  // current row past them.
  void FillGreyRows(uint8_t*& at, uint32_t& n) {
    const uint32_t rows = std::min(n / plan_.rowSize, image_.rows - std::min(row_, image_.rows));
    if (rows < 2) return;
    GreyRows(at, row_, rows);
    row_ += rows;
    at += size_t{rows} * plan_.rowSize;
    n -= rows * plan_.rowSize;
  }

  // Rows first to first + rows - 1 at at, two at a time: one from the
  // first half of them, one from the second. The source is read from
  // memory, and two streams of it are read faster than one (each runs
  // ahead of its own reads); the bytes written are the same, each row in
  // its place.
  void GreyRows(uint8_t* at, uint32_t first, uint32_t rows) const {
    const uint32_t half = (rows + 1) / 2;
    for (uint32_t k = 0; k < half; ++k) {
      GreyRow(at + size_t{k} * plan_.rowSize, first + k);
      if (k + half < rows) GreyRow(at + size_t{k + half} * plan_.rowSize, first + k + half);
    }
  }

  // One whole grey row: its pixels, then zeros to the row's padded end.
  void GreyRow(uint8_t* at, uint32_t row) const {
    const uint8_t* source = image_.firstRow + plan_.stride * static_cast<int64_t>(row);
    PdlGreyFromBgr(at, source, image_.sourceWidth);
    std::memset(at + image_.sourceWidth, 0, plan_.rowSize - image_.sourceWidth);
  }

  // Bytes offset_ to offset_ + n of the current row.
  void Produce(uint8_t* at, uint32_t n) const {
    const uint8_t* source = Source();
    if (plan_.grey) {
      // The pixels of the source, then zeros to the row's padded end.
      const uint32_t valid = offset_ < image_.sourceWidth ? std::min(n, image_.sourceWidth - offset_) : 0;
      PdlGreyFromBgr(at, source + 3 * size_t{offset_}, valid);
      std::memset(at + valid, 0, n - valid);
      return;
    }
    uint32_t copied = 0;
    if (offset_ < plan_.readBytes) {
      copied = std::min(n, plan_.readBytes - offset_);
      std::memcpy(at, source + offset_, copied);
    }
    std::memset(at + copied, 0, n - copied);
  }

  const PdlImageRequest& image_;
  const ImagePlan& plan_;
  uint32_t row_ = 0;
  uint32_t offset_ = 0;
};

uint8_t* Encode(OutputChannel* channel, const PdlImageRequest& image, const ImagePlan& plan, Pieces pieces) {
  if (pieces == Pieces::Single) {
    uint8_t* at = StreamAllocCommand(channel, plan.size);
    if (at == nullptr) return nullptr;
    PutHeader(at, image, plan);
    RowWriter rows(image, plan);
    const uint32_t headerBytes = plan.headerSize - plan.headerTail;
    rows.Fill(at + headerBytes, plan.size - headerBytes);
    return at;
  }
  const StreamCommandMark mark = StreamMarkCommand(channel);
  uint8_t* at = StreamAllocCommand(channel, plan.headerSize);
  if (at == nullptr) return nullptr;
  PutHeader(at, image, plan);
  RowWriter rows(image, plan);
  rows.Fill(at + plan.headerSize - plan.headerTail, plan.headerTail);
  for (uint32_t placed = 0; placed < image.rows;) {
    const uint32_t count = std::min(plan.rowsPerPiece, image.rows - placed);
    uint8_t* piece = StreamAllocCommand(channel, count * plan.rowSize);
    if (piece == nullptr) {
      // The device must never get a size that promises bytes which do not
      // follow: give the command back, or fail the output when a flush
      // already sent its start.
      if (!StreamWithdrawCommand(channel, mark) && channel->pdev != nullptr)
        channel->pdev->flags |= kPdevOutputFailed;
      return nullptr;
    }
    rows.Fill(piece, count * plan.rowSize);
    placed += count;
  }
  return at;
}

bool SingleRequested(const Pdev* pdev) {
  if (pdev == nullptr) return false;
  return pdev->printMethod == 5 || pdev->printMethod == 7 || pdev->printMethod7 != 0 || pdev->apiUseFlag != 0 ||
         pdev->sendDevmode != 0;
}

}  // namespace

bool PdlGreyFromBgrWith(PdlGreyKernel kernel, uint8_t* out, const uint8_t* bgr, uint32_t count) {
  switch (kernel) {
#if defined(__x86_64__)
    case PdlGreyKernel::Avx2:
      if (!kHaveAvx2) return false;
      GreyFromBgrAvx2(out, bgr, count);
      return true;
    case PdlGreyKernel::Ssse3:
      if (!kHaveSsse3) return false;
      GreyFromBgrWide(out, bgr, count);
      return true;
#else
    case PdlGreyKernel::Avx2:
    case PdlGreyKernel::Ssse3:
      return false;
#endif
    case PdlGreyKernel::Plain:
      for (uint32_t i = 0; i < count; ++i, bgr += 3) out[i] = GreyOf(bgr);
      return true;
  }
  return false;
}

void PdlGreyFromBgr(uint8_t* out, const uint8_t* bgr, uint32_t count) {
#if defined(__x86_64__)
  static const PdlGreyKernel widest =
      kHaveAvx2 ? PdlGreyKernel::Avx2 : kHaveSsse3 ? PdlGreyKernel::Ssse3 : PdlGreyKernel::Plain;
#else
  constexpr PdlGreyKernel widest = PdlGreyKernel::Plain;
#endif
  PdlGreyFromBgrWith(widest, out, bgr, count);
}

uint8_t* PdlImage(OutputChannel* channel, const PdlImageRequest& image) {
  if (SingleRequested(channel->pdev)) return PdlImageSingle(channel, image);
  ImagePlan plan;
  if (!Plan(channel, image, image.format & 0x0F, true, Pieces::Sized, &plan)) return nullptr;
  return Encode(channel, image, plan, Pieces::Sized);
}

uint8_t* PdlImageSingle(OutputChannel* channel, const PdlImageRequest& image) {
  ImagePlan plan;
  if (!Plan(channel, image, image.format & 0x0F, false, Pieces::Single, &plan)) return nullptr;
  return Encode(channel, image, plan, Pieces::Single);
}

uint8_t* PdlImageRows(OutputChannel* channel, const PdlImageRequest& image) {
  ImagePlan plan;
  if (!Plan(channel, image, image.format & 0x7F, false, Pieces::PerRow, &plan)) return nullptr;
  return Encode(channel, image, plan, Pieces::PerRow);
}

uint8_t* PdlBandImage(OutputChannel* channel, const SURFOBJ* surface, const POINTL* sourceOrigin,
                      const RECTL* destination) {
  if (surface == nullptr || sourceOrigin == nullptr || destination == nullptr) return nullptr;
  if (surface->iBitmapFormat != BMF_24BPP || surface->pvScan0 == nullptr) return nullptr;
  const int64_t left = std::min(destination->left, destination->right);
  const int64_t top = std::min(destination->top, destination->bottom);
  const int64_t width = std::max(destination->left, destination->right) - left;
  const int64_t height = std::max(destination->top, destination->bottom) - top;
  if (sourceOrigin->x < 0 || sourceOrigin->y < 0) return nullptr;
  if (sourceOrigin->x + width > surface->sizlBitmap.cx || sourceOrigin->y + height > surface->sizlBitmap.cy)
    return nullptr;
  PdlImageRequest image{};
  image.x = static_cast<int32_t>(left);
  image.y = static_cast<int32_t>(top);
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.sourceWidth = static_cast<uint32_t>(width);
  image.rows = static_cast<uint32_t>(height);
  image.format = 4;
  image.firstRow = static_cast<const uint8_t*>(surface->pvScan0) +
                   int64_t{sourceOrigin->y} * surface->lDelta + int64_t{sourceOrigin->x} * 3;
  ImagePlan plan;
  if (!Plan(channel, image, 4, false, Pieces::Sized, &plan)) return nullptr;
  plan.byte1 = 0;
  plan.byte2 = kPdlImageNoPalette | kPdlImageDepth24;
  plan.byte3 = 0;
  plan.readBytes = static_cast<uint32_t>(width * 3);
  plan.stride = surface->lDelta;
  return Encode(channel, image, plan, Pieces::Sized);
}
