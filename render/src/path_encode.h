// The path encoder: an engine path as one PDL_PATH_BEZIER or
// PDL_PATH_LINES command (or one a subpath), and as the outline body of a
// glyph. Every record is checked against the reservation, so a path that
// yields more than its curve count allows is refused, never overrun.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

struct Pdev;

// 40 bytes a curve and 40 more for a path command; null when it cannot be had.
uint8_t* PathAllocCommand(Pdev* pdev, PATHOBJ* path);
// Where the first subpath record of a command starts.
inline uint8_t* PathFirstSubpath(uint8_t* command) { return command + 28; }
// The path command with the operation, or null (nothing stays written).
// A stroke of several subpaths with a closed figure is written one command
// a subpath (PathEncodePerSubpath).
uint8_t* PathEncode(Pdev* pdev, PATHOBJ* path, uint8_t operation);
// One command a subpath; the last one written, or null (nothing of the
// path stays written unless the display list was flushed meanwhile).
uint8_t* PathEncodePerSubpath(Pdev* pdev, PATHOBJ* path, uint8_t operation);
// A buffer for PathEncodeOutline from the pool (40 bytes a curve + 16);
// the caller frees it with PdevPoolFree. Null when it cannot be had.
uint8_t* PathAllocOutline(Pdev* pdev, PATHOBJ* path);
// The path's point data into an outline buffer of PathAllocOutline: the
// word count, then the subpath records with the offsets added to every
// point. Bytes written (a multiple of 4), or 0 for a bad path.
uint32_t PathEncodeOutline(Pdev* pdev, PATHOBJ* path, int* closed, uint8_t* buffer, int32_t xOffset,
                           int32_t yOffset);
