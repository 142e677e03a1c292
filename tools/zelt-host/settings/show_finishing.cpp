// zelt-host finishing [PAPER [TRAY]]: the staple and punch types the sample
// printer allows for a paper and an input tray, through the condition items
// of the finishing rules on a full settings instance.
#include "tools/zelt-host/settings/show_finishing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/bin_matching.h"
#include "settings/devmode/finisher_tables.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/devmode/staple_punch.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "tools/zelt-host/common/sample_instance.h"

namespace {

// One row serves both directions, name to code and code to name; the first match wins, so names
// and codes should stay unique within a table.
struct NamedCode {
  const char* name;
  int32_t code;
};

constexpr NamedCode kPapers[] = {
    {"Letter", 1}, {"DLT", 3},       {"Legal", 5}, {"HLT", 6}, {"Executive", 7}, {"A3", 8},
    {"A4", 9},     {"A5", 11},       {"B4", 12},   {"B5", 13}, {"Folio", 14},    {"Postcard", 43},
    {"A6", 70},    {"B6", 88},       {"16K", 93},  {"F", 514}, {"8K", 517},
};

constexpr NamedCode kBins[] = {
    {"auto", kBinAuto},   {"tray1", kBinTray1}, {"tray2", kBinTray2}, {"tray3", kBinTray3},
    {"tray4", kBinTray4}, {"tray5", kBinTray5}, {"tray6", kBinTray6}, {"tray7", kBinTray7},
    {"lct", kBinLargeCapacity}, {"bypass", kBinBypass},
};

// A decimal code from 1 to 0xFFFF, or -1.
int32_t DecimalCode(const std::string& text) {
  // strtol would skip leading blanks and take a sign, so the first character must be a digit: " 9"
  // and "+9" give -1.
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Refuses overflow, trailing text and values out of range: "9x", "0" and "65536" all give -1.
  if (errno != 0 || *end != 0 || value < 1 || value > 0xFFFF) return -1;
  return static_cast<int32_t>(value);
}

// The table is searched first, ignoring case, and only then is the text read as a number. So "8K"
// gives 517, while "8" is no name and gives code 8, which is A3.
int32_t CodeOf(std::span<const NamedCode> table, const std::string& name) {
  for (const NamedCode& row : table) {
    if (strcasecmp(row.name, name.c_str()) == 0) return row.code;
  }
  return DecimalCode(name);
}

// Null for a code without a row. DecimalCode accepts such codes, so callers must be ready for it.
const char* NameOf(std::span<const NamedCode> table, int32_t code) {
  for (const NamedCode& row : table) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}

// The host's tray loading.
struct HostTray {
  int32_t bin;
  FinReader paper;
  FinReader orientation;
  FinReader lock;  // FinReader::Count: the tray has none
  int32_t loaded;  // 0: empty
  int feed;        // 0 short-edge, 1 long-edge
  // Written to the lock item; a row without a lock item ignores it.
  bool locked;
};
// The papers are codes from kPapers: A4 (9) lies in tray 1 short-edge and in tray 2 long-edge,
// Letter (1) only in the locked tray 4. The loaded trays come first, because the listing prints
// just the leading rows. The bypass bin has two rows, as it is described by two separate sets of
// items.
constexpr HostTray kHostTrays[] = {
    {kBinTray1, FinReader::Tray1Paper, FinReader::TrayOrient0, FinReader::TrayLock0, 9, 0, false},
    {kBinTray2, FinReader::Tray2Paper, FinReader::TrayOrient1, FinReader::TrayLock1, 9, 1, false},
    {kBinTray3, FinReader::Tray3Paper, FinReader::TrayOrient2, FinReader::TrayLock2, 8, 0, false},
    {kBinTray4, FinReader::Tray4Paper, FinReader::TrayOrient3, FinReader::TrayLock3, 1, 1, true},
    {kBinBypass, FinReader::TrayMultiPaper, FinReader::TrayOrient28, FinReader::TrayLock28, 11, 0, false},
    // Empty, so that automatic selection finds nothing there.
    {kBinTray6, FinReader::Tray6Paper, FinReader::TrayOrient5, FinReader::TrayLock5, 0, 0, false},
    {kBinTray7, FinReader::Tray7Paper, FinReader::TrayOrient6, FinReader::TrayLock6, 0, 0, false},
    {kBinLargeCapacity, FinReader::TrayLctPaper, FinReader::TrayOrient25, FinReader::TrayLock25, 0, 0, false},
    {kBinBypass, FinReader::TrayManualPaper, FinReader::TrayOrient27, FinReader::TrayLock27, 0, 0, false},
    {kBinExternal1, FinReader::TrayExt1Paper, FinReader::TrayOrient29, FinReader::Count, 0, 0, false},
};
// Counts the loaded rows at the head of kHostTrays. A shown row needs a bin named in kBins, since
// its name is printed without a null check.
constexpr int kHostTraysShown = 5;

// The listing asks the position items of group F1 and names that group in its text, so another
// finisher here means changing those as well.
constexpr FinReader kHostFinisher = FinReader::F1Fin1NA;
constexpr FinReader kHostBypass = FinReader::SourceMulti;
constexpr uint64_t kOutputSameAsPaper = 1024;

// The condition items the finishing rules of the host's set-up read.
struct ShownCondition {
  uint16_t id;
  const char* meaning;
};
// The id is evaluated and the text only printed beside the answer, so a wrong text would mislead
// the reader without changing a result.
constexpr ShownCondition kShownConditions[] = {
    {803, "group F1: short-edge feed possible"},
    {804, "group F1: long-edge feed possible"},
    {805, "group F1: paper in the base list"},
    {808, "group F1: paper in the extended list"},
    {809, "group F1: paper allows the side punch fallback"},
    {819, "printed sheet is landscape"},
    {820, "automatic selection can supply the paper"},
    {821, "tray 1 holds the paper"},
    {822, "tray 2 holds the paper"},
    {823, "tray 3 holds the paper"},
    {824, "tray 4 holds the paper"},
    {826, "bypass tray holds the paper"},
    {836, "cover tray paper also in the main source"},
    {837, "mark sheet tray paper also in the main source"},
};

constexpr uint16_t kStapleTypes[] = {kStapleNatural1, kStapleCrossed1, kStapleNatural2, kStapleCrossed2,
                                     kStapleCrossed3, kStapleFixed,    kStapleFree1,    kStapleFree2};
// Goes beyond the types 1-3 and 17-19 that the listing names for group F1; the others are put to
// the rules too, and their answers shown.
constexpr uint16_t kPunchTypes[] = {1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66};

// The staple and punch position items of group F1.
constexpr uint16_t kF1PunchPosition = 806;
// Left out of kShownConditions like the punch item, because both depend on the staple or punch
// type being asked; HostFinishingAsk evaluates them for each type.
constexpr uint16_t kF1StaplePosition = 807;

void Write(SettingsInstance* inst, FinReader reader, uint64_t value) {
  ItemSetValue(inst, FinReaderItemId(reader), value);
}

}  // namespace

