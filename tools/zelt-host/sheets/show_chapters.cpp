#include "tools/zelt-host/sheets/show_chapters.h"

#include <memory>

#include "settings/devmode/chapter_module.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "ui/features/chapters.h"
#include "ui/features/colour_matching.h"

int HostShowChapterList(SettingsInstance* inst, const std::u16string& list, uint32_t kind, long maxOverride,
                        FILE* out) {
  std::u16string text = list;
  text.resize(513, u'\0');
  text[512] = u'\0';
  if (ChapterPageCharsBad(text.c_str())) {
    std::fprintf(out, "refused: %u\n", kStringChapterBadChar);
    return 1;
  }
  // The chapter limits and entries as the sheet loads them.
  UcfChapterLoadOnce(inst);
  if (maxOverride >= 0) ItemSetValue(inst, Item::wdmChapterMax, static_cast<uint64_t>(maxOverride));
  auto tables = std::make_unique<ChapterPageTables>();
  const uint32_t max = static_cast<uint32_t>(ItemGetCodeById(inst, Item::wdmChapterMax));
  uint16_t message = 0;
  const int n = ChapterParsePageListText(tables.get(), text.data(), kind, ChapterListCapacity(max), &message);
  if (n < 0) {
    std::fprintf(out, "chapter maximum %u\nrefused: %u\n", max, message);
    return 1;
  }
  SortChapterPages(tables.get(), n, kind);
  std::fprintf(out, "chapter maximum %u\n%s:", max, kind == 3 ? "entries" : "pages");
  for (int i = 0; i < n; ++i) {
    if (kind == 3) {
      std::string t;
      for (const WCHAR* c = tables->texts[i]; *c != 0; ++c) t.push_back(static_cast<char>(*c));
      std::fprintf(out, " %s", t.c_str());
    } else {
      std::fprintf(out, " %d", tables->pages[i]);
    }
  }
  std::fprintf(out, "\n");
  return 0;
}

int HostCmmCheck(const std::u16string& path, FILE* out) {
  const int fault = CmmProfileHeaderFault(path.c_str());
  if (fault == kCmmHeaderPasses) {
    std::fprintf(out, "passes\n");
    return 0;
  }
  if (fault == kCmmHeaderNoFile) {
    std::fprintf(out, "fails: cannot open\n");
  } else {
    const CmmHeaderField& f = CmmHeaderFields()[fault];
    std::fprintf(out, "fails: %s at %u (\"%s\")\n", f.name, f.offset, f.bytes);
  }
  return 1;
}
