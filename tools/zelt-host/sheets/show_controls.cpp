#include "tools/zelt-host/sheets/show_controls.h"

#include "settings/model/dialog_table.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_binding.h"

int HostShowControls(SettingsInstance* inst, uint16_t pageId, FILE* out) {
  DialogDescriptor* page = DialogFindById(inst, pageId);
  if (inst == nullptr || inst->dialogs == nullptr || page == nullptr) {
    std::fprintf(stderr, "zelt-host: the settings have no page %u\n", pageId);
    return 2;
  }
  PageBindControls(inst, nullptr);
  std::fprintf(out, "page %u %s: %d controls\n", page->dialogId, page->name, page->controlCount);
  std::fprintf(out, "  id     kind  keyword                                         item   code       feature  flags       "
                    "hidden disabled locked\n");
  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* c = &page->controls[i];
    const KeywordEntry* keyword = KeywordFindById(c->keywordId);
    char item[16] = "-";
    char code[24] = "-";
    if (c->item != nullptr) {
      std::snprintf(item, sizeof item, "%u", static_cast<unsigned>(c->item->id));
      // Text and block items answer the address of their bytes: no code.
      const uint32_t type = ItemType(c->item);
      if (type < kItemTypeAnsiTextAlt || type > kItemTypeBlock) {
        std::snprintf(code, sizeof code, "%llu", static_cast<unsigned long long>(CtrlGetValue(inst, c)));
      } else {
        std::snprintf(code, sizeof code, "text");
      }
    }
    const int hidden = CtrlHiddenState(inst, c->node, c->controlId);
    const int disabled = CtrlDisabledState(inst, page, c);
    const int locked = CtrlIsLocked(inst, c);
    std::fprintf(out, "  %-6u %-5u %-47s %-6s %-10s %-8s 0x%08x  %-6d %-8d %d\n", c->controlId, c->kind,
                 keyword != nullptr ? keyword->name : "?", item, code, c->node != nullptr ? "yes" : "-", c->flags,
                 hidden, disabled, locked);
  }
  return 0;
}
