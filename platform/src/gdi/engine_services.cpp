// The graphics engine's palette and code-page services. Palettes are records
// of this process, named by handles that are never reused.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "platform/text.h"
#include "../text_internal.h"

namespace {

bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

constexpr ULONG kMaxIndexedColors = 256;

struct PaletteTable {
  std::mutex lock;
  std::map<uintptr_t, HostPaletteInfo> palettes;
  uintptr_t next = 0x50000;
};

PaletteTable& Palettes() {
  static auto* table = new PaletteTable();
  return *table;
}

}  // namespace

extern "C" HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                     FLONG flBlue) {
  if (Fault("EngCreatePalette")) return nullptr;
  HostPaletteInfo info;
  info.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors > kMaxIndexedColors || (cColors != 0 && pulColors == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      info.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      info.red = flRed;
      info.green = flGreen;
      info.blue = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  PaletteTable& table = Palettes();
  std::lock_guard<std::mutex> hold(table.lock);
  const uintptr_t handle = table.next;
  table.next += 4;
  table.palettes.emplace(handle, std::move(info));
  return reinterpret_cast<HPALETTE>(handle);
}

extern "C" BOOL EngDeletePalette(HPALETTE hpal) {
  if (Fault("EngDeletePalette")) return FALSE;
  PaletteTable& table = Palettes();
  std::lock_guard<std::mutex> hold(table.lock);
  if (table.palettes.erase(reinterpret_cast<uintptr_t>(hpal)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  const bool failed = Fault("EngGetCurrentCodePage");
  if (OemCodePage != nullptr) *OemCodePage = failed ? 0 : static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage != nullptr) *AnsiCodePage = failed ? 0 : static_cast<USHORT>(GetACP());
}

extern "C" void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                       PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                       ULONG BytesInUnicodeString) {
  ULONG written = 0;
  if (!Fault("EngUnicodeToMultiByteN") && MultiByteString != nullptr && UnicodeString != nullptr) {
    const size_t units = BytesInUnicodeString / sizeof(WCHAR);
    std::string bytes;
    for (size_t i = 0; i < units; ++i) {
      // A surrogate pair is one character; ANSI code pages have none of them.
      size_t take = 1;
      if (UnicodeString[i] >= 0xD800 && UnicodeString[i] <= 0xDBFF && i + 1 < units &&
          UnicodeString[i + 1] >= 0xDC00 && UnicodeString[i + 1] <= 0xDFFF)
        take = 2;
      bytes.clear();
      TextWideToAnsi(std::u16string_view(UnicodeString + i, take), bytes);
      if (bytes.size() > MaxBytesInMultiByteString - written) break;
      std::memcpy(MultiByteString + written, bytes.data(), bytes.size());
      written += static_cast<ULONG>(bytes.size());
      i += take - 1;
    }
  }
  if (BytesInMultiByteString != nullptr) *BytesInMultiByteString = written;
}

bool HostGetPalette(HPALETTE palette, HostPaletteInfo* info) {
  PaletteTable& table = Palettes();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.palettes.find(reinterpret_cast<uintptr_t>(palette));
  if (it == table.palettes.end()) return false;
  if (info != nullptr) *info = it->second;
  return true;
}

size_t HostLivePaletteCount() {
  PaletteTable& table = Palettes();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.palettes.size();
}
