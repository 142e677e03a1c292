// The document sheet's merge of a devmode file into the sample printer's
// settings, item by item.
#include "tools/zelt-host/settings/show_uimerge.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host.h"
#include "settings/model/condition_eval.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "ui/services/common_block_import.h"
#include "ui/services/devmode_merge_ui.h"

namespace {

// The smallest devmode that reaches the end of the 32 capability bytes. The private part starts
// right after the public part, so both sizes are added to the offset.
constexpr size_t kBlockEnd = kDevmodePublicSize + kPrivCommonCaps + 32;

bool IsText(uint32_t type) { return type == 7 || type == 8 || type == 10 || type == 11; }

// Two id ranges, each with both ends included; the second runs from the first module hook through
// the last core hook. HostPrintChangedItems leaves these ids out of its comparison.
bool Computed(uint32_t id) {
  return (id >= kCondFinishingFirst && id <= kCondFinishingLast) || (id >= kCondModuleHookFirst && id <= kCondCoreHookLast);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, the high half first: the digits at positions 6 and 7, "03", become
// out[3] = 3. The length test comes first and keeps both indexes inside the text. A bad digit
// stops the loop with out partly filled, so out is only of use after true.
bool ParseMembers(const char* text, std::array<uint8_t, kCommonMemberBytes>& out) {
  if (std::strlen(text) != 2 * out.size()) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// An item's value as text in the given settings buffer.
std::string ValueText(SettingsInstance* inst, SettingItem* item, uint8_t* buffer) {
  // ItemGetString and ItemGetValue take the instance, not a buffer, so the instance is pointed at
  // the wanted copy while they run. The old pointer has to be put back before returning, or the
  // instance would keep a pointer into a caller's vector.
  uint8_t* current = inst->buffer;
  inst->buffer = buffer;
  std::string text;
  if (IsText(ItemType(item))) {
    std::vector<WCHAR> chars(ItemLength(item) + 1, 0);
    ItemGetString(inst, item, chars.data());
    text = "\"" + HostToUtf8(chars.data()) + "\"";
  } else {
    text = std::to_string(static_cast<long long>(ItemGetValue(inst, static_cast<uint32_t>(item->id))));
  }
  inst->buffer = current;
  return text;
}

void PrintBytes(FILE* out, const char* what, const uint8_t* bytes) {
  std::fprintf(out, "%s:", what);
  for (int i = 0; i < 32; ++i) std::fprintf(out, " %02x", bytes[i]);
  std::fprintf(out, "\n");
}

}  // namespace

// Works on two copies, reading each item once from before and once from after through ValueText. A
// before that is too short is lengthened with zeros in the caller's own vector, so that reads at
// any item's offset stay inside it.
int HostPrintChangedItems(SettingsInstance* inst, std::vector<uint8_t>& before, FILE* out) {
  std::vector<uint8_t> after(inst->buffer, inst->buffer + kSettingsBufferSize);
  if (before.size() < after.size()) before.resize(after.size(), 0);
  int changed = 0;
  for (uint32_t row = 0; row < inst->itemCount; ++row) {
    SettingItem* item = &inst->items[row];
    const uint32_t id = static_cast<uint32_t>(item->id);
    // An item without an address in the buffer has no stored value to compare.
    if (Computed(id) || id == kItemPointerArray || ItemAddrIn(after.data(), item) == nullptr) continue;
    // The texts are compared, not the raw bytes, so bytes behind a string's terminator do not
    // count as a change.
    const std::string old = ValueText(inst, item, before.data()), now = ValueText(inst, item, after.data());
    if (old == now) continue;
    const WCHAR* name = ItemKeyName(inst, id);
    const std::string label = name != nullptr ? HostToUtf8(name) : "item " + std::to_string(id);
    std::fprintf(out, "  %-32s %s -> %s\n", label.c_str(), old.c_str(), now.c_str());
    ++changed;
  }
  std::fprintf(out, "  (%d items changed)\n", changed);
  return changed;
}

int HostShowUiMerge(SettingsInstance* inst, const std::string& hostFile, const char* members, FILE* out) {
  std::array<uint8_t, kCommonMemberBytes> request{};
  // Checked before the file is opened, so bad digits answer 2 even when the file is missing too.
  if (members != nullptr && !ParseMembers(members, request)) {
    std::fprintf(stderr, "zelt-host: MEMBERS must be 64 hex digits (32 bytes), not \"%s\"\n", members);
    return 2;
  }
  errno = 0;
  std::ifstream in(hostFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", hostFile.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> devmode((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (members != nullptr) {
    // Only a request needs the block; without one a shorter file goes on to the merge as it is.
    if (devmode.size() < kBlockEnd) {
      std::fprintf(stderr, "zelt-host: %s has %zu bytes, no private part to hold the common block\n", hostFile.c_str(),
                   devmode.size());
      return 1;
    }
    // Overwrites whatever the digits gave for byte 1. The request then replaces the member bytes
    // in the copy in memory; the file on disk stays as it was.
    request[1] = kCommonValidMark;
    std::memcpy(devmode.data() + kDevmodePublicSize + kPrivCommonMember, request.data(), request.size());
  }

  // Has to be taken before the merge, which changes inst->buffer in place.
  std::vector<uint8_t> before(inst->buffer, inst->buffer + kSettingsBufferSize);
  if (!DevmodeMergeIncomingUi(inst, devmode.data(), devmode.size(), kMergeDocumentSheet)) {
    std::fprintf(stderr, "zelt-host: the merge failed (no memory)\n");
    return 1;
  }
  std::fprintf(out, "merged %zu devmode bytes from %s with flags 0x%08x%s\n", devmode.size(), hostFile.c_str(),
               kMergeDocumentSheet, members != nullptr ? " and the common block's request" : "");
  HostPrintChangedItems(inst, before, out);
  PrintBytes(out, "members", inst->buffer + kDevmodePublicSize + kPrivCommonMember);
  PrintBytes(out, "capabilities", inst->buffer + kDevmodePublicSize + kPrivCommonCaps);
  return 0;
}
