/*
 * Answers device capability queries on bins, media, papers, trays, extents and marker sheets
 * through getters that share one signature: session, capability id, caller's block and its
 * capacity in bytes. For the list getters a null block asks for the count, so a caller asks once,
 * sizes its block and calls again to fill it; -1 means failure, including a block that is too
 * small. The small helpers below turn bytes into elements or slots and pass the work to the shared
 * list functions. The marker getters build on the input bin list, so a change to the bins also
 * changes their answers.
 */
#include "api/src/caps_paper.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_levels.h"
#include "api/src/caps_lists.h"
#include "settings/devmode/device_caps.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"

namespace {

constexpr uint32_t kBinAutoSelect = 7;
// The widths are both the spacing of the names in the caller's block and the divisor that turns
// its capacity into slots, so changing one changes the layout callers receive.
constexpr int kBinNameBytes = 24;
constexpr int kNameBytes = 64;
constexpr int kLongNameBytes = 260;
// CapsGetExtent's choice of the smallest paper; any other is the largest.
constexpr int kExtentSmallest = 4;
constexpr int kExtentLargest = 5;
// These selectors belong to CapsGetExtentPair and are numbered differently from the CapsGetExtent
// ones above, so the two sets cannot be swapped.
constexpr int kExtentPairLargest = 1;
constexpr int kExtentPairSmallest = 0;

// Rounds down, so a partial element at the end is never counted: 10 bytes hold two 4-byte values.
// kCapsNoBound stays a huge count after the division.
size_t Elements(size_t capacity, size_t size) { return capacity / size; }

int32_t CommandValues(SettingsInstance* session, int32_t capsId, void* data, size_t capacity, uint16_t command) {
  return ListFieldValues(session, capsId, static_cast<uint32_t*>(data), command,
                         Elements(capacity, sizeof(uint32_t)));
}

// The values and names listers must describe the same model list in the same order, because a name
// is found by the position of its value. With a width of 24, 96 bytes give 4 slots.
int32_t CommandNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity, uint16_t command,
                     int width, CapsValueLister values, CapsNameLister names) {
  return ListFieldValueNames(session, capsId, static_cast<char*>(data), command, width, values, names,
                             Elements(capacity, static_cast<size_t>(width)));
}

// Fills a local pair first and copies its four bytes out with memcpy, so the caller's block needs
// no particular alignment. With a null block the capacity is not checked and only the answer comes
// back.
int32_t Point(SettingsInstance* session, void* data, size_t capacity, int which) {
  if (data != nullptr && capacity < 2 * sizeof(int16_t)) return -1;
  int16_t point[2] = {};
  const uint32_t answer = CapsGetExtent(session, data != nullptr ? point : nullptr, which);
  if (data != nullptr) std::memcpy(data, point, sizeof point);
  return static_cast<int32_t>(answer);
}

// Works as Point does, but with 32-bit members, so the block must hold eight bytes.
int32_t Pair(SettingsInstance* session, void* data, size_t capacity, int which) {
  if (data != nullptr && capacity < 2 * sizeof(int32_t)) return -1;
  int32_t pair[2] = {};
  const int answer = CapsGetExtentPair(session, data != nullptr ? pair : nullptr, which);
  if (data != nullptr) std::memcpy(data, pair, sizeof pair);
  return answer;
}

}  // namespace

int32_t CapsGetAlwaysOne(SettingsInstance*, int32_t, void*, size_t) { return 1; }

int32_t CapsGetInputBins(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandValues(session, capsId, data, capacity, Item::dmDefaultSource);
}
int32_t CapsGetMediaTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandValues(session, capsId, data, capacity, Item::zdmMediaType);
}
int32_t CapsGetOutputTrays(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandValues(session, capsId, data, capacity, Item::zdmOutputTrayID);
}
int32_t CapsGetOutputPapers(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandValues(session, capsId, data, capacity, Item::zdmOutPaperSize);
}

int32_t CapsGetInputBinNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandNames(session, capsId, data, capacity, Item::dmDefaultSource, kBinNameBytes, CapsEnumBins,
                      CapsEnumBinNames);
}
int32_t CapsGetMediaTypeNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandNames(session, capsId, data, capacity, Item::zdmMediaType, kNameBytes, CapsEnumItemOptions,
                      CapsEnumItemOptionNames);
}
int32_t CapsGetOutputTrayNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandNames(session, capsId, data, capacity, Item::zdmOutputTrayID, kNameBytes, CapsEnumItemOptions,
                      CapsEnumItemOptionNames);
}
int32_t CapsGetOutputPaperNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandNames(session, capsId, data, capacity, Item::zdmOutPaperSize, kNameBytes, CapsEnumPapers,
                      CapsEnumPaperNames);
}
// Same list as CapsGetMediaTypeNames in wider slots: three names need 780 bytes here instead of
// 192.
int32_t CapsGetMediaTypeLongNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CommandNames(session, capsId, data, capacity, Item::zdmMediaType, kLongNameBytes, CapsEnumItemOptions,
                      CapsEnumItemOptionNames);
}

