// Capability getters of layout and finishing: scaling, covers, duplex and
// its margins, image shift, sorting, stapling, punching, folding, edge and
// corner processing, creep margins and the finisher's output options. Each
// takes the block's capacity in bytes (kCapsNoBound from the export).
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// Id 19: a scale type other than none is shown.
int32_t CapsGetScaleOffered(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 20, 21: largest and smallest scale as a point {H, V}; the answer is
// (V << 16) | H.
int32_t CapsGetScaleLimit(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 22: covers can be used with collating.
int32_t CapsGetCover(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 25: duplex can be used.
int32_t CapsGetDuplexUsable(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 26-29, 35-38, 113-116: margin, shift and creep ranges in 0.1 mm.
int32_t CapsGetLayoutRange(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 34: the vertical shift has a range.
int32_t CapsGetShiftOffered(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 39, 40, 41: sort, staple and punch types the API command allows now.
int32_t CapsGetFinishingTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 66, 67, 109: the shown model values of staple, punch and corner
// positions while their feature is offered; 0 otherwise or on failure.
int32_t CapsGetFinishingModelTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Flags of one item being supported or allowed (ids 42-44, 48, 69, 94,
// 96-99, 101, 102, 108, 110-112, 117, 119).
int32_t CapsGetLayoutFlag(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 75: fold types; id 126: folding with a folding unit.
int32_t CapsGetFoldTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetFolding(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 76: the largest separation-sheet cycle.
int32_t CapsGetSeparationCycle(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 98: a cover media type is allowed; id 100: the chapter limit.
int32_t CapsGetCoverMedia(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetChapterMax(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 103, 104: duplex types as the API command offers them while duplex is
// on (settings put back) and as the model offers them; a leading 0 (off)
// unless the duplex lock is set; 0 when duplex cannot be used.
int32_t CapsGetDuplexTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 105: N-up types of the API command, then those of the booklet kind
// when the session accepts it; id 106: the types of every N-up kind in
// turn after a leading 0 unless the N-up kind lock is set. Both put every
// setting back; -1 (nothing changed) when the copy cannot be had.
int32_t CapsGetNupTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
