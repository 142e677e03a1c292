// The property-sheet frame of comctl32.dll: page records and handles, the
// modal sheet with its tab control and buttons, the page notifications and
// the frame's messages.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../user/window_internal.h"
#include "../user/window_state.h"
#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"

// A page handle: the host's copy of the caller's record (at least the
// largest known record, more when the caller's record is larger: a page may
// keep its own data after the record and find it again in WM_INITDIALOG).
struct _PSP {
  // The record sits at the start of this buffer, and record() hands out pointers into it that go
  // to page callbacks and page dialogs, so the vector must not be resized once CopyPage has filled
  // it.
  std::vector<unsigned char> bytes;
  PROPSHEETPAGEW* record() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace {

// Records larger than this are refused: nothing the driver builds comes near.
constexpr DWORD kMaxPageRecord = 0x10000;
// The shorter header ends right after pfnCallback. PropertySheetW accepts exactly this size or the
// full structure, and nothing in between.
constexpr DWORD kHeaderV1Size = offsetof(PROPSHEETHEADERW, pfnCallback) + sizeof(void*);
constexpr UINT kMaxPages = 100;

// Frame layout in dialog units.
constexpr SHORT kMargin = 4;
constexpr SHORT kButtonCx = 50;
constexpr SHORT kButtonCy = 14;
constexpr SHORT kButtonGap = 4;
constexpr SHORT kTabExtraCx = 8;   // the tab control's border around a page
constexpr SHORT kTabExtraCy = 20;  // its row of tabs and border

// The buffer is at least as large as the known structure: a shorter record leaves zeros in its
// missing tail fields, and a longer one brings its trailing data along. The source must have
// passed PageSizeOk, because its dwSize decides how many bytes are read.
_PSP* CopyPage(const PROPSHEETPAGEW* src) {
  auto* p = new _PSP();
  p->bytes.assign(std::max<size_t>(src->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(p->bytes.data(), src, src->dwSize);
  return p;
}

bool PageSizeOk(const PROPSHEETPAGEW* p) {
  return p && p->dwSize >= PROPSHEETPAGEW_V1_SIZE && p->dwSize <= kMaxPageRecord;
}

// One page of a running sheet.
struct Page {
  HPROPSHEETPAGE handle = nullptr;
  // Null until the page is first activated; ApplyAll and PressCancel skip pages that never got a
  // window.
  HWND window = nullptr;
  // Set by PSM_CHANGED, cleared by PSM_UNCHANGED and by a successful ApplyAll.
  bool changed = false;
};

// State of one PropertySheetW call, reached from the frame window through DWLP_USER. Pages, titles
// and tabs share one index, so they must stay in the same order. The template points into caption
// and items, so neither may change after BuildFrame has run.
struct Sheet {
  PROPSHEETHEADERW header{};
  std::vector<Page> pages;
  HWND frame = nullptr;
  HWND tab = nullptr;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  HWND apply = nullptr;
  HWND help = nullptr;
  // Stays -1 until the first page window has been made, which is why users of this index test it
  // before they look up a page.
  int current = -1;
  // Set by End. A page can end the sheet from inside a notification, for example by sending
  // PSM_PRESSBUTTON, so callers test this again after Notify returns.
  bool ended = false;
  // 1 after OK and 0 after Cancel; the -1 for a sheet that never came up is produced by RunModal,
  // not stored here.
  INT_PTR result = 0;
  bool applied = false;
  std::u16string caption;
  std::vector<std::u16string> titles;
  std::vector<ZeltDialogItemResource> items;
  ZeltDialogResource tmpl{};
};

// The frames of the sheets running on this thread, innermost last.
thread_local std::vector<HWND> t_frames;

Sheet* SheetOf(HWND frame) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER)); }

// A text given as a string or as a string resource of the module.
std::u16string TextOf(HINSTANCE module, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    LPCWSTR s = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
    // copying it. That text need not be null-terminated, so the returned length has to bound the
    // copy.
    int n = LoadStringW(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), reinterpret_cast<LPWSTR>(&s), 0);
    return n > 0 && s ? std::u16string(s, static_cast<size_t>(n)) : std::u16string();
  }
  return std::u16string(text, StrLenW(text, 1024));
}

