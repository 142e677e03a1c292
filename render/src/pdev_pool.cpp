/*
 * Hands out memory whose blocks all hang on one list, so a single call can release them together.
 * Each new block goes in at the head, and a single free searches from there.
 */
#include "render/src/pdev_pool.h"

#include <cstddef>

#include "platform/kernel.h"

struct PdevPoolBlock {
  PdevPoolBlock* next;
  // the caller's bytes follow
};
static_assert(sizeof(PdevPoolBlock) == 8);

namespace {

uint8_t* DataOf(PdevPoolBlock* block) { return reinterpret_cast<uint8_t*>(block) + sizeof(PdevPoolBlock); }

}  // namespace

PdevPool* PdevPoolCreate() {
  auto* pool = static_cast<PdevPool*>(GlobalAlloc(GMEM_FIXED, sizeof(PdevPool)));
  if (pool != nullptr) pool->newest = nullptr;
  return pool;
}

void* PdevPoolAlloc(PdevPool* pool, uint32_t n) {
  if (pool == nullptr) return nullptr;
  // Widening n to size_t before adding the link keeps a size near the 32-bit limit from wrapping
  // to a tiny block.
  auto* block = static_cast<PdevPoolBlock*>(GlobalAlloc(GMEM_FIXED, size_t{n} + sizeof(PdevPoolBlock)));
  if (block == nullptr) return nullptr;
  block->next = pool->newest;
  pool->newest = block;
  return DataOf(block);
}

void PdevPoolFree(PdevPool* pool, void* data) {
  if (pool == nullptr || data == nullptr) return;
  // link is the address of the pointer leading to a block, so unlinking the newest needs no
  // special case.
  for (PdevPoolBlock** link = &pool->newest; *link != nullptr; link = &(*link)->next) {
    if (DataOf(*link) == data) {
      PdevPoolBlock* block = *link;
      *link = block->next;
      GlobalFree(block);
      return;
    }
  }
}

void PdevPoolFreeAll(PdevPool* pool) {
  if (pool == nullptr) return;
  PdevPoolBlock* block = pool->newest;
  while (block != nullptr) {
    PdevPoolBlock* next = block->next;
    GlobalFree(block);
    block = next;
  }
  GlobalFree(pool);
}
