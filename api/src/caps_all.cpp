#include "api/src/caps_all.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <set>

#include "api/src/api_levels.h"
#include "api/src/caps_job.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "settings/model/settings_instance.h"

namespace {

using K = AllCapsKind;
constexpr K kAnswer = K::kAnswer;
constexpr K kPoint = K::kPoint;
constexpr K kPair = K::kPair;
constexpr K kList = K::kList;

// {offset, kind, capability, status, lowest level, needed capability, element bytes}
constexpr AllCapsField kFields[] = {
    {8, kAnswer, 1, 1, 0, 0, 0},
    {12, kList, 2, 2, 0, 0, 4},
    {24, kList, 3, 2, 0, 0, 24},
    {40, kList, 4, 3, 0, 0, 4},
    {56, kList, 5, 3, 0, 0, 64},
    {72, kList, 6, 4, 0, 0, 4},
    {88, kList, 7, 4, 0, 0, 64},
    {104, kAnswer, 8, 5, 0, 0, 0},
    {108, kAnswer, 9, 6, 0, 0, 0},
    {112, kList, 10, 7, 0, 0, 4},
    {128, kList, 11, 7, 0, 0, 64},
    {144, kList, 12, 7, 0, 0, 8},
    {160, kPoint, 13, 7, 0, 0, 0},
    {164, kPoint, 14, 7, 0, 0, 0},
    {168, kList, 15, 8, 0, 0, 4},
    {184, kList, 16, 8, 0, 0, 64},
    {200, kAnswer, 17, 9, 0, 0, 0},
    {204, kList, 18, 10, 0, 0, 4},
    {216, kAnswer, 19, 11, 0, 0, 0},
    {220, kPoint, 20, 11, 0, 0, 0},
    {224, kPoint, 21, 11, 0, 0, 0},
    {228, kAnswer, 22, 12, 0, 0, 0},
    {232, kAnswer, 23, 13, 0, 0, 0},
    {236, kAnswer, 24, 14, 0, 0, 0},
    {240, kAnswer, 25, 15, 0, 0, 0},
    {244, kAnswer, 26, 15, 0, 0, 0},
    {248, kAnswer, 27, 15, 0, 0, 0},
    {252, kAnswer, 28, 15, 0, 0, 0},
    {256, kAnswer, 29, 15, 0, 0, 0},
    {260, kList, 30, 16, 0, 0, 4},
    {272, kAnswer, 31, 17, 0, 0, 0},
    {276, kList, 32, 17, 0, 31, 4},
    {288, kList, 33, 17, 0, 31, 64},
    {304, kAnswer, 34, 18, 0, 0, 0},
    {308, kAnswer, 35, 18, 0, 34, 0},
    {312, kAnswer, 36, 18, 0, 34, 0},
    {316, kAnswer, 37, 18, 0, 34, 0},
    {320, kAnswer, 38, 18, 0, 34, 0},
    {324, kList, 39, 19, 0, 0, 4},
    {336, kList, 40, 20, 0, 0, 4},
    {352, kList, 41, 21, 0, 0, 4},
    {368, kAnswer, 42, 22, 0, 0, 0},
    {372, kAnswer, 43, 23, 0, 0, 0},
    {376, kAnswer, 44, 24, 0, 0, 0},
    {380, kList, 45, 25, 0, 0, 4},
    {392, kAnswer, 46, 26, 0, 0, 0},
    {396, kList, 47, 27, 0, 0, 4},
    {408, kAnswer, 48, 28, 0, 0, 0},
    {412, kAnswer, 49, 29, 0, 0, 0},
    {416, kAnswer, 50, 30, 0, 0, 0},
    {420, kAnswer, 51, 31, 0, 0, 0},
    {424, kAnswer, 52, 32, 0, 0, 0},
    {428, kAnswer, 53, 33, 0, 0, 0},
    {432, kList, 54, 34, 0, 0, 4},
    {448, kAnswer, 55, 35, 0, 0, 0},
    {452, kList, 56, 13, 0, 0, 4},
    {464, kAnswer, 57, 36, 0, 0, 0},
    {468, kList, 66, 20, 6, 0, 4},
    {480, kList, 67, 21, 6, 0, 4},
    {496, kAnswer, 60, 38, 6, 0, 0},
    {500, kAnswer, 257, 257, 6, 0, 0},
    {504, kList, 61, 39, 6, 0, 4},
    {520, kAnswer, 62, 40, 6, 0, 0},
    {524, kAnswer, 258, 40, 6, 0, 0},
    {528, kAnswer, 259, 40, 6, 0, 0},
    {532, kAnswer, 63, 41, 6, 0, 0},
    {536, kAnswer, 260, 41, 6, 0, 0},
    {540, kAnswer, 261, 41, 6, 0, 0},
    {544, kAnswer, 64, 42, 6, 0, 0},
    {548, kAnswer, 262, 42, 6, 0, 0},
    {552, kAnswer, 263, 42, 6, 0, 0},
    {556, kAnswer, 65, 43, 6, 0, 0},
    {560, kAnswer, 264, 43, 6, 0, 0},
    {564, kAnswer, 265, 43, 6, 0, 0},
    {568, kList, 266, 259, 6, 0, 4},
    {584, kList, 267, 259, 6, 0, 64},
    {600, kList, 268, 260, 6, 0, 4},
    {616, kList, 269, 260, 6, 0, 64},
    {632, kAnswer, 270, 258, 6, 0, 0},
    {636, kList, 271, 261, 6, 0, 4},
    {648, kList, 272, 261, 6, 0, 64},
    {664, kAnswer, 69, 45, 6, 0, 0},
    {668, kAnswer, 273, 263, 6, 0, 0},
    {672, kAnswer, 274, 264, 6, 0, 0},
    {676, kList, 275, 264, 6, 0, 4},
    {688, kAnswer, 70, 46, 6, 0, 0},
    {692, kAnswer, 71, 47, 6, 0, 0},
    {696, kAnswer, 72, 48, 6, 0, 0},
    {700, kAnswer, 73, 49, 6, 0, 0},
    {704, kAnswer, 74, 50, 6, 0, 0},
    {708, kList, 75, 51, 6, 0, 4},
    {720, kAnswer, 76, 19, 6, 0, 0},
    {724, kList, 77, 16, 6, 0, 4},
    {736, kAnswer, 78, 16, 6, 0, 0},
    {740, kAnswer, 79, 47, 6, 0, 0},
    {744, kAnswer, 80, 52, 6, 0, 0},
    {748, kAnswer, 81, 53, 6, 0, 0},
    {752, kAnswer, 82, 54, 6, 0, 0},
    {756, kAnswer, 83, 10, 6, 0, 0},
    {760, kAnswer, 276, 265, 6, 0, 0},
    {764, kList, 277, 266, 6, 0, 4},
    {776, kList, 278, 267, 6, 0, 4},
    {792, kList, 279, 267, 6, 0, 64},
    {808, kAnswer, 280, 268, 6, 0, 0},
    {812, kList, 281, 269, 6, 0, 4},
    {824, kList, 282, 269, 6, 0, 64},
    {840, kList, 85, 56, 6, 0, 4},
    {856, kList, 86, 56, 6, 0, 64},
    {872, kAnswer, 84, 55, 6, 0, 0},
    {876, kAnswer, 87, 57, 6, 0, 0},
    {880, kAnswer, 88, 58, 6, 0, 0},
    {884, kAnswer, 89, 59, 6, 0, 0},
    {888, kAnswer, 90, 59, 6, 0, 0},
    {892, kAnswer, 91, 59, 6, 0, 0},
    {896, kList, 92, 60, 6, 0, 4},
    {912, kList, 93, 61, 6, 0, 4},
    {928, kAnswer, 94, 62, 6, 0, 0},
    {932, kAnswer, 95, 63, 6, 0, 0},
    {936, kAnswer, 96, 64, 6, 0, 0},
    {940, kAnswer, 97, 65, 6, 0, 0},
    {944, kAnswer, 98, 66, 6, 0, 0},
    {948, kAnswer, 99, 67, 6, 0, 0},
    {952, kAnswer, 100, 67, 6, 0, 0},
    {956, kAnswer, 101, 28, 14, 0, 0},
    {960, kAnswer, 102, 28, 14, 0, 0},
    {964, kList, 103, 15, 14, 0, 4},
    {976, kList, 104, 15, 14, 0, 4},
    {992, kList, 105, 14, 14, 0, 4},
    {1008, kList, 106, 14, 14, 0, 4},
    {1024, kList, 107, 5, 14, 0, 4},
    {1040, kAnswer, 108, 68, 6, 0, 0},
    {1044, kList, 109, 68, 6, 0, 4},
    {1056, kAnswer, 110, 69, 6, 0, 0},
    {1060, kAnswer, 111, 70, 6, 0, 0},
    {1064, kAnswer, 112, 71, 6, 0, 0},
    {1068, kAnswer, 113, 71, 6, 112, 0},
    {1072, kAnswer, 114, 71, 6, 112, 0},
    {1076, kAnswer, 115, 71, 6, 112, 0},
    {1080, kAnswer, 116, 71, 6, 112, 0},
    {1084, kAnswer, 117, 72, 6, 0, 0},
    {1088, kAnswer, 118, 73, 6, 0, 0},
    {1092, kAnswer, 119, 74, 6, 0, 0},
    {1096, kAnswer, 120, 75, 6, 0, 0},
    {1100, kAnswer, 121, 76, 6, 0, 0},
    {1104, kAnswer, 122, 77, 6, 0, 0},
    {1108, kAnswer, 123, 78, 6, 0, 0},
    {1112, kPair, 124, 7, 16, 0, 0},
    {1120, kPair, 125, 7, 16, 0, 0},
    {1128, kAnswer, 126, 79, 6, 0, 0},
    {1132, kList, 127, 3, 16, 0, 260},
};

// The emulation list: its getter always fails for this model family, which
// leaves the field empty instead of failing the record.
constexpr uint16_t kCapsIdEmulation = 45;

// Issued records (by address) and the blocks they hold, under their own lock:
// a record may be freed through any session.
std::mutex g_recordsLock;
std::set<uintptr_t> g_records;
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
  for (const AllCapsField& f : kFields)
    if (f.kind == kList) FreeBlock(ReadPointer(record, AllCapsListPointerOffset(f.offset)));
  munmap(record, kAllCapsRecordBytes);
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
    case kAnswer:
      WriteI32(record, f.offset, Ask(session, f.capsId, nullptr, SIZE_MAX));
      return true;
    case kPoint: {
      uint8_t point[4] = {};
      Ask(session, f.capsId, point, sizeof point);
      std::memcpy(record + f.offset, point, sizeof point);
      return true;
    }
    case kPair: {
      uint8_t pair[8] = {};
      Ask(session, f.capsId, pair, sizeof pair);
      std::memcpy(record + f.offset, pair, sizeof pair);
      return true;
    }
    case kList:
      return GatherList(session, record, f);
  }
  return false;
}

// The answer stored for a needed capability (its field comes first).
int32_t StoredAnswer(const uint8_t* record, uint16_t id) {
  for (const AllCapsField& f : kFields)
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
  for (const AllCapsField& f : kFields) {
    if (!StatusMarked(bitmap, size, f.statusId) || level < f.minLevel) continue;
    if (f.needsId != 0 && StoredAnswer(record, f.needsId) == 0) continue;
    if (!GatherField(session, record, f)) return false;
  }
  return true;
}

}  // namespace

const AllCapsField* AllCapsFields(size_t* count) {
  *count = sizeof kFields / sizeof kFields[0];
  return kFields;
}

int32_t CapsGetAll(SettingsInstance* session, void*) {
  // The caller reaches the record through the 32-bit answer, so it must
  // live where that answer is a positive address; without such a placement
  // there is no record.
  void* placed = mmap(nullptr, kAllCapsRecordBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (placed == MAP_FAILED) return 0;
  const auto address = reinterpret_cast<uintptr_t>(placed);
  if (address == 0 || address > INT32_MAX) {
    munmap(placed, kAllCapsRecordBytes);
    return 0;
  }
  auto* record = static_cast<uint8_t*>(placed);  // anonymous pages are zero-filled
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
