// EDIT: single-line and multi-line (CR LF) text with a selection, a limit
// in characters, a password character, the clipboard and undo. Every
// change of the text sends EN_UPDATE, then EN_CHANGE once it is shown.
#include <algorithm>
#include <cstdlib>

#include "controls_internal.h"
#include "platform/kernel.h"

namespace ctl {
namespace {

// Holds an edit's text as one UTF-16 string with two positions in it, and works out lines and
// pixels from them on demand. EditProc fetches the state for a message and passes it to a helper.
// Typing, pasting and deleting end in ReplaceSelection, while SetText and Undo exchange the whole
// text; these change the text, mirror it through Store, then tell the parent through Changed. The
// parent may destroy the window during a notification, so a state pointer is doubtful afterwards.
// Paint and PositionAt share Lines and AlignShift, which keeps clicks in step with the drawing.
constexpr size_t kDefaultLimit = 32767;
// Set by EM_LIMITTEXT with 0, and also the ceiling for larger requests.
constexpr size_t kNoLimit = 0x7FFFFFFE;

// Positions count UTF-16 units and must stay within 0 to text.size(), so code that replaces the
// text has to set anchor and caret too.
struct EditState : ControlState {
  std::u16string text;
  size_t anchor = 0;  // the fixed end of the selection
  size_t caret = 0;   // the moving end
  size_t limit = kDefaultLimit;
  WCHAR password = 0;
  bool modified = false;
  bool focused = false;
  bool dragging = false;
  int scrollX = 0;     // pixels of a single line scrolled out at the left
  int topLine = 0;     // first line shown by a multi-line edit
  // One earlier text, meaningful while canUndo is true.
  std::u16string undoText;
  bool canUndo = false;
};

bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }

// The selection is the half-open range from SelLow to SelHigh, whichever way it was made; equal
// ends mean no selection.
size_t SelLow(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t SelHigh(const EditState& s) { return std::max(s.anchor, s.caret); }

// The text as drawn: the password character in place of every character.
std::u16string Shown(const EditState& s, const std::u16string& part) {
  if (!s.password) return part;
  // The length stays the same, so positions in the text also hold in the masked string.
  return std::u16string(part.size(), s.password);
}

// Lines of a multi-line edit as [start, end) ranges without the CR LF.
struct Line {
  size_t start;
  size_t end;
};
// The result has at least one line, which LineOf and Paint's callers rely on. "ab\r\ncd" gives
// {0,2} and {4,6}, and a trailing CR LF adds an empty last line. A lone CR or LF is not a break.
std::vector<Line> LinesOf(const std::u16string& text, bool multiline) {
  std::vector<Line> lines;
  size_t start = 0;
  if (multiline) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == u'\r' && text[i + 1] == u'\n') {
        lines.push_back({start, i});
        start = i + 2;
        ++i;
      }
    }
  }
  lines.push_back({start, text.size()});
  return lines;
}

// The first line whose end reaches pos wins. Where a wrapped line ends at the start of the next,
// as in {0,5} and {5,9}, position 5 therefore belongs to the first. Positions past the end fall to
// the last line.
size_t LineOf(const std::vector<Line>& lines, size_t pos) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (pos <= lines[i].end) return i;
  }
  return lines.size() - 1;
}

