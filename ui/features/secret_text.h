// A text setting read into a bounded stack buffer that is wiped when it goes
// out of scope: the form in which the job and authentication pages hold a
// password or key while they compare it. Never logged or shown.
#pragma once

#include <cstddef>

#include "platform/kernel.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"

class SecretText {
 public:
  static constexpr size_t kChars = 260;

  // The item's text cut to at most limit characters; empty without an item
  // or for one longer than the buffer.
  SecretText(const SettingsInstance* inst, const SettingItem* item, size_t limit) {
    if (item != nullptr && ItemLength(item) < kChars) ItemGetString(inst, item, text_);
    if (limit < kChars) text_[limit] = 0;
  }
  ~SecretText() { SecureZeroMemory(text_, sizeof text_); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  bool empty() const { return text_[0] == 0; }
  bool operator==(const SecretText& other) const { return Equals(other.text_); }
  // Equal to a zero-terminated text of at most kChars characters.
  bool Equals(const WCHAR* text) const {
    for (size_t i = 0; i < kChars; ++i) {
      if (text_[i] != text[i]) return false;
      if (text_[i] == 0) return true;
    }
    return true;
  }

 private:
  WCHAR text_[kChars] = {};
};
