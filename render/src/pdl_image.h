// Encoders of PDL_IMAGE: a 56-byte header, the palette (blue, green, red
// for each entry), then the rows top row first, each padded to a multiple
// of 4 bytes. Large images are reserved in pieces of at most 0x100000 row
// bytes; a command is written whole or given back.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

struct OutputChannel;

// An image as the callers hand it over: the destination rectangle, the
// source point and width, the rows from firstRow (towards lower addresses
// when bottomUp is set), the caller's format word (low nibble the depth
// code: 0 one bit, 1 four bits, 2 eight bits, else 24 bits; bits 8 to 15
// and 16 to 23 go to bytes 3 and 1) and the palette of 0x00RRGGBB
// entries, or null for none.
struct PdlImageRequest {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t sourceX;
  int32_t sourceY;
  uint32_t sourceWidth;
  uint32_t rows;
  uint32_t format;
  const uint8_t* firstRow;
  const uint32_t* palette;
  int32_t bottomUp;
};

// Row pieces; a 24-bit image of format word 4 in a job that is not colour
// is sent as 8-bit grey. With print method 5 or 7, the API use flag or
// send devmode the request goes to PdlImageSingle. Null for a row size of
// 0, when a piece cannot be reserved (the command is given back; when part
// of it was flushed already the output fails), or for a size beyond 32 bits.
uint8_t* PdlImage(OutputChannel* channel, const PdlImageRequest& image);
// The same bytes, without grey, from one reservation.
uint8_t* PdlImageSingle(OutputChannel* channel, const PdlImageRequest& image);
// The fallback when PdlImage fails: one reservation per row, the depth from
// the low 7 bits of the format word, no grey and never the banding bit.
uint8_t* PdlImageRows(OutputChannel* channel, const PdlImageRequest& image);
// Part of a 24-bit band surface: width and height of the destination taken
// from the source origin, rows zero-padded to a multiple of 4. Null for a
// surface that is not 24-bit or is smaller than origin plus size.
uint8_t* PdlBandImage(OutputChannel* channel, const SURFOBJ* surface, const POINTL* sourceOrigin,
                      const RECTL* destination);

// count pixels of blue-green-red bytes as 8-bit grey,
// (306 red + 601 green + 117 blue) / 1024 rounded down, in one pass.
void PdlGreyFromBgr(uint8_t* out, const uint8_t* bgr, uint32_t count);
// The converters PdlGreyFromBgr chooses from, the widest the processor has
// first; PdlGreyFromBgrWith runs the one named and answers false (writing
// nothing) when the processor lacks its instructions.
enum class PdlGreyKernel { Avx2, Ssse3, Plain };
bool PdlGreyFromBgrWith(PdlGreyKernel kernel, uint8_t* out, const uint8_t* bgr, uint32_t count);

// Bytes of one row of w pixels at bits per pixel, padded to 4.
constexpr uint64_t PdlImageRowSize(uint64_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }
// Rows per piece: 0x100000 row bytes, at least one row.
constexpr uint32_t kPdlImagePieceBytes = 0x100000;