// Called twice for a page that gets shown: PropertySheetW measures with it before any window
// exists, and CreatePage builds from it. A page with an in-memory template therefore fails the
// whole sheet before the frame appears.
const ZeltDialogResource* TemplateOf(HPROPSHEETPAGE page) {
  const PROPSHEETPAGEW* r = page->record();
  if (r->dwFlags & PSP_DLGINDIRECT) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return HostFindDialogTemplate(r->hInstance, r->pszTemplate);
}

// Sends a notification to a page and gives its answer (DWLP_MSGRESULT).
LRESULT Notify(Sheet& s, int index, UINT code, LPARAM lParam = 0) {
  HWND page = s.pages[static_cast<size_t>(index)].window;
  // A page without a living window answers 0, which callers read as consent: it neither blocks
  // leaving the page nor refuses an apply.
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s.frame;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  // The structure lives on the stack, which works because SendMessageW returns only after the page
  // has handled it; it could not be posted.
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The rectangle of a page in the frame's client coordinates.
RECT PageRect(const Sheet& s) {
  RECT r{};
  GetClientRect(s.tab, &r);
  SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(s.tab, s.frame, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

// Makes the page's window (on its first activation). False when it cannot.
bool CreatePage(Sheet& s, int index) {
  Page& p = s.pages[static_cast<size_t>(index)];
  if (p.window && IsWindow(p.window)) return true;
  PROPSHEETPAGEW* r = p.handle->record();
  // The PSPCB_CREATE callback can veto the page by returning 0. This happens before the template
  // is looked up, so a vetoed page creates no window.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback && r->pfnCallback(nullptr, PSPCB_CREATE, r) == 0) {
    SetLastError(ERROR_CANCELLED);
    return false;
  }
  const ZeltDialogResource* t = TemplateOf(p.handle);
  if (!t) return false;
  // A page is a control-parent child of the frame, whatever its template says.
  ZeltDialogResource child = *t;
  // WS_VISIBLE is removed so that the page stays hidden until Activate has placed it and sent
  // PSN_SETACTIVE. DS_CONTROL lets the Tab key move between the page's controls and the frame's
  // buttons.
  child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE)) |
                WS_CHILD | DS_CONTROL | DS_3DLOOK;
  // The page receives its copied record as the WM_INITDIALOG parameter, so data stored after the
  // record can be reached from there.
  HWND w = HostCreateDialogFromTemplate(r->hInstance, child, s.frame, r->pfnDlgProc, reinterpret_cast<LPARAM>(r));
  if (!w) return false;
  // The loop of the sheet may have ended while the page initialised.
  if (!IsWindow(s.frame)) return false;
  p.window = w;
  RECT pr = PageRect(s);
  SetWindowPos(w, HWND_TOP, pr.left, pr.top, pr.right - pr.left, pr.bottom - pr.top, SWP_NOACTIVATE);
  return true;
}

// Shows the page `index` (making it first) and sends it PSN_SETACTIVE.
// The page before it is hidden; its PSN_KILLACTIVE is the caller's.
bool Activate(Sheet& s, int index) {
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return false;
  // A failure here leaves s.current and the visible page untouched, so callers can put the tab
  // selection back to s.current.
  if (!CreatePage(s, index)) return false;
  int old = s.current;
  // Updated before the notification so that a page asking for the current page during
  // PSN_SETACTIVE gets itself. TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this
  // does not loop back into FrameProc.
  s.current = index;
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  Notify(s, index, PSN_SETACTIVE);
  if (s.ended) return true;
  HWND w = s.pages[static_cast<size_t>(index)].window;
  // The old page is hidden only now, after the new one was created and notified; activating the
  // page that is already current must not hide it.
  if (old >= 0 && old != index && IsWindow(s.pages[static_cast<size_t>(old)].window))
    ShowWindow(s.pages[static_cast<size_t>(old)].window, SW_HIDE);
  if (IsWindow(w)) {
    ShowWindow(w, SW_SHOW);
    if (HWND first = GetNextDlgTabItem(w, nullptr, FALSE)) SetFocus(first);
  }
  return true;
}

