/*
 * Paints list rows through colours held in the device context. RowColoursBegin comes before
 * RowDrawText, whose opaque fill uses the background it set, and RowColoursEnd then needs the same
 * context and the returned RowColours.
 */
#include "ui/features/owner_draw.h"

RowColours RowColoursBegin(HDC dc, bool disabled, bool selected) {
  RowColours c;
  if (disabled) {
    c.back = GetSysColor(COLOR_BTNFACE);
    c.text = GetSysColor(COLOR_GRAYTEXT);
  } else if (selected) {
    c.back = GetSysColor(COLOR_HIGHLIGHT);
    c.text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    c.back = GetSysColor(COLOR_WINDOW);
    c.text = GetSysColor(COLOR_MENUTEXT);
  }
  c.oldBack = SetBkColor(dc, c.back);
  c.oldText = SetTextColor(dc, c.text);
  return c;
}

void RowColoursEnd(HDC dc, const RowColours& colours) {
  SetBkColor(dc, colours.oldBack);
  SetTextColor(dc, colours.oldText);
}

void RowDrawFocus(const DRAWITEMSTRUCT* item) {
  // DrawFocusRect inverts, so a second call on the same rectangle erases it.
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
}

void RowDrawText(HDC dc, int x, const RECT& rect, const WCHAR* text, uint32_t count) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // With top 10, bottom 30 and height 16, y is 12.
  const int y = rect.top + (rect.bottom - rect.top - metrics.tmHeight) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, text, count, nullptr);
}

bool RowNeedsDrawing(const DRAWITEMSTRUCT* item) {
  return (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}
