// The static keyword table and its lookups.
#include "settings/model/keyword_table.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

constexpr KeywordEntry kKeywordRows[] = {
#define ZELT_KEYWORD(keywordId, itemId, name) {itemId, keywordId, 0, name},
#include "settings/model/keywords.def"
#undef ZELT_KEYWORD
};
static_assert(std::size(kKeywordRows) == kKeywordCount);

constexpr KeywordTable kKeywordTable{static_cast<int16_t>(std::size(kKeywordRows)), kKeywordRows};

}  // namespace

const KeywordTable& KeywordTableGet() { return kKeywordTable; }

std::span<const KeywordEntry> KeywordTableRows() { return kKeywordRows; }

const KeywordEntry* KeywordFindById(uint16_t keywordId) {
  // The rows are kept in id order, so the row at keywordId - 1 is the usual
  // answer; any other order still resolves by the scan.
  if (keywordId >= 1 && keywordId <= std::size(kKeywordRows) &&
      kKeywordRows[keywordId - 1].keywordId == keywordId) {
    return &kKeywordRows[keywordId - 1];
  }
  for (const KeywordEntry& row : kKeywordRows) {
    if (row.keywordId == keywordId) return &row;
  }
  return nullptr;
}

namespace {

// The rows by name; of rows sharing a name the first is kept.
const std::unordered_map<std::string_view, const KeywordEntry*>& NameIndex() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const KeywordEntry*> rows;
    rows.reserve(std::size(kKeywordRows));
    for (const KeywordEntry& row : kKeywordRows) rows.emplace(row.name, &row);
    return rows;
  }();
  return index;
}

}  // namespace

const KeywordEntry* KeywordFindByName(const char* name) {
  if (name == nullptr) return nullptr;
  const auto& index = NameIndex();
  const auto it = index.find(std::string_view(name));
  return it != index.end() ? it->second : nullptr;
}
