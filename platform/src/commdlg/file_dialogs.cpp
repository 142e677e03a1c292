// The old-style file dialogs of comdlg32.dll: a dialog from the caller's
// template (or the host's own) with a file-name edit, the file list, the
// folder list from the drive root down and the filter's file types; a
// hook that sees every message first; the chosen names written into the
// caller's buffer, never past it.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../user/window_internal.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

// Runs a modal open or save dialog and hands the answer back through the caller's OPENFILENAMEW.
// Run checks the record, builds a FileDialog on its own stack and passes its address to the window
// as the creation parameter; FileDialogProc files it in g_dialogs at WM_INITDIALOG and finds it
// there for later messages. The controls then change the folder or pattern and call Refresh, while
// Ok turns the edit's text into a new pattern, a new folder or a final answer. An answer goes
// through Finish, which fills the record, and End, which stores result and error. Run turns that
// state into TRUE or FALSE, and CommDlgExtendedError reads the thread's t_error.
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxFilters = 64;
// Compared with the size of the list after each entry, so one huge folder cannot keep the search
// going without end.
constexpr size_t kMaxListed = 4096;

// One per thread, like the last error: CommDlgExtendedError has to be called on the thread that
// ran the dialog. Run clears it at the start, and End overwrites whatever an earlier attempt in
// the same dialog left there.
thread_local DWORD t_error = 0;

// The state of one running dialog. It lives on Run's stack and borrows the caller's record, so
// both must outlast the window.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  DWORD size = 0;  // of the caller's record: fields past it are not touched
  bool save = false;
  std::u16string folder;   // current folder, "C:\" or "C:\a\b"
  std::u16string pattern;  // "*.yst" or "*.yst;*.txt"
  // Pairs of description and pattern in the caller's order. The row number in cmb1 is the index
  // here, and nFilterIndex is that index plus one.
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  // Set by End alone. It stops the loop in RunBuiltIn and tells Run that the dialog ended through
  // this code and not through an EndDialog call made by a hook.
  bool ended = false;
  // 1 once the names are in the caller's buffer, 0 for cancel or a buffer that is too small.
  INT_PTR result = 0;
};

// The dialogs of this process by window (DWLP_USER belongs to the hook).
std::mutex g_lock;
// Holds plain pointers without owning them. An entry is added at WM_INITDIALOG and removed at
// WM_NCDESTROY.
std::map<HWND, FileDialog*> g_dialogs;

// The lock covers the lookup and not the use of the result; the pointer stays good because the
// FileDialog lives until the modal call in Run returns. Null before WM_INITDIALOG and after
// WM_NCDESTROY.
FileDialog* Of(HWND h) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_dialogs.find(h);
  return it == g_dialogs.end() ? nullptr : it->second;
}

// True when the caller's record reaches at least to fieldEnd, the offset just past a field, so
// that the whole field may be read.
bool Has(const FileDialog& d, size_t fieldEnd) { return d.size >= fieldEnd; }
#define OFN_HAS(d, field) Has(d, offsetof(OPENFILENAMEW, field) + sizeof(OPENFILENAMEW::field))

// Copies caller text with max as the limit of the length search, for buffers that may lack a
// terminator; null becomes an empty string.
std::u16string Bounded(LPCWSTR s, size_t max = kMaxText) { return s ? std::u16string(s, StrLenW(s, max)) : u""; }

