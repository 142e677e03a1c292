// Popup menus: menus made from the menu templates of a module's resource
// table, their items' enabled state and the modal TrackPopupMenu, whose
// choice the scripted user makes. A menu handle is never reused; a
// sub-menu belongs to its parent and goes with it.
#include <map>
#include <memory>
#include <mutex>

#include "../module_table.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui_script.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// A template deeper or longer than this is damaged data, not a menu. The
// items of a whole template are bounded too: sub-menus may share their item
// arrays, so depth and length alone still let a template make 256^8 menus.
constexpr int kMaxDepth = 8;
constexpr UINT kMaxItems = 256;
constexpr UINT kMaxTemplateItems = 1024;
constexpr size_t kMaxText = 256;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR;

struct MenuItem {
  UINT id = 0;
  UINT state = 0;
  std::u16string text;
  HMENU sub = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct Menus {
  std::mutex lock;
  std::map<HMENU, Menu> live;
  uintptr_t next = 0x7A000000;
};
Menus& M() {
  static Menus* m = new Menus();
  return *m;
}

// Under the lock: the menu of a handle, or null (ERROR_INVALID_MENU_HANDLE).
Menu* Lookup(HMENU h) {
  auto it = M().live.find(h);
  if (it == M().live.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// Under the lock: a menu of the template's items; null when the template is
// damaged (too deep, too many items). `left` counts down the items the
// whole template may still make.
HMENU Build(const ZeltMenuItemResource* items, UINT count, int depth, UINT* left) {
  if (depth > kMaxDepth || count > kMaxItems || count > *left || (count > 0 && items == nullptr)) return nullptr;
  *left -= count;
  const HMENU h = reinterpret_cast<HMENU>(M().next);
  M().next += 4;
  std::vector<MenuItem> built;
  for (UINT i = 0; i < count; ++i) {
    const ZeltMenuItemResource& r = items[i];
    MenuItem item;
    item.id = r.id;
    item.state = r.flags & kStateBits;
    if (r.text != nullptr) item.text.assign(r.text, StrLenW(r.text, kMaxText));
    if (r.items != nullptr) {
      item.sub = Build(r.items, r.itemCount, depth + 1, left);
      if (item.sub == nullptr) return nullptr;
      item.state |= MF_POPUP;
    }
    built.push_back(std::move(item));
  }
  M().live[h].items = std::move(built);
  return h;
}

void Destroy(HMENU h) {
  auto it = M().live.find(h);
  if (it == M().live.end()) return;
  std::vector<HMENU> subs;
  for (const MenuItem& item : it->second.items) {
    if (item.sub != nullptr) subs.push_back(item.sub);
  }
  M().live.erase(it);
  for (HMENU sub : subs) Destroy(sub);
}

// Under the lock: the item named by command id (searched through the
// sub-menus) or by position.
MenuItem* FindItem(Menu* menu, UINT which, bool byPosition, int depth = 0) {
  if (menu == nullptr || depth > kMaxDepth) return nullptr;
  if (byPosition) return which < menu->items.size() ? &menu->items[which] : nullptr;
  for (MenuItem& item : menu->items) {
    if (item.sub == nullptr && (item.state & MF_SEPARATOR) == 0 && item.id == which) return &item;
  }
  for (MenuItem& item : menu->items) {
    if (item.sub == nullptr) continue;
    auto sub = M().live.find(item.sub);
    if (sub == M().live.end()) continue;
    if (MenuItem* found = FindItem(&sub->second, which, false, depth + 1)) return found;
  }
  return nullptr;
}

const ZeltMenuResource* FindTemplate(HINSTANCE module, LPCWSTR name) {
  return HostFindResourceById(module, name, &ZeltResourceTable::menus, &ZeltResourceTable::menuCount,
                              offsetof(ZeltResourceTable, menus) + sizeof(void*));
}

thread_local bool t_tracking = false;

}  // namespace

bool MenuItemPickable(HMENU menu, int position, UINT* id, std::string* why) {
  std::lock_guard<std::mutex> g(M().lock);
  auto it = M().live.find(menu);
  if (it == M().live.end() || position < 0 || static_cast<size_t>(position) >= it->second.items.size()) {
    *why = "the menu has no such item";
    return false;
  }
  const MenuItem& item = it->second.items[static_cast<size_t>(position)];
  if ((item.state & MF_SEPARATOR) != 0) {
    *why = "the menu item is a separator";
  } else if ((item.state & (MF_GRAYED | MF_DISABLED)) != 0) {
    *why = "the menu item is greyed";
  } else if (item.sub != nullptr) {
    *why = "the menu item opens a sub-menu";
  } else {
    *id = item.id;
    return true;
  }
  return false;
}

}  // namespace zelt_user

using namespace zelt_user;

extern "C" {

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  const ZeltMenuResource* tmpl = zelt_user::FindTemplate(instance, name);
  if (tmpl == nullptr) return nullptr;
  std::lock_guard<std::mutex> g(M().lock);
  const HMENU top = reinterpret_cast<HMENU>(M().next);
  UINT left = kMaxTemplateItems;
  HMENU h = Build(tmpl->items, tmpl->itemCount, 0, &left);
  if (h == nullptr) {
    // What was made of a damaged template goes again.
    for (auto it = M().live.lower_bound(top); it != M().live.end();) it = M().live.erase(it);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  }
  return h;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> g(M().lock);
  Menu* m = Lookup(menu);
  if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

BOOL EnableMenuItem(HMENU menu, UINT which, UINT enable) {
  std::lock_guard<std::mutex> g(M().lock);
  Menu* m = Lookup(menu);
  if (m == nullptr) return -1;
  MenuItem* item = FindItem(m, which, (enable & MF_BYPOSITION) != 0);
  if (item == nullptr) return -1;
  const UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
  item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> g(M().lock);
  if (Lookup(menu) == nullptr) return FALSE;
  Destroy(menu);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  EnsureStarted();
  HostMenuRecord record;
  {
    std::lock_guard<std::mutex> g(M().lock);
    Menu* m = Lookup(menu);
    if (m == nullptr) return FALSE;
    for (const MenuItem& item : m->items) record.items.push_back({item.id, item.state, item.text});
  }
  if (owner == nullptr || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_tracking) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  record.owner = owner;
  record.at = POINT{x, y};
  record.flags = flags;
  const size_t entry = JournalMenu(record);
  t_tracking = true;
  UINT picked = 0;
  {
    HostModalScope scope(HostModalKind::Menu, owner);
    scope.menu = menu;
    HostRunModalLoop(&scope);
    if (scope.picked) picked = static_cast<UINT>(scope.answer);
  }
  t_tracking = false;
  JournalMenuPick(entry, picked);
  if ((flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(picked);
  if (picked != 0 && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(picked), 0), 0);
  return TRUE;
}

}  // extern "C"
