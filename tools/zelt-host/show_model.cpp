// The host program's view of a model description: it is compiled as the
// driver compiles it, and its features, options, command templates and rule
// blocks are listed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "settings/model/compile_context.h"
#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_compiler.h"

namespace {

// Only the low 12 bits are compared, so a type that carries flags above them still gets its plain
// name; HostShowModel tests kUiIdentity on the unmasked value.
const char* TypeName(uint16_t type) {
  switch (type & 0x0FFF) {
    case kUiPickOne: return "PickOne";
    case kUiPickMany: return "PickMany";
    case kUiBoolean: return "Boolean";
    case kUiNumeric: return "Numeric";
    case kUiString: return "String";
    case kUiPickPage: return "PickPage";
    case kUiPickSlot: return "PickSlot";
    default: return "other";
  }
}

// Guards the cast in HostShowModel: the options of a feature are read as OptionRecord only for
// these four types.
bool HasOptionList(uint16_t type) {
  uint16_t t = type & 0x0FFF;
  return t == kUiPickOne || t == kUiPickMany || t == kUiPickPage || t == kUiPickSlot;
}

template <class T>
int Count(const CompileList<T>& list) {
  int n = 0;
  for (const T* e = list.head; e != nullptr; e = e->next) ++n;
  return n;
}

// A missing template gives -1 and one without nodes gives 0, so the listing can tell "none" from
// "0 nodes".
int CountNodes(const CommandList* list) {
  if (list == nullptr) return -1;
  int n = 0;
  for (const CommandNode* node = list->taken; node != nullptr; node = node->next) ++n;
  return n;
}

}  // namespace

// Compiles a model description file of the host and prints what it holds.
int HostShowModel(const std::string& hostFile) {
  // ModelCompile is given a Windows path, so the host's file is first copied to the place this
  // path maps to.
  std::u16string winPath = u"C:\\Windows\\Temp\\model.zmd";
  std::string target;
  std::error_code ec;
  // The copy runs only once HostMapPath has filled in target. Passing ec makes a failed copy
  // return false instead of throwing, so both failures end in the same message and answer 1.
  if (!HostMapPath(winPath, target) ||
      !std::filesystem::copy_file(hostFile, target, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "zelt-host: cannot read %s\n", hostFile.c_str());
    return 1;
  }
  CompileContext* ctx = ModelCompile(winPath.c_str());
  if (ctx == nullptr) {
    std::fprintf(stderr, "zelt-host: %s does not compile\n", hostFile.c_str());
    return 1;
  }
  const CompileHeader* header = ctx->header;
  std::printf("model description: %s\n", hostFile.c_str());
  std::printf("FileVersion: %s\n", HostToUtf8(header->fileVersion).c_str());
  std::printf("features:\n");
  for (const FeatureNode* f = ctx->features.head; f != nullptr; f = f->next) {
    const KeywordEntry* kw = KeywordFindById(static_cast<uint16_t>(f->keywordId));
    std::printf("  %-32s item %-5u %s", kw ? kw->name : "?", f->itemId, TypeName(f->type));
    if (f->type & kUiIdentity) std::printf(" (identity)");
    std::printf("\n");
    // Later instances of a feature get their heading line only; the options are listed under
    // instance 0.
    if (!HasOptionList(f->type) || f->instance != 0) continue;
    for (const OptionRecord* o = static_cast<const OptionRecord*>(f->options); o != nullptr; o = o->next) {
      // A code without a constant is still listed, by its number and with an empty name.
      const ConstantEntry* c = ConstantFindByCode(f->itemId, static_cast<uint16_t>(o->code));
      std::printf("      option %-6llu %s\n", static_cast<unsigned long long>(o->code), c ? c->name : "");
    }
  }
  struct {
    const char* name;
    const CommandList* list;
  } templates[] = {{"JobStart", header->jobStart}, {"JobEnd", header->jobEnd}, {"DocReset", header->docReset},
                   {"PageStart", header->pageStart}, {"PageEnd", header->pageEnd}};
  std::printf("command templates:\n");
  for (const auto& t : templates) {
    int n = CountNodes(t.list);
    if (n < 0)
      std::printf("  %-10s none\n", t.name);
    else
      std::printf("  %-10s %d nodes\n", t.name, n);
  }
  std::printf("command strings: %d\n", Count(ctx->commandStrings));
  std::printf("rules: %d judges, %d item blocks, %d actions, %d transacts, %d alerts, %d alert actions, %d exclusives\n",
              Count(ctx->judges), Count(ctx->items), Count(ctx->actions), Count(ctx->transacts), Count(ctx->alerts),
              Count(ctx->alertActions), Count(ctx->exclusives));
  // The header, the templates and the counted lists are all reached through ctx, so it is freed
  // only after the last line is printed. The early returns above have no context to free.
  ModelFreeCompileContext(ctx);
  return 0;
}
