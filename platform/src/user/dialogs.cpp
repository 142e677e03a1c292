// The dialog manager: dialogs made from the templates of a module's
// resource table, the modal dialog loop, the default dialog procedure, the
// dialog keys (IsDialogMessageW) and the dialog-item helpers.
#include <algorithm>
#include <cstring>

#include "../module_table.h"
#include "platform/text.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// Turns dialog templates into live windows and runs them. CreateFromTemplate builds a hidden
// dialog, then its controls, and sends WM_INITDIALOG; DialogBoxParamW and CreateDialogParamW both
// go through it and then decide about showing the window. Messages to a dialog reach DefDlgProcW,
// which asks the program's DLGPROC first and supplies the default answers. A modal run is a loop
// that ends once EndDialog sets the ended flag in the shared Window record or the window is gone.
// Window records are looked up under Lock(), and handles are checked again after calls that can
// run program code.
constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxItemText = 1024;
constexpr size_t kMaxClassName = 256;

// The template `name` of a module, or null (ERROR_RESOURCE_NAME_NOT_FOUND).
const ZeltDialogResource* FindTemplate(HINSTANCE module, LPCWSTR name) {
  return HostFindResourceById(module, name, &ZeltResourceTable::dialogs, &ZeltResourceTable::dialogCount,
                              offsetof(ZeltResourceTable, dialogs) + sizeof(void*));
}

// Copies at most max characters, so a template string without a terminator is not read beyond that
// bound. A null pointer gives an empty string.
std::u16string Bounded(const WCHAR* s, size_t max) {
  if (!s) return {};
  return std::u16string(s, StrLenW(s, max));
}

