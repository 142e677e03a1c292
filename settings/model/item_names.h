// Names of the setting items, valued by the item id, so that code reads
// ItemGetValue(inst, Item::dmOrientation) instead of a bare number.
// The rows are in item_names.def; item_names_test.cpp checks each against
// the item table.
#pragma once

#include "settings/model/item_table.h"

namespace Item {
#define ZELT_ITEM_NAME(name, itemId, fromKeyword) inline constexpr ItemId name = itemId;
#include "settings/model/item_names.def"
#undef ZELT_ITEM_NAME
}  // namespace Item