// "C:\work\sets" -> "C:\", "work", "sets".
std::vector<std::u16string> FolderParts(const std::u16string& folder) {
  std::vector<std::u16string> parts;
  if (folder.size() < 2) return parts;
  parts.push_back(folder.substr(0, 2) + u"\\");
  // Without a backslash after the colon the rest still counts from the root: "C:work" gives "C:\",
  // "work".
  size_t at = folder.size() > 2 && folder[2] == u'\\' ? 3 : 2;
  while (at < folder.size()) {
    size_t end = folder.find(u'\\', at);
    if (end == std::u16string::npos) end = folder.size();
    // Skips empty pieces, so doubled or trailing backslashes add no part: "C:\a\\b\" gives "C:\",
    // "a", "b".
    if (end > at) parts.push_back(folder.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// Rebuilds a path from its first count parts. The root already ends in a backslash, so the
// separator starts with the third part: "C:\", "a", "b" with count 2 gives "C:\a", with count 3
// "C:\a\b".
std::u16string JoinParts(const std::vector<std::u16string>& parts, size_t count) {
  if (parts.empty() || count == 0) return u"C:\\";
  std::u16string s = parts[0];
  for (size_t i = 1; i < count && i < parts.size(); ++i) s += (i > 1 ? u"\\" : u"") + parts[i];
  return s;
}

bool Absolute(const std::u16string& name) {
  return (name.size() >= 2 && name[1] == u':') || (!name.empty() && name[0] == u'\\');
}

// A name typed in the current folder, as a full path with "." and ".." folded.
std::u16string Resolve(const std::u16string& folder, const std::u16string& name) {
  std::u16string full = Absolute(name) ? name : folder + (folder.back() == u'\\' ? u"" : u"\\") + name;
  // A name starting with a backslash takes the drive of the current folder: "\x" in "D:\a" becomes
  // "D:\x".
  if (full.size() >= 1 && full[0] == u'\\') full = folder.substr(0, 2) + full;
  std::vector<std::u16string> parts = FolderParts(full);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && parts[i] == u".") continue;
    if (i > 0 && parts[i] == u"..") {
      // The root stays in place however many ".." follow: "C:\a\..\..\b" gives "C:\b".
      if (out.size() > 1) out.pop_back();
      continue;
    }
    out.push_back(parts[i]);
  }
  return JoinParts(out, out.size());
}

bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Entries of a folder matching one pattern: files or folders.
void ListFolder(const std::u16string& folder, const std::u16string& pattern, bool folders,
                std::vector<std::u16string>* out) {
  std::u16string query = folder + (folder.back() == u'\\' ? u"" : u"\\") + pattern;
  WIN32_FIND_DATAW fd{};
  HANDLE f = FindFirstFileW(query.c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    std::u16string n = Bounded(fd.cFileName, MAX_PATH);
    const bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // In a do-while loop, continue jumps to the condition, so a skipped entry still moves the
    // search on.
    if (n == u"." || n == u".." || dir != folders) continue;
    // Several patterns fill the same list, and a file matching two of them must show once.
    if (std::find(out->begin(), out->end(), n) == out->end()) out->push_back(n);
  } while (out->size() < kMaxListed && FindNextFileW(f, &fd));
  FindClose(f);
}

void FillList(HWND h, int id, UINT reset, UINT add, const std::vector<std::u16string>& rows) {
  HWND c = GetDlgItem(h, id);
  // A caller's template may leave a control out; its list is then just not filled.
  if (!c) return;
  SendMessageW(c, reset, 0, 0);
  for (const auto& r : rows) SendMessageW(c, add, 0, reinterpret_cast<LPARAM>(r.c_str()));
}

// Shows the current folder: its path from the drive root in the folder
// list (the current one selected, its subfolders below it) and the files
// matching the pattern.
void Refresh(HWND h, FileDialog& d) {
  std::vector<std::u16string> parts = FolderParts(d.folder);
  // The path parts come first and the subfolders after them. The lst2 branch of FileDialogProc
  // relies on this order to tell a row that leads up from one that leads down.
  std::vector<std::u16string> rows = parts;
  std::vector<std::u16string> subfolders;
  ListFolder(d.folder, u"*", true, &subfolders);
  std::sort(subfolders.begin(), subfolders.end());
  rows.insert(rows.end(), subfolders.begin(), subfolders.end());
  FillList(h, lst2, LB_RESETCONTENT, LB_ADDSTRING, rows);
  if (HWND c = GetDlgItem(h, lst2)) SendMessageW(c, LB_SETCURSEL, parts.empty() ? 0 : parts.size() - 1, 0);
  std::vector<std::u16string> files;
  size_t at = 0;
  // Cuts the pattern at semicolons: "*.yst;*.txt" gives the pieces at 0 to 5 and 6 to 11, then at
  // becomes 12 and the loop ends. Empty pieces are skipped, so an empty pattern lists no files.
  while (at <= d.pattern.size()) {
    size_t end = d.pattern.find(u';', at);
    if (end == std::u16string::npos) end = d.pattern.size();
    if (end > at) ListFolder(d.folder, d.pattern.substr(at, end - at), false, &files);
    at = end + 1;
  }
  std::sort(files.begin(), files.end());
  FillList(h, lst1, LB_RESETCONTENT, LB_ADDSTRING, files);
  if (HWND c = GetDlgItem(h, stc1)) SetWindowTextW(c, d.folder.c_str());
}

void Init(HWND h, FileDialog& d) {
  std::vector<std::u16string> types;
  for (const auto& f : d.filters) types.push_back(f.first);
  FillList(h, cmb1, CB_RESETCONTENT, CB_ADDSTRING, types);
  // nFilterIndex counts from one and zero means none given. Both 0 and a number past the end, such
  // as 5 with two filters, select the first filter.
  DWORD index = d.ofn->nFilterIndex ? d.ofn->nFilterIndex - 1 : 0;
  if (index >= d.filters.size()) index = 0;
  if (!d.filters.empty()) d.pattern = d.filters[index].second;
  if (HWND c = GetDlgItem(h, cmb1)) SendMessageW(c, CB_SETCURSEL, index, 0);
  if (HWND c = GetDlgItem(h, chx1)) {
    if (d.ofn->Flags & OFN_HIDEREADONLY) ShowWindow(c, SW_HIDE);
    SendMessageW(c, BM_SETCHECK, (d.ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (d.ofn->lpstrTitle) SetWindowTextW(h, Bounded(d.ofn->lpstrTitle).c_str());
  // A name in the caller's buffer starts the edit; a pattern there filters.
  std::u16string start = Bounded(d.ofn->lpstrFile, d.ofn->nMaxFile);
  if (start.find_first_of(u"*?") != std::u16string::npos) d.pattern = start;
  // Must follow the choice of pattern above, since the pattern is what the edit shows when the
  // caller gave no name.
  SetDlgItemTextW(h, edt1, start.empty() ? d.pattern.c_str() : start.c_str());
  Refresh(h, d);
}

// The single way out for OK and Cancel. The state is set before EndDialog because the loop in
// RunBuiltIn and the final test in Run read it, not just the value given to EndDialog.
void End(HWND h, FileDialog& d, INT_PTR result, DWORD error) {
  t_error = error;
  d.ended = true;
  d.result = result;
  EndDialog(h, result);
}

// The chosen names go into the caller's buffer: `text` is the whole
// answer, `offset` where the (first) name starts.
void Finish(HWND h, FileDialog& d, const std::u16string& text, size_t offset, size_t extension,
            const std::u16string& title) {
  OPENFILENAMEW& o = *d.ofn;
  // The terminator needs room too: "C:\a.txt" has 8 characters and needs nMaxFile of 9. The second
  // limit keeps the offsets within the WORD fields of the record.
  if (text.size() + 1 > o.nMaxFile || text.size() > 0xFFFF) {
    // As comdlg32 does: the size needed in the buffer's first character.
    if (o.nMaxFile >= 1) o.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(text.size() + 1, 0xFFFF));
    End(h, d, 0, FNERR_BUFFERTOOSMALL);
    return;
  }
  std::copy(text.begin(), text.end(), o.lpstrFile);
  o.lpstrFile[text.size()] = 0;
  o.nFileOffset = static_cast<WORD>(offset);
  o.nFileExtension = static_cast<WORD>(extension);
  if (o.lpstrFileTitle && o.nMaxFileTitle > 0) {
    // The title is cut to fit, unlike the full path, which fails as a whole when it does not fit.
    size_t n = std::min<size_t>(title.size(), o.nMaxFileTitle - 1);
    std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n), o.lpstrFileTitle);
    o.lpstrFileTitle[n] = 0;
  }
  HWND ro = GetDlgItem(h, chx1);
  // With no check box, or a hidden one, the caller's OFN_READONLY bit stays as it came.
  if (ro && !(o.Flags & OFN_HIDEREADONLY)) {
    if (SendMessageW(ro, BM_GETCHECK, 0, 0) == BST_CHECKED)
      o.Flags |= OFN_READONLY;
    else
      o.Flags &= ~OFN_READONLY;
  }
  End(h, d, 1, 0);
}

// Splits at spaces; a run of spaces yields no empty word.
std::vector<std::u16string> Words(const std::u16string& s) {
  std::vector<std::u16string> w;
  size_t at = 0;
  while (at < s.size()) {
    size_t b = s.find_first_not_of(u' ', at);
    if (b == std::u16string::npos) break;
    size_t e = s.find(u' ', b);
    if (e == std::u16string::npos) e = s.size();
    w.push_back(s.substr(b, e - b));
    at = e;
  }
  return w;
}

void Ok(HWND h, FileDialog& d) {
  WCHAR buf[kMaxText] = {};
  GetDlgItemTextW(h, edt1, buf, static_cast<int>(kMaxText));
  std::u16string text = buf;
  while (!text.empty() && text.back() == u' ') text.pop_back();
  while (!text.empty() && text.front() == u' ') text.erase(0, 1);
  // Nothing typed: the dialog stays open. It also guarantees at least one name below, which
  // names[0] needs.
  if (text.empty()) return;
  if (text.find_first_of(u"*?") != std::u16string::npos) {
    d.pattern = text;
    Refresh(h, d);
    return;
  }
  const bool multi = (d.ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
  // Spaces separate names only under OFN_ALLOWMULTISELECT; otherwise "my file.txt" stays one name.
  std::vector<std::u16string> names = multi ? Words(text) : std::vector<std::u16string>{text};
  if (names.size() == 1) {
    std::u16string full = Resolve(d.folder, names[0]);
    // A folder name is a move, not an answer: the dialog goes there and the edit shows the pattern
    // again.
    if (IsFolder(full)) {
      d.folder = full;
      SetDlgItemTextW(h, edt1, d.pattern.c_str());
      Refresh(h, d);
      return;
    }
    size_t slash = full.rfind(u'\\');
    // Resolve returns a path with a root, so a backslash is found. For "C:\a\b.txt" it is at 4,
    // the name starts at 5 and the extension at 5 + 1 + 1 = 7.
    size_t offset = slash + 1;
    std::u16string name = full.substr(offset);
    // The default extension goes on only when the name has no dot at all. It is added at the end,
    // so offset still holds.
    if (name.find(u'.') == std::u16string::npos && OFN_HAS(d, lpstrDefExt) && d.ofn->lpstrDefExt &&
        d.ofn->lpstrDefExt[0]) {
      full += u"." + Bounded(d.ofn->lpstrDefExt, 16);
      name = full.substr(offset);
    }
    size_t dot = name.rfind(u'.');
    size_t extension = dot == std::u16string::npos ? 0 : offset + dot + 1;
    Finish(h, d, full, offset, extension, name);
    return;
  }
  // Several names of the current folder: "folder name1 name2".
  std::u16string answer = d.folder;
  // "C:\" keeps its backslash because it is the root.
  if (answer.size() > 3 && answer.back() == u'\\') answer.pop_back();
  // The first name follows the folder and one space: in "C:\work a.txt b.txt" the folder has 7
  // characters and the offset is 8.
  const size_t offset = answer.size() + 1;
  for (const auto& n : names) {
    if (n.find(u'\\') != std::u16string::npos || n.find(u':') != std::u16string::npos) {
      // The dialog stays open for another try, and End replaces this error when it closes.
      t_error = FNERR_INVALIDFILENAME;
      return;
    }
    answer += u" " + n;
  }
  Finish(h, d, answer, offset, 0, names[0]);
}

INT_PTR CALLBACK FileDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialog* d = nullptr;
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<FileDialog*>(lParam);
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_dialogs[h] = d;
    }
    // Runs before the hook, so the hook finds the controls filled and can change them. The hook
    // gets the caller's record as lParam, not the FileDialog.
    Init(h, *d);
    if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook)
      return static_cast<INT_PTR>(d->ofn->lpfnHook(h, msg, wParam, reinterpret_cast<LPARAM>(d->ofn)));
    return TRUE;
  }
  d = Of(h);
  // Messages that arrive before WM_INITDIALOG have no state yet and get the default handling.
  if (!d) return FALSE;
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Only the map entry goes; d still points to the live FileDialog, so the hook below sees this
    // last message too.
    g_dialogs.erase(h);
  }
  if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook) {
    // A nonzero answer means the hook has dealt with the message, and the dialog's own handling is
    // skipped.
    if (UINT_PTR r = d->ofn->lpfnHook(h, msg, wParam, lParam)) return static_cast<INT_PTR>(r);
    // The hook may have destroyed the window; nothing below may touch its controls then.
    if (!IsWindow(h)) return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    case IDOK: Ok(h, *d); return TRUE;
    case IDCANCEL: End(h, *d, 0, 0); return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        HWND c = GetDlgItem(h, lst1);
        LRESULT sel = SendMessageW(c, LB_GETCURSEL, 0, 0);
        WCHAR name[MAX_PATH + 1] = {};
        // A negative sel means no selection. The length limit leaves room for the terminator in
        // name.
        if (sel >= 0 && SendMessageW(c, LB_GETTEXTLEN, sel, 0) <= MAX_PATH) {
          SendMessageW(c, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(name));
          SetDlgItemTextW(h, edt1, name);
          if (code == LBN_DBLCLK) Ok(h, *d);
        }
      }
      return TRUE;
    case lst2:
      if (code == LBN_DBLCLK) {
        HWND c = GetDlgItem(h, lst2);
        LRESULT sel = SendMessageW(c, LB_GETCURSEL, 0, 0);
        std::vector<std::u16string> parts = FolderParts(d->folder);
        WCHAR name[MAX_PATH + 1] = {};
        // With the folder "C:\a\b" rows 0 to 2 are the path itself, so row 1 leads up to "C:\a";
        // row 3 and on are subfolders. The parts match the rows shown because each change of
        // folder is followed by Refresh.
        if (sel >= 0 && static_cast<size_t>(sel) < parts.size()) {
          d->folder = JoinParts(parts, static_cast<size_t>(sel) + 1);
        } else if (sel >= 0 && SendMessageW(c, LB_GETTEXTLEN, sel, 0) <= MAX_PATH) {
          SendMessageW(c, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(name));
          d->folder = Resolve(d->folder, name);
        }
        Refresh(h, *d);
      }
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageW(h, cmb1, CB_GETCURSEL, 0, 0);
        if (sel >= 0 && static_cast<size_t>(sel) < d->filters.size()) {
          d->pattern = d->filters[static_cast<size_t>(sel)].second;
          // Written back counting from one, so the caller learns which filter was chosen.
          d->ofn->nFilterIndex = static_cast<DWORD>(sel) + 1;
          SetDlgItemTextW(h, edt1, d->pattern.c_str());
          Refresh(h, *d);
        }
      }
      return TRUE;
    default: return FALSE;
  }
}

