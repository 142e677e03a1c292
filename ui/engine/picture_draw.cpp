// Picture drawing and the preview buffer. Every picture is composed in a
// work bitmap the size of its rectangle and reaches the target in one copy:
// indexed resource pictures are made transparent in their colour key by a
// mask built from their own colour table, and the keyed pixels show the
// target, the themed tab body of the page or the instance's background
// colour.
#include "ui/engine/picture_draw.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/commctrl.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/memory_canvas.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/resource_bitmaps.h"

namespace {

// An adjustment value of 50 changes nothing; PictureAdjustColor measures its settings from here.
constexpr int kNeutral = 50;
constexpr int kThemeTabBody = 9;  // part of class "Tab": the page's body

// ---- Pictures ----------------------------------------------------------------

// A loaded picture with, for resource pictures, its checked packed DIB.
struct Picture {
  // Stays null for uncompressed indexed resource pictures, which are drawn from header and pixels.
  // Steps that need a real bitmap call EnsureBitmap first.
  HBITMAP bitmap = nullptr;
  bool owned = true;     // deleted when drawn (the overlay is cleared instead)
  // Set for pictures read from a path. They have no resource data, so Indexed() is false and no
  // colour key applies.
  bool file = false;
  bool overlay = false;
  int width = 0;
  int height = 0;
  // Resource data, when the DIB's header, colour table and pixels are all
  // inside the resource.
  const uint8_t* header = nullptr;
  // Header plus colour table, with the table as the last bytes. HeaderWithTable relies on that
  // position.
  DWORD headerBytes = 0;
  int bits = 0;
  DWORD compression = 0;
  int tableCount = 0;
  const RGBQUAD* table = nullptr;
  const void* pixels = nullptr;

  bool Indexed() const { return header != nullptr && bits <= 8 && tableCount > 0; }
};

// Reads the resource's packed DIB; leaves the picture without data when any
// part of it lies outside the resource.
void TakeResourceData(HMODULE module, const WCHAR* name, Picture* p) {
  // The pointers stored in the picture point into the module's mapped resource and are not copies,
  // so they hold only while the module stays loaded. On every early return the picture keeps
  // header null, which the rest of the code reads as "no data".
  if (module == nullptr) return;
  HRSRC found = FindResourceW(module, name, RT_BITMAP);
  if (found == nullptr) return;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL data = LoadResource(module, found);
  const auto* bytes = static_cast<const uint8_t*>(data != nullptr ? LockResource(data) : nullptr);
  if (bytes == nullptr || size < sizeof(BITMAPINFOHEADER)) return;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, bytes, sizeof h);
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return;
  // Widened before the sign change, because negating the lowest 32-bit height would overflow. A
  // negative height marks a DIB stored top row first.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  int table = 0;
  if (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8) {
    // biClrUsed 0 stands for a full table, and a larger count than the depth allows is cut: a
    // 4-bit picture has 16 entries with biClrUsed 0, and also with 20.
    const uint32_t full = 1u << h.biBitCount;
    table = static_cast<int>(h.biClrUsed == 0 ? full : std::min<uint32_t>(h.biClrUsed, full));
  } else if (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) {
    return;
  }
  // Added up in 64 bits so that a large biSize cannot wrap round. A 40-byte header with 16 colours
  // gives 40 + 16 * 4 = 104.
  const uint64_t headerBytes = static_cast<uint64_t>(h.biSize) + static_cast<uint64_t>(table) * sizeof(RGBQUAD);
  if (headerBytes > size) return;
  const uint64_t rest = size - headerBytes;
  const bool compressed = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
  // The length of run-length data does not follow from the dimensions, so biSizeImage has to state
  // it and must fit in what is left. Such DIBs cannot be stored top row first.
  if (compressed) {
    if (h.biHeight < 0 || h.biSizeImage == 0 || h.biSizeImage > rest) return;
  } else {
    if (h.biCompression != BI_RGB) return;
    // DIB rows are padded to whole 32-bit units: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 =
    // 2 units, so 8 bytes.
    const uint64_t row = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (row * static_cast<uint64_t>(height) > rest) return;
  }
  // The fields are filled only after the last check, so a non-null header means that table and
  // pixels lie inside the resource too.
  p->header = bytes;
  p->headerBytes = static_cast<DWORD>(headerBytes);
  p->bits = h.biBitCount;
  p->compression = h.biCompression;
  p->tableCount = table;
  p->table = reinterpret_cast<const RGBQUAD*>(bytes + h.biSize);
  p->pixels = bytes + headerBytes;
}

void SizeFromBitmap(Picture* p) {
  BITMAP info{};
  // Without a bitmap, or when GetObjectW fails, width and height keep their values. For a fresh
  // picture that is 0, which Draw refuses.
  if (p->bitmap != nullptr && GetObjectW(p->bitmap, sizeof info, &info) != 0) {
    p->width = info.bmWidth;
    p->height = info.bmHeight;
  }
}