int32_t CapsGetLandscape(SettingsInstance* session, int32_t, void*, size_t) {
  return CapsGetOrientationAngle(session) != 0 ? 1 : 0;
}

// Takes the papers straight from the model lister, not from the values an API command allows,
// unlike CapsGetOutputPapers.
int32_t CapsGetPapers(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CapsListToU32(session, capsId, static_cast<uint32_t*>(data), Item::dmPaperSize, CapsEnumPapers,
                       Elements(capacity, sizeof(uint32_t)));
}
int32_t CapsGetPaperNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  return CapsNamesToAnsi(session, capsId, static_cast<char*>(data), kNameBytes, Item::dmPaperSize,
                         CapsEnumPaperNames, Elements(capacity, kNameBytes));
}
int32_t CapsGetPaperSizes(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  const int n = CapsEnumPaperSizes(session, nullptr, Item::dmPaperSize);
  if (data == nullptr || n < 0) return n;
  // CapsEnumPaperSizes takes no capacity, so the room is checked before it writes. Each paper
  // needs two 32-bit numbers: three papers need 24 bytes, and 20 bytes hold only two, which gives
  // -1.
  if (Elements(capacity, 2 * sizeof(int32_t)) < static_cast<size_t>(n)) return -1;
  return CapsEnumPaperSizes(session, static_cast<int32_t*>(data), Item::dmPaperSize);
}

int32_t CapsGetLargestExtent(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  return Point(session, data, capacity, kExtentLargest);
}
int32_t CapsGetSmallestExtent(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  return Point(session, data, capacity, kExtentSmallest);
}
int32_t CapsGetLargestExtentPair(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  return Pair(session, data, capacity, kExtentPairLargest);
}
int32_t CapsGetSmallestExtentPair(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  return Pair(session, data, capacity, kExtentPairSmallest);
}

int32_t CapsGetMaxCopyCount(SettingsInstance* session, int32_t, void*, size_t) { return CapsGetMaxCopies(session); }

// Answers 1 when at least two bins other than kBinAutoSelect are allowed, 0 when there are fewer
// or the item is not allowed, and -1 on failure. Bins 7, 1, 3, 4 leave three and give 1; bins 7, 1
// leave one and give 0.
int32_t CapsGetMarkerSheets(SettingsInstance* session, int32_t capsId, void*, size_t) {
  if (ApiIsItemAllowed(session, Item::zdmFuncSelectMark, 0, kApiNotHidden) == 0) return 0;
  const int32_t n = CapsGetInputBins(session, capsId, nullptr, kCapsNoBound);
  if (n == 0) return 0;
  if (n < 0) return -1;
  // A failure is not an answer: without the bins there is nothing to count.
  CapsWorkList<uint32_t> bins(static_cast<size_t>(n));
  if (!bins) return -1;
  // The capacity goes in as bytes, since the getter divides it by the element size again.
  const int32_t fetched = CapsGetInputBins(session, capsId, bins.get(), static_cast<size_t>(n) * sizeof(uint32_t));
  if (fetched < 0) return -1;
  int32_t others = 0;
  for (int32_t i = 0; i < fetched; ++i)
    if (bins.get()[i] != kBinAutoSelect) ++others;
  return others > 1 ? 1 : 0;
}

// The list ends with a 0 that is included in the count, so three marker papers answer 4. It
// depends on CapsGetMarkerSheets: its 0 and its -1 are passed on before the block is touched.
int32_t CapsGetMarkerPaperTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  const int32_t marker = CapsGetMarkerSheets(session, capsId, nullptr, kCapsNoBound);
  if (marker == 0) return 0;
  if (marker < 0) return -1;
  const uint8_t* feature = ModelGetFeature(Item::zdmMarkPaperType, session);
  // The null test comes first so that CondIsOptionHidden is asked only about a feature the model
  // has.
  const bool shown = feature != nullptr && CondIsOptionHidden(feature, 0, session) == 0;
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  if (out == nullptr) {
    const int k = CapsListItemValues(session, nullptr, Item::zdmMarkPaperType);
    return shown && k != -1 ? k + 1 : 2;
  }
  if (!shown) {
    // Without a marker-paper choice: one sheet, then the end of the list.
    if (room < 2) return -1;
    out[0] = 1;
    out[1] = 0;
    return 2;
  }
  const int k = CapsListItemValues(session, nullptr, Item::zdmMarkPaperType);
  // The negative test must come before the cast, as -1 turned into size_t and increased by one
  // would wrap to 0 and pass the room check. The extra element is for the closing 0.
  if (k < 0 || room < static_cast<size_t>(k) + 1) return -1;
  // The fill must deliver exactly the count just checked; otherwise the closing 0 at index k would
  // not directly follow the last value.
  if (CapsListItemValues(session, out, Item::zdmMarkPaperType) != k) return -1;
  out[k] = 0;
  return k + 1;
}

int32_t CapsGetLevelAbove12(SettingsInstance*, int32_t, void*, size_t) { return ApiGetLevel() > 12 ? 1 : 0; }