// Leaves the current page for `index`: PSN_KILLACTIVE may keep it.
bool ChangePage(Sheet& s, int index) {
  // Selecting the current page again succeeds without sending it PSN_KILLACTIVE or PSN_SETACTIVE.
  if (index == s.current) return true;
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return false;
  // A nonzero answer means the page refuses to lose activation; the tab control is then set back
  // to match the page still shown.
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) {
    SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
    return false;
  }
  if (!Activate(s, index)) {
    SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
    return false;
  }
  return true;
}

// The flag and result are stored before EndDialog because RunModal's loop watches the flag and
// returns the stored result; RunModal also destroys the frame if it still exists.
void End(Sheet& s, INT_PTR result) {
  s.ended = true;
  s.result = result;
  EndDialog(s.frame, result);
}

// PSN_APPLY to every page made, in page order. False (the sheet stays on
// that page) when one answers PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE.
bool ApplyAll(Sheet& s, BOOL closing) {
  for (size_t i = 0; i < s.pages.size(); ++i) {
    // Pages the user never opened have nothing to save and are not asked.
    if (!s.pages[i].window) continue;
    LRESULT answer = Notify(s, static_cast<int>(i), PSN_APPLY, closing);
    if (s.ended) return false;
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
      // No PSN_KILLACTIVE is sent here: PressOk and PressApply have already had the current page's
      // consent. Pages earlier in the order have already applied by now and are not rolled back.
      if (static_cast<int>(i) != s.current) Activate(s, static_cast<int>(i));
      return false;
    }
  }
  // Reached only when no page refused, so a refused apply keeps the changed marks and the state of
  // the Apply button.
  for (Page& p : s.pages) p.changed = false;
  if (s.apply) EnableWindow(s.apply, FALSE);
  s.applied = true;
  return true;
}

void PressOk(Sheet& s) {
  // The current page gets to validate first; if it refuses, no page sees PSN_APPLY and the sheet
  // stays open.
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) return;
  if (s.ended) return;
  if (ApplyAll(s, TRUE)) End(s, 1);
}

void PressApply(Sheet& s) {
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) return;
  if (!s.ended) ApplyAll(s, FALSE);
}

// Cancel cannot be vetoed: the answers to PSN_RESET are ignored. The loop stops early if a page
// ends the sheet itself, so End is not run a second time.
void PressCancel(Sheet& s) {
  for (size_t i = 0; i < s.pages.size() && !s.ended; ++i)
    if (s.pages[i].window) Notify(s, static_cast<int>(i), PSN_RESET);
  if (!s.ended) End(s, 0);
}

void PressHelp(Sheet& s) {
  if (s.current >= 0) Notify(s, s.current, PSN_HELP);
}

int IndexOfHandle(const Sheet& s, HPROPSHEETPAGE h) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i].handle == h) return static_cast<int>(i);
  return -1;
}

int IndexOfWindow(const Sheet& s, HWND w) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i].window == w) return static_cast<int>(i);
  return -1;
}

// Whether `button` is the frame's and still carries its own id.
bool Owns(HWND button, int id) { return button && GetDlgCtrlID(button) == id; }

