#include "render/src/path_encode.h"

#include <cstring>

#include "platform/gdi/engine_objects.h"
#include "render/src/output_stream.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_bounds.h"
#include "render/src/pdl_format.h"

namespace {

constexpr uint64_t kBytesPerCurve = 40;
constexpr uint64_t kCommandExtra = 40;
constexpr uint64_t kOutlineExtra = 16;
constexpr uint32_t kOutlineFirstSubpath = 4;

// The reservation for a path: 40 bytes a curve plus the extra; 0 when it
// does not fit 32 bits.
uint32_t ReservationOf(const PATHOBJ* path, uint64_t extra) {
  const uint64_t bytes = kBytesPerCurve * path->cCurves + extra;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

// Writes enumerated point records as subpath records between pos and end.
// A record is refused (Take answers false) when it would pass the end,
// starts a subpath without a start point, continues no open subpath, or is
// a Bezier run that is not whole curves. The subpath count of the word
// count comes from the end marks; a path whose marks do not match the
// subpath records written (a start without an end before it, an end
// without a start) is refused by the callers, as the device would read its
// points wrongly.
struct SubpathWriter {
  uint8_t* pos;
  uint8_t* end;
  int32_t dx = 0;
  int32_t dy = 0;
  uint8_t* subpath = nullptr;  // the open subpath record, or null
  uint32_t records = 0;        // subpath records written
  uint32_t segments = 0;       // of the open subpath
  uint32_t lines = 0;
  uint32_t beziers = 0;
  bool closed = false;
  bool bezierSeen = false;

  bool Room(uint32_t n) const { return static_cast<size_t>(end - pos) >= n; }
  void Point(const POINTFIX& p) {
    PdlPut32(pos, static_cast<uint32_t>(static_cast<int64_t>(p.x) + dx));
    PdlPut32(pos + 4, static_cast<uint32_t>(static_cast<int64_t>(p.y) + dy));
    pos += 8;
  }

  bool Take(const PATHDATA& data) {
    if (data.count != 0 && data.pptfx == nullptr) return false;
    ULONG i = 0;
    if (data.flags & PD_BEGINSUBPATH) {
      if (data.count == 0 || !Room(kPdlSubpathHeaderSize)) return false;
      EndSubpath();
      subpath = pos;
      ++records;
      segments = 0;
      PdlPut32(pos, 0);
      pos += 4;
      Point(data.pptfx[0]);
      i = 1;
    } else if (subpath == nullptr && data.count != 0) {
      return false;
    }
    if (data.flags & PD_BEZIERS) {
      if ((data.count - i) % 3 != 0) return false;
      bezierSeen = true;
      for (; i < data.count; i += 3) {
        if (!Room(kPdlBezierSegmentSize)) return false;
        PdlPut32(pos, kPdlSegmentBezier);
        pos += 4;
        Point(data.pptfx[i]);
        Point(data.pptfx[i + 1]);
        Point(data.pptfx[i + 2]);
        ++segments;
        ++beziers;
      }
    } else {
      for (; i < data.count; ++i) {
        if (!Room(kPdlLineSegmentSize)) return false;
        PdlPut32(pos, kPdlSegmentLine);
        pos += 4;
        Point(data.pptfx[i]);
        ++segments;
        ++lines;
      }
    }
    if (data.flags & PD_CLOSEFIGURE) closed = true;
    if (data.flags & PD_ENDSUBPATH) EndSubpath();
    return true;
  }
  // Writes the open subpath's segment count (also for a path whose last
  // record carries no end mark, so no count is left unwritten).
  void EndSubpath() {
    if (subpath != nullptr) PdlPut32(subpath, segments);
    subpath = nullptr;
  }
};

// The enumeration step that ends the path with nothing: no more data, no
// end mark and no points.
bool EmptyLastStep(BOOL more, const PATHDATA& data) {
  return !more && !(data.flags & PD_ENDSUBPATH) && data.count == 0;
}

RECTL PixelBounds(PATHOBJ* path) {
  RECTFX fx{};
  PATHOBJ_vGetBounds(path, &fx);
  return RECTL{fx.xLeft >> 4, fx.yTop >> 4, fx.xRight >> 4, fx.yBottom >> 4};
}

void PutHeader(uint8_t* at, const SubpathWriter& w, bool bezier, uint8_t flags, uint32_t wordCount,
               const RECTL& bounds) {
  at[0] = bezier ? PDL_PATH_BEZIER : PDL_PATH_LINES;
  at[1] = 0;
  at[2] = flags;
  at[3] = 0;
  PdlPut32(at + 4, static_cast<uint32_t>(PdlRoundUp4(static_cast<uint64_t>(w.pos - at))));
  PdlPutRect(at + 8, bounds);
  PdlPut32(at + 24, wordCount);
}

// Gives back everything since the mark; when a flush already sent part of
// it, at least the command at `at` is taken out again.
void GiveBack(OutputChannel* channel, const StreamCommandMark& mark, uint8_t* at) {
  if (!StreamWithdrawCommand(channel, mark) && at != nullptr) StreamTrimCommand(channel, at);
}

}  // namespace

uint8_t* PathAllocCommand(Pdev* pdev, PATHOBJ* path) {
  const uint32_t bytes = ReservationOf(path, kCommandExtra);
  return bytes == 0 ? nullptr : StreamAllocCommand(&pdev->channel, bytes);
}

uint8_t* PathEncode(Pdev* pdev, PATHOBJ* path, uint8_t operation) {
  if (pdev == nullptr || path == nullptr) return nullptr;
  OutputChannel* channel = &pdev->channel;
  const StreamCommandMark mark = StreamMarkCommand(channel);
  uint8_t* at = PathAllocCommand(pdev, path);
  if (at == nullptr) return nullptr;
  SubpathWriter w{PathFirstSubpath(at), at + ReservationOf(path, kCommandExtra)};
  uint32_t subpaths = 1;
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    if (EmptyLastStep(more, data) || !w.Take(data)) {
      GiveBack(channel, mark, at);
      return nullptr;
    }
    if ((data.flags & PD_ENDSUBPATH) && more) ++subpaths;
  } while (more);
  w.EndSubpath();
  if (w.records != subpaths) {
    GiveBack(channel, mark, at);
    return nullptr;
  }

