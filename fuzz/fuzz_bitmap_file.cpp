// A .bmp file a user picks for a stamp or an overlay, read by the
// printer-interface DLL's bitmap-file loader. Whatever its bytes, the loader
// answers a bitmap of the size it reports, or null with width and height 0,
// and leaves no file open.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_host.h"
#include "platform/display.h"
#include "platform/files.h"
#include "ui/engine/resource_bitmaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr const char16_t* kFile = u"C:\\Windows\\fuzz.bmp";
  fuzz::FreshHost();
  fuzz::WriteHostFile(kFile, std::span<const uint8_t>(data, size));
  const size_t open = HostOpenFileCount();
  int width = -1;
  int height = -1;
  HBITMAP bitmap = LoadBitmapFile(kFile, &width, &height);
  if (HostOpenFileCount() != open) fuzz::Broken("the bitmap file was left open");
  if (bitmap == nullptr) {
    if (width != 0 || height != 0) fuzz::Broken("a refused file reported a size");
  } else {
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth != width || bm.bmHeight != height)
      fuzz::Broken("the bitmap differs from the size reported");
    if (width < 1 || width > 32767 || height < 1 || height > 32767) fuzz::Broken("a size outside 1..32767");
    DeleteObject(bitmap);
  }
  fuzz::CloseAll();
  return 0;
}
