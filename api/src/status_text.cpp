/*
 * Moves texts between fixed-width record fields, in the ANSI code page, and settings items, which
 * are read and written as wide strings. Item texts on the way lie in a StatusText or a local wide
 * buffer, and both are overwritten before their memory is released. An item that ItemFind does not
 * return, or whose id is 0, is read as empty and not written.
 */
#include "api/src/status_text.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/types.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"

void StatusText::Clear() {
  // clear() alone resets the length and can leave the old bytes in the buffer, so they are
  // overwritten first.
  if (!value_.empty()) SecureZeroMemory(value_.data(), value_.size());
  value_.clear();
}

bool StatusReadField(const void* data, TextField field, StatusText* out) {
  const char* p = static_cast<const char*>(data) + field.offset;
  const void* end = std::memchr(p, 0, field.width);
  if (end == nullptr) return false;
  out->Clear();
  out->value().assign(p, static_cast<size_t>(static_cast<const char*>(end) - p));
  return true;
}

void StatusItemText(SettingsInstance* session, uint16_t id, StatusText* out) {
  out->Clear();
  SettingItem* item = ItemFind(session, id);
  if (item == nullptr || item->id == 0) return;
  const uint32_t length = ItemLength(item);
  std::vector<WCHAR> wide(static_cast<size_t>(length) + 1, 0);
  if (ItemGetString(session, item, wide.data()) != nullptr) {
    wide[length] = 0;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    // The count includes the NUL because the input length is -1: "abc" gives 4, an empty text 1
    // and a failure 0.
    if (bytes > 1) {
      out->value().assign(static_cast<size_t>(bytes), '\0');
      if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, out->value().data(), bytes, nullptr, nullptr) == bytes)
        out->value().resize(static_cast<size_t>(bytes) - 1);
      else
        out->Clear();
    }
  }
  SecureZeroMemory(wide.data(), wide.size() * sizeof(WCHAR));
}

void StatusWriteText(SettingsInstance* session, uint16_t id, const char* text) {
  SettingItem* item = ItemFind(session, id);
  if (item == nullptr || item->id == 0) return;
  const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // A failed conversion leaves one zero character, so the item is set to an empty text.
  std::vector<WCHAR> wide(static_cast<size_t>(chars > 0 ? chars : 1), 0);
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), chars);
  ItemSetString(session, item, wide.data());
  SecureZeroMemory(wide.data(), wide.size() * sizeof(WCHAR));
}

void StatusFillField(void* out, TextField field, const StatusText& text, size_t limit) {
  // A field of width 33 takes at most 32 bytes plus the NUL.
  if (text.empty() || text.size() > limit || text.size() >= field.width) return;
  std::memcpy(static_cast<char*>(out) + field.offset, text.c_str(), text.size() + 1);
}

std::string StatusExpandLineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
