// Constant tables: rows come from the two .def files, in their order.
#include "settings/model/constant_table.h"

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

const ConstantEntry* FindCodeIn(const ConstantTable& table, uint16_t itemId, uint16_t code) {
  for (const ConstantEntry& row : RowsOf(table)) {
    if (static_cast<uint16_t>(row.itemId) == itemId && row.code == code) return &row;
  }
  return nullptr;
}

const ConstantEntry* FindNameIn(const ConstantTable& table, const char* name) {
  for (const ConstantEntry& row : RowsOf(table)) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

const ConstantTable* ConstantPrimaryTable() { return &kPrimary; }

const ConstantTable* ConstantSecondaryTable() { return &kSecondary; }

const ConstantEntry* ConstantFindByCode(uint16_t itemId, uint16_t code) {
  if (const ConstantEntry* row = FindCodeIn(kPrimary, itemId, code)) return row;
  return FindCodeIn(kSecondary, itemId, code);
}

const ConstantEntry* ConstantFindByName(const char* name) {
  if (name == nullptr) return nullptr;
  if (const ConstantEntry* row = FindNameIn(kPrimary, name)) return row;
  return FindNameIn(kSecondary, name);
}
