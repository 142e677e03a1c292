// Picture drawing of the pages: one routine puts a bitmap (resource, file,
// named or the overlay being rendered) into a rectangle, colour-keyed,
// aligned, stretched and colour-adjusted, over the page's background; the
// placement table places option pictures; the preview buffer collects a
// preview's pictures and overlays in memory and reaches the window in one
// copy.
#pragma once

#include <cstdint>

#include "platform/display.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Flags of PreviewDrawPicture.
constexpr uint32_t kPictureOverTarget = 0x1;   // keyed pixels show what the target holds
constexpr uint32_t kPictureStretch = 0x2;      // the picture fills the rectangle
constexpr uint32_t kPictureCopy = 0x4;         // no transparency, combined with SRCCOPY
constexpr uint32_t kPictureCentreX = 0x10;     // x is the picture's centre
constexpr uint32_t kPictureRightX = 0x20;      // x is the picture's right edge
constexpr uint32_t kPictureMiddleY = 0x40;     // y is the picture's middle
constexpr uint32_t kPictureBottomY = 0x80;     // y is the picture's bottom
constexpr uint32_t kPictureCentred = kPictureCentreX | kPictureMiddleY;
constexpr uint32_t kPicturePaint = 0x1000;     // no transparency, SRCPAINT
constexpr uint32_t kPictureAnd = 0x2000;       // no transparency, SRCAND
constexpr uint32_t kPictureMergePaint = 0x4000;  // no transparency, MERGEPAINT

// The colour that indexed pictures are transparent in (a 4-bit picture's
// key is its bottom-left pixel instead).
constexpr COLORREF kPictureColourKey = RGB(204, 0, 51);

// One row of the placement table (24 bytes); picture id 0 ends the table.
struct PicturePlacement {
  uint16_t pictureId;
  uint16_t underlayId;  // drawn first; 0 = none
  int16_t x;            // offset in the picture's area
  int16_t y;
  uint32_t flags;       // added to the caller's
  int16_t width;        // the picture's place, for the hover test (0: none)
  int16_t height;
  uint32_t kind;        // 3: colour becomes pictureBackColor while drawing
  uint32_t colour;
};
static_assert(sizeof(PicturePlacement) == 24);

constexpr int kPicturePlacementRows = 1140;

// The rows in picture-id order, then the end row.
const PicturePlacement* PicturePlacementTable();
// The first row of the picture; none when it has no row.
const PicturePlacement* PictureFindPlacement(uint16_t picture);
// Its index in the table; -1 when it has no row.
int PicturePlacementIndex(uint16_t picture);

// Draws a picture into the target at (x, y) (target coordinates, aligned by
// the flags) within rect: picture 0 is the instance's overlay bitmap
// (centred in rect), any other number a bitmap resource id.
void PreviewDrawPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC target,
                        const RECT* rect, int x, int y, uint16_t picture, uint32_t flags, int noTheme);
// The same for a picture named by text: a path (second character ':') of a
// .bmp file, else a bitmap resource name of the bitmap resource DLL.
void PreviewDrawPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC target,
                        const RECT* rect, int x, int y, const WCHAR* picture, uint32_t flags, int noTheme);
// A picture placed by its row into the window's client area (or rect when
// the window is null); declared also in page_externals.h.
void PreviewDrawPlacedPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              HWND window, const RECT* rect, uint16_t picture, uint32_t flags, int noTheme);
// A colour-keyed resource picture with the instance's colour adjustments
// (mode bit 2); mode 0 draws nothing, any other mode makes the picture's
// natural size the preview's.
void PreviewDrawAdjustedPicture(SettingsInstance* instance, HDC target, const RECT* rect, int x, int y,
                                uint16_t picture, int mode);

// The preview buffer: pictures drawn between begin and flush go into one
// memory bitmap, which the flush copies to the window (or rect) and frees.
void PreviewBegin(SettingsInstance* instance);
void PreviewFlush(SettingsInstance* instance, HWND window, const RECT* rect);

// The colour with the instance's six picture adjustments applied (grey: the
// luminance in every channel).
COLORREF PictureAdjustColor(SettingsInstance* instance, COLORREF colour, int grey);
// Palette displays (decided once per process): with no DC, 1 on a palette
// display and 0 elsewhere; on a palette display index >= 0 stores the
// colour in the process's 256-entry palette, index < 0 selects and realises
// it in the DC and answers the old palette. Elsewhere 0.
intptr_t PreviewPalette(HDC dc, int index, COLORREF colour);
// The common controls' version, major x 100 + minor; 0 when unknown.
int ComctlVersion();

// An icon of the user-interface resource DLL at (x, y) of the DC, or at
// (0, 0) of the window.
void DrawResourceIcon(SettingsInstance* instance, HDC dc, int x, int y, uint16_t iconId);
void DrawResourceIconInWindow(SettingsInstance* instance, HWND window, uint16_t iconId);
