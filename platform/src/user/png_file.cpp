// PNG pictures of bitmaps through libpng: the one writer of the host layer.
// A picture is written to a temporary file beside the target and renamed
// into place, so a failed write leaves nothing behind.
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "gdi_internal.h"

using namespace gdi;

namespace {

// zlib levels run from 0 to 9; a higher one trades time for size and leaves the pixels the same.
constexpr int kPngCompressionLevel = 6;

// The rows of one picture into an open file; false on any libpng error.
bool WriteRows(FILE* file, const uint32_t* pixels, int width, int height, size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Built before setjmp on purpose: a libpng error jumps back there, and a vector made after it
  // could be skipped without its destructor running. It holds one row at three bytes a pixel.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  // libpng reports errors by jumping here with a nonzero value, so every later call shares this
  // one cleanup. The file stays open, as it belongs to the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_buffer_size(png, 1 << 16);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto* base = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    // The stride is in bytes and may exceed width * 4, so rows are found from the byte base; any
    // padding is not written.
    const auto* src = reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * rowBytes);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = src[x];
      // Pixels are 0xRRGGBB in the low 24 bits: 0x00123456 is written as 0x12, 0x34, 0x56. The top
      // byte is dropped.
      row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(p >> 16);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(p >> 8);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// The caller must keep height rows of rowBytes readable for the whole call, as no lock is taken
// and no copy made here.
bool HostWritePngPixels(const uint32_t* pixels, int width, int height, size_t rowBytes, const std::string& hostPath) {
  if (!pixels || width < 1 || height < 1 || rowBytes < static_cast<size_t>(width) * 4 || hostPath.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep writers of the same target apart, between processes and between
  // threads: out.png may become out.png.tmp.4321.1.
  const std::string temp = hostPath + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  bool ok = WriteRows(file, pixels, width, height, rowBytes);
  // The call stands left of && so that it runs even after a failure; the file is closed in every
  // case. Buffered data may fail to reach the disk only here, so both results count.
  ok = (std::fflush(file) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  // Being in the same directory, the temporary file can replace an existing target in one step;
  // readers see the old picture or the whole new one.
  if (ok && std::rename(temp.c_str(), hostPath.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(temp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
  }
  return ok;
}

bool HostWritePng(HBITMAP bitmap, const std::string& hostPath) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(GdiLock());
    Bitmap* b = Get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // The pixels are copied under the lock, so that slow compression and disk work do not hold up
    // other drawing.
    px = b->px;
    w = b->width;
    h = b->height;
  }
  return HostWritePngPixels(px.data(), w, h, static_cast<size_t>(w) * 4, hostPath);
}

bool HostWritePng(HDC hdc, const std::string& hostPath) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(GdiLock());
    Dc* dc = GetDc(hdc);
    if (!dc) return false;
    if (!dc->surface) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // This is the whole surface behind the device context, whatever its clipping or origin.
    px = dc->surface->px;
    w = dc->surface->width;
    h = dc->surface->height;
  }
  return HostWritePngPixels(px.data(), w, h, static_cast<size_t>(w) * 4, hostPath);
}

// Any of the three outputs may be null, and none is touched on failure.
bool HostReadPng(const std::string& hostPath, int* width, int* height, std::vector<uint32_t>* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str())) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // Asks libpng to convert grey, palette and alpha pictures to three bytes a pixel. With no
  // background given, transparent parts blend onto the zeroed buffer and come out black.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
    png_image_free(&image);
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  if (width) *width = w;
  if (height) *height = h;
  // The rows are packed without padding, so pixel i starts at byte 3 * i. The top byte of each
  // result is 0, not an alpha of 255.
  if (pixels) {
    pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels->size(); ++i)
      (*pixels)[i] = (uint32_t{buffer[3 * i]} << 16) | (uint32_t{buffer[3 * i + 1]} << 8) | buffer[3 * i + 2];
  }
  return true;
}
