// The engine's records behind the PATHOBJ, CLIPOBJ and XFORMOBJ a driver
// is handed: each starts with the public object and carries a magic word so
// the services can tell their own objects.
#pragma once

#include <vector>

#include "platform/gdi/engine_objects.h"

namespace engine_objects {

constexpr uint32_t kPathMagic = 0x50415448;   // "PATH"
constexpr uint32_t kClipMagic = 0x434C4950;   // "CLIP"
constexpr uint32_t kXformMagic = 0x58464F52;  // "XFOR"

struct PathObject : PATHOBJ {
  uint32_t magic = kPathMagic;
  bool engineOwned = false;    // made by CLIPOBJ_ppoGetPath, freed by EngDeletePath
  bool curvesOverridden = false;
  bool subpathOpen = false;
  std::vector<HostPathRecord> records;
  size_t next = 0;  // the record PATHOBJ_bEnum gives next
  // The counts of records[0, settledRecords), which no longer change.
  size_t settledRecords = 0;
  ULONG settledCurves = 0;
  bool settledBeziers = false;
};

struct ClipObject : CLIPOBJ {
  uint32_t magic = kClipMagic;
  std::vector<RECTL> rects;
  size_t next = 0;
};

struct XformObject : XFORMOBJ {
  uint32_t magic = kXformMagic;
  XFORML matrix{};
};

// The host's record behind an object, or null for one it did not make.
PathObject* PathOf(PATHOBJ* ppo);
ClipObject* ClipOf(CLIPOBJ* pco);

// Recomputes the curve count (unless overridden) and the PO_BEZIERS flag.
void PathUpdateCounts(PathObject* path);

// Fills the union of the rectangles on a 1-bit or 24-bit bitmap surface
// with a solid brush and mix, as EngFillPath of their outlines in winding
// mode would, without building or scanning the path. FALSE (last error 87)
// for another surface.
BOOL FillRectsOnBitmap(SURFOBJ* pso, CLIPOBJ* pco, const std::vector<RECTL>& rects, BRUSHOBJ* brush, MIX mix);

}  // namespace engine_objects
