// Owner-drawn rows of the feature pages: the colours of a row by its state,
// the text drawn clipped and opaque, and the focus rectangle.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/user.h"

// The colours a row was drawn in and the ones the device context had before.
struct RowColours {
  COLORREF back = 0;
  COLORREF text = 0;
  COLORREF oldBack = 0;
  COLORREF oldText = 0;
};

// Sets the row's colours: button face and grey text when disabled, the
// highlight colours when selected, else window and menu text.
RowColours RowColoursBegin(HDC dc, bool disabled, bool selected);
// Puts the device context's colours back.
void RowColoursEnd(HDC dc, const RowColours& colours);
// The focus rectangle, when the action or the state asks for it.
void RowDrawFocus(const DRAWITEMSTRUCT* item);
// count characters of text at x, centred vertically in rect, clipped to it
// and on an opaque background.
void RowDrawText(HDC dc, int x, const RECT& rect, const WCHAR* text, uint32_t count);
// 1 when the item asks for the row to be drawn (whole row or selection).
bool RowNeedsDrawing(const DRAWITEMSTRUCT* item);