// A dialog procedure returns the value of most messages through DWLP_MSGRESULT; its own TRUE only
// says that the message was handled.
INT_PTR Answer(HWND frame, LRESULT value) {
  SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* s = reinterpret_cast<Sheet*>(lParam);
    // Stored first, since every later message finds the sheet through this slot.
    SetWindowLongPtrW(frame, DWLP_USER, lParam);
    s->frame = frame;
    s->tab = GetDlgItem(frame, IDD_PROPSHEET_TABCONTROL);
    s->ok = GetDlgItem(frame, IDOK);
    s->cancel = GetDlgItem(frame, IDCANCEL);
    s->apply = GetDlgItem(frame, IDD_PROPSHEET_APPLYNOW);
    s->help = GetDlgItem(frame, IDHELP);
    if (s->apply) EnableWindow(s->apply, FALSE);
    for (size_t i = 0; i < s->titles.size(); ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = s->titles[i].data();
      SendMessageW(s->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // FALSE keeps the dialog manager from choosing the focus; Activate gives it to the first tab
    // stop of the page.
    return FALSE;
  }
  Sheet* s = SheetOf(frame);
  // Messages that arrive before WM_INITDIALOG have no sheet yet and get default handling.
  if (!s) return FALSE;
  switch (msg) {
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      if (!n || n->hwndFrom != s->tab) return FALSE;
      if (n->code == TCN_SELCHANGING) {
        // A user's tab click arrives in two steps: TRUE here stops the change, otherwise
        // TCN_SELCHANGE follows and activates the new page. ChangePage covers both steps for
        // programmatic changes.
        if (s->current >= 0 && Notify(*s, s->current, PSN_KILLACTIVE) != 0) return Answer(frame, TRUE);
        return Answer(frame, FALSE);
      }
      if (n->code == TCN_SELCHANGE) {
        int index = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        // The tab control has already moved its selection, so a page that cannot be made requires
        // moving it back.
        if (!Activate(*s, index)) SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
        return Answer(frame, 0);
      }
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK && Owns(s->ok, IDOK)) {
        PressOk(*s);
      } else if (id == IDCANCEL && Owns(s->cancel, IDCANCEL)) {
        PressCancel(*s);
      } else if (id == IDD_PROPSHEET_APPLYNOW && Owns(s->apply, IDD_PROPSHEET_APPLYNOW)) {
        PressApply(*s);
      } else if (id == IDHELP && Owns(s->help, IDHELP)) {
        PressHelp(*s);
      } else if (s->current >= 0 && IsWindow(s->pages[static_cast<size_t>(s->current)].window)) {
        // Not a command of the frame: the page that changed a button's id
        // (or put its own controls on the frame) handles it.
        SendMessageW(s->pages[static_cast<size_t>(s->current)].window, WM_COMMAND, wParam, lParam);
      }
      return TRUE;
    }
    case PSM_PRESSBUTTON:
      switch (wParam) {
        case PSBTN_OK: PressOk(*s); break;
        case PSBTN_CANCEL: PressCancel(*s); break;
        case PSBTN_APPLYNOW: PressApply(*s); break;
        case PSBTN_HELP: PressHelp(*s); break;
        default: break;
      }
      return Answer(frame, 0);
    case PSM_CHANGED: {
      int i = IndexOfWindow(*s, reinterpret_cast<HWND>(wParam));
      if (i >= 0) s->pages[static_cast<size_t>(i)].changed = true;
      if (s->apply) EnableWindow(s->apply, TRUE);
      return Answer(frame, 0);
    }
    case PSM_UNCHANGED: {
      int i = IndexOfWindow(*s, reinterpret_cast<HWND>(wParam));
      if (i >= 0) s->pages[static_cast<size_t>(i)].changed = false;
      // Apply is greyed only when no page is still marked. With pages 0 and 2 changed,
      // PSM_UNCHANGED from page 0 leaves it enabled, and the one from page 2 then disables it.
      bool any = std::any_of(s->pages.begin(), s->pages.end(), [](const Page& p) { return p.changed; });
      if (s->apply && !any) EnableWindow(s->apply, FALSE);
      return Answer(frame, 0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(frame, s->current >= 0 ? reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(s->current)].window)
                                           : 0);
    case PSM_GETTABCONTROL: return Answer(frame, reinterpret_cast<LRESULT>(s->tab));
    case PSM_SETCURSEL: {
      // A page handle in lParam takes precedence over the index in wParam. A handle that is not in
      // this sheet becomes -1, which ChangePage rejects once a page is current.
      int index = lParam ? IndexOfHandle(*s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      return Answer(frame, ChangePage(*s, index) ? TRUE : FALSE);
    }
    case PSM_CANCELTOCLOSE:
      if (s->cancel) EnableWindow(s->cancel, FALSE);
      if (s->ok) SetWindowTextW(s->ok, u"Close");
      return Answer(frame, 0);
    case PSM_SETTITLEW: {
      std::u16string t = TextOf(s->header.hInstance, reinterpret_cast<LPCWSTR>(lParam));
      if (wParam & PSH_PROPTITLE) t += u" Properties";
      SetWindowTextW(frame, t.c_str());
      return Answer(frame, 0);
    }
    case WM_HELP: return TRUE;
    default: return FALSE;
  }
}

