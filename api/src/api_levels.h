// The interface level of the driver API and the id bitmaps of this process:
// which status and capability ids exist at each level, which this build
// supports, and which the printer of the last ZELTDrvEnable offers. The
// levels, the bitmaps and the load-share rows (api_tables.h) are
// process-wide and kept behind one process lock.
#pragma once

#include <cstdint>
#include <mutex>

constexpr int32_t kApiLevelMax = 16;
constexpr int32_t kApiLevelAtLoad = 3;          // current level when the DLL is loaded
constexpr int32_t kApiRequestedLevelAtLoad = 16;
// Last-error codes are stored only above this level.
constexpr int32_t kApiLastErrorLevel = 8;
// Below this level the status bitmaps have 32 bytes, else 64.
constexpr int32_t kApiWideBitmapLevel = 6;

constexpr uint32_t kApiBitmapBytes = 64;
constexpr uint32_t kApiBitmapBits = 512;
// The capability id that exists at every level and needs no bit.
constexpr uint32_t kCapsIdAlways = 0x30000;

// The ids that exist at one level: 1 to lastLow and 257 to lastHigh.
struct ApiLevelRow {
  uint32_t lastLow;
  uint32_t lastHigh;
};
// Rows for levels 0 to 16; a level above 16 reads row 16, below 0 row 0.
const ApiLevelRow& ApiStatusLevelRow(int32_t level);
const ApiLevelRow& ApiCapsLevelRow(int32_t level);
// 1 when id exists at the level by the row (ids unsigned).
int ApiLevelRowHas(const ApiLevelRow& row, uint32_t id);

// Id n is bit (0x80 >> ((n - 1) & 7)) of byte ((n - 1) >> 3); ids outside
// 1 to 512 have no bit.
int ApiBitmapTest(const uint8_t* bitmap, uint32_t id);
void ApiBitmapSet(uint8_t* bitmap, uint32_t id);

// The compiled-in sets of ids this build supports.
const uint8_t* ApiStatusBuildBitmap();
const uint8_t* ApiCapsBuildBitmap();

// The process lock of the levels, the supported bitmaps and the load-share
// rows, which outside callers on several threads reach at once (recursive:
// a caller may hold it across several of these calls).
std::recursive_mutex& ApiProcessLock();

int32_t ApiGetLevel();
int32_t ApiGetRequestedLevel();
void ApiSetLevel(int32_t level);
void ApiSetRequestedLevel(int32_t level);
// A level as the tables read it: below 0 counts as 0.
int32_t ApiClampLevel(int32_t level);

// Rebuilds both supported bitmaps for the records valid at the level: the
// bit of an id is set when the build bitmap has it and a valid record of
// that id exists at the level (capability ids 1 to 282, status ids 1 to 269).
void ApiBuildSupportedBitmaps(int32_t level);
// Nonzero when the id's bit is set in the supported bitmap of the kind
// (kApiKindStatus or kApiKindCaps); capability id 0x30000 always.
constexpr int kApiKindCaps = 0;
constexpr int kApiKindStatus = 1;
int ApiIsIdSupported(int kind, uint32_t id);
// A copy of the supported bitmap of the kind (64 bytes).
void ApiCopySupportedBitmap(int kind, uint8_t* out);

// The process state at load: levels 3 and 16, empty bitmaps, no load-share
// option available (tests).
void ApiResetProcessState();
