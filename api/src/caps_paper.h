// Capability getters of paper, trays and media: input bins, media types and
// output trays with their names, papers with names and sizes, extents,
// output papers, the copy limit, landscape and the marker sheets. Each takes
// the block's capacity in bytes (kCapsNoBound from the export).
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// Ids 1 and 24: always 1.
int32_t CapsGetAlwaysOne(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 2, 4, 6, 15: the values the API command allows now.
int32_t CapsGetInputBins(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetMediaTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetOutputTrays(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetOutputPapers(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 3, 5, 7, 16, 127: their names (24, 64, 64, 64 and 260 bytes).
int32_t CapsGetInputBinNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetMediaTypeNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetOutputTrayNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetOutputPaperNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetMediaTypeLongNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 9: landscape offered.
int32_t CapsGetLandscape(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 10, 11, 12: the shown papers, their names (64 bytes) and sizes.
int32_t CapsGetPapers(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetPaperNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetPaperSizes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 13, 14: largest and smallest paper as a point; 124, 125 as a pair.
int32_t CapsGetLargestExtent(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetSmallestExtent(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetLargestExtentPair(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetSmallestExtentPair(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 17: the largest copy count.
int32_t CapsGetMaxCopyCount(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 23: marker sheets can be used; id 56: their paper types, ending in 0.
int32_t CapsGetMarkerSheets(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetMarkerPaperTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 95: 1 above API level 12.
int32_t CapsGetLevelAbove12(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