// The text area inside the border the edit draws itself (when the window
// system gave it no frame of its own).
RECT TextArea(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT window{};
  GetWindowRect(hwnd, &window);
  const bool wantsBorder = (StyleOf(hwnd) & WS_BORDER) || (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Window and client being the same size means that no frame was drawn around the client area.
  const bool noFrame = window.right - window.left == client.right && window.bottom - window.top == client.bottom;
  // Three pixels are the two of SunkenBorder plus one of margin. DrawsBorder recognises the border
  // by this very value, so the two must change together.
  const int inset = wantsBorder && noFrame ? 3 : 1;
  return RECT{client.left + inset, client.top + inset, client.right - inset, client.bottom - inset};
}

bool DrawsBorder(HWND hwnd) {
  RECT area = TextArea(hwnd);
  return area.left == 3;
}

// Width in pixels of text[from, to) as shown.
int Extent(HDC dc, const EditState& s, size_t from, size_t to) {
  if (to <= from) return 0;
  const std::u16string part = Shown(s, s.text.substr(from, to - from));
  SIZE size{};
  GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
  return size.cx;
}

// How far ES_RIGHT and ES_CENTER move a line that fits inside the area.
int AlignShift(HWND hwnd, HDC dc, const EditState& s, const Line& line, const RECT& area) {
  const DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
  if (!align) return 0;
  // The last pixel is kept for the caret. An area of 100 with 59 pixels of text leaves 40: right
  // alignment shifts by 40, centring by 20. A line that doesn't fit isn't shifted and is left to
  // scrolling.
  const int room = (area.right - area.left) - Extent(dc, s, line.start, line.end) - 1;
  if (room <= 0) return 0;
  return align == ES_RIGHT ? room : room / 2;
}

// Lends a DC with the edit's font for measuring outside WM_PAINT. get() is null if GetDC failed;
// otherwise the old font is put back before the release.
class MeasureDc {
 public:
  MeasureDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    if (dc_) old_ = SelectObject(dc_, font);
  }
  ~MeasureDc() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The lines as shown: a multi-line edit without ES_AUTOHSCROLL also breaks
// a line that is wider than the text area, after its last blank that fits
// (or inside a word longer than the width).
std::vector<Line> Lines(HWND hwnd, const EditState& s) {
  std::vector<Line> hard = LinesOf(s.text, Multiline(hwnd));
  if (!Multiline(hwnd) || (StyleOf(hwnd) & ES_AUTOHSCROLL)) return hard;
  const RECT area = TextArea(hwnd);
  const int width = area.right - area.left - 1;
  // With no room to wrap in, the hard lines are better than one character per line.
  if (width <= 0) return hard;
  MeasureDc dc(hwnd, FontOf(&s));
  if (!dc.get()) return hard;
  std::vector<Line> lines;
  for (const Line& line : hard) {
    size_t start = line.start;
    // With characters of 10 pixels and a width of 60, "aa bb cc" fits six characters; the blank at
    // index 5 ends the run, giving {0,6} and {6,8}. At least one character is taken per round, so
    // the loop ends even if a single one is too wide.
    while (Extent(dc.get(), s, start, line.end) > width) {
      // The longest run from start that fits.
      size_t fit = start + 1;
      while (fit < line.end && Extent(dc.get(), s, start, fit + 1) <= width) ++fit;
      // Stands when the search below finds no blank, which breaks inside the word.
      size_t cut = fit;
      for (size_t k = fit; k > start; --k) {
        if (s.text[k - 1] == u' ' || s.text[k - 1] == u'\t') {
          cut = k;
          break;
        }
      }
      lines.push_back({start, cut});
      start = cut;
    }
    lines.push_back({start, line.end});
  }
  return lines;
}

int LineHeightOf(HDC dc) {
  TEXTMETRICW tm{};
  // The result is above zero on every path, because callers divide by it.
  if (!dc || !GetTextMetricsW(dc, &tm) || tm.tmHeight <= 0) return 16;
  return tm.tmHeight;
}

// Keeps the caret in view: horizontally for one line, by lines for several.
void ScrollToCaret(HWND hwnd, EditState& s) {
  MeasureDc dc(hwnd, FontOf(&s));
  if (!dc.get()) return;
  const RECT area = TextArea(hwnd);
  const int width = std::max<int>(1, area.right - area.left);
  const auto lines = Lines(hwnd, s);
  const size_t line = LineOf(lines, s.caret);
  const int x = Extent(dc.get(), s, lines[line].start, s.caret);
  // In a width of 100, a caret at 250 sets scrollX to 152 and so shows at 98, two pixels from the
  // right edge.
  if (x - s.scrollX > width - 2) s.scrollX = x - width + 2;
  // Going back, the caret lands a third of the way in, so some text before it is visible: x 50
  // gives scrollX 17.
  if (x < s.scrollX) s.scrollX = std::max(0, x - width / 3);
  if (Multiline(hwnd)) {
    const int rows = std::max(1, static_cast<int>(area.bottom - area.top) / LineHeightOf(dc.get()));
    if (static_cast<int>(line) < s.topLine) s.topLine = static_cast<int>(line);
    if (static_cast<int>(line) >= s.topLine + rows) s.topLine = static_cast<int>(line) - rows + 1;
  }
}

// The character position nearest a client point.
size_t PositionAt(HWND hwnd, EditState& s, POINT pt) {
  MeasureDc dc(hwnd, FontOf(&s));
  const RECT area = TextArea(hwnd);
  const auto lines = Lines(hwnd, s);
  size_t line = 0;
  const int height = LineHeightOf(dc.get());
  if (Multiline(hwnd)) {
    // Division rounds towards zero, so a point 5 pixels above the area would count as row 0. The
    // explicit -1 picks the line before, which lets a drag upwards scroll.
    const int row = pt.y < area.top ? -1 : (pt.y - area.top) / height;
    const long wanted = static_cast<long>(s.topLine) + row;
    line = static_cast<size_t>(std::clamp<long>(wanted, 0, static_cast<long>(lines.size()) - 1));
  }
  // Undoes the x0 of Paint, giving a distance from the line's start.
  const int x = pt.x - area.left - AlignShift(hwnd, dc.get(), s, lines[line], area) + s.scrollX;
  // The boundary between characters nearest the point.
  size_t best = lines[line].start;
  int bestDistance = -1;
  for (size_t pos = lines[line].start; pos <= lines[line].end; ++pos) {
    const int distance = std::abs(Extent(dc.get(), s, lines[line].start, pos) - x);
    // Distances shrink and then grow along the line, so the first growth ends the search. A tie
    // goes to the later boundary: with edges at 0, 10 and 20, x 15 yields the third.
    if (bestDistance >= 0 && distance > bestDistance) break;
    best = pos;
    bestDistance = distance;
  }
  return best;
}

void Paint(HWND hwnd) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  const bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
  const bool enabled = IsWindowEnabled(hwnd);
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    // Read-only and disabled edits ask for the static colours, whose default background is the
    // button face.
    HBRUSH brush = ControlColors(hwnd, dc, readOnly || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    if (DrawsBorder(hwnd)) {
      RECT frame = client;
      SunkenBorder(dc, &frame);
    }
    const RECT area = TextArea(hwnd);
    // Restores font, clipping and background mode when the lambda ends, which is before EndPaint.
    DcState keep(dc, FontOf(s));
    // Keeps text that is scrolled sideways from running over the border.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    SetBkMode(dc, TRANSPARENT);
    // Taken after the parent had its say and before the highlight changes it; each line starts
    // again from this colour.
    const COLORREF ink = GetTextColor(dc);
    const int height = LineHeightOf(dc);
    const auto lines = Lines(hwnd, *s);
    const bool showSel = s->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
    const size_t lo = SelLow(*s);
    const size_t hi = SelHigh(*s);
    int y = area.top;
    if (!Multiline(hwnd)) y = area.top + std::max(0, static_cast<int>(area.bottom - area.top - height) / 2);
    for (size_t i = static_cast<size_t>(std::max(0, s->topLine)); i < lines.size() && y < area.bottom; ++i) {
      const Line& line = lines[i];
      const int x0 = area.left - s->scrollX + AlignShift(hwnd, dc, *s, line, area);
      const std::u16string shown = Shown(*s, s->text.substr(line.start, line.end - line.start));
      SetTextColor(dc, ink);
      TextOutW(dc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
      // The part of the selection on this line: [3,12) on a line [5,9) gives 5 to 9. It is drawn a
      // second time over the highlight bar.
      const size_t a = std::max(lo, line.start);
      const size_t b = std::min(hi, line.end);
      if (showSel && a < b) {
        const int xa = x0 + Extent(dc, *s, line.start, a);
        const int xb = x0 + Extent(dc, *s, line.start, b);
        FillSolid(dc, RECT{xa, y, xb, y + height}, GetSysColor(COLOR_HIGHLIGHT));
        const std::u16string part = Shown(*s, s->text.substr(a, b - a));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(dc, xa, y, part.c_str(), static_cast<int>(part.size()));
      }
      // At a wrap the caret's position lies in two lines; the LineOf test lets one of them draw
      // it.
      if (s->focused && s->caret >= line.start && s->caret <= line.end && LineOf(lines, s->caret) == i) {
        const int xc = x0 + Extent(dc, *s, line.start, s->caret);
        FillSolid(dc, RECT{xc, y, xc + 1, y + height}, GetSysColor(COLOR_WINDOWTEXT));
      }
      y += height;
    }
  });
}