// The picture's bitmap made straight from its checked resource data, in
// the reference DC's format (the same pixels LoadBitmapW gives, without
// the display context it makes for every call); null when it cannot be.
HBITMAP BitmapFromData(HDC reference, const Picture& p) {
  // The caller must have set width and height from the header, since the bitmap is created in that
  // size.
  if (reference == nullptr || p.header == nullptr || p.width <= 0 || p.height <= 0) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(reference, p.width, p.height);
  if (bitmap == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(reference);
  if (dc == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int lines = SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(p.width), static_cast<DWORD>(p.height), 0, 0, 0,
                                      static_cast<UINT>(p.height), p.pixels,
                                      reinterpret_cast<const BITMAPINFO*>(p.header), DIB_RGB_COLORS);
  // The bitmap has to leave this DC before it is returned, because a bitmap can be selected into
  // only one DC at a time and the callers select it into their own.
  SelectObject(dc, old);
  DeleteDC(dc);
  // No scan lines set means the transfer failed. The bitmap would have undefined content, so it is
  // deleted and the caller takes its other way.
  if (lines <= 0) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// Tries the resource data first and falls back to LoadBitmapById when the data is unusable or the
// conversion fails. A null bitmap with a non-null header is a valid result; a picture with neither
// could not be loaded.
Picture LoadResourcePicture(SettingsInstance* inst, uint16_t id, HDC reference) {
  Picture p;
  TakeResourceData(BitmapModuleForId(inst, id, nullptr), MAKEINTRESOURCEW(id), &p);
  if (p.header != nullptr) {
    BITMAPINFOHEADER h{};
    std::memcpy(&h, p.header, sizeof h);
    p.width = h.biWidth;
    // The negation cannot overflow here: a height of -2147483648 would need at least 8 GB of
    // pixels, which the size check in TakeResourceData has refused.
    p.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Uncompressed indexed pictures are drawn from their data; the others
    // need their bitmap.
    if (p.Indexed() && p.compression == BI_RGB) return p;
    p.bitmap = BitmapFromData(reference, p);
  }
  if (p.bitmap == nullptr) {
    // Starts over so that no size or data from the failed attempt remains. The size then comes
    // from the loaded bitmap, and the data is read again because the colour key needs the table.
    p = Picture{};
    p.bitmap = LoadBitmapById(inst, id);
    if (p.bitmap == nullptr) return p;
    SizeFromBitmap(&p);
    TakeResourceData(BitmapModuleForId(inst, id, nullptr), MAKEINTRESOURCEW(id), &p);
  }
  return p;
}

// The bitmap of a picture drawn from its data, made when a step needs it.
bool EnsureBitmap(Picture* p, HDC reference) {
  if (p->bitmap == nullptr && p->header != nullptr) p->bitmap = BitmapFromData(reference, *p);
  return p->bitmap != nullptr;
}

Picture LoadPicture(SettingsInstance* inst, uint16_t id, HDC reference) {
  if (id != 0) return LoadResourcePicture(inst, id, reference);
  Picture p;
  // The overlay belongs to the instance until Release deletes it and clears the field. With no
  // overlay set the size stays 0 and nothing is drawn.
  p.bitmap = inst->state->overlayBitmap;
  p.overlay = true;
  p.owned = false;
  SizeFromBitmap(&p);
  return p;
}

Picture LoadPicture(SettingsInstance* inst, const WCHAR* text) {
  Picture p;
  if (text == nullptr || text[0] == 0) return p;
  // Reading the second character is allowed because the first is not the terminator; for a
  // one-letter name it is the terminator itself.
  if (text[1] == u':') {
    p.file = true;
    p.bitmap = LoadBitmapFile(text, &p.width, &p.height);
    return p;
  }
  p.bitmap = LoadNamedBitmap(inst, text);
  if (p.bitmap == nullptr) return p;
  SizeFromBitmap(&p);
  // Unlike pictures loaded by id, a named picture has its bitmap at this point already. The data
  // only adds the colour table and pixels for keying and may be absent.
  TakeResourceData(BitmapResourceModule(inst), text, &p);
  return p;
}

// Drawing uses an overlay up: its bitmap is deleted and the instance's field cleared, so a second
// draw of picture 0 finds nothing until another overlay is stored.
void Release(SettingsInstance* inst, Picture* p) {
  if (p->overlay) {
    if (p->bitmap != nullptr) DeleteObject(p->bitmap);
    inst->state->overlayBitmap = nullptr;
  } else if (p->owned && p->bitmap != nullptr) {
    DeleteObject(p->bitmap);
  }
  p->bitmap = nullptr;
}

// ---- Colour tables ----------------------------------------------------------------

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
// RGBQUAD holds blue first while COLORREF has red in its lowest byte, so colours must pass through
// this pair and never be copied as raw bytes.
COLORREF FromQuad(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The picture's DIB header with a colour table of our own.
std::vector<uint8_t> HeaderWithTable(const Picture& p, const std::vector<RGBQUAD>& table) {
  // The table must have p.tableCount entries, because its size decides where it is written: with
  // headerBytes 104 and 16 entries it starts at 104 - 64 = 40, just behind the header. The
  // resource itself is never changed.
  std::vector<uint8_t> info(p.header, p.header + p.headerBytes);
  std::memcpy(info.data() + (p.headerBytes - table.size() * sizeof(RGBQUAD)), table.data(),
              table.size() * sizeof(RGBQUAD));
  return info;
}

void SetPixels(HDC dc, int x, int y, const Picture& p, const std::vector<RGBQUAD>& table) {
  // Draws the picture unscaled with its top-left corner at (x, y), replacing what the DC holds
  // there.
  const std::vector<uint8_t> info = HeaderWithTable(p, table);
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(p.width), static_cast<DWORD>(p.height), 0, 0, 0,
                    static_cast<UINT>(p.height), p.pixels, reinterpret_cast<const BITMAPINFO*>(info.data()),
                    DIB_RGB_COLORS);
}

// The colour key of an indexed picture: a 4-bit picture's first pixel (read
// from the loaded bitmap when the data is compressed), else RGB 204, 0, 51.
COLORREF ColourKey(const Picture& p, HDC pictureDc) {
  if (p.bits != 4) return kPictureColourKey;
  // The first pixel of a bottom-up DIB is its bottom-left one, hence the last row. This is the one
  // case that uses pictureDc, so callers with uncompressed data may pass null.
  if (p.compression == BI_RLE4) return GetPixel(pictureDc, 0, p.height - 1);
  // The upper four bits of a byte hold the left pixel: a first byte of 0xD3 gives index 13.
  const int index = static_cast<const uint8_t*>(p.pixels)[0] >> 4;
  // A table may hold fewer than 16 colours; an index beyond its end falls back to the fixed key.
  return index < p.tableCount ? FromQuad(p.table[index]) : kPictureColourKey;
}

// The picture's table with the key entries replaced by keyed and the
// others by other (kept without one).
std::vector<RGBQUAD> KeyTable(const Picture& p, COLORREF key, COLORREF keyed, std::optional<COLORREF> other) {
  // Entries are compared by colour and not by index, so if the key colour occurs twice in the
  // table, both entries become transparent.
  std::vector<RGBQUAD> table(p.table, p.table + p.tableCount);
  for (RGBQUAD& q : table) {
    if (FromQuad(q) == key) {
      q = Quad(keyed);
    } else if (other) {
      q = Quad(*other);
    }
  }
  return table;
}

// The picture's pixels with a table of our own combined into the DC at
// (x, y) by a raster operation.
void CombinePixels(HDC dc, int x, int y, const Picture& p, const std::vector<RGBQUAD>& table, DWORD rop) {
  // StretchDIBits is used at the picture's own size because it accepts a raster operation, which
  // SetDIBitsToDevice does not.
  const std::vector<uint8_t> info = HeaderWithTable(p, table);
  StretchDIBits(dc, x, y, p.width, p.height, 0, 0, p.width, p.height, p.pixels,
                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, rop);
}

// The picture's table passed through the colour adjustments; on palette
// displays the colours go into the palette too, which is realised.
std::vector<RGBQUAD> AdjustedTable(SettingsInstance* inst, const Picture& p, int grey, HDC dc) {
  std::vector<RGBQUAD> table(p.table, p.table + p.tableCount);
  // Without a DC this call only asks whether the display uses a palette.
  const bool palette = PreviewPalette(nullptr, -1, 0) != 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const COLORREF c = PictureAdjustColor(inst, FromQuad(table[i]), grey);
    table[i] = Quad(c);
    if (palette) PreviewPalette(nullptr, static_cast<int>(i), c);
  }
  // Realised once after the loop, since the palette is built from the entries stored by the calls
  // before.
  if (palette) PreviewPalette(dc, -1, 0);
  return table;
}

// ---- The themed background ----------------------------------------------------------

using HTHEME = void*;
// The theme functions are looked up at run time and stay valid only while this object lives.
// Complete() must be true before any of the pointers is called.
struct ThemeApi {
  HMODULE module = nullptr;
  HTHEME (*open)(HWND, LPCWSTR) = nullptr;
  HRESULT (*close)(HTHEME) = nullptr;
  HRESULT (*draw)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
  BOOL (*active)() = nullptr;
  ThemeApi() {
    module = LoadLibraryW(u"UxTheme.DLL");
    if (module == nullptr) return;
    open = reinterpret_cast<decltype(open)>(GetProcAddress(module, "OpenThemeData"));
    close = reinterpret_cast<decltype(close)>(GetProcAddress(module, "CloseThemeData"));
    draw = reinterpret_cast<decltype(draw)>(GetProcAddress(module, "DrawThemeBackground"));
    active = reinterpret_cast<decltype(active)>(GetProcAddress(module, "IsThemeActive"));
  }
  ~ThemeApi() {
    if (module != nullptr) FreeLibrary(module);
  }
  bool Complete() const { return open && close && draw && active; }
};

// Draws the tab body of the page's visual style behind the control into the
// canvas that holds rect (the control's client coordinates); false when the
// themed background is not to be used.
// The conditions that need no library: a page window that is not a modal
// dialog, the button-face background and no-theme 0.
bool ThemeMayApply(SettingsInstance* inst, const DialogDescriptor* page, int noTheme) {
  // A background colour other than the button face switches the theme off.
  // PreviewDrawPlacedPicture makes use of this order: a row of kind 3 sets its own colour before
  // it draws.
  return noTheme == 0 && page != nullptr && page->hwnd != nullptr && page->modal == 0 &&
         inst->state->pictureBackColor == GetSysColor(COLOR_BTNFACE);
}

// The tab body is worked out in the page's client coordinates, mapped to the control's (or the
// page's own without a control), and then shifted to the canvas. On false the caller fills with
// the plain background colour instead.
bool DrawThemedBackground(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HDC canvas,
                          const RECT& rect, int noTheme) {
  if (!ThemeMayApply(inst, page, noTheme)) return false;
  // Version 600 is 6.0, the first common controls version with visual styles.
  if (ComctlVersion() < 600) return false;
  ThemeApi api;
  if (!api.Complete()) return false;
  HTHEME theme = api.open(page->hwnd, u"Tab");
  if (theme == nullptr) return false;
  bool drawn = false;
  if (api.active() == 1) {
    RECT body{};
    GetClientRect(page->hwnd, &body);
    if (HWND frame = GetParent(page->hwnd); frame != nullptr) {
      if (HWND tabs = GetDlgItem(frame, IDD_PROPSHEET_TABCONTROL); tabs != nullptr) {
        // With FALSE the message turns a tab control rectangle into its display area, so body
        // becomes the area inside the tabs' frame. Without a tab control the page's whole client
        // area is used.
        SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));
      }
    }
    HWND window = control != nullptr && control->hwnd != nullptr ? control->hwnd : page->hwnd;
    // A RECT is passed as two POINTs, so both corners are mapped in one call.
    MapWindowPoints(page->hwnd, window, reinterpret_cast<POINT*>(&body), 2);
    RECT clip{};
    GetClientRect(window, &clip);
    // The canvas origin stands for rect's top-left corner: with rect.left 20, a body edge at -5
    // lands at -25, and the part of the tab body behind the control comes out in place.
    OffsetRect(&body, -rect.left, -rect.top);
    OffsetRect(&clip, -rect.left, -rect.top);
    drawn = api.draw(theme, canvas, kThemeTabBody, 0, &body, &clip) == S_OK;
  }
  // The theme must be closed before the ThemeApi object goes out of scope and unloads the library.
  api.close(theme);
  return drawn;
}

