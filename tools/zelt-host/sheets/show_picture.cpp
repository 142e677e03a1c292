// The host program's picture job (see show_picture.h).
#include "tools/zelt-host/sheets/show_picture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/display.h"
#include "platform/modules.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/resource_bitmaps.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
  int bits = 0;
  int colours = 0;
};

// Bits per pixel and colour-table size of a DIB header.
void Describe(const BITMAPINFOHEADER& h, Picture* p) {
  p->bits = h.biBitCount;
  p->colours = h.biBitCount <= 8 ? static_cast<int>(h.biClrUsed != 0 ? h.biClrUsed : 1u << h.biBitCount)
                                 : static_cast<int>(h.biClrUsed);
}

bool FromResource(const std::u16string& modulePath, UINT id, Picture* p, FILE* out) {
  HMODULE module = LoadLibraryW(modulePath.c_str());
  if (!module) {
    std::fprintf(out, "picture: the resource module cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return false;
  }
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_BITMAP);
  const void* data = res ? LockResource(LoadResource(module, res)) : nullptr;
  p->bitmap = data ? LoadBitmapW(module, MAKEINTRESOURCEW(static_cast<WORD>(id))) : nullptr;
  if (!p->bitmap) {
    std::fprintf(out, "picture: no bitmap %u in the resource module (error %s)\n", id, HostErrorLabel(GetLastError()).c_str());
    FreeLibrary(module);
    return false;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  Describe(h, p);
  FreeLibrary(module);
  return true;
}

bool FromFile(const std::string& path, Picture* p, FILE* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BITMAPFILEHEADER fh{};
  if (bytes.size() < sizeof fh + sizeof(BITMAPINFOHEADER)) {
    std::fprintf(out, "picture: %s is not a bitmap file\n", path.c_str());
    return false;
  }
  std::memcpy(&fh, bytes.data(), sizeof fh);
  if (fh.bfType != 0x4D42 || fh.bfOffBits >= bytes.size() || fh.bfOffBits < sizeof fh + sizeof(BITMAPINFOHEADER)) {
    std::fprintf(out, "picture: %s is not a bitmap file\n", path.c_str());
    return false;
  }
  // The header and table, and the pixel data from the file's offset; the
  // header's image size is bounded by the bytes the file holds.
  std::vector<uint8_t> info(bytes.begin() + sizeof fh, bytes.begin() + fh.bfOffBits);
  std::vector<uint8_t> bits(bytes.begin() + fh.bfOffBits, bytes.end());
  // Room for the largest header and table a header can ask for, so a table
  // the file does not hold reads zeros rather than past the copy.
  info.resize(std::max<size_t>(info.size(), 124 + 12 + 256 * 4), 0);
  BITMAPINFOHEADER h;
  std::memcpy(&h, info.data(), sizeof h);
  if (h.biSizeImage == 0 || h.biSizeImage > bits.size()) {
    h.biSizeImage = static_cast<DWORD>(bits.size());
    std::memcpy(info.data(), &h, sizeof h);
  }
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  p->bitmap = CreateDIBitmap(screen, &h, CBM_INIT, bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()),
                             DIB_RGB_COLORS);
  DeleteDC(screen);
  if (!p->bitmap) {
    std::fprintf(out, "picture: %s is refused (error %s)\n", path.c_str(), HostErrorLabel(GetLastError()).c_str());
    return false;
  }
  Describe(h, p);
  return true;
}

bool IsId(const std::string& what) {
  return !what.empty() && std::all_of(what.begin(), what.end(), [](char c) { return std::isdigit(c); });
}

// The id of `what`, or false (with the reason on out) when it is none.
bool ParseId(const std::string& what, UINT* id, FILE* out) {
  if (what.size() > 5 || std::stoul(what) > 0xFFFF) {
    std::fprintf(out, "picture: %s is not a resource id\n", what.c_str());
    return false;
  }
  *id = static_cast<UINT>(std::stoul(what));
  return true;
}