// Writes the whole job each time, the off switches included, so nothing of an earlier question
// remains. Type 0 means neither staple nor punch. With punch true and type 17, stapling is off
// with type 0 and punching is on with type 17. The trays and the finisher are not touched; they
// come from HostSetUpFinishing.
void HostSetFinishingJob(SettingsInstance* inst, int32_t paper, int32_t bin, bool punch, uint16_t type,
                         bool landscape) {
  ItemSetValue(inst, Item::dmPaperSize, static_cast<uint64_t>(paper));
  ItemSetValue(inst, Item::zdmOutPaperSize, kOutputSameAsPaper);
  Write(inst, FinReader::DefaultSource, static_cast<uint64_t>(bin));
  Write(inst, FinReader::Orientation, landscape ? 2 : 1);
  Write(inst, FinReader::NupOn, 0);
  Write(inst, FinReader::DuplexOn, 0);
  // The punch flag decides which side gets the type, so stapling and punching are never on
  // together.
  Write(inst, FinReader::StapleOn, (!punch && type != 0) ? 1 : 0);
  Write(inst, FinReader::StapleType, punch ? 0 : type);
  Write(inst, FinReader::PunchOn, (punch && type != 0) ? 1 : 0);
  Write(inst, FinReader::PunchType, punch ? type : 0);
}

