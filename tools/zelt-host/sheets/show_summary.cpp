#include "tools/zelt-host/sheets/show_summary.h"

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/page_binding.h"
#include "ui/features/summary.h"

namespace {

struct ListPage {
  uint16_t control, page;
};
constexpr ListPage kLists[] = {{2248, 1020}, {2148, 1007}, {3086, 4027}};

}  // namespace

int HostShowSummary(SettingsInstance* inst, uint16_t controlId, FILE* out) {
  uint16_t pageId = 0;
  for (const ListPage& l : kLists) {
    if (l.control == controlId) pageId = l.page;
  }
  DialogDescriptor* page = pageId != 0 ? DialogFindById(inst, pageId) : nullptr;
  ControlDescriptor* control = page != nullptr ? DialogFindControlById(inst, page, controlId) : nullptr;
  if (control == nullptr) {
    std::fprintf(stderr, "zelt-host: summary takes 2248, 2148 or 3086\n");
    return 2;
  }
  PageBindControls(inst, nullptr);
  HWND edit = CreateWindowExW(0, WC_EDITW, u"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  control->hwnd = edit;
  SummaryCounts counts;
  BuildSettingsSummary(inst, page, control, &counts);
  std::vector<WCHAR> text(kSummaryListChars + 1, 0);
  GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  control->hwnd = nullptr;
  DestroyWindow(edit);
  std::string shown = HostToUtf8(text.data());
  std::string lines;
  for (char c : shown) {
    if (c != '\r') lines += c;
  }
  std::fprintf(out, "summary of %u (page %u):\n%s\n", controlId, pageId, lines.c_str());
  std::fprintf(out, "left out by table:");
  for (int t = 1; t < kSummaryTables; ++t) std::fprintf(out, " %d:%d", t, counts.leftOut[t]);
  std::fprintf(out, "\n");
  return 0;
}
