// Item lookup sits on the path of every setting read and write: ids of both
// ranges resolve by direct indexing. This compares a lookup with a plain
// array index over the same ids, and with a binary search of the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

struct Fixture {
  ItemTableCopy copy;
  SettingsInstance inst;
  std::vector<uint32_t> ids;
  Fixture() {
    ItemTableMakeCopy(copy);
    ItemTableAttach(inst, copy);
    for (uint32_t id = 1; id <= 1555; id += 7) ids.push_back(id);
    for (uint32_t id = 10001; id <= 10434; id += 3) ids.push_back(id);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_ItemFind(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    for (uint32_t id : f.ids) benchmark::DoNotOptimize(ItemFind(&f.inst, id));
  }
  state.SetItemsProcessed(state.iterations() * f.ids.size());
}
BENCHMARK(BM_ItemFind);

void BM_BinarySearchReference(benchmark::State& state) {
  Fixture& f = Shared();
  auto& items = f.copy.items;
  for (auto _ : state) {
    for (uint32_t id : f.ids) {
      auto it = std::lower_bound(items.begin(), items.end(), id,
                                 [](const SettingItem& item, uint32_t want) { return item.id < want; });
      benchmark::DoNotOptimize(it);
    }
  }
  state.SetItemsProcessed(state.iterations() * f.ids.size());
}
BENCHMARK(BM_BinarySearchReference);

}  // namespace
