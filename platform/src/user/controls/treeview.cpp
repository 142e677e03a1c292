// SysTreeView32: items with text and a parameter under a root, expanded or
// collapsed, one selected. Item handles are never reused by a tree, so a
// handle of a deleted item names nothing.
#include <algorithm>
#include <map>

#include "controls_internal.h"
#include "platform/text.h"

namespace ctl {
namespace {

// Holds the items in one map from key to Node, with their order in vectors of keys: roots for the
// top level and kids in each node. Key 0 means no item, so a parent of 0 marks a root item. Rows
// flattens the open part of the tree into a list, and painting, clicks, keys, the wheel and item
// rectangles work with indices into it, where top is the first row shown. The list is built anew
// for each use, so no cached copy needs refreshing after a change. Insert, Delete, SetItem, Expand
// and Select alter the state and invalidate the window.
constexpr int kIndent = 16;

struct Node {
  std::u16string text;
  LPARAM param = 0;
  // Of these bits TVIS_EXPANDED steers Walk. The tree's selection is kept in TreeState::selected
  // and merged in by GetItem.
  UINT state = 0;
  int children = 0;  // cChildren as given (1 shows a button before the items come)
  uintptr_t parent = 0;
  std::vector<uintptr_t> kids;
};

struct TreeState : ControlState {
  std::map<uintptr_t, Node> nodes;
  std::vector<uintptr_t> roots;
  uintptr_t next = 0x10;  // handles count up from here, never again
  uintptr_t selected = 0;
  int top = 0;            // first visible row
  int indent = kIndent;
  bool focused = false;
};

uintptr_t Key(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }
HTREEITEM Handle(uintptr_t key) { return reinterpret_cast<HTREEITEM>(key); }

// The pointer survives inserting or erasing other items, because std::map does not move its
// elements; it dies only with its own item.
Node* Find(TreeState& s, HTREEITEM item) {
  auto it = s.nodes.find(Key(item));
  return it == s.nodes.end() ? nullptr : &it->second;
}

// parent must be 0 or the key of a live item, as operator[] would otherwise add an empty node
// under that key. The result refers into the tree, so edits through it take effect directly.
std::vector<uintptr_t>& Siblings(TreeState& s, uintptr_t parent) {
  if (parent == 0) return s.roots;
  return s.nodes[parent].kids;
}

struct Visible {
  uintptr_t key;
  int depth;
  // For the lines: whether the item, and each of its ancestors (by depth),
  // has a later sibling.
  std::vector<bool> more;
};

// Goes depth first in sibling order, so an item comes straight before its open descendants. The
// flags are copied for each item and grow by one per level, which makes their size depth + 1. For
// roots A and B with A open over A1, the rows are A {true}, A1 {true, false}, B {false}.
void Walk(const TreeState& s, const std::vector<uintptr_t>& list, int depth, std::vector<bool> more,
          std::vector<Visible>* out) {
  for (size_t i = 0; i < list.size(); ++i) {
    std::vector<bool> mine = more;
    mine.push_back(i + 1 < list.size());
    out->push_back({list[i], depth, mine});
    const Node& n = s.nodes.at(list[i]);
    if ((n.state & TVIS_EXPANDED) && !n.kids.empty()) Walk(s, n.kids, depth + 1, mine, out);
  }
}

std::vector<Visible> Rows(const TreeState& s) {
  std::vector<Visible> rows;
  Walk(s, s.roots, 0, {}, &rows);
  return rows;
}

// The 2 extra pixels leave one above and one below the text, which Paint draws at y + 1.
int RowHeight(HWND hwnd, const TreeState& s) { return LineHeight(hwnd, FontOf(&s)) + 2; }

HTREEITEM Insert(HWND hwnd, TreeState& s, const TVINSERTSTRUCTW* ins) {
  if (!ins) return nullptr;
  uintptr_t parent = 0;
  if (ins->hParent && ins->hParent != TVI_ROOT) {
    if (!Find(s, ins->hParent)) return nullptr;
    parent = Key(ins->hParent);
  }
  Node node;
  const TVITEMW& item = ins->item;
  if ((item.mask & TVIF_TEXT) && item.pszText) node.text.assign(item.pszText, StrLenW(item.pszText, 0x7FFFFFFF));
  if (item.mask & TVIF_PARAM) node.param = item.lParam;
  if (item.mask & TVIF_STATE) node.state = item.state & item.stateMask;
  if (item.mask & TVIF_CHILDREN) node.children = item.cChildren;
  node.parent = parent;
  const uintptr_t key = s.next;
  s.next += 0x10;
  auto& list = Siblings(s, parent);
  size_t at = list.size();
  if (ins->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (ins->hInsertAfter == TVI_SORT) {
    // Goes behind texts that compare less or equal, so equal ones keep their order of insertion: b
    // into a, b, c lands at index 2. The scan stops at the first greater text and so relies on the
    // siblings being sorted already.
    at = 0;
    while (at < list.size() && lstrcmpiW(s.nodes[list[at]].text.c_str(), node.text.c_str()) <= 0) ++at;
  } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
    // A handle that is not among these siblings leaves the new item at the end.
    auto it = std::find(list.begin(), list.end(), Key(ins->hInsertAfter));
    if (it != list.end()) at = static_cast<size_t>(it - list.begin()) + 1;
  }
  s.nodes.emplace(key, std::move(node));
  Siblings(s, parent).insert(Siblings(s, parent).begin() + static_cast<std::ptrdiff_t>(at), key);
  InvalidateRect(hwnd, nullptr, TRUE);
  return Handle(key);
}

// Removes a node and its whole subtree from the map, children first. It does not touch the sibling
// list that holds key, so the caller must unlink it there, as Delete does; a key left behind would
// make nodes.at throw in Walk.
void Erase(TreeState& s, uintptr_t key) {
  auto it = s.nodes.find(key);
  if (it == s.nodes.end()) return;
  const std::vector<uintptr_t> kids = it->second.kids;
  for (uintptr_t kid : kids) Erase(s, kid);
  if (s.selected == key) s.selected = 0;
  s.nodes.erase(key);
}

BOOL Delete(HWND hwnd, TreeState& s, HTREEITEM item) {
  // A null handle empties the whole tree, just as TVI_ROOT does. next is left as it is, so handles
  // from before the clearing stay dead.
  if (!item || item == TVI_ROOT) {
    s.nodes.clear();
    s.roots.clear();
    s.selected = 0;
    s.top = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  Node* node = Find(s, item);
  if (!node) return FALSE;
  auto& list = Siblings(s, node->parent);
  list.erase(std::remove(list.begin(), list.end(), Key(item)), list.end());
  Erase(s, Key(item));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

HTREEITEM Next(TreeState& s, UINT flag, HTREEITEM item) {
  // The root, caret and first-visible queries ignore item, so they are answered before it is
  // looked up.
  if (flag == TVGN_ROOT) return s.roots.empty() ? nullptr : Handle(s.roots.front());
  if (flag == TVGN_CARET) return s.selected ? Handle(s.selected) : nullptr;
  const auto rows = Rows(s);
  if (flag == TVGN_FIRSTVISIBLE) {
    return s.top < static_cast<int>(rows.size()) ? Handle(rows[static_cast<size_t>(s.top)].key) : nullptr;
  }
  Node* node = Find(s, item);
  if (!node) return nullptr;
  const uintptr_t key = Key(item);
  switch (flag) {
    case TVGN_PARENT: return node->parent ? Handle(node->parent) : nullptr;
    case TVGN_CHILD: return node->kids.empty() ? nullptr : Handle(node->kids.front());
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      const auto& list = Siblings(s, node->parent);
      auto it = std::find(list.begin(), list.end(), key);
      if (it == list.end()) return nullptr;
      if (flag == TVGN_NEXT) return it + 1 == list.end() ? nullptr : Handle(*(it + 1));
      return it == list.begin() ? nullptr : Handle(*(it - 1));
    }
    // Visible order crosses levels: with A open over A1 and B after it, the next visible item
    // after A is A1, while TVGN_NEXT gives B. An item under a closed ancestor has no row and gives
    // null.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key != key) continue;
        if (flag == TVGN_NEXTVISIBLE) return i + 1 < rows.size() ? Handle(rows[i + 1].key) : nullptr;
        return i > 0 ? Handle(rows[i - 1].key) : nullptr;
      }
      return nullptr;
    default: return nullptr;
  }
}

BOOL GetItem(TreeState& s, TVITEMW* item) {
  if (!item) return FALSE;
  Node* node = Find(s, item->hItem);
  if (!node) return FALSE;
  if (item->mask & TVIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) StrCopyW(item->pszText, static_cast<size_t>(item->cchTextMax), node->text.c_str());
  }
  if (item->mask & TVIF_PARAM) item->lParam = node->param;
  if (item->mask & TVIF_STATE) {
    const UINT selected = Key(item->hItem) == s.selected ? TVIS_SELECTED : 0;
    // Bits outside stateMask come back as 0, so the caller has to name the ones it wants.
    item->state = (node->state | selected) & item->stateMask;
  }
  if (item->mask & TVIF_CHILDREN) item->cChildren = node->kids.empty() ? node->children : 1;
  return TRUE;
}

BOOL SetItem(HWND hwnd, TreeState& s, const TVITEMW* item) {
  if (!item) return FALSE;
  Node* node = Find(s, item->hItem);
  if (!node) return FALSE;
  if ((item->mask & TVIF_TEXT) && item->pszText) node->text.assign(item->pszText, StrLenW(item->pszText, 0x7FFFFFFF));
  if (item->mask & TVIF_PARAM) node->param = item->lParam;
  // Replaces only the bits named by stateMask: 0x20 with mask 0x10 and new bits 0x10 becomes 0x30.
  if (item->mask & TVIF_STATE) node->state = (node->state & ~item->stateMask) | (item->state & item->stateMask);
  if (item->mask & TVIF_CHILDREN) node->children = item->cChildren;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL Expand(HWND hwnd, TreeState& s, UINT how, HTREEITEM item) {
  Node* node = Find(s, item);
  if (!node) return FALSE;
  const bool open = (node->state & TVIS_EXPANDED) != 0;
  // The action sits in the low two bits, and flags above them are ignored. An item already in the
  // wanted state gives FALSE without a repaint.
  const bool want = (how & 0x3) == TVE_TOGGLE ? !open : (how & 0x3) == TVE_EXPAND;
  if ((how & 0x3) == 0) return FALSE;
  if (want == open) return FALSE;
  node->state = want ? node->state | TVIS_EXPANDED : node->state & ~TVIS_EXPANDED;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

void Paint(HWND hwnd) {
  TreeState* s = StateOf<TreeState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    DcState keep(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(hwnd);
    const int height = RowHeight(hwnd, *s);
    const auto rows = Rows(*s);
    const bool rootButtons = (style & TVS_LINESATROOT) != 0;
    for (size_t i = static_cast<size_t>(std::max(0, s->top)); i < rows.size(); ++i) {
      const int y = static_cast<int>(i - static_cast<size_t>(s->top)) * height;
      if (y >= client.bottom) break;
      const Node& n = s->nodes.at(rows[i].key);
      // The left edge of the label. TVS_LINESATROOT gives root items a column of their own for
      // lines and buttons, so with indent 16 their label starts at 18 instead of 2.
      const int x = 2 + (rows[i].depth + (rootButtons ? 1 : 0)) * s->indent;
      const bool hasKids = !n.kids.empty() || n.children > 0;
      if (style & TVS_HASLINES) {
        // Dotted lines: down each ancestor that has a later sibling, then
        // into this item from above (and on down when a sibling follows).
        const COLORREF dots = GetSysColor(COLOR_BTNSHADOW);
        const int first = rootButtons ? 0 : 1;
        const int mid = y + height / 2;
        for (int d = first; d <= rows[i].depth; ++d) {
          // The middle of the column for level d, which is also the middle of the button box: for
          // a root with its own column and indent 16 this is 2 + 16 - 16 + 7 = 9, and the box runs
          // from 5 to 14.
          const int cx = 2 + (d + (rootButtons ? 1 : 0)) * s->indent - s->indent + 7;
          const bool self = d == rows[i].depth;
          const bool down = rows[i].more[static_cast<size_t>(d)];
          const int y0 = y;
          const int y1 = self ? (down ? y + height : mid) : (down ? y + height : y);
          // Starting on an even y keeps the dots evenly spaced across rows of odd height: a row at
          // y 17 starts at 18.
          for (int yy = y0 + (y0 & 1); yy < y1; yy += 2) SetPixel(dc, cx, yy, dots);
          if (self) {
            for (int xx = cx + 2; xx < x; xx += 2) SetPixel(dc, xx, mid, dots);
          }
        }
      }
      if ((style & TVS_HASBUTTONS) && hasKids && (rows[i].depth > 0 || rootButtons)) {
        const int bx = x - s->indent + 3;
        const int by = y + height / 2 - 4;
        RECT box{bx, by, bx + 9, by + 9};
        // The box is filled after the lines are drawn, so the dots do not show through it.
        FillSolid(dc, box, GetSysColor(COLOR_WINDOW));
        Frame3d(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        FillSolid(dc, RECT{bx + 2, by + 4, bx + 7, by + 5}, GetSysColor(COLOR_WINDOWTEXT));
        if (!(n.state & TVIS_EXPANDED)) FillSolid(dc, RECT{bx + 4, by + 2, bx + 5, by + 7}, GetSysColor(COLOR_WINDOWTEXT));
      }
      SIZE size{};
      GetTextExtentPoint32W(dc, n.text.c_str(), static_cast<int>(n.text.size()), &size);
      RECT label{x, y, x + size.cx + 4, y + height};
      const bool selected = rows[i].key == s->selected && (s->focused || (style & TVS_SHOWSELALWAYS));
      if (selected) FillSolid(dc, label, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      TextOutW(dc, x + 2, y + 1, n.text.c_str(), static_cast<int>(n.text.size()));
    }
  });
}

// key must be 0 or belong to a live item. Only the ancestors are opened; the item's own expanded
// state stays as it was.
void Select(HWND hwnd, TreeState& s, uintptr_t key) {
  if (s.selected == key) return;
  s.selected = key;
  // The ancestors open so the selection can be seen.
  for (uintptr_t up = s.nodes.count(key) ? s.nodes[key].parent : 0; up; up = s.nodes[up].parent) {
    s.nodes[up].state |= TVIS_EXPANDED;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState* s = StateForMessage<TreeState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s = StateOf<TreeState>(hwnd);
      if (!s) return 0;
      const POINT pt = PointOf(lParam);
      const auto rows = Rows(*s);
      const int row = s->top + pt.y / RowHeight(hwnd, *s);
      // pt.y is tested on its own because division truncates towards zero: -3 / 18 is 0 and would
      // hit the top row.
      if (pt.y < 0 || row < 0 || row >= static_cast<int>(rows.size())) return 0;
      const Visible& v = rows[static_cast<size_t>(row)];
      const int x = 2 + (v.depth + ((StyleOf(hwnd) & TVS_LINESATROOT) ? 1 : 0)) * s->indent;
      // A press left of the label, where the lines and button are, toggles the item; one on the
      // label or anywhere to its right selects it. A double click toggles at any x.
      if (pt.x < x || msg == WM_LBUTTONDBLCLK) Expand(hwnd, *s, TVE_TOGGLE, Handle(v.key));
      else Select(hwnd, *s, v.key);
      return 0;
    }
    case WM_KEYDOWN: {
      const auto rows = Rows(*s);
      if (rows.empty()) return 0;
      // Row 0 stands in when nothing is selected or the selection is hidden under a closed item.
      size_t at = 0;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key == s->selected) at = i;
      }
      if (wParam == VK_UP && at > 0) Select(hwnd, *s, rows[at - 1].key);
      else if (wParam == VK_DOWN && at + 1 < rows.size()) Select(hwnd, *s, rows[at + 1].key);
      else if (wParam == VK_RIGHT) Expand(hwnd, *s, TVE_EXPAND, Handle(rows[at].key));
      else if (wParam == VK_LEFT) Expand(hwnd, *s, TVE_COLLAPSE, Handle(rows[at].key));
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<SHORT>(HIWORD(wParam));
      const int count = static_cast<int>(Rows(*s).size());
      // A notch is 120 and moves 3 rows, positive towards the start: 240 from top 10 gives 4. The
      // last row may scroll up to the top edge, and an empty tree gives 0.
      s->top = std::clamp(s->top - (delta / 120) * 3, 0, std::max(0, count - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(hwnd, *s, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return Delete(hwnd, *s, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(*s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_GETITEMW: return GetItem(*s, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return SetItem(hwnd, *s, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->nodes.size());
    case TVM_EXPAND: return Expand(hwnd, *s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM:
      if (wParam != TVGN_CARET) return FALSE;
      if (!lParam) {
        s->selected = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      if (!Find(*s, reinterpret_cast<HTREEITEM>(lParam))) return FALSE;
      Select(hwnd, *s, static_cast<uintptr_t>(lParam));
      return TRUE;
    case TVM_GETINDENT: return s->indent;
    case TVM_SETINDENT:
      s->indent = std::max(4, static_cast<int>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TVM_GETVISIBLECOUNT: {
      RECT rc{};
      GetClientRect(hwnd, &rc);
      return rc.bottom / RowHeight(hwnd, *s);
    }
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return FALSE;
      // The caller passes the item's handle in the first bytes of the same RECT that takes the
      // answer, so it must be read before the RECT is written.
      HTREEITEM item = *reinterpret_cast<HTREEITEM*>(lParam);
      const auto rows = Rows(*s);
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key != Key(item)) continue;
        const int height = RowHeight(hwnd, *s);
        // Negative for rows scrolled off above: row 1 with top 3 and height 18 gives -36. Such a
        // row still succeeds, while an item under a closed ancestor gives FALSE.
        const int y = (static_cast<int>(i) - s->top) * height;
        RECT client{};
        GetClientRect(hwnd, &client);
        const int x = wParam ? 2 + (rows[i].depth + ((StyleOf(hwnd) & TVS_LINESATROOT) ? 1 : 0)) * s->indent : 0;
        *rc = RECT{x, y, client.right, y + height};
        return TRUE;
      }
      return FALSE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
