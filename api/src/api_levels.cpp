/*
 * Decides which status and capability ids this process offers. ApiBuildSupportedBitmaps combines
 * the level rows, the valid flags of the records and the compiled-in build bitmaps into
 * process-wide bitmaps, which ApiIsIdSupported and ApiCopySupportedBitmap read. Until it has run,
 * those bitmaps are empty. ApiSetLevel only stores a number, so a caller changing the level must
 * rebuild the bitmaps to keep both in step. The levels and bitmaps are reached under the recursive
 * process lock.
 */
#include "api/src/api_levels.h"

#include <array>
#include <cstring>

#include "api/src/api_records.h"
#include "api/src/api_tables.h"

namespace {

// Indexed by level. Levels 1 to 5 repeat the low end as lastHigh, which leaves the range from 257
// empty; level 6 covers 1 to 45 and 257 to 264.
constexpr ApiLevelRow kStatusLevels[kApiLevelMax + 1] = {
    {0, 0},    {35, 35},  {35, 35},  {35, 35},  {36, 36},  {36, 36},  {45, 264}, {46, 264}, {47, 264},
    {47, 264}, {54, 269}, {56, 269}, {60, 269}, {67, 269}, {72, 269}, {78, 269}, {79, 269},
};
constexpr ApiLevelRow kCapsLevels[kApiLevelMax + 1] = {
    {0, 0},    {55, 55},  {56, 56},  {56, 56},  {57, 57},   {57, 57},   {69, 275},  {70, 275},  {71, 275},
    {71, 275}, {83, 282}, {86, 282}, {92, 282}, {100, 282}, {117, 282}, {123, 282}, {127, 282},
};

struct IdRange {
  uint32_t first, last;
};

// Uses the bit order of ApiBitmapSet. Id 38 gives byte 37 >> 3 = 4 and mask 0x80 >> 5 = 0x04.
// Ranges must stay within 1 to 512; since the results are constexpr, an index outside the array
// fails to compile.
constexpr std::array<uint8_t, kApiBitmapBytes> BuildBitmap(std::initializer_list<IdRange> ranges) {
  std::array<uint8_t, kApiBitmapBytes> bits{};
  for (const IdRange& r : ranges)
    for (uint32_t id = r.first; id <= r.last; ++id) bits[(id - 1) >> 3] |= static_cast<uint8_t>(0x80 >> ((id - 1) & 7));
  return bits;
}

// Status ids this build supports: all but 37, 44 and 263.
constexpr auto kStatusBuild = BuildBitmap({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}});
// Capability ids this build supports: all but 58, 59, 68 and 273.
constexpr auto kCapsBuild = BuildBitmap({{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}});

// Equal to the last ids of the level 16 rows; a table that grows needs these limits raised too, or
// its new ids never get a bit.
constexpr uint32_t kStatusIdsExamined = 269;
constexpr uint32_t kCapsIdsExamined = 282;

// The member initialisers are the load state, which ApiResetProcessState restores by assigning a
// fresh object.
struct ProcessState {
  int32_t level = kApiLevelAtLoad;
  int32_t requested = kApiRequestedLevelAtLoad;
  uint8_t statusBits[kApiBitmapBytes] = {};
  uint8_t capsBits[kApiBitmapBytes] = {};
};

// Returns an unguarded reference, so callers take the process lock first.
ProcessState& State() {
  static ProcessState state;
  return state;
}

}  // namespace

const ApiLevelRow& ApiStatusLevelRow(int32_t level) {
  if (level < 0) level = 0;
  return kStatusLevels[level > kApiLevelMax ? kApiLevelMax : level];
}

const ApiLevelRow& ApiCapsLevelRow(int32_t level) {
  if (level < 0) level = 0;
  return kCapsLevels[level > kApiLevelMax ? kApiLevelMax : level];
}

// An id between the ranges fails both tests: 100 against {79, 269} gives 0.
int ApiLevelRowHas(const ApiLevelRow& row, uint32_t id) {
  if (id >= 1 && id <= row.lastLow) return 1;
  return (id >= 257 && id <= row.lastHigh) ? 1 : 0;
}

int ApiBitmapTest(const uint8_t* bitmap, uint32_t id) {
  if (bitmap == nullptr || id < 1 || id > kApiBitmapBits) return 0;
  return (bitmap[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) != 0 ? 1 : 0;
}

void ApiBitmapSet(uint8_t* bitmap, uint32_t id) {
  if (bitmap == nullptr || id < 1 || id > kApiBitmapBits) return;
  bitmap[(id - 1) >> 3] |= static_cast<uint8_t>(0x80 >> ((id - 1) & 7));
}

const uint8_t* ApiStatusBuildBitmap() { return kStatusBuild.data(); }
const uint8_t* ApiCapsBuildBitmap() { return kCapsBuild.data(); }

std::recursive_mutex& ApiProcessLock() {
  static std::recursive_mutex lock;
  return lock;
}

int32_t ApiGetLevel() {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  return State().level;
}

int32_t ApiGetRequestedLevel() {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  return State().requested;
}

void ApiSetLevel(int32_t level) {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  State().level = level;
}

void ApiSetRequestedLevel(int32_t level) {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  State().requested = level;
}

int32_t ApiClampLevel(int32_t level) { return level < 0 ? 0 : level; }

void ApiBuildSupportedBitmaps(int32_t level) {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  ProcessState& s = State();
  // Cleared first, so ids of a higher level do not linger after a rebuild for a lower one.
  std::memset(s.statusBits, 0, sizeof s.statusBits);
  std::memset(s.capsBits, 0, sizeof s.capsBits);
  for (uint32_t id = 1; id <= kCapsIdsExamined; ++id) {
    const CapsRecord* record = ApiFindCapsRecordAt(id, level);
    // All conditions must hold: capability 273 has a valid record at level 16 but no build bit, so
    // it stays off.
    if (record != nullptr && record->valid != 0 && ApiBitmapTest(kCapsBuild.data(), id)) ApiBitmapSet(s.capsBits, id);
  }
  for (uint32_t id = 1; id <= kStatusIdsExamined; ++id) {
    const StatusRecord* record = ApiFindStatusRecordAt(id, level);
    if (record != nullptr && record->valid != 0 && ApiBitmapTest(kStatusBuild.data(), id))
      ApiBitmapSet(s.statusBits, id);
  }
}

int ApiIsIdSupported(int kind, uint32_t id) {
  // 0x30000 lies beyond the 512 bits, so the bitmap test would answer 0 for it.
  if (kind == kApiKindCaps && id == kCapsIdAlways) return 1;
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  // Any kind other than kApiKindStatus reads the capability bitmap.
  return ApiBitmapTest(kind == kApiKindStatus ? State().statusBits : State().capsBits, id);
}

void ApiCopySupportedBitmap(int kind, uint8_t* out) {
  if (out == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  // Copied under the lock, so the caller never gets a half-rebuilt bitmap.
  std::memcpy(out, kind == kApiKindStatus ? State().statusBits : State().capsBits, kApiBitmapBytes);
}

void ApiResetProcessState() {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  State() = ProcessState{};
  ApiResetLoadShareTable();
}
