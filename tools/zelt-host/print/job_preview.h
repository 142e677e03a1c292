// The job preview: draws a decoded page's display list as the device would
// (rectangles, paths and spans with the current brush, pen, raster
// operation and background mode; clip rectangle, path and off; line state;
// images with palette, grey, source point and scaling) on the raster core,
// at a chosen resolution. Text commands are drawn as their bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/raster_canvas.h"
#include "tools/zelt-host/print/job_decode.h"

// A page's picture: 24-bit rows owned here and the bitmap over them.
struct JobPicture {
  std::vector<uint8_t> pixels;
  RasterBitmap bitmap;
  std::vector<std::string> notes;  // commands that could not be drawn, and why
};

// Draws the page at dpi pixels per inch (its BEGIN_PAGE gives the device's
// resolution). False with the reason for a page without BEGIN_PAGE, one
// too large to draw, or one whose list the decode left in the file.
bool JobDrawPage(const JobPage& page, int dpi, JobPicture* picture, std::string* error);
// page-N.png of each page in a host folder (made when missing). False when
// a picture cannot be written; pages that cannot be drawn are named on err.
bool JobWritePagePictures(const JobDecoded& job, const std::string& folder, int dpi, FILE* err);