// Lays out the frame's template around the largest page.
void BuildFrame(Sheet& s, SHORT pageCx, SHORT pageCy) {
  // Sizes grow outwards from the page. A 200 by 150 page gives a 208 by 170 tab control, a frame
  // 216 wide, buttons at y = 4 + 170 + 4 + 2 = 180, and a frame height of 180 + 14 + 4 + 2 = 200.
  const DWORD flags = s.header.dwFlags;
  const SHORT tabCx = static_cast<SHORT>(pageCx + kTabExtraCx);
  const SHORT tabCy = static_cast<SHORT>(pageCy + kTabExtraCy);
  const SHORT frameCx = static_cast<SHORT>(tabCx + 2 * kMargin);
  const SHORT buttonsY = static_cast<SHORT>(kMargin + tabCy + kMargin + 2);
  const SHORT frameCy = static_cast<SHORT>(buttonsY + kButtonCy + kMargin + 2);
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  s.items.push_back({static_cast<WORD>(IDD_PROPSHEET_TABCONTROL), kChild | WS_TABSTOP | WS_CLIPSIBLINGS, 0, kMargin,
                     kMargin, tabCx, tabCy, 0, WC_TABCONTROLW, u""});
  struct Button {
    int id;
    const WCHAR* text;
    bool shown;
  };
  const Button buttons[] = {
      {IDOK, u"OK", true},
      {IDCANCEL, u"Cancel", true},
      {IDD_PROPSHEET_APPLYNOW, u"&Apply", !(flags & PSH_NOAPPLYNOW)},
      {IDHELP, u"Help", (flags & PSH_HASHELP) != 0},
  };
  int shown = 0;
  for (const Button& b : buttons) shown += b.shown ? 1 : 0;
  // The row is right-aligned, so its start depends on how many buttons are shown. With OK and
  // Cancel in a 216-wide frame, x = 216 - 4 - 100 - 4 = 108; Cancel then starts at 162 and ends at
  // 212, one margin from the edge.
  SHORT x = static_cast<SHORT>(frameCx - kMargin - shown * kButtonCx - (shown - 1) * kButtonGap);
  for (const Button& b : buttons) {
    if (!b.shown) continue;
    DWORD style = kChild | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    s.items.push_back({static_cast<WORD>(b.id), style, 0, x, buttonsY, kButtonCx, kButtonCy, 0, u"BUTTON", b.text});
    x = static_cast<SHORT>(x + kButtonCx + kButtonGap);
  }
  s.tmpl.id = 0;
  // WS_VISIBLE is left out so that the frame stays hidden until RunModal has activated the start
  // page.
  s.tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  s.tmpl.exStyle = WS_EX_CONTROLPARENT | ((flags & PSH_NOCONTEXTHELP) ? 0 : WS_EX_CONTEXTHELP);
  s.tmpl.x = 0;
  s.tmpl.y = 0;
  s.tmpl.cx = frameCx;
  s.tmpl.cy = frameCy;
  s.tmpl.pointSize = 8;
  s.tmpl.itemCount = static_cast<WORD>(s.items.size());
  s.tmpl.caption = s.caption.c_str();
  s.tmpl.fontFace = u"MS Shell Dlg";
  // Taken after the last push_back, since growing the vector could move the items and leave this
  // pointer dangling.
  s.tmpl.items = s.items.data();
}