// Measures the font's average letter width and its height, the units dialog coordinates are scaled
// by. If no DC can be made or measuring fails, the answer is 6 by 13.
SIZE BaseUnitsOf(HFONT font) {
  SIZE base{6, 13};
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return base;
  HGDIOBJ old = SelectObject(dc, font);
  static const WCHAR kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE ext{};
  TEXTMETRICW tm{};
  if (GetTextExtentPoint32W(dc, kAlphabet, 52, &ext) && GetTextMetricsW(dc, &tm) && ext.cx > 0 && tm.tmHeight > 0) {
    // The average of 52 letters, rounded to nearest: an extent of 312 gives 312 / 26 = 12, then
    // (12 + 1) / 2 = 6.
    base.cx = (ext.cx / 26 + 1) / 2;
    base.cy = tm.tmHeight;
  }
  // The font must be out of the DC before the DC is deleted, because the caller goes on using it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return base;
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With base 6 by 13, x 7, y 7, cx 50, cy 14 become left 11, top 11, width 75 and height 23. The
// size is scaled apart from the position, so equal controls keep equal pixel sizes wherever they
// stand.
RECT DialogUnitsToPixels(SIZE base, int x, int y, int cx, int cy) {
  int l = MulDiv(x, base.cx, 4);
  int t = MulDiv(y, base.cy, 8);
  return RECT{l, t, l + MulDiv(cx, base.cx, 4), t + MulDiv(cy, base.cy, 8)};
}

// Makes a dialog from its template; the controls in template order.
HWND CreateFromTemplate(HINSTANCE instance, const ZeltDialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  // A count without an item array is refused here, before the loop below indexes the array.
  if (tmpl.itemCount > kMaxItems || (tmpl.itemCount && !tmpl.items)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  bool ownFont = false;
  if ((tmpl.style & DS_SETFONT) && tmpl.fontFace) {
    LOGFONTW lf{};
    // A negative height asks for character height without internal leading. Points become pixels
    // at 96 per inch: 8 points give MulDiv(8, 96, 72) = 11, so lfHeight is -11. A size of 0 counts
    // as 8.
    lf.lfHeight = -MulDiv(tmpl.pointSize ? tmpl.pointSize : 8, 96, 72);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    // One place less than the field holds: the zeroed LOGFONTW then supplies the terminator after
    // the copy.
    std::u16string face = Bounded(tmpl.fontFace, LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(WCHAR));
    // When the font can't be made, the stock font stays in use and ownFont stays false, so the
    // stock object is not deleted with the dialog.
    if (HFONT f = CreateFontIndirectW(&lf)) {
      font = f;
      ownFont = true;
    }
  }
  const SIZE base = BaseUnitsOf(font);
  const bool child = (tmpl.style & WS_CHILD) != 0;
  // The window is made hidden whatever the template says, so that the controls and WM_INITDIALOG
  // are finished before anything appears. The callers look at the template or call ShowWindow
  // themselves.
  DWORD style = tmpl.style & ~WS_VISIBLE;
  DWORD exStyle = tmpl.exStyle | ((tmpl.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  if (tmpl.style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  RECT r = DialogUnitsToPixels(base, tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
  RECT in{};
  POINT at{r.left, r.top};
  {
    // The template gives the client size, but CreateWindowExW takes the outer size. A temporary
    // Window with the same styles yields the frame widths before the real window exists.
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    in = FrameInsets(probe);
    Guard g(Lock());
    Window* o = owner ? Find(owner) : nullptr;
    // A top-level dialog's position counts from the owner's client area, unless DS_ABSALIGN makes
    // it a screen position. A child dialog keeps parent coordinates.
    if (!child && o && !(tmpl.style & DS_ABSALIGN)) {
      POINT origin = ClientOriginScreen(*o);
      at.x += origin.x;
      at.y += origin.y;
    }
    // Centring replaces the position worked out above. It uses the owner's root window, or the
    // whole screen without an owner: a width of 300 on a screen of 1024 gives x = (1024 - 300) / 2
    // = 362.
    if (!child && (tmpl.style & DS_CENTER)) {
      RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (o) area = WindowRectScreen(*Find(RootOf(owner)));
      LONG w = r.right - r.left + in.left + in.right;
      LONG h = r.bottom - r.top + in.top + in.bottom;
      at.x = area.left + ((area.right - area.left) - w) / 2;
      at.y = area.top + ((area.bottom - area.top) - h) / 2;
    }
  }
  std::u16string caption = Bounded(tmpl.caption, kMaxItemText);
  HWND dlg = CreateWindowExW(exStyle, kDialogClassName, caption.c_str(), style, at.x, at.y,
                             (r.right - r.left) + in.left + in.right, (r.bottom - r.top) + in.top + in.bottom,
                             owner, nullptr, instance, nullptr);
  if (!dlg) {
    // No window has taken over the font yet, so it has to be deleted here.
    if (ownFont) DeleteObject(font);
    return nullptr;
  }
  {
    Guard g(Lock());
    Window* w = Find(dlg);
    // From here the window owns the font, and WM_NCDESTROY in DefDlgProcW deletes it. The later
    // failure paths therefore only destroy the dialog.
    w->dialog = true;
    w->font = font;
    w->ownFont = ownFont;
    w->baseUnits = base;
  }
  // The dialog procedure is attached after creation, so the messages sent during CreateWindowExW
  // get the default handling. It is in place before the first control is made, because controls
  // can already send messages to their parent.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  for (size_t i = 0; i < tmpl.itemCount; ++i) {
    const ZeltDialogItemResource& it = tmpl.items[i];
    std::u16string cls = Bounded(it.className, kMaxClassName);
    WCHAR ordinal[3] = {0xFFFF, 0, 0};
    std::u16string text;
    LPCWSTR name = nullptr;
    // A text that begins with 0xFFFF is a resource number in the next character. That pair is
    // passed on as it is, with a terminator, instead of being copied as a string.
    if (it.text && it.text[0] == 0xFFFF) {
      ordinal[1] = it.text[1];
      name = ordinal;
    } else {
      text = Bounded(it.text, kMaxItemText);
      name = text.c_str();
    }
    RECT ir = DialogUnitsToPixels(base, it.x, it.y, it.cx, it.cy);
    // The class is looked up before the control is created, so that a failure can be reported as
    // either an unknown class or a control that could not be made.
    bool known = false;
    {
      Guard g(Lock());
      known = FindClass(instance, cls.c_str()) != nullptr;
    }
    // WS_CHILD is forced on and WS_POPUP off, whatever the template holds. For a child window the
    // menu argument carries the control id, which GetDlgItem later searches for.
    HWND c = known ? CreateWindowExW(it.exStyle, cls.c_str(), name, (it.style | WS_CHILD) & ~WS_POPUP, ir.left,
                                     ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)), instance, nullptr)
                   : nullptr;
    if (!c) {
      // One failed control abandons the whole dialog. The error is set after DestroyWindow, which
      // could otherwise overwrite it.
      DestroyWindow(dlg);
      SetLastError(known ? ERROR_CAN_NOT_COMPLETE : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Creating a control and sending it messages can run program code that destroys the dialog;
    // going on would create children of a dead window.
    if (!IsWindow(dlg)) return nullptr;
  }
  SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  // A nonzero answer to WM_INITDIALOG asks for the default focus; zero means the procedure has
  // placed the focus itself. The control is checked again because the procedure may have destroyed
  // it.
  if (focus && first && IsWindow(first)) SetFocus(first);
  return dlg;
}

// A destroyed window counts as ended too, so the modal loop also stops when the dialog goes away
// without EndDialog.
bool Ended(HWND h) {
  Guard g(Lock());
  Window* w = Find(h);
  return !w || w->ended;
}

// The controls the Tab key visits: children in z-order, with the
// controls of WS_EX_CONTROLPARENT children (property pages) in their place.
void TabOrder(HWND parent, std::vector<HWND>* out) {
  // The children are copied under the lock, and each handle is looked up again below, so a child
  // that has vanished meanwhile is skipped.
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    Window* w = Find(parent);
    if (!w) return;
    kids = w->children;
  }
  for (HWND k : kids) {
    // The guard is still held when TabOrder calls itself, so the lock has to allow re-entry by the
    // same thread.
    Guard g(Lock());
    Window* w = Find(k);
    // A hidden or disabled container is dropped together with everything inside it.
    if (!w || !VisibleChain(*w) || (w->style & WS_DISABLED)) continue;
    if (w->exStyle & WS_EX_CONTROLPARENT)
      TabOrder(k, out);
    else
      out->push_back(k);
  }
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

}  // namespace

bool IsDialogWindow(HWND h) {
  Guard g(Lock());
  Window* w = Find(h);
  return w && w->dialog;
}

LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(h, msg, wParam, lParam);
}

}  // namespace zelt_user

using namespace zelt_user;

extern "C" {

LRESULT DefDlgProcW(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC));
  if (proc) {
    // Cleared before each call, so that a result left by an earlier message is not returned for
    // this one.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(h, msg, wParam, lParam);
    // The procedure may have destroyed the window, in which case its extra data can no longer be
    // read.
    if (!IsWindow(h)) return r;
    if (r) {
      // For most messages a nonzero return just means handled, and the real result is in
      // DWLP_MSGRESULT. For the ones listed here the return value is itself the result, such as a
      // brush or a comparison.
      switch (msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case 0x0039:  // WM_COMPAREITEM
        case 0x002E:  // WM_VKEYTOITEM
        case 0x002F:  // WM_CHARTOITEM
        case 0x0037:  // WM_QUERYDRAGICON
          return r;
        default: return GetWindowLongPtrW(h, DWLP_MSGRESULT);
      }
    }
  }
  switch (msg) {
    // With a procedure that returned zero, the answer FALSE leaves the focus alone. Without a
    // procedure, TRUE lets CreateFromTemplate set it.
    case WM_INITDIALOG: return proc ? FALSE : TRUE;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself for the brush, which gives the program's procedure a chance to
      // colour the background.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(h, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(h)));
      if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
      RECT r{};
      GetClientRect(h, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_SETFONT: {
      Guard g(Lock());
      if (Window* w = Find(h)) w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      Guard g(Lock());
      Window* w = Find(h);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CLOSE:
      // Closing is turned into a posted Cancel command. The window is not destroyed here; the
      // program's WM_COMMAND handling decides what happens.
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      Guard g(Lock());
      Window* w = Find(h);
      return w ? MAKELRESULT(static_cast<WORD>(w->defId), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      Guard g(Lock());
      if (Window* w = Find(h)) w->defId = static_cast<int>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word of lParam means wParam is the window to focus. Otherwise wParam is a
      // direction, nonzero for the previous tab stop.
      HWND target = LOWORD(static_cast<uint64_t>(lParam)) ? reinterpret_cast<HWND>(wParam)
                                                           : GetNextDlgTabItem(h, GetFocus(), wParam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    case WM_NCDESTROY: {
      // The font is taken out of the record under the lock and deleted after the lock is released.
      // Clearing ownFont keeps it from being deleted twice.
      HFONT own = nullptr;
      {
        Guard g(Lock());
        Window* w = Find(h);
        if (w && w->ownFont) {
          own = w->font;
          w->ownFont = false;
          w->font = nullptr;
        }
      }
      if (own) DeleteObject(own);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  EnsureStarted();
  const ZeltDialogResource* tmpl = FindTemplate(instance, name);
  if (!tmpl) return -1;
  HWND owner = nullptr;
  if (parent) {
    Guard g(Lock());
    if (!Get(parent)) return -1;
    // The top-level window is the one disabled, so a control or child passed as parent blocks its
    // entire window.
    owner = RootOf(parent);
  }
  // Remembers whether this call did the disabling. With nested modal dialogs, an owner that was
  // already disabled must stay so when the inner one closes.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  HWND dlg = CreateFromTemplate(instance, *tmpl, owner, proc, param);
  if (!dlg) {
    DWORD err = GetLastError();
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    SetLastError(err);
    return -1;
  }
  // EndDialog may already have been called during WM_INITDIALOG; then the dialog is not shown and
  // the loop below does not start.
  if (!Ended(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  // The result when the window is destroyed, or the loop is left, without EndDialog.
  INT_PTR result = IDCANCEL;
  {
    HostModalScope scope(HostModalKind::Dialog, dlg);
    MSG m;
    while (!Ended(dlg)) {
      if (!GetMessageFor(&m, nullptr, 0, 0, &scope)) {
        if (!scope.ended()) PostQuitMessage(static_cast<int>(m.wParam));  // a real WM_QUIT goes on outwards
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    Guard g(Lock());
    // The result lives in the window record, so it is read before DestroyWindow below.
    if (Window* w = Find(dlg); w && w->ended && !w->destroying) result = w->result;
  }
  // The owner is enabled before the dialog is destroyed, since a disabled window can't take the
  // activation back.
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  return result;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  EnsureStarted();
  const ZeltDialogResource* tmpl = FindTemplate(instance, name);
  if (!tmpl) return nullptr;
  if (parent) {
    Guard g(Lock());
    if (!Get(parent)) return nullptr;
  }
  HWND dlg = CreateFromTemplate(instance, *tmpl, parent, proc, param);
  // A modeless dialog is shown only if its template has WS_VISIBLE; otherwise the caller has to
  // show it.
  if (dlg && (tmpl->style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

// Only marks the dialog and hides it. The loop in DialogBoxParamW notices the mark, fetches the
// result and destroys the window; a modeless dialog stays alive but hidden.
BOOL EndDialog(HWND h, INT_PTR result) {
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    w->ended = true;
    w->result = result;
  }
  ShowWindow(h, SW_HIDE);
  return TRUE;
}

BOOL MapDialogRect(HWND h, LPRECT r) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w || !r) return FALSE;
  // Base units are filled in by CreateFromTemplate, so a window not marked as a dialog has none to
  // scale by.
  if (!w->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  r->left = MulDiv(r->left, w->baseUnits.cx, 4);
  r->right = MulDiv(r->right, w->baseUnits.cx, 4);
  r->top = MulDiv(r->top, w->baseUnits.cy, 8);
  r->bottom = MulDiv(r->bottom, w->baseUnits.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  // Measured on the first call and kept for the rest of the process.
  static const SIZE base = BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dlg, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int max) {
  // Emptied first, so the caller finds an empty string even when there is no such control.
  if (buf && max > 0) buf[0] = 0;
  HWND item = GetDlgItem(dlg, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buf, max)) : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  WCHAR buf[16];
  // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
  // Both forms fit the 16 characters.
  if (isSigned)
    StrFormatW(buf, 16, u"%d", static_cast<int>(value));
  else
    StrFormatW(buf, 16, u"%u", value);
  return SetDlgItemTextW(dlg, id, buf);
}

// Reads a whole number with optional spaces around it. Other text, a missing control or a value
// out of range gives 0 with *ok FALSE, so ok is the way to tell a failure from a real 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextW(dlg, id, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool negative = false;
  if (isSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + static_cast<uint64_t>(*p++ - u'0');
    // Checked after every digit, which keeps v below 2^32 before the next multiplication, so the
    // 64-bit value can't overflow however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
  if (isSigned && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (ok) *ok = TRUE;
  return negative ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND item = GetDlgItem(dlg, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!IsWindow(dlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Both ends are included, and ids without a control are passed over. If check lies outside the
  // range, the whole group ends up unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND item = GetDlgItem(dlg, id)) SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  {
    Guard g(Lock());
    if (!Get(dlg)) return nullptr;
  }
  std::vector<HWND> order;
  TabOrder(dlg, &order);
  std::vector<HWND> stops;
  for (HWND h : order)
    if (StyleOf(h) & WS_TABSTOP) stops.push_back(h);
  if (stops.empty()) return ctl;
  auto at = ctl ? std::find(order.begin(), order.end(), ctl) : order.end();
  // A null control, or one that is hidden or disabled and so not in the order, starts from the
  // end: the first stop going forward, the last going back.
  if (at == order.end()) return previous ? stops.back() : stops.front();
  const size_t n = order.size();
  size_t i = static_cast<size_t>(at - order.begin());
  // Walks the full order, so a control without WS_TABSTOP still has a position to start from.
  // Adding n keeps the backward index from wrapping below zero: n 4, i 0, step 1 gives 3. The last
  // step comes back to ctl itself.
  for (size_t step = 1; step <= n; ++step) {
    size_t j = previous ? (i + n - step) % n : (i + step) % n;
    if (StyleOf(order[j]) & WS_TABSTOP) return order[j];
  }
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> siblings;
  {
    Guard g(Lock());
    if (!Get(dlg)) return nullptr;
    Window* c = Find(ctl);
    // The group is searched among the control's own siblings, so a control on a nested page moves
    // within that page.
    Window* p = c ? Find(c->parent) : Find(dlg);
    if (!p) return nullptr;
    siblings = p->children;
  }
  if (siblings.empty()) return nullptr;
  auto at = std::find(siblings.begin(), siblings.end(), ctl);
  if (at == siblings.end()) return siblings.front();
  size_t i = static_cast<size_t>(at - siblings.begin());
  // A group runs from a WS_GROUP control up to the next one. With WS_GROUP at 2 and 5 and the
  // control at 4, start is 2, end is 5 and n is 3, so going forward gives 2 + (2 + 1) % 3 = 2, the
  // start of the group again.
  size_t start = i;
  while (start > 0 && !(StyleOf(siblings[start]) & WS_GROUP)) --start;
  size_t end = i + 1;
  while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP)) ++end;
  const size_t n = end - start;
  for (size_t step = 1; step < n; ++step) {
    size_t j = start + (previous ? (i - start + n - step) % n : (i - start + step) % n);
    DWORD s = StyleOf(siblings[j]);
    if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return siblings[j];
  }
  return ctl;
}

BOOL IsDialogMessageW(HWND dlg, LPMSG m) {
  if (!m || !IsWindow(dlg)) return FALSE;
  // Messages for windows outside the dialog are left to the caller's own dispatch.
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  auto dlgCode = [&](HWND h) {
    // The message goes along, so that a control can decide by the key in question.
    return SendMessageW(h, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
  };
  if (m->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    LRESULT code = dlgCode(m->hwnd);
    // A control that wants the keys itself skips the dialog handling and gets the message through
    // the normal dispatch at the end.
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      switch (static_cast<int>(m->wParam)) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dlg, focus, shift ? TRUE : FALSE)) {
            SetFocus(next);
            // Tabbing into an edit control selects its whole text.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
          }
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          const bool back = m->wParam == static_cast<WPARAM>(VK_LEFT) || m->wParam == static_cast<WPARAM>(VK_UP);
          HWND next = GetNextDlgGroupItem(dlg, focus, back ? TRUE : FALSE);
          if (next && next != focus) {
            SetFocus(next);
            // Arrow keys in a radio group also click the button they land on, so focus and choice
            // move together.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          // The focused push button wins, then the default id the dialog reports, then IDOK.
          int id = IDOK;
          if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
            if (HIWORD(static_cast<uint64_t>(def)) == DC_HASDEFID) id = LOWORD(static_cast<uint64_t>(def));
          }
          HWND button = GetDlgItem(dlg, id);
          if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_F1: {
          // Help for the control with the focus: WM_HELP goes to it and, by
          // the default procedure, on to its parents.
          HWND about = focus ? focus : dlg;
          HELPINFO hi{};
          hi.cbSize = sizeof hi;
          hi.iContextType = HELPINFO_WINDOW;
          hi.iCtrlId = GetDlgCtrlID(about);
          hi.hItemHandle = about;
          hi.dwContextId = 0;
          GetCursorPos(&hi.MousePos);
          SendMessageW(about, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
          return TRUE;
        }
        case VK_ESCAPE:
          SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
          return TRUE;
        default: break;
      }
    }
  } else if (m->message == WM_CHAR) {
    LRESULT code = dlgCode(m->hwnd);
    // Enter, Escape and Tab characters are swallowed unless the control asked for characters.
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) &&
        (m->wParam == 13 || m->wParam == 27 || m->wParam == 9))
      return TRUE;
  }
  // The remaining messages are dispatched here and TRUE is returned, so a caller must not dispatch
  // them a second time.
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}

}  // extern "C"

const ZeltDialogResource* HostFindDialogTemplate(HINSTANCE module, LPCWSTR name) {
  EnsureStarted();
  return FindTemplate(module, name);
}

// The dialog comes back hidden even if the template has WS_VISIBLE; showing it is up to the
// caller.
HWND HostCreateDialogFromTemplate(HINSTANCE instance, const ZeltDialogResource& tmpl, HWND parent, DLGPROC proc,
                                  LPARAM param) {
  EnsureStarted();
  return CreateFromTemplate(instance, tmpl, parent, proc, param);
}