// ---- The preview buffer --------------------------------------------------------------

// While a preview is pending the first picture makes the buffer from the
// target's rect; then every picture draws into the buffer, whose origin is
// the rect's. Answers the target to draw into and moves rect, x and y.
HDC PreviewTarget(SettingsInstance* inst, HDC target, RECT* rect, int* x, int* y) {
  // For a rect of (20, 10) to (120, 60) and x 30 the buffer becomes 100 by 50, rect becomes (0, 0,
  // 100, 50) and x becomes 10.
  InstanceState* s = inst->state;
  if (s->previewPending != 1) return target;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (s->previewDc == nullptr) {
    // An empty rectangle cannot make a buffer. The preview stays pending, so a later picture with
    // a proper rectangle can still create it.
    if (w <= 0 || h <= 0) return nullptr;
    HDC dc = CreateCompatibleDC(target);
    if (dc == nullptr) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    if (bitmap == nullptr) {
      DeleteDC(dc);
      return nullptr;
    }
    // previewBitmap holds the bitmap that the DC was created with, not the buffer. PreviewFlush
    // selects it back in order to get the buffer out and delete it.
    s->previewBitmap = static_cast<HBITMAP>(SelectObject(dc, bitmap));
    s->previewDc = dc;
    // The buffer starts with the target's present content, so keyed pixels and raster operations
    // find the same background as on the target.
    BitBlt(dc, 0, 0, w, h, target, rect->left, rect->top, SRCCOPY);
  }
  *x -= rect->left;
  *y -= rect->top;
  *rect = RECT{0, 0, w, h};
  return s->previewDc;
}

