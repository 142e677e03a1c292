/*
 * Loads the driver's bitmaps, either as resources by number or name or from a bitmap file on disk.
 * A number is matched against a range table that says which of two modules holds it, and the
 * module is loaded through the instance, which keeps the bitmap library's handle for later calls.
 * A file is read in steps, its header checked against the real file size before the pixels are
 * allocated, and then turned into a bitmap for the screen. Failures come back as null.
 */
#include "ui/engine/resource_bitmaps.h"

#include <array>
#include <cstring>
#include <memory>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/bitmap_library_pending.h"

namespace {

// Both ends of a row are inclusive. Together the rows cover 6001 to 10000 without gap or overlap,
// so their order does not change which module answers: 7960 lies only in 7955 to 7972. The zero
// row ends the search.
constexpr std::array<BitmapRange, 13> kRanges = {{
    {8213, 10000, kBitmapModuleBitmaps},
    {6001, 6228, kBitmapModuleUi},
    {6239, 6400, kBitmapModuleUi},
    {7955, 7972, kBitmapModuleUi},
    {7983, 7999, kBitmapModuleUi},
    {8101, 8169, kBitmapModuleUi},
    {8184, 8212, kBitmapModuleUi},
    {6229, 6238, kBitmapModuleBitmaps},
    {6401, 7954, kBitmapModuleBitmaps},
    {7973, 7982, kBitmapModuleBitmaps},
    {8000, 8100, kBitmapModuleBitmaps},
    {8170, 8183, kBitmapModuleBitmaps},
    {0, 0, 0},
}};

constexpr DWORD kReadPiece = 16384;
constexpr DWORD kInfoHeaderOffset = 14;  // after the 14-byte file header
constexpr DWORD kInfoHeaderSize = 40;
// With this limit the largest image, 131068 bytes times 32767 rows, is 4294705156 bytes and still
// fits in 32 bits.
constexpr LONG kMaxSide = 32767;
// The most a header block may be asked for by the bitmap builder: the
// header, three BI_BITFIELDS masks and a table of 256 colours (the count
// biClrUsed may name at any bit count).
constexpr DWORD kInfoBlockBytes = kInfoHeaderSize + 12 + 256 * 4;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Shifts unsigned values and converts at the end, so a negative height in the file comes out
// negative and can be refused.
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

struct FileCloser {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~FileCloser() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
struct BlockFree {
  void operator()(void* block) const { GlobalFree(block); }
};
using Block = std::unique_ptr<void, BlockFree>;

// Reads exactly count bytes at offset into out; false otherwise.
bool ReadAt(HANDLE file, DWORD offset, void* out, DWORD count) {
  // At the end of a file ReadFile succeeds with fewer bytes, so the count is compared as well.
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return false;
  DWORD read = 0;
  return ReadFile(file, out, count, &read, nullptr) && read == count;
}

// Besides refusing other formats, this keeps the shift that sizes the colour table within range.
bool BitCountAllowed(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The bit count is read first because it decides how long the header block is. The caller owns the
// bitmap, and width and height must not be null.
HBITMAP ReadBitmapFile(HANDLE file, int* width, int* height) {
  uint8_t bitsField[2];
  if (!ReadAt(file, kInfoHeaderOffset + 14, bitsField, sizeof bitsField)) return nullptr;
  const uint16_t bitCount = Le16(bitsField);
  if (!BitCountAllowed(bitCount)) return nullptr;
  // Up to 8 bits a colour table follows the header: 8 bits give 40 + 4 * 256 = 1064 bytes, 24 bits
  // just 40.
  const DWORD headerBytes = bitCount > 8 ? kInfoHeaderSize : kInfoHeaderSize + 4 * (1u << bitCount);

  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file, &fileSize) || fileSize.QuadPart < 0) return nullptr;
  const uint64_t available = static_cast<uint64_t>(fileSize.QuadPart);
  // Also keeps the subtraction in the later size check from wrapping below zero.
  if (available < uint64_t{kInfoHeaderOffset} + headerBytes) return nullptr;

  // The block is zero-filled beyond what the file gives, so a header that
  // names masks or more colours than its bit count has never reads past it.
  Block header(GlobalAlloc(GPTR, headerBytes > kInfoBlockBytes ? headerBytes : kInfoBlockBytes));
  if (header == nullptr) return nullptr;
  auto* info = static_cast<uint8_t*>(header.get());
  if (!ReadAt(file, kInfoHeaderOffset, info, headerBytes)) return nullptr;
  const LONG w = Le32(info + 4);
  const LONG h = Le32(info + 8);
  if (w <= 0 || w > kMaxSide || h <= 0 || h > kMaxSide) return nullptr;