namespace {

// Any class without a case of its own reads as "none".
const char* FeedName(int feedClass) {
  switch (feedClass) {
    case kFeedClassShortEdge: return "short-edge";
    case kFeedClassLongEdge: return "long-edge";
    case kFeedClassEither: return "either";
    default: return "none";
  }
}

const char* YesNo(int answer) { return answer ? "yes" : "no"; }

// Falls back to the item's number when the store gives no name for it.
std::string ItemName(SettingsInstance* inst, FinReader reader) {
  const WCHAR* name = ItemKeyName(inst, FinReaderItemId(reader));
  return name != nullptr ? HostToUtf8(name) : std::to_string(FinReaderItemId(reader));
}

std::string PaperText(int32_t paper) {
  const char* name = HostPaperName(paper);
  return name != nullptr ? std::string(name) : "paper " + std::to_string(paper);
}

// Prints one row for each type, with the portrait and landscape answers side by side. Each row
// sets new jobs on the instance, so the job of the last type stays there afterwards.
void PrintAnswers(SettingsInstance* inst, int32_t paper, int32_t bin, bool punch, std::span<const uint16_t> types) {
  std::printf("%-10s %-22s %s\n", punch ? "punch" : "staple", "portrait sheet", "landscape sheet");
  for (uint16_t type : types) {
    const HostFinishingAnswer a = HostFinishingAsk(inst, paper, bin, punch, type);
    char label[16];
    if (punch) {
      std::snprintf(label, sizeof label, "%u", type);
    } else {
      // A staple type is shown as a character and as its hexadecimal value, a punch type as a
      // plain number.
      std::snprintf(label, sizeof label, "'%c' 0x%02X", static_cast<char>(type), type);
    }
    char portrait[32];
    // The answer and its feed are first joined into one string, so that the row can pad them as a
    // single column.
    std::snprintf(portrait, sizeof portrait, "%-3s %s", YesNo(a.allowed[0]), FeedName(a.feedClass[0]));
    std::printf("  %-8s %-22s %-3s %s\n", label, portrait, YesNo(a.allowed[1]), FeedName(a.feedClass[1]));
  }
}

}  // namespace

int32_t HostPaperCode(const std::string& name) { return CodeOf(kPapers, name); }
const char* HostPaperName(int32_t paper) { return NameOf(kPapers, paper); }
int32_t HostBinCode(const std::string& name) { return CodeOf(kBins, name); }
const char* HostBinName(int32_t bin) { return NameOf(kBins, bin); }

// The spans refer to constant tables at file level, so they stay valid for the whole run.
std::span<const uint16_t> HostStapleTypes() { return kStapleTypes; }
std::span<const uint16_t> HostPunchTypes() { return kPunchTypes; }

// Puts the instance into a fixed state that does not depend on the options it had. It has to run
// before questions are asked, since the job writer sets only the job's own items.
void HostSetUpFinishing(SettingsInstance* inst) {
  // Every finisher and source option off, then the host's own.
  for (int r = static_cast<int>(FinReader::SourceLct1); r < kFinReaderCount; ++r) {
    // The range depends on the order of FinReader: an option placed before SourceLct1 would keep
    // its old value.
    Write(inst, static_cast<FinReader>(r), 0);
  }
  // Written after the loop, so that it cannot clear them again.
  Write(inst, kHostFinisher, 1);
  Write(inst, kHostBypass, 1);
  for (const HostTray& tray : kHostTrays) {
    Write(inst, tray.paper, static_cast<uint64_t>(tray.loaded));
    Write(inst, tray.orientation, static_cast<uint64_t>(tray.feed));
    // Count only marks a missing lock item and must not be turned into an item id.
    if (tray.lock != FinReader::Count) Write(inst, tray.lock, tray.locked ? 1 : 0);
  }
  // With the loading above, covers come from the bypass tray with A5 and mark sheets from tray 2
  // with A4. The listing prints these two trays as fixed text, which must be changed together with
  // them.
  ItemSetValue(inst, Item::zdmCoverInputTray, static_cast<uint64_t>(kBinBypass));
  ItemSetValue(inst, Item::zdmMPInputTray, static_cast<uint64_t>(kBinTray2));
}