bool Drawable(SettingsInstance* inst, HDC target, const RECT* rect) {
  return inst != nullptr && inst->state != nullptr && target != nullptr && rect != nullptr;
}

// Four ways lead to the target: a stretched picture is copied or scaled at once; an indexed one on
// a memory DC is combined in place; on other targets, or with a theme, it is combined in a work
// bitmap from its data; the rest goes through a loaded bitmap and a raster operation.
void Draw(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HDC target, const RECT* rect,
          int x, int y, Picture& p, uint32_t flags, int noTheme) {
  InstanceState* s = inst->state;
  const int grey = ItemGetCodeById(inst, Item::zdmMachineTypeColor) == 0 ? 1 : 0;
  RECT r = *rect;
  target = PreviewTarget(inst, target, &r, &x, &y);
  // A bitmap or resource data is enough. PreviewTarget has run by now, so a pending preview has
  // its buffer even if the picture could not be loaded.
  if (target == nullptr || (p.bitmap == nullptr && p.header == nullptr) || p.width <= 0 || p.height <= 0) return;

  if ((flags & kPictureStretch) != 0) {
    if (!EnsureBitmap(&p, target)) return;
    MemoryCanvas picture(target, p.bitmap);
    if (!picture) return;
    // A file is scaled into the rectangle right here. Other pictures go to the origin in natural
    // size, and PreviewFlush does the scaling.
    if (p.file) {
      StretchBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, picture.dc(), 0, 0, p.width, p.height,
                 SRCCOPY);
      return;
    }
    // The bitmap already holds the picture; this overwrites it with the same pixels in adjusted
    // colours.
    if (p.Indexed()) SetPixels(picture.dc(), x - r.left, y - r.top, p, AdjustedTable(inst, p, grey, target));
    s->previewStretch = 1;
    s->previewWidth = p.width;
    s->previewHeight = p.height;
    BitBlt(target, 0, 0, p.width, p.height, picture.dc(), 0, 0, SRCCOPY);
    return;
  }

  // After a stretched picture the later ones are placed in its unscaled size, so that they line up
  // with it and are scaled together with it by the flush.
  if (s->previewStretch != 0) r = RECT{0, 0, s->previewWidth, s->previewHeight};
  int px = x - r.left, py = y - r.top;
  if (p.overlay) {
    // An overlay ignores x, y and the alignment flags: 40 pixels wide in a rectangle of 100, it
    // starts at 30.
    px = (r.right - r.left - p.width) / 2;
    py = (r.bottom - r.top - p.height) / 2;
  } else {
    if ((flags & kPictureRightX) != 0) {
      // x names the picture's right edge: with x 100 and a width of 30 the picture starts at 70,
      // or at 85 when centred. The right and bottom flags win over centre and middle.
      px -= p.width;
    } else if ((flags & kPictureCentreX) != 0) {
      px -= p.width / 2;
    }
    if ((flags & kPictureBottomY) != 0) {
      py -= p.height;
    } else if ((flags & kPictureMiddleY) != 0) {
      py -= p.height / 2;
    }
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Plain pictures are combined with the target as whole rectangles. Colour key, background colour
  // and theme do not apply to them.
  const bool plain = p.file || p.overlay || (flags & (kPictureCopy | kPicturePaint | kPictureAnd | kPictureMergePaint));
  const bool fromData = !plain && p.Indexed() && p.compression == BI_RGB;
  if (fromData && GetObjectType(target) == OBJ_MEMDC && !ThemeMayApply(inst, page, noTheme)) {
    // A memory target (the preview buffer, a list's item bitmap) is composed
    // in place, clipped to the rectangle: nothing of it shows until it is
    // copied, so a work bitmap would only add a copy.
    const COLORREF key = ColourKey(p, nullptr);
    // Saved so that RestoreDC can take the clipping off again; the target is also used for other
    // pictures.
    const int saved = SaveDC(target);
    // Without a work bitmap to cut it off, a picture larger than the rectangle would draw over its
    // neighbours.
    IntersectClipRect(target, r.left, r.top, r.right, r.bottom);
    if ((flags & kPictureOverTarget) != 0) {
      // The first pass keeps the target under key pixels (AND with white) and blackens it under
      // the others. The second adds the picture by OR, with the key as black. A target pixel
      // 0x123456 thus survives under the key, and elsewhere the picture's own colour results.
      CombinePixels(target, r.left + px, r.top + py, p, KeyTable(p, key, RGB(255, 255, 255), RGB(0, 0, 0)), SRCAND);
      CombinePixels(target, r.left + px, r.top + py, p, KeyTable(p, key, RGB(0, 0, 0), std::nullopt), SRCPAINT);
    } else {
      // The whole rectangle is filled first because the picture may cover only a part of it.
      HBRUSH brush = CreateSolidBrush(s->pictureBackColor);
      if (brush != nullptr) {
        FillRect(target, &r, brush);
        DeleteObject(brush);
      }
      CombinePixels(target, r.left + px, r.top + py, p, KeyTable(p, key, s->pictureBackColor, std::nullopt), SRCCOPY);
    }
    RestoreDC(target, saved);
    return;
  }
  MemoryCanvas work(target, w, h);
  if (!work) return;

  if (fromData) {
    // Keyed from the data: the key pixels take what lies behind them, the
    // others the picture's colours.
    const COLORREF key = ColourKey(p, nullptr);
    bool behind = false;
    if ((flags & kPictureOverTarget) != 0) {
      BitBlt(work.dc(), 0, 0, w, h, target, r.left, r.top, SRCCOPY);
      behind = true;
    } else if (ThemeMayApply(inst, page, noTheme)) {
      // The target's content lies under the themed drawing for whatever the theme does not cover.
      // If the theme fails, behind stays false and the fill below replaces everything.
      BitBlt(work.dc(), 0, 0, w, h, target, r.left, r.top, SRCCOPY);
      behind = DrawThemedBackground(inst, page, control, work.dc(), r, noTheme);
    }
    if (behind) {
      CombinePixels(work.dc(), px, py, p, KeyTable(p, key, RGB(255, 255, 255), RGB(0, 0, 0)), SRCAND);
      CombinePixels(work.dc(), px, py, p, KeyTable(p, key, RGB(0, 0, 0), std::nullopt), SRCPAINT);
    } else {
      // The background colour in the key entries and the picture's own
      // colours in the others: the mask and the combine in one transfer.
      CanvasFill(work.dc(), w, h, s->pictureBackColor);
      CombinePixels(work.dc(), px, py, p, KeyTable(p, key, s->pictureBackColor, std::nullopt), SRCCOPY);
    }
    BitBlt(target, r.left, r.top, w, h, work.dc(), 0, 0, SRCCOPY);
    return;
  }

  // Reached by plain pictures, compressed ones and those without a usable colour table. Only a
  // plain, uncompressed indexed picture still lacks its bitmap here.
  if (!EnsureBitmap(&p, target)) return;
  MemoryCanvas picture(target, p.bitmap);
  if (!picture) return;
  if (plain) {
    // The raster operation further down needs the target's pixels as its destination.
    BitBlt(work.dc(), 0, 0, w, h, target, r.left, r.top, SRCCOPY);
  } else {
    // Black is neutral for the SRCPAINT below, so a picture without a colour table arrives
    // unchanged. What it does not cover of the rectangle turns black.
    CanvasFill(work.dc(), w, h, RGB(0, 0, 0));
    if (p.Indexed()) {
      // Compressed pictures: the mask clears the keyed pixels of the loaded
      // bitmap.
      const COLORREF key = ColourKey(p, picture.dc());
      // Builds the mask in the work canvas: black for key pixels and outside the picture, white
      // for the rest. ANDed into the picture it turns the keyed pixels black, so the later OR
      // leaves the background there alone.
      SetPixels(work.dc(), px, py, p, KeyTable(p, key, RGB(0, 0, 0), RGB(255, 255, 255)));
      BitBlt(picture.dc(), 0, 0, p.width, p.height, work.dc(), px, py, SRCAND);
      bool behind = false;
      if ((flags & kPictureOverTarget) != 0) {
        // SRCERASE computes source AND NOT destination. Where the mask is white the result is
        // black, ready for the picture; where it is black the target's pixel comes through.
        BitBlt(work.dc(), 0, 0, w, h, target, r.left, r.top, SRCERASE);
        behind = true;
      } else if (ThemeMayApply(inst, page, noTheme)) {
        // The theme needs a canvas of its own, since work still holds the mask that SRCERASE
        // combines it with.
        MemoryCanvas theme(target, w, h);
        if (theme) {
          BitBlt(theme.dc(), 0, 0, w, h, target, r.left, r.top, SRCCOPY);
          if (DrawThemedBackground(inst, page, control, theme.dc(), r, noTheme)) {
            BitBlt(work.dc(), 0, 0, w, h, theme.dc(), 0, 0, SRCERASE);
            behind = true;
          }
        }
      }
      if (!behind) {
        CanvasFill(work.dc(), w, h, s->pictureBackColor);
        // The picture's non-key pixels must be black before the final OR, or the background colour
        // would mix into them.
        SetPixels(work.dc(), px, py, p, KeyTable(p, key, s->pictureBackColor, RGB(0, 0, 0)));
      }
    }
  }
  // The first matching flag decides: copy, then AND, then merge-paint. Keyed pictures and
  // kPicturePaint keep SRCPAINT. PreviewDrawPlacedPicture depends on this order when it adds
  // kPictureAnd to flags that already contain kPicturePaint.
  DWORD rop = SRCPAINT;
  if ((flags & kPictureCopy) != 0) {
    rop = SRCCOPY;
  } else if ((flags & kPictureAnd) != 0) {
    rop = SRCAND;
  } else if ((flags & kPictureMergePaint) != 0) {
    rop = MERGEPAINT;
  }
  BitBlt(work.dc(), px, py, p.width, p.height, picture.dc(), 0, 0, rop);
  BitBlt(target, r.left, r.top, w, h, work.dc(), 0, 0, SRCCOPY);
}