  // Rows are padded to 32 bits; at most 131068 bytes a row and 32767 rows.
  const uint64_t rowBytes = (static_cast<uint64_t>(w) * bitCount + 31) / 32 * 4;
  // A row of 3 pixels at 24 bits takes (72 + 31) / 32 * 4 = 12 bytes, so two rows take 24.
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(h);
  if (available - kInfoHeaderOffset - headerBytes < imageBytes) return nullptr;
  const uint32_t sizeImage = static_cast<uint32_t>(imageBytes);
  // Offset 20 is biSizeImage, which files may leave at 0; the computed size replaces it.
  std::memcpy(info + 20, &sizeImage, sizeof sizeImage);

  Block pixels(GlobalAlloc(GHND, sizeImage));
  if (pixels == nullptr) return nullptr;
  if (SetFilePointer(file, static_cast<LONG>(kInfoHeaderOffset + headerBytes), nullptr, FILE_BEGIN) !=
      kInfoHeaderOffset + headerBytes) {
    return nullptr;
  }
  if (FileReadChunked(file, pixels.get(), sizeImage) != sizeImage) return nullptr;

  // A screen device context gives the bitmap the display's colour format.
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (display == nullptr) return nullptr;
  BITMAPINFOHEADER bih{};
  std::memcpy(&bih, info, sizeof bih);
  const void* bits = GlobalLock(pixels.get());
  HBITMAP bitmap = CreateDIBitmap(display, &bih, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(info),
                                  DIB_RGB_COLORS);
  GlobalUnlock(pixels.get());
  DeleteDC(display);
  if (bitmap == nullptr) return nullptr;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return bitmap;
}

}  // namespace

std::span<const BitmapRange> BitmapRangeTable() { return kRanges; }

// A failed load stores null, so the next call tries again.
HMODULE BitmapResourceModule(SettingsInstance* inst) {
  if (inst == nullptr) return nullptr;
  if (inst->bitmapModule != nullptr) return inst->bitmapModule;
  const WCHAR* built = ResGetBitmapLibraryPath(inst);
  if (built == nullptr || built[0] == 0) return nullptr;
  WCHAR path[MAX_PATH];
  if (!StrCopyW(path, MAX_PATH, built)) return nullptr;
  inst->bitmapModule = LoadLibraryW(path);
  return inst->bitmapModule;
}

// kind is written only when a module was found, so callers must not read it after a null answer.
HMODULE BitmapModuleForId(SettingsInstance* inst, uint32_t id, uint32_t* kind) {
  for (const BitmapRange& row : kRanges) {
    if (row.first == 0) break;
    if (id < row.first || id > row.last) continue;
    HMODULE module = row.module == kBitmapModuleBitmaps ? BitmapResourceModule(inst) : ResLoadLibrary(inst);
    if (module == nullptr) continue;
    if (kind != nullptr) *kind = row.module;
    return module;
  }
  return nullptr;
}

HBITMAP LoadBitmapById(SettingsInstance* inst, uint32_t id) {
  HMODULE module = BitmapModuleForId(inst, id, nullptr);
  return module != nullptr ? LoadBitmapW(module, MAKEINTRESOURCEW(static_cast<WORD>(id))) : nullptr;
}

HBITMAP LoadNamedBitmap(SettingsInstance* inst, const WCHAR* name) {
  if (name == nullptr) return nullptr;
  HMODULE module = BitmapResourceModule(inst);
  return module != nullptr ? LoadBitmapW(module, name) : nullptr;
}

// The data starts at the info header, as bitmap resources carry no file header.
HGLOBAL LoadBitmapResourceData(SettingsInstance* inst, uint32_t id) {
  HMODULE module = BitmapModuleForId(inst, id, nullptr);
  if (module == nullptr) return nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_BITMAP);
  return found != nullptr ? LoadResource(module, found) : nullptr;
}

DWORD FileReadChunked(HANDLE file, HGLOBAL block, DWORD count) {
  auto* out = static_cast<uint8_t*>(GlobalLock(block));
  if (out == nullptr) return 0;
  DWORD done = 0;
  while (done < count) {
    // 40000 bytes are read as 16384, 16384 and 7232.
    const DWORD piece = count - done < kReadPiece ? count - done : kReadPiece;
    DWORD read = 0;
    // A successful read of 0 bytes is the end of the file; without the break the loop would never
    // finish. The shorter count tells the caller.
    if (!ReadFile(file, out + done, piece, &read, nullptr) || read == 0) break;
    done += read;
  }
  GlobalUnlock(block);
  return done;
}

HBITMAP LoadBitmapFile(const WCHAR* path, int* width, int* height) {
  // Null outputs are pointed at locals, so the reader can store sizes without checking.
  int ignoredWidth = 0;
  int ignoredHeight = 0;
  if (width == nullptr) width = &ignoredWidth;
  if (height == nullptr) height = &ignoredHeight;
  *width = 0;
  *height = 0;
  FileCloser file;
  if (!ResOpenBitmapFile(path, &file.h)) return nullptr;
  return ReadBitmapFile(file.h, width, height);
}
