// The memory pool of one device state: a singly linked list of fixed global
// blocks, each with an 8-byte link in front of the caller's bytes, and a
// head that is one 8-byte allocation holding the newest block. Freeing the
// pool frees everything a device state allocated.
#pragma once

#include <cstdint>

struct PdevPoolBlock;

struct PdevPool {
  PdevPoolBlock* newest;  // null when the pool is empty
};
static_assert(sizeof(PdevPool) == 8);

// A new empty pool, or null.
PdevPool* PdevPoolCreate();
// n bytes (not zero-filled) linked in front of the pool, or null.
void* PdevPoolAlloc(PdevPool* pool, uint32_t n);
// Unlinks and frees the block of that data pointer; nothing when the
// pointer is not one of the pool's.
void PdevPoolFree(PdevPool* pool, void* data);
// Frees every block, then the head.
void PdevPoolFreeAll(PdevPool* pool);
