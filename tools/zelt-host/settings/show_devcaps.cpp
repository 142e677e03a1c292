/*
 * Prints an instance's capability lists by asking the Caps functions directly. Most lists are
 * asked twice: with a null buffer for the count, then with a buffer sized from it. Missing bins or
 * papers make the return code 1, but the later lists are still printed.
 */
#include "tools/zelt-host/settings/show_devcaps.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/text.h"
#include "settings/devmode/device_caps.h"
#include "settings/model/item_names.h"

namespace {

// Slot widths of the spooler's name lists.
constexpr int kBinNameChars = 24;
// Must equal the width passed to CapsEnumPaperNames, since name i is looked up at i * 64; the bin
// names work the same way with 24.
constexpr int kPaperNameChars = 64;
constexpr int kExtentSmallest = 4;
constexpr int kExtentLargest = 5;
constexpr int kResolutionPairs = 0;
constexpr int kResolutionIds = 1;

// The slot width goes along as a limit, for a name that fills its slot and leaves no room for a
// terminating zero.
std::string Slot(const WCHAR* slot, int width) { return HostToUtf8(std::u16string(slot, StrLenW(slot, width))); }

}  // namespace

int HostShowDevCaps(SettingsInstance* inst, FILE* out) {
  int rc = 0;
  const int bins = CapsEnumBins(inst, nullptr, 0);
  std::fprintf(out, "bins: %d\n", bins);
  // A zero or negative count must not reach the vector sizes, where a negative one would turn into
  // a huge unsigned number.
  if (bins > 0) {
    std::vector<uint16_t> numbers(bins);
    std::vector<WCHAR> names(static_cast<size_t>(bins) * kBinNameChars);
    CapsEnumBins(inst, numbers.data(), 0);
    // Names are counted apart from numbers: a bin beyond the named ones is printed with "?"
    // instead of an unfilled slot.
    const int named = CapsEnumBinNames(inst, names.data(), kBinNameChars, 0);
    for (int i = 0; i < bins; ++i)
      std::fprintf(out, "  bin %u: %s\n", numbers[i],
                   i < named ? Slot(&names[static_cast<size_t>(i) * kBinNameChars], kBinNameChars).c_str() : "?");
  } else {
    rc = 1;
  }
  const int papers = CapsEnumPapers(inst, nullptr, Item::dmPaperSize);
  std::fprintf(out, "papers: %d\n", papers);
  if (papers > 0) {
    std::vector<uint16_t> numbers(papers);
    std::vector<WCHAR> names(static_cast<size_t>(papers) * kPaperNameChars);
    // Two values for each paper: the third one has its width at index 4 and its length at index 5.
    std::vector<int32_t> sizes(static_cast<size_t>(papers) * 2);
    CapsEnumPapers(inst, numbers.data(), Item::dmPaperSize);
    const int named = CapsEnumPaperNames(inst, names.data(), kPaperNameChars, Item::dmPaperSize);
    // Papers past this count are listed with "no size", so the names and sizes may each run short
    // without hiding a paper.
    const int sized = CapsEnumPaperSizes(inst, sizes.data(), Item::dmPaperSize);
    for (int i = 0; i < papers; ++i) {
      const std::string name =
          i < named ? Slot(&names[static_cast<size_t>(i) * kPaperNameChars], kPaperNameChars) : "?";
      if (i < sized)
        std::fprintf(out, "  paper %u: %s, %d x %d\n", numbers[i], name.c_str(), sizes[2 * i], sizes[2 * i + 1]);
      else
        std::fprintf(out, "  paper %u: %s, no size\n", numbers[i], name.c_str());
    }
  } else {
    rc = 1;
  }
  int16_t extent[2] = {};
  CapsGetExtent(inst, extent, kExtentSmallest);
  std::fprintf(out, "smallest extent: %d x %d (0.1 mm)\n", extent[0], extent[1]);
  CapsGetExtent(inst, extent, kExtentLargest);
  std::fprintf(out, "largest extent: %d x %d (0.1 mm)\n", extent[0], extent[1]);
  std::fprintf(out, "copies: at most %d\n", CapsGetMaxCopies(inst));
  std::fprintf(out, "orientation angle: %d\n", CapsGetOrientationAngle(inst));
  const int pairs = CapsEnumResolutionList(inst, nullptr, kResolutionPairs);
  // The count is in pairs, so three resolutions need six values. A negative count gives an empty
  // vector, and the loop below then prints nothing after the label.
  std::vector<int32_t> dpi(static_cast<size_t>(pairs > 0 ? pairs : 0) * 2);
  if (pairs > 0) CapsEnumResolutionList(inst, dpi.data(), kResolutionPairs);
  std::fprintf(out, "resolutions:");
  for (int i = 0; i < pairs; ++i) std::fprintf(out, " %dx%d", dpi[2 * i], dpi[2 * i + 1]);
  std::fprintf(out, "\n");
  // The same function with the other selector gives one id for each entry, so this buffer is not
  // doubled.
  const int ids = CapsEnumResolutionList(inst, nullptr, kResolutionIds);
  std::vector<int32_t> values(static_cast<size_t>(ids > 0 ? ids : 0));
  if (ids > 0) CapsEnumResolutionList(inst, values.data(), kResolutionIds);
  std::fprintf(out, "resolution ids:");
  for (int i = 0; i < ids; ++i) std::fprintf(out, " %d", values[i]);
  std::fprintf(out, "\n");
  return rc;
}
