#include "api/src/caps_all.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>
#include <span>

#include "api/src/api_levels.h"
#include "api/src/caps_job.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "settings/model/settings_instance.h"

namespace {


// The record's fields in gathering order.
std::span<const AllCapsField> Fields() {
  size_t n = 0;
  const AllCapsField* fields = AllCapsFields(&n);
  return {fields, n};
}

// The emulation list: its getter always fails for this model family, which
// leaves the field empty instead of failing the record.
constexpr uint16_t kCapsIdEmulation = 45;

// Issued records (by address) and the blocks they hold, under their own lock:
// a record may be freed through any session.
std::mutex g_recordsLock;
std::set<uintptr_t> g_records;

// Record places below 2 GiB. Placing and removing a mapping per record costs
// page faults and, with other threads about, TLB shootdowns; the places are
// taken in chunks instead and a freed place is used again (zero-filled).
// Chunks stay for the life of the process: at most as many places as were
// ever live at once.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kPlaceBytes = (kAllCapsRecordBytes + 63) & ~size_t{63};
std::vector<uint8_t*> g_freePlaces;

uint8_t* TakePlace() {
  std::lock_guard<std::mutex> hold(g_recordsLock);
  if (g_freePlaces.empty()) {
    void* chunk = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (chunk == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(chunk);
    if (start == 0 || start + kChunkBytes - 1 > static_cast<uintptr_t>(INT32_MAX)) {
      munmap(chunk, kChunkBytes);
      return nullptr;
    }
    // Handed out from the lowest place up.
    for (size_t at = kChunkBytes / kPlaceBytes; at-- > 0;)
      g_freePlaces.push_back(static_cast<uint8_t*>(chunk) + at * kPlaceBytes);
  }
  uint8_t* place = g_freePlaces.back();
  g_freePlaces.pop_back();
  std::memset(place, 0, kAllCapsRecordBytes);
  return place;
}

void ReturnPlace(uint8_t* place) {
  std::lock_guard<std::mutex> hold(g_recordsLock);
  g_freePlaces.push_back(place);
}
size_t g_liveBlocks = 0;

void* AllocBlock(size_t bytes) {
  void* block = MemAllocZeroed(bytes);
  if (block != nullptr) {
    std::lock_guard<std::mutex> hold(g_recordsLock);
    ++g_liveBlocks;
  }
  return block;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  MemFree(block);
  std::lock_guard<std::mutex> hold(g_recordsLock);
  --g_liveBlocks;
}

int32_t ReadI32(const uint8_t* record, size_t offset) {
  int32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
void WriteI32(uint8_t* record, size_t offset, int32_t v) { std::memcpy(record + offset, &v, sizeof v); }
void* ReadPointer(const uint8_t* record, size_t offset) {
  void* p;
  std::memcpy(&p, record + offset, sizeof p);
  return p;
}
void WritePointer(uint8_t* record, size_t offset, void* p) { std::memcpy(record + offset, &p, sizeof p); }

// The dispatcher's question for an id of the current level, with the block's
// capacity given to the getter.
int32_t Ask(SettingsInstance* session, uint32_t id, void* data, size_t capacity) {
  if (!ApiIsIdSupported(kApiKindCaps, id)) return 0;
  return ApiCallCapsGetter(session, static_cast<int32_t>(id), data, capacity);
}

// Frees the bitmap and every list block of the record, then the record.
void DiscardRecord(uint8_t* record) {
  FreeBlock(ReadPointer(record, 0));
  for (const AllCapsField& f : Fields())
    if (f.kind == AllCapsKind::kList) FreeBlock(ReadPointer(record, AllCapsListPointerOffset(f.offset)));
  ReturnPlace(record);
}

// A list field: count, then a block of exactly that many elements and the
// fill into it. False on a failure of the record.
bool GatherList(SettingsInstance* session, uint8_t* record, const AllCapsField& f) {
  const int32_t n = Ask(session, f.capsId, nullptr, SIZE_MAX);
  const bool needsElements = f.needsId != 0;
  if (n == 0) return !needsElements;
  if (n < 0) return f.capsId == kCapsIdEmulation && CapsEmulationUnsupported(session);
  const size_t bytes = static_cast<size_t>(n) * f.elementBytes;
  void* block = AllocBlock(bytes);
  if (block == nullptr) return false;
  const int32_t m = Ask(session, f.capsId, block, bytes);
  // A fill of more than the block holds would have written past it: the
  // getters refuse, and an answer above the count is no answer either.
  if (m < 1 || m > n) {
    FreeBlock(block);
    return false;
  }
  WriteI32(record, f.offset, m);
  WritePointer(record, AllCapsListPointerOffset(f.offset), block);
  return true;
}

bool GatherField(SettingsInstance* session, uint8_t* record, const AllCapsField& f) {
  switch (f.kind) {
    case AllCapsKind::kAnswer:
      WriteI32(record, f.offset, Ask(session, f.capsId, nullptr, SIZE_MAX));
      return true;
    case AllCapsKind::kPoint: {
      uint8_t point[4] = {};
      Ask(session, f.capsId, point, sizeof point);
      std::memcpy(record + f.offset, point, sizeof point);
      return true;
    }
    case AllCapsKind::kPair: {
      uint8_t pair[8] = {};
      Ask(session, f.capsId, pair, sizeof pair);
      std::memcpy(record + f.offset, pair, sizeof pair);
      return true;
    }
    case AllCapsKind::kList:
      return GatherList(session, record, f);
  }
  return false;
}

// The answer stored for a needed capability (its field comes first).
int32_t StoredAnswer(const uint8_t* record, uint16_t id) {
  for (const AllCapsField& f : Fields())
    if (f.capsId == id) return ReadI32(record, f.offset);
  return 0;
}

// A status's bit within a bitmap of size bytes (a 32-byte bitmap has no bit
// for the ids above 256).
bool StatusMarked(const uint8_t* bitmap, int32_t size, uint32_t id) {
  return id >= 1 && ((id - 1) >> 3) < static_cast<uint32_t>(size) && ApiBitmapTest(bitmap, id);
}

bool Gather(SettingsInstance* session, uint8_t* record) {
  const int32_t size = ApiGetSupportedStatusBitmap(session, nullptr);
  if (size < 1) return false;
  auto* bitmap = static_cast<uint8_t*>(AllocBlock(static_cast<size_t>(size)));
  if (bitmap == nullptr) return false;
  WritePointer(record, 0, bitmap);
  if (ApiGetSupportedStatusBitmap(session, bitmap) < 1) return false;
  const int32_t level = ApiGetLevel();
  for (const AllCapsField& f : Fields()) {
    if (!StatusMarked(bitmap, size, f.statusId) || level < f.minLevel) continue;
    if (f.needsId != 0 && StoredAnswer(record, f.needsId) == 0) continue;
    if (!GatherField(session, record, f)) return false;
  }
  return true;
}

}  // namespace

int32_t CapsGetAll(SettingsInstance* session, void*) {
  // The caller reaches the record through the 32-bit answer, so it must
  // live where that answer is a positive address; without such a placement
  // there is no record.
  uint8_t* record = TakePlace();
  if (record == nullptr) return 0;
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (!Gather(session, record)) {
    DiscardRecord(record);
    ApiSetLastError(session, kApiErrorInternal);
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(g_recordsLock);
    g_records.insert(address);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(address));
}

int32_t CapsFreeAll(SettingsInstance*, void* data) {
  const auto address = reinterpret_cast<uintptr_t>(data);
  if (address == 0) return 1;
  {
    std::lock_guard<std::mutex> hold(g_recordsLock);
    if (g_records.erase(address) == 0) return 1;
  }
  DiscardRecord(reinterpret_cast<uint8_t*>(address));
  return 1;
}

size_t CapsAllLiveRecords() {
  std::lock_guard<std::mutex> hold(g_recordsLock);
  return g_records.size();
}

size_t CapsAllLiveBlocks() {
  std::lock_guard<std::mutex> hold(g_recordsLock);
  return g_liveBlocks;
}