// Shows a change: the parent hears EN_UPDATE with the new text in place,
// the edit repaints, then EN_CHANGE.
void Changed(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The parent may have destroyed the edit while handling EN_UPDATE. The same can happen in
  // EN_CHANGE, so a state reference held by the caller may be gone on return.
  if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

void Store(HWND hwnd, EditState& s) {
  // Goes to DefWindowProcW directly; sending WM_SETTEXT would come back into SetText and reset the
  // selection and undo. TextOf reads this copy.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
}

// Cuts text to what a single line keeps, and applies the case styles.
std::u16string Normalised(HWND hwnd, std::u16string text, bool pasted) {
  const DWORD style = StyleOf(hwnd);
  // A pasted "x\r\ny" becomes "x" in a single-line edit; typed characters skip this cut.
  if (!(style & ES_MULTILINE) && pasted) {
    const size_t stop = text.find_first_of(u"\r\n");
    if (stop != std::u16string::npos) text.resize(stop);
  }
  for (auto& c : text) {
    // Touches ASCII letters only, whose two cases lie 32 apart.
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
  }
  return text;
}

// Replaces the selection by `insert`. What the user puts in is held to
// the limit: whatever does not fit is dropped and the parent hears
// EN_MAXTEXT. Answers whether the text changed.
bool ReplaceSelection(HWND hwnd, std::u16string insert, bool limited) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return false;
  const size_t lo = SelLow(*s);
  const size_t hi = SelHigh(*s);
  bool full = false;
  if (limited) {
    // The selection's own characters free up room: 10 characters with 3 selected and a limit of 12
    // leave room for 5, so an insert of 8 is cut to 5.
    const size_t kept = s->text.size() - (hi - lo);
    const size_t room = kept >= s->limit ? 0 : s->limit - kept;
    if (insert.size() > room) {
      // Here cut is below insert.size(), so the look at insert[cut] further down stays in range.
      size_t cut = room;
      // Never split a CR LF pair or a surrogate pair.
      if (cut > 0 && insert[cut - 1] == u'\r' && insert[cut] == u'\n') --cut;
      if (cut > 0 && insert[cut - 1] >= 0xD800 && insert[cut - 1] <= 0xDBFF) --cut;
      insert.resize(cut);
      full = true;
    }
  }
  // Returns before the undo text is overwritten, so an edit that does nothing costs no undo step.
  // With a selection, an insert cut to nothing still removes it.
  if (insert.empty() && lo == hi) {
    if (full) NotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  s->undoText = s->text;
  s->canUndo = true;
  s->text.replace(lo, hi - lo, insert);
  s->anchor = s->caret = lo + insert.size();
  s->modified = true;
  // Stored before any notification, so a parent that reads the text in EN_UPDATE finds the new
  // one.
  Store(hwnd, *s);
  ScrollToCaret(hwnd, *s);
  Changed(hwnd);
  if (full && IsWindow(hwnd)) NotifyParent(hwnd, EN_MAXTEXT);
  return true;
}

// Clamps both ends to the text and keeps their order, so the caret may lie before the anchor. No
// notification is sent.
void SetSelection(HWND hwnd, EditState& s, size_t anchor, size_t caret) {
  s.anchor = std::min(anchor, s.text.size());
  s.caret = std::min(caret, s.text.size());
  ScrollToCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The character limit is not applied here, and null means empty text. Changed comes last because
// the parent may destroy the window in it.
void SetText(HWND hwnd, EditState& s, LPCWSTR text) {
  s.text = text ? std::u16string(text) : std::u16string();
  if (!Multiline(hwnd)) {
    // A single line shows its text up to the first line break.
    const size_t stop = s.text.find_first_of(u"\r\n");
    if (stop != std::u16string::npos) s.text.resize(stop);
  }
  s.anchor = s.caret = 0;
  s.scrollX = 0;
  s.topLine = 0;
  s.modified = false;
  s.canUndo = false;
  Store(hwnd, s);
  Changed(hwnd);
}

void Copy(HWND hwnd, const EditState& s) {
  const size_t lo = SelLow(s);
  const size_t hi = SelHigh(s);
  // Leaves before the clipboard is emptied, so an empty selection or a password edit doesn't
  // disturb its contents.
  if (lo == hi || s.password) return;
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  const size_t count = hi - lo;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (count + 1) * sizeof(WCHAR));
  if (block) {
    auto* p = static_cast<WCHAR*>(GlobalLock(block));
    if (p) {
      std::copy(s.text.begin() + static_cast<std::ptrdiff_t>(lo), s.text.begin() + static_cast<std::ptrdiff_t>(hi), p);
      p[count] = 0;
      GlobalUnlock(block);
      // On success the system owns the block, so it is freed here only if the call fails.
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

void Paste(HWND hwnd) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (!OpenClipboard(hwnd)) return;
  std::u16string text;
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (block) {
    const SIZE_T bytes = GlobalSize(block);
    const auto* p = static_cast<const WCHAR*>(GlobalLock(block));
    if (p) {
      // The block's size bounds the scan, in case the data has no terminator.
      const size_t most = bytes / sizeof(WCHAR);
      size_t n = 0;
      while (n < most && p[n]) ++n;
      text.assign(p, n);
      GlobalUnlock(block);
    }
  }
  // The text has been copied out by now, and the clipboard is closed before ReplaceSelection
  // notifies the parent, which may want to open it.
  CloseClipboard();
  if (text.empty()) return;
  ReplaceSelection(hwnd, Normalised(hwnd, text, true), true);
}

void Clear(HWND hwnd) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  ReplaceSelection(hwnd, std::u16string(), true);
}

// Swapping makes a second undo a redo: after "ab" became "abc", the first call brings back "ab"
// and the next "abc". The old selection isn't kept, so the caret goes to the end.
void Undo(HWND hwnd, EditState& s) {
  if (!s.canUndo) return;
  std::swap(s.text, s.undoText);
  s.anchor = s.caret = s.text.size();
  s.modified = true;
  Store(hwnd, s);
  ScrollToCaret(hwnd, s);
  Changed(hwnd);
}

void TypeChar(HWND hwnd, WCHAR c) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  const DWORD style = StyleOf(hwnd);
  // These come before the read-only test so that selecting and copying still work there; Paste and
  // Clear test the style themselves.
  switch (c) {
    case 1: SetSelection(hwnd, *s, 0, s->text.size()); return;  // Ctrl+A
    case 3: Copy(hwnd, *s); return;                              // Ctrl+C
    case 22: Paste(hwnd); return;                                // Ctrl+V
    case 24:                                                     // Ctrl+X
      // Copy refuses a password edit, so going on would delete the text without a copy.
      if (s->password) return;
      Copy(hwnd, *s);
      Clear(hwnd);
      return;
    case 26: Undo(hwnd, *s); return;  // Ctrl+Z
    default: break;
  }
  if (style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (c == 8) {
    // With no selection, one is made over the preceding character. At position 4 of "ab\r\n" the
    // anchor goes to 2, so the whole line break is removed.
    if (SelLow(*s) == SelHigh(*s)) {
      if (s->caret == 0) return;
      size_t from = s->caret - 1;
      if (from > 0 && s->text[from] == u'\n' && s->text[from - 1] == u'\r') --from;
      s->anchor = from;
    }
    ReplaceSelection(hwnd, std::u16string(), false);
    return;
  }
  if (c == u'\r' || c == u'\n') {
    // Either key code inserts the full pair, since LinesOf recognises nothing else as a break. A
    // single-line edit ignores it.
    if (style & ES_MULTILINE) ReplaceSelection(hwnd, u"\r\n", true);
    return;
  }
  if (c == u'\t' && (style & ES_MULTILINE)) {
    ReplaceSelection(hwnd, u"\t", true);
    return;
  }
  if (c < 0x20) return;
  // This filters typing; Paste and EM_REPLACESEL don't pass through here.
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(hwnd, Normalised(hwnd, std::u16string(1, c), false), true);
}

void Key(HWND hwnd, WPARAM key) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const auto lines = Lines(hwnd, *s);
  const size_t line = LineOf(lines, s->caret);
  size_t caret = s->caret;
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses a selection to the end it points at instead of
      // moving on.
      if (!shift && SelLow(*s) != SelHigh(*s)) {
        caret = SelLow(*s);
      } else if (caret > 0) {
        --caret;
        // Steps over a CR LF as one: in "ab\r\ncd" Left goes from 4 to 2, and Right from 2 to 4.
        if (caret > 0 && s->text[caret] == u'\n' && s->text[caret - 1] == u'\r') --caret;
      }
      break;
    case VK_RIGHT:
      if (!shift && SelLow(*s) != SelHigh(*s)) {
        caret = SelHigh(*s);
      } else if (caret < s->text.size()) {
        ++caret;
        if (caret < s->text.size() && s->text[caret - 1] == u'\r' && s->text[caret] == u'\n') ++caret;
      }
      break;
    case VK_HOME: caret = control ? 0 : lines[line].start; break;
    case VK_END: caret = control ? s->text.size() : lines[line].end; break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multiline(hwnd)) return;
      // The column counts characters and is not remembered. From column 7, passing through a line
      // of 3 characters leaves the caret at column 3 on the line after.
      const size_t column = caret - lines[line].start;
      size_t target = line;
      if (key == VK_UP && line > 0) target = line - 1;
      if (key == VK_DOWN && line + 1 < lines.size()) target = line + 1;
      caret = std::min(lines[target].start + column, lines[target].end);
      break;
    }
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) return;
      // Shift+Delete is the cut key.
      if (shift) {
        if (!s->password) Copy(hwnd, *s);
        Clear(hwnd);
        return;
      }
      // As with backspace, a selection is made first, here forwards and over a whole CR LF.
      if (SelLow(*s) == SelHigh(*s)) {
        if (s->caret >= s->text.size()) return;
        size_t to = s->caret + 1;
        if (s->text[s->caret] == u'\r' && to < s->text.size() && s->text[to] == u'\n') ++to;
        s->anchor = to;
      }
      ReplaceSelection(hwnd, std::u16string(), false);
      return;
    case VK_INSERT:
      if (control) Copy(hwnd, *s);
      if (shift) Paste(hwnd);
      return;
    default: return;
  }
  // With Shift the anchor stays and the selection grows; otherwise both ends meet at the new
  // caret.
  SetSelection(hwnd, *s, shift ? s->anchor : caret, caret);
}

