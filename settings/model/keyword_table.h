// The keyword table: the names by which the model description and the
// user-interface tables refer to setting items, dialogs, controls and messages.
#pragma once

#include <cstdint>
#include <span>

struct KeywordEntry {
  uint16_t itemId;     // the setting item the keyword names, 0 for none
  uint16_t keywordId;  // 1 to 1723, each once
  uint32_t reserved;
  const char* name;    // ANSI
};
static_assert(sizeof(KeywordEntry) == 16);

struct KeywordTable {
  int16_t count;
  const KeywordEntry* rows;
};

constexpr uint32_t kKeywordCount = 1723;

// The shared, static keyword table.
const KeywordTable& KeywordTableGet();
std::span<const KeywordEntry> KeywordTableRows();

// The entry with that keyword id, or none.
const KeywordEntry* KeywordFindById(uint16_t keywordId);
// The first entry whose name equals name exactly (case-sensitive), or none.
const KeywordEntry* KeywordFindByName(const char* name);