// ---- Palette ---------------------------------------------------------------------------

// Every member is constant-initialised and trivially destroyed, so the state
// lives in the module's own data: nothing is allocated that could outlive an
// unload of the module, and nothing runs at exit.
struct PaletteState {
  std::once_flag decided;
  // Written only inside call_once and read after it, so it needs no lock.
  bool display = false;
  std::mutex lock;
  // Shared by the whole process; read and written only with lock held.
  PALETTEENTRY entries[256] = {};
};
static_assert(std::is_trivially_destructible_v<PaletteState>);
PaletteState& ThePalette() {
  constinit static PaletteState state;
  return state;
}

}  // namespace

void PreviewDrawPicture(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HDC target,
                        const RECT* rect, int x, int y, uint16_t picture, uint32_t flags, int noTheme) {
  if (!Drawable(inst, target, rect)) return;
  Picture p = LoadPicture(inst, picture, target);
  Draw(inst, page, control, target, rect, x, y, p, flags, noTheme);
  // Runs also when Draw gave up early, so a loaded bitmap is freed and an overlay is used up
  // either way.
  Release(inst, &p);
}

void PreviewDrawPicture(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HDC target,
                        const RECT* rect, int x, int y, const WCHAR* picture, uint32_t flags, int noTheme) {
  if (!Drawable(inst, target, rect)) return;
  Picture p = LoadPicture(inst, picture);
  Draw(inst, page, control, target, rect, x, y, p, flags, noTheme);
  Release(inst, &p);
}