// Asks about the same type twice, with portrait at index 0 and landscape at index 1. The landscape
// job stays set on the instance when it returns.
HostFinishingAnswer HostFinishingAsk(SettingsInstance* inst, int32_t paper, int32_t bin, bool punch, uint16_t type) {
  HostFinishingAnswer answer{};
  for (int landscape = 0; landscape < 2; ++landscape) {
    HostSetFinishingJob(inst, paper, bin, punch, type, landscape != 0);
    answer.allowed[landscape] = RuleEvaluateCondition(inst, punch ? kF1PunchPosition : kF1StaplePosition);
    // Read while this orientation's job is still set; the next pass overwrites the items it
    // depends on.
    answer.feedClass[landscape] = RuleFinishingFeedClass(inst);
  }
  return answer;
}

// Takes null names as A4 and auto. Returns 2 when a name is neither in its table nor a valid code,
// otherwise 0, whatever the rules answer.
int HostShowFinishingFor(SettingsInstance* inst, const char* paperName, const char* trayName) {
  const int32_t paper = HostPaperCode(paperName != nullptr ? paperName : "A4");
  const int32_t bin = HostBinCode(trayName != nullptr ? trayName : "auto");
  if (paper < 0 || bin < 0) {
    // A negative code can only come from a name that was given, as both defaults are in the
    // tables, so no null is printed. With both names wrong, only the paper is reported.
    std::fprintf(stderr, "zelt-host: unknown %s %s\n", paper < 0 ? "paper" : "tray",
                 paper < 0 ? paperName : trayName);
    std::fprintf(stderr, "papers:");
    for (const NamedCode& row : kPapers) std::fprintf(stderr, " %s", row.name);
    std::fprintf(stderr, " (or a paper code)\ntrays:");
    for (const NamedCode& row : kBins) std::fprintf(stderr, " %s", row.name);
    std::fprintf(stderr, " (or a bin code)\n");
    return 2;
  }
  // Done after the names are accepted, so a mistyped name leaves the instance unchanged.
  HostSetUpFinishing(inst);
  const char* binName = HostBinName(bin);
  // A tray known by name prints as the name with its bin number in brackets; a code outside the
  // table prints as the number alone.
  std::printf("finishing: %s (%d) from %s%sbin %d%s\n", PaperText(paper).c_str(), paper,
              binName != nullptr ? binName : "", binName != nullptr ? " (" : "", bin, binName != nullptr ? ")" : "");
  std::printf("finisher: %s (group F1, punch types 1-3 and 17-19)\n", ItemName(inst, kHostFinisher).c_str());
  std::printf("bypass tray: %s\n", ItemName(inst, kHostBypass).c_str());
  for (int i = 0; i < kHostTraysShown; ++i) {
    const HostTray& tray = kHostTrays[i];
    std::printf("  %-7s %-10s %s feed%s\n", HostBinName(tray.bin), PaperText(tray.loaded).c_str(),
                tray.feed ? "long-edge" : "short-edge", tray.locked ? ", locked out of automatic selection" : "");
  }
  std::printf("cover tray: bypass, mark sheet tray: tray2\n");

  // A job with type 0 gives the conditions and the plain feed a neutral start. They have to be
  // read before PrintAnswers, which replaces this job with its own.
  HostSetFinishingJob(inst, paper, bin, false, 0, false);
  std::printf("condition items (portrait, no staple or punch):\n");
  for (const ShownCondition& c : kShownConditions) {
    std::printf("  %u %d  %s\n", c.id, RuleEvaluateCondition(inst, c.id), c.meaning);
  }
  std::printf("feed without staple or punch: %s\n", FeedName(RuleFinishingFeedClass(inst)));
  PrintAnswers(inst, paper, bin, false, kStapleTypes);
  PrintAnswers(inst, paper, bin, true, kPunchTypes);
  return 0;
}

// Runs the listing on the instance that HostWithSampleInstance supplies. Null arguments pass
// through and get their defaults in HostShowFinishingFor.
int HostShowFinishing(const char* paper, const char* tray) {
  return HostWithSampleInstance(
      [paper, tray](SettingsInstance* inst) { return HostShowFinishingFor(inst, paper, tray); });
}
