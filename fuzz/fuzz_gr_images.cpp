// An application's images at the graphics DLL's image calls, on one device
// state of the default devmode kept over the run: DrvCopyBits, DrvBitBlt
// (ROP4 with source, 1-bit mask and brush), DrvStretchBlt and
// DrvStretchBltROP (mirrored, with mask, in every stretch mode) with a
// source surface of any format, size and row order, through the engine's
// page calls; each input's images make one page. The source rows, mask and
// colour table are exactly what their formats and sizes need, the
// rectangles lie where the engine would hand them over (inside the source,
// and for the unstretched calls inside the page).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/gdi/driver_host.h"
#include "platform/gdi/page_images.h"

namespace {

constexpr LONG kMostSide = 64;     // pixels of a source each way
constexpr LONG kMostStretch = 600;  // pixels of a stretched destination each way
constexpr int kMostImages = 4;

GdiBitmap Bits(FuzzedDataProvider& in, LONG width, LONG height, ULONG format) {
  GdiBitmap b;
  b.width = width;
  b.height = height;
  b.format = format;
  b.topDown = in.ConsumeBool();
  b.rows = in.ConsumeBytes<uint8_t>(b.Stride() * static_cast<size_t>(height));
  b.rows.resize(b.Stride() * static_cast<size_t>(height), 0);
  static constexpr int kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  if (kBits[format] <= 8 && in.ConsumeBool()) {
    // A full table of the format's indexes.
    for (int i = 0; i < (1 << kBits[format]); ++i) b.colors.push_back(in.ConsumeIntegral<uint32_t>() & 0xFFFFFF);
    b.xlateFlags = XO_TABLE;
  } else {
    b.xlateFlags = XO_TRIVIAL;
  }
  return b;
}

GdiBitmap Mask(FuzzedDataProvider& in, LONG width, LONG height) {
  GdiBitmap m = Bits(in, width, height, 1);
  m.colors.clear();
  m.xlateFlags = XO_TRIVIAL;
  return m;
}

LONG Within(FuzzedDataProvider& in, LONG low, LONG high) { return in.ConsumeIntegralInRange<LONG>(low, high); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz::FreshHost({.driverDlls = true});
    ready = true;
  }
  GdiDevice& device = fuzz::KeptDevice();
  const LONG pageWidth = static_cast<LONG>(device.gdiInfo().ulHorzRes);
  const LONG pageHeight = static_cast<LONG>(device.gdiInfo().ulVertRes);
  FuzzedDataProvider in(data, size);
  std::vector<GdiPageCall> calls;
  const int images = in.ConsumeIntegralInRange<int>(1, kMostImages);
  for (int n = 0; n < images && in.remaining_bytes() > 0; ++n) {
    GdiImageDrawing d;
    static constexpr GdiImageDrawing::Op kOps[] = {GdiImageDrawing::Op::Copy, GdiImageDrawing::Op::BitBlt,
                                                   GdiImageDrawing::Op::Stretch, GdiImageDrawing::Op::StretchRop};
    d.op = in.PickValueInArray(kOps);
    const LONG w = Within(in, 1, kMostSide), h = Within(in, 1, kMostSide);
    d.source = Bits(in, w, h, in.ConsumeIntegralInRange<ULONG>(1, 6));
    // The source rectangle lies inside the source.
    const LONG sl = Within(in, 0, w - 1), st = Within(in, 0, h - 1);
    d.src = RECTL{sl, st, Within(in, sl + 1, w), Within(in, st + 1, h)};
    const LONG sw = d.src.right - d.src.left, sh = d.src.bottom - d.src.top;
    if (d.op == GdiImageDrawing::Op::Copy || d.op == GdiImageDrawing::Op::BitBlt) {
      // Unstretched: the destination is the source rectangle's size, on the page.
      const LONG dw = std::min(sw, pageWidth), dh = std::min(sh, pageHeight);
      const LONG x = Within(in, 0, pageWidth - dw), y = Within(in, 0, pageHeight - dh);
      d.dest = RECTL{x, y, x + dw, y + dh};
    } else {
      // Stretched: any size, mirrored by a reversed rectangle, partly off the page.
      const LONG x = Within(in, -kMostStretch, pageWidth), y = Within(in, -kMostStretch, pageHeight);
      d.dest = RECTL{x, y, x + Within(in, 1, kMostStretch), y + Within(in, 1, kMostStretch)};
      if (in.ConsumeBool()) std::swap(d.dest.left, d.dest.right);
      if (in.ConsumeBool()) std::swap(d.dest.top, d.dest.bottom);
      d.stretchMode = in.ConsumeIntegralInRange<ULONG>(1, 4);
    }
    if (d.op != GdiImageDrawing::Op::Copy) {
      d.rop4 = in.ConsumeIntegral<uint16_t>();
      // A mask of the source's size covers the source rectangle from the
      // mask point (0, 0), and so the unstretched destination too.
      if (in.ConsumeBool()) {
        d.masked = true;
        d.mask = Mask(in, w, h);
      }
      switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: d.brush = GdiImageDrawing::Brush::None; break;
        case 1:
          d.brush = GdiImageDrawing::Brush::Solid;
          d.brushColor = in.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
          break;
        case 2:
          d.brush = GdiImageDrawing::Brush::Hatch;
          d.hatch = in.ConsumeIntegralInRange<ULONG>(0, 5);
          d.brushColor = in.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
          break;
        default:
          d.brush = GdiImageDrawing::Brush::Pattern;
          d.pattern = Bits(in, 8, 8, in.ConsumeIntegralInRange<ULONG>(1, 6));
          break;
      }
    }
    calls.push_back(GdiImageCall(std::move(d)));
  }
  fuzz::NextPage(calls);
  return 0;
}