// Works on a loaded bitmap throughout, unlike Draw, and uses the picture's natural size from the
// target's origin. With mode 0 a pending preview still gets its buffer, filled from the target,
// but no picture.
void PreviewDrawAdjustedPicture(SettingsInstance* inst, HDC target, const RECT* rect, int x, int y, uint16_t picture,
                                int mode) {
  if (!Drawable(inst, target, rect)) return;
  InstanceState* s = inst->state;
  const int grey = ItemGetCodeById(inst, Item::zdmMachineTypeColor) == 0 ? 1 : 0;
  RECT r = *rect;
  target = PreviewTarget(inst, target, &r, &x, &y);
  if (target == nullptr) return;
  Picture p = LoadResourcePicture(inst, picture, target);
  if (mode != 0 && EnsureBitmap(&p, target) && p.width > 0 && p.height > 0) {
    // Recorded for the flush, which scales this area to the window, and for later pictures, which
    // Draw then places inside it.
    s->previewStretch = 1;
    s->previewWidth = p.width;
    s->previewHeight = p.height;
    r = RECT{0, 0, p.width, p.height};
    MemoryCanvas pictureDc(target, p.bitmap);
    MemoryCanvas work(target, p.width, p.height);
    if (pictureDc && work) {
      CanvasFill(work.dc(), p.width, p.height, RGB(0, 0, 0));
      if (p.Indexed()) {
        const COLORREF key = ColourKey(p, pictureDc.dc());
        // The adjusted colours go into the picture before the mask clears
        // its keyed pixels.
        if ((mode & kPictureStretch) != 0) SetPixels(pictureDc.dc(), 0, 0, p, AdjustedTable(inst, p, grey, target));
        SetPixels(work.dc(), 0, 0, p, KeyTable(p, key, RGB(0, 0, 0), RGB(255, 255, 255)));
        // Key pixels of the picture become black here. The next step keeps the target only where
        // the mask is black, so the OR that follows joins two images that do not overlap.
        BitBlt(pictureDc.dc(), 0, 0, p.width, p.height, work.dc(), 0, 0, SRCAND);
        BitBlt(work.dc(), 0, 0, p.width, p.height, target, 0, 0, SRCERASE);
      }
      BitBlt(work.dc(), 0, 0, p.width, p.height, pictureDc.dc(), 0, 0, SRCPAINT);
      BitBlt(target, 0, 0, p.width, p.height, work.dc(), 0, 0, SRCCOPY);
    }
  }
  Release(inst, &p);
}

