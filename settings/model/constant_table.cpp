// Constant tables: rows come from the two .def files, in their order.
#include "settings/model/constant_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

#define CONSTANT_ROW(item, keyword, code, selectable, name, value) \
  ConstantEntry{item, keyword, code, 0, selectable, 0, name, value, 0},

constexpr ConstantEntry kPrimaryRows[] = {
#include "settings/model/constants_primary.def"
};

constexpr ConstantEntry kSecondaryRows[] = {
#include "settings/model/constants_secondary.def"
};

#undef CONSTANT_ROW

static_assert(std::size(kPrimaryRows) <= INT16_MAX);
static_assert(std::size(kSecondaryRows) <= INT16_MAX);

constexpr ConstantTable kPrimary{static_cast<int16_t>(std::size(kPrimaryRows)), kPrimaryRows};
constexpr ConstantTable kSecondary{static_cast<int16_t>(std::size(kSecondaryRows)), kSecondaryRows};

std::span<const ConstantEntry> RowsOf(const ConstantTable& table) {
  if (table.rows == nullptr || table.count <= 0) return {};
  return {table.rows, static_cast<size_t>(table.count)};
}

// Both tables' rows in one order, primary first: a row's rank. Among rows
// of the same key the lowest rank is the one a lookup answers.
const ConstantEntry* RowOfRank(uint32_t rank) {
  const uint32_t primary = static_cast<uint32_t>(RowsOf(kPrimary).size());
  return rank < primary ? &kPrimaryRows[rank] : &kSecondaryRows[rank - primary];
}
constexpr size_t kRankCount = std::size(kPrimaryRows) + std::size(kSecondaryRows);
using RankIndex = std::array<uint32_t, kRankCount>;

uint32_t CodeKey(uint16_t itemId, uint16_t code) { return static_cast<uint32_t>(itemId) << 16 | code; }
uint32_t CodeKeyOf(const ConstantEntry& row) { return CodeKey(static_cast<uint16_t>(row.itemId), row.code); }

// The ranks of all rows sorted by (item id, code), then by rank; built on
// first use. The tables never change, so neither does the index.
const RankIndex& CodeIndex() {
  static const RankIndex index = [] {
    RankIndex ranks{};
    for (uint32_t i = 0; i < ranks.size(); ++i) ranks[i] = i;
    std::stable_sort(ranks.begin(), ranks.end(),
                     [](uint32_t a, uint32_t b) { return CodeKeyOf(*RowOfRank(a)) < CodeKeyOf(*RowOfRank(b)); });
    return ranks;
  }();
  return index;
}

// The same by name (byte order), then by rank.
const RankIndex& NameIndex() {
  static const RankIndex index = [] {
    RankIndex ranks{};
    for (uint32_t i = 0; i < ranks.size(); ++i) ranks[i] = i;
    std::stable_sort(ranks.begin(), ranks.end(), [](uint32_t a, uint32_t b) {
      return std::strcmp(RowOfRank(a)->name, RowOfRank(b)->name) < 0;
    });
    return ranks;
  }();
  return index;
}

}  // namespace

const ConstantTable* ConstantPrimaryTable() { return &kPrimary; }

const ConstantTable* ConstantSecondaryTable() { return &kSecondary; }

const ConstantEntry* ConstantFindByCode(uint16_t itemId, uint16_t code) {
  const RankIndex& index = CodeIndex();
  const uint32_t key = CodeKey(itemId, code);
  const auto it = std::lower_bound(index.begin(), index.end(), key,
                                   [](uint32_t rank, uint32_t k) { return CodeKeyOf(*RowOfRank(rank)) < k; });
  if (it == index.end() || CodeKeyOf(*RowOfRank(*it)) != key) return nullptr;
  return RowOfRank(*it);
}

const ConstantEntry* ConstantFindByName(const char* name) {
  if (name == nullptr) return nullptr;
  const RankIndex& index = NameIndex();
  const auto it = std::lower_bound(index.begin(), index.end(), name, [](uint32_t rank, const char* n) {
    return std::strcmp(RowOfRank(rank)->name, n) < 0;
  });
  if (it == index.end() || std::strcmp(RowOfRank(*it)->name, name) != 0) return nullptr;
  return RowOfRank(*it);
}