// Through the instance's own loader: the module that the id's range names.
bool FromInstance(SettingsInstance* inst, UINT id, Picture* p, std::string* servedBy, FILE* out) {
  uint32_t kind = 0;
  HMODULE module = BitmapModuleForId(inst, id, &kind);
  p->bitmap = LoadBitmapById(inst, id);
  HGLOBAL data = LoadBitmapResourceData(inst, id);
  if (p->bitmap == nullptr || data == nullptr) {
    if (p->bitmap != nullptr) DeleteObject(p->bitmap);
    p->bitmap = nullptr;
    std::fprintf(out, "picture: no bitmap %u in the module of its range\n", id);
    return false;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, LockResource(data), sizeof h);
  Describe(h, p);
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  std::u16string name(path);
  name = name.substr(name.find_last_of(u'\\') + 1);
  *servedBy = std::string(kind == kBitmapModuleBitmaps ? "the bitmap resource DLL " : "the user-interface resource DLL ");
  for (char16_t c : name) servedBy->push_back(static_cast<char>(c));
  return true;
}

// Draws the picture under its caption into the PNG and prints its facts.
int Render(Picture& p, const std::string& what, bool isId, const std::string& pngPath, const std::string& servedBy,
           FILE* out) {
  BITMAP bm{};
  GetObjectW(p.bitmap, sizeof bm, &bm);
  p.width = bm.bmWidth;
  p.height = bm.bmHeight;

  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC canvas = CreateCompatibleDC(screen);
  HDC picture = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = SelectObject(canvas, GetStockObject(DEFAULT_GUI_FONT));
  std::u16string caption = isId ? u"Bitmap " : u"File ";
  for (char c : isId ? what : what.substr(what.find_last_of('/') + 1)) caption.push_back(static_cast<char16_t>(c));
  std::string dims = ": " + std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
                     std::to_string(p.bits) + " bits";
  for (char c : dims) caption.push_back(static_cast<char16_t>(c));
  SIZE text{};
  GetTextExtentPoint32W(canvas, caption.c_str(), static_cast<int>(caption.size()), &text);
  const int margin = 8;
  const int w = std::max(p.width, static_cast<int>(text.cx)) + 2 * margin;
  const int h = p.height + static_cast<int>(text.cy) + 3 * margin;
  HBITMAP surface = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldSurface = SelectObject(canvas, surface);
  RECT all{0, 0, w, h};
  FillRect(canvas, &all, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(canvas, TRANSPARENT);
  SetTextColor(canvas, GetSysColor(COLOR_BTNTEXT));
  RECT line{margin, margin, w - margin, margin + text.cy};
  DrawTextW(canvas, caption.c_str(), static_cast<int>(caption.size()), &line, DT_SINGLELINE | DT_NOPREFIX);
  HGDIOBJ oldPicture = SelectObject(picture, p.bitmap);
  BitBlt(canvas, margin, 2 * margin + text.cy, p.width, p.height, picture, 0, 0, SRCCOPY);
  SelectObject(picture, oldPicture);
  const bool written = HostWritePng(canvas, pngPath);
  const DWORD error = GetLastError();
  SelectObject(canvas, oldSurface);
  SelectObject(canvas, oldFont);
  DeleteObject(surface);
  DeleteObject(p.bitmap);
  DeleteDC(picture);
  DeleteDC(canvas);
  DeleteDC(screen);
  if (!written) {
    std::fprintf(out, "picture: %s cannot be written (error %s)\n", pngPath.c_str(), HostErrorLabel(error).c_str());
    return 1;
  }
  std::fprintf(out, "width: %d\nheight: %d\nbits per pixel: %d\ncolour table: %d\npicture: %s\n", p.width, p.height,
               p.bits, p.colours, pngPath.c_str());
  if (!servedBy.empty()) std::fprintf(out, "module: %s\n", servedBy.c_str());
  return 0;
}

}  // namespace

int HostShowPicture(const std::string& what, const std::u16string& module, const std::string& pngPath, FILE* out) {
  Picture p;
  const bool isId = IsId(what);
  UINT id = 0;
  const bool ok = isId ? ParseId(what, &id, out) && FromResource(module, id, &p, out) : FromFile(what, &p, out);
  if (!ok) return 1;
  return Render(p, what, isId, pngPath, std::string(), out);
}

int HostShowInstancePicture(SettingsInstance* inst, const std::string& what, const std::string& pngPath, FILE* out) {
  Picture p;
  const bool isId = IsId(what);
  UINT id = 0;
  std::string servedBy;
  const bool ok = isId ? ParseId(what, &id, out) && FromInstance(inst, id, &p, &servedBy, out) : FromFile(what, &p, out);
  if (!ok) return 1;
  return Render(p, what, isId, pngPath, servedBy, out);
}