LRESULT DialogCode(HWND hwnd, LPARAM lParam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!Multiline(hwnd)) return code;
  code |= DLGC_WANTALLKEYS;
  // lParam may be null when the dialog asks in general rather than about one message.
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (m && m->message == WM_KEYDOWN) {
    // Escape, Tab and (without ES_WANTRETURN) Enter stay with the dialog.
    if (m->wParam == VK_ESCAPE || m->wParam == VK_TAB) code &= ~DLGC_WANTALLKEYS;
    if (m->wParam == VK_RETURN && !(StyleOf(hwnd) & ES_WANTRETURN)) code &= ~DLGC_WANTALLKEYS;
  }
  return code;
}

LRESULT GetLine(HWND hwnd, const EditState& s, WPARAM index, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out) return 0;
  const auto lines = Lines(hwnd, s);
  if (index >= lines.size()) return 0;
  // The first word of the buffer holds its size in characters.
  const size_t room = static_cast<WORD>(out[0]);
  // The size was read from the buffer beforehand, because the copy overwrites that word. No
  // terminator is written, so the caller must use the returned count.
  const size_t n = std::min(room, lines[index].end - lines[index].start);
  std::copy_n(s.text.begin() + static_cast<std::ptrdiff_t>(lines[index].start), n, out);
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateForMessage<EditState>(hwnd, msg);
  // Null also on WM_NCDESTROY, when the state has just been dropped and the default handling
  // finishes the job.
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_NCCREATE: {
      result = DefWindowProcW(hwnd, msg, wParam, lParam);
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // A first character of 0xFFFF marks a resource ordinal, not text.
      if (cs && cs->lpszName && cs->lpszName[0] != 0xFFFF) s->text = cs->lpszName;
      if (!Multiline(hwnd)) {
        const size_t stop = s->text.find_first_of(u"\r\n");
        if (stop != std::u16string::npos) s->text.resize(stop);
      }
      if (StyleOf(hwnd) & ES_PASSWORD) s->password = u'*';
      // Overwrites what DefWindowProcW kept from the creation call with the trimmed text; nobody
      // is notified during creation.
      Store(hwnd, *s);
      return result;
    }
    case WM_PAINT: Paint(hwnd); return 0;
    // Paint fills the whole client area, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DialogCode(hwnd, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminator: a buffer of 5 receives 4 characters and the null.
      const size_t n = std::min<size_t>(s->text.size(), wParam - 1);
      std::copy_n(s->text.begin(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT: SetText(hwnd, *s, reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case WM_CHAR: TypeChar(hwnd, static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN: Key(hwnd, wParam); return 0;
    case WM_COPY: Copy(hwnd, *s); return 0;
    case WM_CUT:
      if (!s->password) Copy(hwnd, *s);
      Clear(hwnd);
      return 0;
    case WM_PASTE: Paste(hwnd); return 0;
    case WM_CLEAR: Clear(hwnd); return 0;
    case WM_UNDO:
    case EM_UNDO: Undo(hwnd, *s); return s->canUndo;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus delivers its messages at once, and a parent handling EN_SETFOCUS may destroy the
      // edit, so the state is looked up again.
      s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      const size_t pos = PositionAt(hwnd, *s, PointOf(lParam));
      SetSelection(hwnd, *s, (wParam & MK_SHIFT) ? s->anchor : pos, pos);
      s->dragging = true;
      // Moves outside the window keep arriving, which lets a drag scroll the text.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const size_t pos = PositionAt(hwnd, *s, PointOf(lParam));
        SetSelection(hwnd, *s, s->anchor, pos);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED back here.
        s->dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: s->dragging = false; return 0;
    case WM_LBUTTONDBLCLK: {
      // A word: the run of characters that are not blanks around the point.
      size_t pos = PositionAt(hwnd, *s, PointOf(lParam));
      // In "one two", position 5 grows to 4 and 7. Between two blanks the selection stays empty.
      size_t a = pos;
      size_t b = pos;
      auto blank = [](WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
      while (a > 0 && !blank(s->text[a - 1])) --a;
      while (b < s->text.size() && !blank(s->text[b])) ++b;
      SetSelection(hwnd, *s, a, b);
      return 0;
    }
    case EM_GETSEL: {
      const size_t lo = SelLow(*s);
      const size_t hi = SelHigh(*s);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(lo);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(hi);
      // Positions over 16 bits don't fit the packed result, so it is -1 and the pointers carry the
      // full values.
      return (lo > 0xFFFF || hi > 0xFFFF) ? -1 : MAKELRESULT(static_cast<WORD>(lo), static_cast<WORD>(hi));
    }
    case EM_SETSEL: {
      // Narrowing to LONG lets -1 be recognised however the sender widened it. Start 0 with end -1
      // selects everything, and start -1 drops the selection at the caret.
      const auto start = static_cast<LONG>(wParam);
      const auto end = static_cast<LONG>(lParam);
      if (start == -1) {
        SetSelection(hwnd, *s, s->caret, s->caret);
        return 0;
      }
      const size_t size = s->text.size();
      const size_t a = start < 0 ? size : std::min<size_t>(static_cast<size_t>(start), size);
      const size_t b = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
      SetSelection(hwnd, *s, a, b);
      return 0;
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      ReplaceSelection(hwnd, Normalised(hwnd, text ? std::u16string(text) : std::u16string(), true), true);
      return 0;
    }
    case EM_LIMITTEXT:
      // A limit below the present length cuts nothing; ReplaceSelection then just finds no room.
      s->limit = wParam == 0 ? kNoLimit : static_cast<size_t>(std::min<WPARAM>(wParam, kNoLimit));
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR: {
      s->password = static_cast<WCHAR>(wParam);
      const DWORD style = StyleOf(hwnd);
      // Keeps the style bit in step with the field, as drawing and copying go by the field.
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(s->password ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return s->password;
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case EM_CANUNDO: return s->canUndo;
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = false;
      s->undoText.clear();
      return 0;
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      // Read-only lives in the window style alone, so the next StyleOf test sees the change.
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(Lines(hwnd, *s).size());
    case EM_LINEINDEX: {
      const auto lines = Lines(hwnd, *s);
      const auto index = static_cast<LONG>(wParam);
      // A negative index means the caret's line; one past the last line answers -1.
      const size_t line = index < 0 ? LineOf(lines, s->caret) : static_cast<size_t>(index);
      return line < lines.size() ? static_cast<LRESULT>(lines[line].start) : -1;
    }
    case EM_LINEFROMCHAR: {
      const auto lines = Lines(hwnd, *s);
      const auto index = static_cast<LONG>(wParam);
      return static_cast<LRESULT>(LineOf(lines, index < 0 ? s->caret : static_cast<size_t>(index)));
    }
    case EM_LINELENGTH: {
      const auto lines = Lines(hwnd, *s);
      const auto index = static_cast<LONG>(wParam);
      // The argument is a character position, not a line number; a negative one means the caret's
      // line.
      const size_t line = LineOf(lines, index < 0 ? s->caret : static_cast<size_t>(index));
      return static_cast<LRESULT>(lines[line].end - lines[line].start);
    }
    case EM_GETLINE: return GetLine(hwnd, *s, wParam, lParam);
    case EM_SCROLLCARET: ScrollToCaret(hwnd, *s); InvalidateRect(hwnd, nullptr, FALSE); return TRUE;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = TextArea(hwnd);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