// The host's own template, for callers that bring none.
INT_PTR RunBuiltIn(FileDialog& d) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  static const ZeltDialogItemResource kItems[] = {
      {0x442, kChild, 0, 7, 6, 90, 9, 0, u"STATIC", u"File &name:"},
      {static_cast<WORD>(edt1), kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 16, 90, 12, 0, u"EDIT", u""},
      {static_cast<WORD>(lst1), kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 32, 90, 68, 0,
       u"LISTBOX", nullptr},
      {0x443, kChild, 0, 110, 6, 90, 9, 0, u"STATIC", u"&Folders:"},
      {static_cast<WORD>(stc1), kChild, 0, 110, 18, 90, 9, 0, u"STATIC", u""},
      {static_cast<WORD>(lst2), kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 110, 32, 90, 68, 0,
       u"LISTBOX", nullptr},
      {0x441, kChild, 0, 7, 104, 90, 9, 0, u"STATIC", u"List files of &type:"},
      {static_cast<WORD>(cmb1), kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 7, 114, 90, 60, 0,
       u"COMBOBOX", nullptr},
      {IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 208, 6, 50, 14, 0, u"BUTTON", u"OK"},
      {IDCANCEL, kChild | WS_TABSTOP, 0, 208, 24, 50, 14, 0, u"BUTTON", u"Cancel"},
      {static_cast<WORD>(chx1), kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 208, 68, 50, 12, 0, u"BUTTON",
       u"&Read only"},
  };
  ZeltDialogResource t{};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 10;
  t.y = 10;
  t.cx = 265;
  t.cy = 134;
  t.pointSize = 8;
  t.itemCount = sizeof(kItems) / sizeof(kItems[0]);
  t.caption = d.save ? u"Save As" : u"Open";
  t.fontFace = u"MS Shell Dlg";
  t.items = kItems;
  HWND owner = d.ofn->hwndOwner && IsWindow(d.ofn->hwndOwner) ? GetAncestor(d.ofn->hwndOwner, GA_ROOT) : nullptr;
  // An owner that was already disabled is left so, and must not be enabled at the end.
  const bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  HWND dlg = HostCreateDialogFromTemplate(nullptr, t, owner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
  INT_PTR result = -1;
  if (dlg) {
    result = 0;
    ShowWindow(dlg, SW_SHOWNORMAL);
    HostModalScope scope(HostModalKind::Dialog, dlg);
    MSG m;
    while (!d.ended && IsWindow(dlg)) {
      if (!GetMessageW(&m, nullptr, 0, 0)) {
        // WM_QUIT is meant for the loop outside this one, so it is posted again with its exit code
        // unless the scope has ended.
        if (!scope.ended()) PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
  }
  if (dlg) result = d.ended ? d.result : 0;
  // End leaves the loop through d.ended, and quitting leaves it too, so the window may still exist
  // here.
  if (dlg && IsWindow(dlg)) DestroyWindow(dlg);
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  return result;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  t_error = 0;
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    t_error = CDERR_NOHOOK;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.size = ofn->lStructSize;
  d.save = save;
  // The filter: pairs of description and pattern, ending with an empty one.
  if (const WCHAR* f = ofn->lpstrFilter) {
    size_t total = 0;
    // Each round reads two strings: "Text\0*.txt\0\0" moves f by 5 and then by 6, where the empty
    // string ends the list.
    while (*f && d.filters.size() < kMaxFilters && total < kMaxText) {
      std::u16string desc = Bounded(f, kMaxText);
      f += desc.size() + 1;
      std::u16string pattern = Bounded(f, kMaxText);
      f += pattern.size() + 1;
      total += desc.size() + pattern.size() + 2;
      d.filters.emplace_back(desc, pattern);
      // An empty pattern may be the list's end mark; reading on would go past it.
      if (pattern.empty()) break;
    }
  }
  d.pattern = u"*.*";
  std::u16string start = Bounded(ofn->lpstrInitialDir, MAX_PATH);
  std::u16string file = Bounded(ofn->lpstrFile, ofn->nMaxFile);
  // The folder of a given file name counts only without lpstrInitialDir. "C:\a.txt" leaves "C:",
  // which Resolve turns into "C:\".
  if (start.empty() && file.find(u'\\') != std::u16string::npos) start = file.substr(0, file.rfind(u'\\'));
  d.folder = start.empty() ? u"C:\\" : Resolve(u"C:\\", start);
  if (!IsFolder(d.folder)) d.folder = u"C:\\";
  INT_PTR r;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // Looked up first so that a missing template gets its own error and not the general one for
    // -1.
    if (!HostFindDialogTemplate(ofn->hInstance, ofn->lpTemplateName)) {
      t_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    r = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, FileDialogProc,
                        reinterpret_cast<LPARAM>(&d));
  } else {
    r = RunBuiltIn(d);
  }
  if (r == -1) {
    t_error = CDERR_DIALOGFAILURE;
    r = 0;
  }
  // A hook can end the dialog itself with 1 without Finish having filled the buffer, so the value
  // alone is not enough for TRUE.
  return r == 1 && d.ended && d.result == 1 ? TRUE : FALSE;
}

}  // namespace

extern "C" {

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }

DWORD CommDlgExtendedError() { return t_error; }

}  // extern "C"