  if (operation == kPdlOpStroke && w.closed && subpaths > 1) {
    GiveBack(channel, mark, at);
    return PathEncodePerSubpath(pdev, path, operation);
  }
  uint8_t flags = operation;
  if (subpaths > 1) flags |= kPdlPathSeveral;
  if (w.closed) flags |= kPdlPathClosed;
  PutHeader(at, w, w.bezierSeen, flags, PdlPathWordCount(w.lines, w.beziers, subpaths), PixelBounds(path));
  StreamTrimCommand(channel, w.pos);
  return at;
}

uint8_t* PathEncodePerSubpath(Pdev* pdev, PATHOBJ* path, uint8_t operation) {
  if (pdev == nullptr || path == nullptr) return nullptr;
  OutputChannel* channel = &pdev->channel;
  const StreamCommandMark mark = StreamMarkCommand(channel);
  const RECTL bounds = PixelBounds(path);
  const uint32_t reservation = ReservationOf(path, kCommandExtra);
  bool bezierSeen = false;  // over the whole path, not reset a subpath
  uint8_t* last = nullptr;
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    uint8_t* at = PathAllocCommand(pdev, path);
    if (at == nullptr) {
      GiveBack(channel, mark, nullptr);
      return nullptr;
    }
    SubpathWriter w{PathFirstSubpath(at), at + reservation};
    bool ended = false;
    while (more && !ended) {
      PATHDATA data{};
      more = PATHOBJ_bEnum(path, &data);
      if (EmptyLastStep(more, data) || !w.Take(data)) {
        GiveBack(channel, mark, at);
        return nullptr;
      }
      ended = (data.flags & PD_ENDSUBPATH) != 0;
    }
    w.EndSubpath();
    if (w.records != 1) {
      GiveBack(channel, mark, at);
      return nullptr;
    }
    bezierSeen = bezierSeen || w.bezierSeen;
    const uint8_t flags = static_cast<uint8_t>(operation | (w.closed ? kPdlPathClosed : 0));
    PutHeader(at, w, bezierSeen, flags, 3 * w.lines + 7 * w.beziers + 3, bounds);
    StreamTrimCommand(channel, w.pos);
    last = at;
  }
  return last;
}

uint8_t* PathAllocOutline(Pdev* pdev, PATHOBJ* path) {
  if (pdev == nullptr || path == nullptr) return nullptr;
  const uint32_t bytes = ReservationOf(path, kOutlineExtra);
  return bytes == 0 ? nullptr : static_cast<uint8_t*>(PdevPoolAlloc(pdev->pool, bytes));
}

uint32_t PathEncodeOutline(Pdev* pdev, PATHOBJ* path, int* closed, uint8_t* buffer, int32_t xOffset,
                           int32_t yOffset) {
  if (closed != nullptr) *closed = 0;
  if (pdev == nullptr || path == nullptr || buffer == nullptr) return 0;
  const uint32_t capacity = ReservationOf(path, kOutlineExtra);
  if (capacity < kOutlineFirstSubpath) return 0;
  SubpathWriter w{buffer + kOutlineFirstSubpath, buffer + capacity, xOffset, yOffset};
  uint32_t subpaths = 1;
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || !w.Take(data)) return 0;
    if ((data.flags & PD_ENDSUBPATH) && more) ++subpaths;
  } while (more);
  w.EndSubpath();
  if (w.records != subpaths) return 0;
  PdlPut32(buffer, PdlPathWordCount(w.lines, w.beziers, subpaths));
  if (closed != nullptr) *closed = w.closed ? 1 : 0;
  return static_cast<uint32_t>(PdlRoundUp4(static_cast<uint64_t>(w.pos - buffer)));
}