// The modal loop of the sheet, as DialogBoxParamW runs one.
INT_PTR RunModal(Sheet& s) {
  // The caller may pass a child control; its top-level window is the one that has to be disabled
  // while the sheet is up.
  HWND owner = s.header.hwndParent && IsWindow(s.header.hwndParent) ? GetAncestor(s.header.hwndParent, GA_ROOT)
                                                                     : nullptr;
  // Remembers whether this call did the disabling, so that an owner already disabled, perhaps by
  // an outer dialog, is not enabled on return.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  HWND frame = HostCreateDialogFromTemplate(nullptr, s.tmpl, owner, FrameProc, reinterpret_cast<LPARAM>(&s));
  INT_PTR result = -1;
  if (frame) {
    int start = 0;
    if (s.header.dwFlags & PSH_USEPSTARTPAGE) {
      std::u16string want = TextOf(s.header.hInstance, s.header.pStartPage);
      // There is no early exit, so if several pages share the title, the last one wins. Without a
      // match the sheet opens on page 0.
      for (size_t i = 0; i < s.titles.size(); ++i)
        if (s.titles[i] == want) start = static_cast<int>(i);
    } else if (s.header.nStartPage < s.pages.size()) {
      start = static_cast<int>(s.header.nStartPage);
    }
    if (!Activate(s, start)) {
      DWORD err = GetLastError();
      if (IsWindow(frame)) DestroyWindow(frame);
      // The error is read before DestroyWindow can change it, and a zero is replaced so that a
      // result of -1 comes with an error code.
      SetLastError(err ? err : ERROR_CAN_NOT_COMPLETE);
    } else {
      // The start page may already have ended the sheet in PSN_SETACTIVE; then the frame is not
      // shown and the loop below does not run.
      if (!s.ended) ShowWindow(frame, SW_SHOWNORMAL);
      t_frames.push_back(frame);
      {
        HostModalScope scope(HostModalKind::Dialog, frame);
        MSG m;
        while (!s.ended && IsWindow(frame)) {
          if (!GetMessageW(&m, nullptr, 0, 0)) {
            // WM_QUIT was meant for the whole thread, so it is posted again for the outer loop,
            // unless the modal scope reports that it has ended.
            if (!scope.ended()) PostQuitMessage(static_cast<int>(m.wParam));
            break;
          }
          if (!IsDialogMessageW(frame, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
          }
        }
      }
      t_frames.pop_back();
      // A loop ended from outside (the script's end, WM_QUIT) cancels.
      if (!s.ended) PressCancel(s);
      result = s.result;
      if (IsWindow(frame)) DestroyWindow(frame);
    }
  }
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

}  // namespace

extern "C" {

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (!PageSizeOk(page)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  _PSP* p = CopyPage(page);
  PROPSHEETPAGEW* r = p->record();
  // The callback gets the host's copy rather than the caller's record, so changes it makes there
  // are what the sheet later reads.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_ADDREF, r);
  // The counter belongs to the caller and is touched again by DestroyPropertySheetPage, so it must
  // outlive the handle.
  if ((r->dwFlags & PSP_USEREFPARENT) && r->pcRefParent) ++*r->pcRefParent;
  return p;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PROPSHEETPAGEW* r = page->record();
  // The release callback must run before the delete, because the record it receives is part of the
  // handle's own memory.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_RELEASE, r);
  if ((r->dwFlags & PSP_USEREFPARENT) && r->pcRefParent && *r->pcRefParent) --*r->pcRefParent;
  delete page;
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || (header->dwSize != sizeof(PROPSHEETHEADERW) && header->dwSize != kHeaderV1Size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto s = std::make_unique<Sheet>();
  // Only the bytes the caller declared are copied; with the shorter header, the remaining fields
  // keep their zeros from initialisation.
  std::memcpy(&s->header, header, header->dwSize);
  const PROPSHEETHEADERW& h = s->header;
  // This return and the size check above come before any page is taken, so handles passed in
  // remain the caller's.
  if (h.dwFlags & (PSH_WIZARD | PSH_MODELESS)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return -1;
  }
  // The sheet owns the handles it was given, and the copies it makes of
  // records: it destroys them all when it ends, as comctl32 does.
  bool bad = h.nPages == 0 || h.nPages > kMaxPages || !h.ppsp;
  if (!bad) {
    const auto* at = reinterpret_cast<const unsigned char*>(h.ppsp);
    for (UINT i = 0; i < h.nPages; ++i) {
      HPROPSHEETPAGE page = nullptr;
      if (h.dwFlags & PSH_PROPSHEETPAGE) {
        const auto* rec = reinterpret_cast<const PROPSHEETPAGEW*>(at);
        if (!PageSizeOk(rec)) break;
        page = CreatePropertySheetPageW(rec);
        // Steps by the record's own size, not by the structure's, so that records with extra data
        // after them can follow one another in the array.
        at += rec->dwSize;
      } else {
        page = h.phpage[i];
      }
      if (!page) break;
      s->pages.push_back(Page{page});
    }
    // The loop stops at the first bad entry, so a short count marks the failure. Pages gathered up
    // to that point are still destroyed below.
    bad = s->pages.size() != h.nPages;
  }
  INT_PTR result = -1;
  if (bad) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    SHORT cx = 0;
    SHORT cy = 0;
    bool missing = false;
    for (const Page& p : s->pages) {
      const ZeltDialogResource* t = TemplateOf(p.handle);
      const PROPSHEETPAGEW* r = p.handle->record();
      if (!t) {
        missing = true;
        break;
      }
      // Width and height are maximised separately: pages of 200 by 100 and 150 by 180 give a page
      // area of 200 by 180.
      cx = std::max(cx, t->cx);
      cy = std::max(cy, t->cy);
      std::u16string title = (r->dwFlags & PSP_USETITLE) ? TextOf(r->hInstance, r->pszTitle) : std::u16string();
      // The template's caption serves as the tab text when the page sets no title or its title
      // turns out empty.
      if (title.empty() && t->caption) title = std::u16string(t->caption, StrLenW(t->caption, 1024));
      s->titles.push_back(title);
    }
    if (!missing) {
      s->caption = TextOf(h.hInstance, h.pszCaption);
      if (h.dwFlags & PSH_PROPTITLE) s->caption += u" Properties";
      BuildFrame(*s, cx, cy);
      result = RunModal(*s);
    }
  }
  // Saved because the pages' release callbacks run next and may change the last error.
  const DWORD err = GetLastError();
  for (Page& p : s->pages) DestroyPropertySheetPage(p.handle);
  SetLastError(err);
  return result;
}

HRESULT DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  const std::string v = HostGetFact("comctl32.version", "6.0");
  // Only the exact text "5.82" reports 5.82; any other value of the fact reports 6.0.
  info->dwMajorVersion = v == "5.82" ? 5 : 6;
  info->dwMinorVersion = v == "5.82" ? 82 : 0;
  info->dwBuildNumber = 0;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}

}  // extern "C"

HostUiStep HostSheetSelectPage(int index) { return HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, index); }

// The pointer leads into the handle's own buffer and is valid only until the page is destroyed.
const PROPSHEETPAGEW* HostPropSheetPageRecord(HPROPSHEETPAGE page) { return page ? page->record() : nullptr; }

HostUiStep HostSheetPressButton(WPARAM button) {
  // The frame is looked up when the step runs, not when it is built, so the step can be prepared
  // before the sheet is up. The step must run on the sheet's thread, because t_frames is
  // thread-local; with nested sheets it reaches the innermost.
  HostUiStep step = HostUiStep::Check([button] {
    if (t_frames.empty() || !IsWindow(t_frames.back())) {
      zelt_user::ScriptError("a sheet button was pressed with no sheet up");
      return;
    }
    // Posted rather than sent, so the press is handled by the message loop after this step has
    // returned, not inside it.
    PostMessageW(t_frames.back(), PSM_PRESSBUTTON, button, 0);
  });
  step.line = "press " + std::to_string(button);
  return step;
}
