/*
 * Turns a setting item's current value into the text a listing prints, choosing the form by the
 * item's type. Names come from a table built from item_names.def, and a text item's name decides
 * whether its contents or just its length is shown.
 */
#include "tools/zelt-host/common/item_shown.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

struct NamedItem {
  uint32_t id;
  const char* name;
};
// Each entry of the included list expands to its id and its name as a string; fromKeyword is
// dropped.
constexpr NamedItem kItemNames[] = {
#define ZELT_ITEM_NAME(name, itemId, fromKeyword) {itemId, #name},
#include "settings/model/item_names.def"
#undef ZELT_ITEM_NAME
};

bool IsTextType(uint32_t type) {
  return type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt || type == kItemTypeWideText ||
         type == kItemTypeWideTextAlt;
}

}  // namespace

const char* HostItemName(uint32_t id) {
  for (const NamedItem& n : kItemNames) {
    if (n.id == id) return n.name;
  }
  return "";
}

bool HostItemIsSecret(const char* name) {
  std::string n(name != nullptr ? name : "");
  // The words searched for are in lower case, so the copy must be too; the inner cast keeps
  // tolower's argument non-negative, as it requires.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n.find("password") != std::string::npos || n.find("networkkey") != std::string::npos ||
         n.find("network_key") != std::string::npos || n.find("usercode") != std::string::npos;
}

bool HostItemIsText(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  return item != nullptr && IsTextType(ItemType(item));
}

std::string HostItemShown(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  if (item == nullptr) return "none";
  const uint32_t type = ItemType(item);
  if (type == kItemTypeBlock || type == kItemTypeBlockAlt) {
    // A block is shown by a digest of its bytes, enough to see it change.
    const uint8_t* bytes = ItemAddrCurrent(inst, item);
    // The xor before each multiply makes the sum depend on the order of the bytes; with no bytes
    // it stays at its start value, shown as "block 0x811C9DC5".
    uint32_t sum = 2166136261u;
    for (uint32_t i = 0; bytes != nullptr && i < ItemLength(item); ++i) sum = (sum ^ bytes[i]) * 16777619u;
    char text[24];
    std::snprintf(text, sizeof text, "block 0x%X", sum);
    return text;
  }
  if (!IsTextType(type)) return std::to_string(static_cast<int64_t>(ItemReadCurrent(inst, item)));
  std::u16string out(ItemLength(item) + 1, u'\0');
  ItemGetString(inst, item, reinterpret_cast<WCHAR*>(out.data()));
  // Cuts at the first zero, so the length shown for a secret counts the text and not the spare
  // buffer.
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  std::string shown;
  if (HostItemIsSecret(HostItemName(id))) {
    shown = "<secret, " + std::to_string(out.size()) + " chars>";
  } else {
    shown = "\"" + HostToUtf8(out) + "\"";
  }
  std::fill(out.begin(), out.end(), u'\0');
  return shown;
}