// The flags act twice: here they move x and y to an edge or the middle of the area, and in Draw
// they align the picture to that point. With a 200-pixel area, row x -5 and kPictureRightX, x
// becomes 195, and a picture 30 wide starts at 165.
void PreviewDrawPlacedPicture(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HWND window,
                              const RECT* rect, uint16_t picture, uint32_t flags, int noTheme) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  RECT area{};
  if (window != nullptr) {
    GetClientRect(window, &area);
  } else if (rect != nullptr) {
    area = *rect;
    flags |= kPictureCentred;
  } else {
    return;
  }
  // A picture without a row is drawn at offset 0 with the caller's flags alone.
  const PicturePlacement* row = PictureFindPlacement(picture);
  int x = 0, y = 0;
  if (row != nullptr) {
    x = row->x;
    y = row->y;
    flags |= row->flags;
  }
  if ((flags & kPictureStretch) != 0) {
    // Loaded only to learn its size. If that fails, info stays zero and the area is empty.
    HBITMAP probe = LoadBitmapById(inst, picture);
    BITMAP info{};
    if (probe != nullptr) {
      GetObjectW(probe, sizeof info, &info);
      DeleteObject(probe);
    }
    area = RECT{0, 0, info.bmWidth, info.bmHeight};
  }
  // The offsets are in the area, wherever the area lies on the target.
  x += area.left;
  y += area.top;
  if ((flags & kPictureRightX) != 0) {
    x += area.right - area.left;
  } else if ((flags & kPictureCentreX) != 0) {
    x += (area.right - area.left) / 2;
  }
  if ((flags & kPictureBottomY) != 0) {
    y += area.bottom - area.top;
  } else if ((flags & kPictureMiddleY) != 0) {
    y += (area.bottom - area.top) / 2;
  }
  HDC dc = CtrlGetDrawDc(inst, window);
  if (dc == nullptr) return;
  // A row of kind 3 changes the background colour for this drawing only; the old one is put back
  // at the end. The return above comes before any change, so it has nothing to restore.
  const COLORREF kept = s->pictureBackColor;
  if (row != nullptr && row->kind == 3) s->pictureBackColor = row->colour;
  if (row != nullptr && row->underlayId != 0) {
    // The underlay prepares the target for the picture. With kPicturePaint it is ANDed, so its
    // black parts clear the place that the picture is then ORed into. Otherwise MERGEPAINT ORs its
    // inverse, so its black parts turn white and the picture is then ANDed in.
    if ((flags & kPicturePaint) != 0) {
      PreviewDrawPicture(inst, page, control, dc, &area, x, y, row->underlayId, flags | kPictureAnd, noTheme);
      flags |= kPictureOverTarget;
    } else {
      PreviewDrawPicture(inst, page, control, dc, &area, x, y, row->underlayId, flags | kPictureMergePaint, noTheme);
      flags |= kPictureAnd | kPictureOverTarget;
    }
  }
  if (s->adjustNextPicture != 0) {
    // The flags serve as the mode, where kPictureStretch asks for the colour adjustments.
    PreviewDrawAdjustedPicture(inst, dc, &area, x, y, picture, static_cast<int>(flags));
    // The request holds for one picture; the next is drawn normally unless it is set again.
    s->adjustNextPicture = 0;
  } else {
    PreviewDrawPicture(inst, page, control, dc, &area, x, y, picture, flags, noTheme);
  }
  CtrlReleaseDrawDc(inst, window, dc);
  s->pictureBackColor = kept;
}

// Creates no buffer yet; the first picture does that in its own size. The handles are overwritten
// and not freed, so a preview must be flushed before the next one begins.
void PreviewBegin(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  s->previewPending = 1;
  s->previewDc = nullptr;
  s->previewBitmap = nullptr;
  s->previewStretch = 0;
  s->previewWidth = 0;
  s->previewHeight = 0;
}

void PreviewFlush(SettingsInstance* inst, HWND window, const RECT* rect) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  // With neither window nor rect the preview stays pending and keeps its buffer, so a later call
  // can still finish it.
  if ((window == nullptr && rect == nullptr) || s->previewPending == 0) return;
  s->previewPending = 0;
  RECT r{};
  // rect takes precedence over the window's client area when both are given.
  if (rect != nullptr) {
    r = *rect;
  } else {
    GetClientRect(window, &r);
  }
  if (s->previewDc != nullptr) {
    if (HDC dc = CtrlGetDrawDc(inst, window); dc != nullptr) {
      // Only the natural-size area at the buffer's origin is the source, so the base picture and
      // what was drawn over it are scaled together.
      if (s->previewStretch == 1) {
        StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s->previewDc, 0, 0, s->previewWidth,
                   s->previewHeight, SRCCOPY);
      } else {
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s->previewDc, 0, 0, SRCCOPY);
      }
      CtrlReleaseDrawDc(inst, window, dc);
    }
    // A bitmap cannot be deleted while it is selected. Putting the DC's first bitmap back returns
    // the buffer, which is then freed before the DC. This happens even if no window DC was
    // available.
    HGDIOBJ buffer = SelectObject(s->previewDc, s->previewBitmap);
    if (buffer != nullptr) DeleteObject(buffer);
    DeleteDC(s->previewDc);
  }
  s->previewStretch = 0;
  s->previewDc = nullptr;
  s->previewBitmap = nullptr;
  s->previewWidth = 0;
  s->previewHeight = 0;
}

COLORREF PictureAdjustColor(SettingsInstance* inst, COLORREF c, int grey) {
  if (inst == nullptr || inst->state == nullptr) return c;
  // The order is brightness, contrast, saturation, red, green, blue.
  const int32_t* a = inst->state->pictureAdjust;
  // With all values at 50 the colour comes back exactly, free of rounding, and grey is not looked
  // at.
  if (std::all_of(a, a + kInstPictureAdjustCount, [](int32_t v) { return v == kNeutral; })) return c;
  const int brightness = a[0], contrast = a[1], saturation = a[2];
  int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
  // The weights add up to 100, so greys keep their value; pure red gives 30 * 255 / 100 = 76.
  int L = (30 * R + 59 * G + 11 * B) / 100;
  if (brightness != kNeutral || saturation != kNeutral) {
    // From here the colour is a luminance and its red and blue differences, so brightness and
    // saturation can be changed separately.
    int r = R - L, b = B - L;
    // A setting of 50 gives 0, 100 gives 75 and 0 gives -75.
    const int k = (3 * brightness - 150) / 2;
    // Dark values are scaled and light ones drawn towards 255, so black and white stay in place.
    // With k 75, 100 becomes 100 * 203 / 128 = 158 and 200 becomes (53 * 200 + 75 * 255) / 128 =
    // 232.
    L = L <= 128 ? (L * (k + 128)) / 128 : ((128 - k) * L + k * 255) / 128;
    const int sat = (3 * saturation - 150) / 2;
    auto saturate = [sat](int v) { return v <= 128 ? (v * (sat + 128)) / 128 : ((128 - sat) * v + sat * 255) / 128; };
    r = saturate(r);
    b = saturate(b);
    B = std::max(0, L + b);
    // Green follows from the luminance formula solved for G, so the new colour keeps luminance L.
    // With L 100, r 59 and b 0, green is 100 - 30 = 70, and 0.30 * 159 + 0.59 * 70 + 0.11 * 100 is
    // 100 again.
    G = std::max(0, L - r * 30 / 59 - b * 11 / 59);
    R = std::max(0, L + r);
  }
  if (grey != 0) {
    // L already contains the brightness change. The red, green and blue settings do not apply to
    // grey, but contrast still does.
    R = G = B = L;
  } else {
    B += a[5] - kNeutral;
    G += a[4] - kNeutral;
    R += a[3] - kNeutral;
  }
  if (contrast != kNeutral) {
    // Stretches about the middle: 128 stays 128 for any setting. Contrast 100 gives t 150 and m
    // 356, so 200 becomes 278 - 150 + 100 = 228, while 20 becomes -23 and is clamped to 0.
    const int t = contrast + 50, m = 2 * t + 56;
    auto stretch = [t, m](int v) { return m * v / 256 - t + 100; };
    R = stretch(R);
    G = stretch(G);
    B = stretch(B);
  }
  // The steps above may leave 0 to 255, and a plain cast to BYTE would wrap round.
  auto clamp = [](int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); };
  return RGB(clamp(R), clamp(G), clamp(B));
}

intptr_t PreviewPalette(HDC dc, int index, COLORREF colour) {
  PaletteState& p = ThePalette();
  // Decided at the first call and kept. If the screen DC cannot be made, display stays false and
  // is not tried again.
  std::call_once(p.decided, [&p] {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (screen == nullptr) return;
    // A display that cannot show this colour exactly counts as a palette display.
    p.display = GetNearestColor(screen, RGB(0x33, 0x33, 0xFF)) != RGB(0x33, 0x33, 0xFF);
    DeleteDC(screen);
  });
  if (!p.display) return 0;
  std::lock_guard<std::mutex> hold(p.lock);
  if (index >= 0 && index < 256) {
    p.entries[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
  }
  if (dc == nullptr) return 1;
  if (index >= 0) return 0;
  // LOGPALETTE has room for one entry, so 255 more make up the 256.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  std::memcpy(logical->palPalEntry, p.entries, sizeof p.entries);
  HPALETTE palette = CreatePalette(logical);
  if (palette == nullptr) return 0;
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  // The new palette stays selected in the DC; the old one is returned so that the caller can
  // select it back.
  return reinterpret_cast<intptr_t>(old);
}

int ComctlVersion() {
  HMODULE module = LoadLibraryW(u"comctl32.dll");
  if (module == nullptr) return 0;
  int version = 0;
  if (auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion")); get != nullptr) {
    DLLVERSIONINFO info{};
    // DllGetVersion reads the structure's size from here, so it must be set before the call.
    info.cbSize = sizeof info;
    // Version 5.82 gives 582 and 6.0 gives 600, so results can be compared as plain numbers.
    if (get(&info) == S_OK) version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
  }
  // Released only after the call, because get points into this module.
  FreeLibrary(module);
  return version;
}

void DrawResourceIcon(SettingsInstance* inst, HDC dc, int x, int y, uint16_t iconId) {
  if (inst == nullptr || dc == nullptr) return;
  HMODULE module = ResLoadLibrary(inst);
  if (module == nullptr) return;
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(iconId));
  if (icon == nullptr) return;
  DrawIcon(dc, x, y, icon);
  DestroyIcon(icon);
}

void DrawResourceIconInWindow(SettingsInstance* inst, HWND window, uint16_t iconId) {
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  DrawResourceIcon(inst, dc, 0, 0, iconId);
  // A DC from GetDC must be given back, also when the icon could not be loaded; DrawResourceIcon
  // reports no failure.
  ReleaseDC(window, dc);
}
