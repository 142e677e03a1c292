// What the labels of the sample printer's pages say against the settings
// they stand beside, in each language, as a user opens the sheets on a
// fresh host root: the sheet script's `texts` step lists what every shown
// control reads and paints and where it stands.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "testsupport/host_fixture.h"
#include "tools/zelt-host/sheets/language_root_test.h"

namespace {

using LabelRoot = FreshLanguageRoot;

// One shown control as a `texts` step lists it.
struct Shown {
  std::string kind;                // its window class
  std::string text;                // its window text
  std::vector<std::string> drew;   // the texts it painted
  int pictures = 0;
  bool white = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};
using Listing = std::map<int, Shown>;

// The quoted texts of a line from `from` on, each without its quotes.
std::vector<std::string> QuotedFrom(const std::string& line, size_t from, size_t* end) {
  std::vector<std::string> texts;
  size_t at = from;
  while (at < line.size() && line[at] == ' ') ++at;
  while (at < line.size() && line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    if (close == std::string::npos) break;
    texts.push_back(line.substr(at + 1, close - at - 1));
    at = close + 1;
    while (at < line.size() && line[at] == ' ' && at + 1 < line.size() && line[at + 1] == '"') ++at;
  }
  *end = at;
  return texts;
}

// The listings of the report's `texts` steps, in script order.
std::vector<Listing> TextSteps(const std::string& report) {
  std::vector<Listing> steps;
  std::istringstream lines(report);
  bool in = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "texts:") {
      in = true;
      continue;
    }
    if (!in) continue;
    if (line.rfind("  after `", 0) == 0) {
      steps.emplace_back();
      continue;
    }
    if (line.rfind("  ", 0) != 0 || steps.empty()) break;
    std::istringstream words(line);
    int id = 0;
    Shown s;
    if (!(words >> id >> s.kind)) break;
    size_t at = line.find('"');
    size_t end = 0;
    const std::vector<std::string> own = QuotedFrom(line, at, &end);
    if (!own.empty()) s.text = own[0];
    if (line.compare(end, 5, " drew") == 0) s.drew = QuotedFrom(line, end + 5, &end);
    const size_t pictures = line.find(" pictures ", end);
    if (pictures != std::string::npos) s.pictures = std::atoi(line.c_str() + pictures + 10);
    s.white = line.find(" white", end) != std::string::npos;
    const size_t place = line.rfind(" at ");
    if (place != std::string::npos) {
      std::sscanf(line.c_str() + place + 4, "%d,%d,%d,%d", &s.left, &s.top, &s.right, &s.bottom);
    }
    steps.back()[id] = s;
  }
  return steps;
}

// The texts of one language that the checks compare with.
struct Language {
  const char* code;
  const char* nup;        // the N-up switch
  std::vector<std::string> orders;  // the page-order label: 2 pages left to right,
                                     // right to left, 4 pages across from the left
  const char* edge;       // the label of the binding-edge pictures
  std::vector<std::string> trays;  // the sample printer's trays
};
const Language kLanguages[] = {
    {"us", "Pages per sheet",
     {"2 pages, left to right", "2 pages, right to left", "4 pages, across from the left"}, "Binding edge", {"Tray 1", "Tray 2", "Large capacity tray", "Bypass tray"}},
    {"gm", "Mehrere Seiten pro Blatt",
     {"2 Seiten, von links nach rechts", "2 Seiten, von rechts nach links", "4 Seiten, quer von links"}, "Bindekante",
     {"Fach 1", "Fach 2", "Gro\u00DFraumfach", "Mehrzweckfach"}},
    {"jp", "集約印刷", {"2ページ、左から右へ", "2ページ、右から左へ", "4ページ、左から横へ"}, "とじ方向", {"トレイ1", "トレイ2", "大容量トレイ", "手差しトレイ"}},
};

void PrintTo(const Language& language, std::ostream* os) { *os << language.code; }

// Label `label` stands right above `control`, over the same left edge.
bool Above(const Listing& page, int label, int control) {
  if (page.count(label) == 0 || page.count(control) == 0) return false;
  const Shown& l = page.at(label);
  const Shown& c = page.at(control);
  return c.top >= l.bottom && c.top - l.bottom <= 8 && std::abs(c.left - l.left) <= 4;
}

// The labels a page paints that another shown control of the page paints
// too (each label and caption names one thing of its page), joined.
std::string TwiceOnAPage(const Listing& page) {
  std::map<std::string, std::vector<int>> by;
  for (const auto& [id, s] : page) {
    // A static or button that paints its own window text as its one text
    // is a label, a caption or a button; lists and edits show values.
    if (s.kind != "Static" && s.kind != "Button") continue;
    if (s.drew.size() == 1 && s.drew[0] == s.text && !s.text.empty() && s.text != "...") by[s.text].push_back(id);
    // A tray line: its first painted text is the tray's name.
    if (s.drew.size() > 1 && s.drew[0].rfind(s.text, 0) == 0 && !s.text.empty() && s.pictures != 0) {
      by[s.text].push_back(id);
    }
  }
  std::string twice;
  for (const auto& [text, ids] : by) {
    if (ids.size() < 2) continue;
    twice += "\"" + text + "\":";
    for (int id : ids) twice += " " + std::to_string(id);
    twice += "\n";
  }
  return twice;
}

// The pages a label check looks at: Basic, Layout, Print quality and
// Device settings of the document sheet.
constexpr int kBasic = 0, kLayout = 1, kQuality = 2, kSettings = 3;
constexpr const char* kPagesLooked = "page 1\ntexts\npage 2\ntexts\npage 5\ntexts\npage 6\ntexts\n";

class HostSheetLabels : public ::testing::TestWithParam<Language> {};

TEST_P(HostSheetLabels, EachLabelSaysWhatTheSettingBesideItIs) {
  const Language& lang = GetParam();
  LabelRoot root(lang.code);
  std::string out;
  if (std::string(lang.code) != "us") {
    ASSERT_EQ(root.Run("setup 1", &out), 0) << out;
  }
  ASSERT_EQ(root.Sheet("document", kPagesLooked, &out), 0) << out;
  const std::vector<Listing> pages = TextSteps(out);
  ASSERT_EQ(pages.size(), 4u) << out;
  const Listing& layout = pages[kLayout];

  struct Tie {
    const char* what;
    int label;
    int control;  // the control it stands above: bound to the label's item or its twin
    const char* text;
  } const ties[] = {
      {"page order over the N-up order pictures (wdmNUPType, zdmNUPType)", 20505, 2085, lang.orders[0].c_str()},
      {"binding edge over the two-sided pictures (wdmDuplexType, zdmDuplexType)", 20511, 2087, lang.edge},
  };
  for (const Tie& t : ties) {
    SCOPED_TRACE(t.what);
    ASSERT_EQ(layout.count(t.label), 1u) << out;
    EXPECT_EQ(layout.at(t.label).text, t.text);
    EXPECT_TRUE(Above(layout, t.label, t.control));
  }
  // The switch that the job's N-up line follows (zdmFuncSelectNup) is the
  // one captioned as N-up; the other switch of the row is not.
  ASSERT_EQ(layout.count(2900), 1u);
  EXPECT_EQ(layout.at(2900).text, lang.nup);
  ASSERT_EQ(layout.count(2082), 1u);
  EXPECT_NE(layout.at(2082).text, lang.nup);

  // The device-settings page has a line for each tray of the sample
  // printer (the trays of the device sheet and its installed large
  // capacity tray), top to bottom, and for no other tray.
  std::vector<std::pair<int, std::string>> lines;
  for (const auto& [id, shown] : pages[kSettings]) {
    if (shown.kind == "Static" && shown.pictures != 0 && shown.drew.size() > 1 && !shown.text.empty() &&
        shown.drew[0].rfind(shown.text, 0) == 0) {
      lines.emplace_back(shown.top, shown.text);
    }
  }
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> trays;
  for (const auto& line : lines) trays.push_back(line.second);
  EXPECT_EQ(trays, lang.trays);
  // The device sheet's tray list has a row for each of them, in that order.
  ASSERT_EQ(root.Sheet("device", "texts\n", &out), 0) << out;
  const std::vector<Listing> device = TextSteps(out);
  ASSERT_EQ(device.size(), 1u) << out;
  ASSERT_EQ(device[0].count(2166), 1u) << out;
  const std::vector<std::string>& rows = device[0].at(2166).drew;
  auto at = rows.begin();
  for (const std::string& tray : lang.trays) {
    at = std::find(at, rows.end(), tray);
    EXPECT_NE(at, rows.end()) << "no row of " << tray << " in the device sheet's tray list";
  }

  // No picture or text of these pages is a blank white box.
  for (int p : {kBasic, kLayout, kQuality, kSettings}) {
    for (const auto& [id, shown] : pages[static_cast<size_t>(p)]) EXPECT_FALSE(shown.white) << "page " << p << ": " << id;
  }

  // No page says one thing twice: a label or caption painted by two
  // controls of one page ("Media type" on the quality page), or two tray
  // lines naming one tray on the device-settings page.
  for (int p : {kBasic, kLayout, kQuality, kSettings}) {
    SCOPED_TRACE("page " + std::to_string(p));
    EXPECT_EQ(TwiceOnAPage(pages[static_cast<size_t>(p)]), "");
  }
}

// The pictures beside the Basic page's choices show the sample's settings:
// the printed page, the paper and output sheets with the scaling arrow, the
// printer, the paper going in and out. Each puts a picture on the screen
// as the page comes up and once the page is turned and the output goes to
// the other bin, and none is a blank white box; the printer of the
// device-settings page and of the device sheet too.
TEST(HostBasicPagePictures, EachShowsTheSettings) {
  LabelRoot root("us");
  std::string out;
  ASSERT_EQ(root.Sheet("document", "page 1\ntexts\nclick 2027\nselect 2066 1\ntexts\npage 2\ntexts\npage 6\ntexts\n", &out),
            0)
      << out;
  std::vector<Listing> steps = TextSteps(out);
  ASSERT_EQ(steps.size(), 4u) << out;
  ASSERT_EQ(root.Sheet("device", "texts\n", &out), 0) << out;
  const std::vector<Listing> device = TextSteps(out);
  ASSERT_EQ(device.size(), 1u) << out;
  steps.push_back(device[0]);
  struct Picture {
    const char* what;
    size_t step;
    int id;
  } const pictures[] = {
      {"the printed page", 0, 2039},      {"the paper size's sheet", 0, 20440}, {"the scaling arrow", 0, 2048},
      {"the output size's sheet", 0, 20447}, {"the printer", 0, 20450},          {"the paper going in", 0, 20473},
      {"the sheet going out", 0, 20474},  {"the page turned", 1, 2039},         {"to the upper bin", 1, 20474},
      {"the printer after", 1, 20450},    {"the layout page's printed page", 2, 2039},
      {"the device-settings page's printer", 3, 20665}, {"the device sheet's printer", 4, 20696},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.what);
    ASSERT_EQ(steps[p.step].count(p.id), 1u) << out;
    const Shown& shown = steps[p.step].at(p.id);
    EXPECT_GT(shown.pictures, 0);
    EXPECT_FALSE(shown.white);
  }
}

// The pixels of a rectangle of a window picture, row by row; empty when
// the picture does not read.
std::vector<uint32_t> Region(const std::string& png, int x0, int y0, int x1, int y1) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> region;
  if (!HostReadPng(png, &w, &h, &pixels) || x1 > w || y1 > h) return region;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) region.push_back(pixels[static_cast<size_t>(y) * w + x]);
  return region;
}

// The printed page of the preview follows pages per sheet and the
// orientation: two, four and nine pages on the sheet while pages per sheet
// is on, one page once it is off, the sheet lying once the page is turned;
// each a picture of its own, none a blank white box.
TEST(HostBasicPagePictures, ThePrintedPageShowsThePagesPerSheet) {
  LabelRoot root("us");
  struct State {
    const char* what;
    const char* steps;  // from the state before
  } const states[] = {
      {"two pages per sheet", "page 2\n"},
      {"four pages per sheet", "select 2083 1\n"},
      {"nine pages per sheet", "select 2083 2\n"},
      {"pages per sheet off", "click 2900\n"},
      {"the page turned", "page 1\nclick 2027\n"},
  };
  std::string script;
  for (size_t i = 0; i < std::size(states); ++i)
    script += std::string(states[i].steps) + "png " + root.path() + "/state-" + std::to_string(i) + ".png\n";
  std::string out;
  ASSERT_EQ(root.Sheet("document", script, &out), 0) << out;
  // The preview box's inside, in the sheet's picture.
  std::vector<std::vector<uint32_t>> pictures;
  for (size_t i = 0; i < std::size(states); ++i) {
    SCOPED_TRACE(states[i].what);
    pictures.push_back(Region(root.path() + "/state-" + std::to_string(i) + ".png", 30, 128, 250, 288));
    ASSERT_FALSE(pictures.back().empty());
    EXPECT_NE(std::count(pictures.back().begin(), pictures.back().end(), 0xFFFFFFu),
              static_cast<long>(pictures.back().size()));
    for (size_t j = 0; j < i; ++j) EXPECT_NE(pictures[i], pictures[j]) << "same as " << states[j].what;
  }
}

// `left` stands at the left of `right` on its line.
bool LeftOf(const Listing& shown, int left, int right) {
  if (shown.count(left) == 0 || shown.count(right) == 0) return false;
  const Shown& l = shown.at(left);
  const Shown& r = shown.at(right);
  return r.left >= l.right && r.left - l.right <= 12 && l.top < r.bottom && r.top < l.bottom;
}

// The chapter dialog reads as its steps: each step's number, its label and
// its control on one line, the column headings over the chapter list and
// its label at its left.
TEST(HostSheetLabelsDialogs, TheChapterDialogReadsAsItsSteps) {
  LabelRoot root("us");
  std::string out;
  root.Sheet("document", "page 1\nclick 20454\nclick 21422\ntexts\nclick 2\nclick 2\n", &out);
  const std::vector<Listing> steps = TextSteps(out);
  ASSERT_EQ(steps.size(), 1u) << out;
  const Listing& dialog = steps[0];
  struct Step {
    int number, label, control;
    const char* text;
  } const rows[] = {
      {21512, 21514, 2776, "Pages:"}, {21515, 21534, 2781, "Kind:"},
      {21518, 21536, 2771, "Tray:"},  {21528, 21537, 2791, "Print:"},
  };
  for (const Step& r : rows) {
    SCOPED_TRACE(r.text);
    ASSERT_EQ(dialog.count(r.label), 1u) << out;
    EXPECT_EQ(dialog.at(r.label).text, r.text);
    EXPECT_TRUE(LeftOf(dialog, r.number, r.label));
    EXPECT_TRUE(LeftOf(dialog, r.label, r.control));
  }
  for (int heading : {21532, 21533, 21531}) {
    SCOPED_TRACE(heading);
    ASSERT_EQ(dialog.count(heading), 1u);
    ASSERT_EQ(dialog.count(2800), 1u);
    const Shown& h = dialog.at(heading);
    const Shown& list = dialog.at(2800);
    EXPECT_TRUE(list.top >= h.bottom && list.top - h.bottom <= 8 && h.left >= list.left && h.right <= list.right);
  }
  EXPECT_TRUE(LeftOf(dialog, 21511, 2800));
}

// The numbers of a text in order, a decimal comma read as a point.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::string n;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    const bool digit = c >= '0' && c <= '9';
    const bool point = (c == '.' || c == ',') && !n.empty() && i + 1 < text.size() && text[i + 1] >= '0' &&
                       text[i + 1] <= '9';
    if (digit || point) {
      n += digit ? c : '.';
    } else if (!n.empty()) {
      numbers.push_back(std::atof(n.c_str()));
      n.clear();
    }
  }
  return numbers;
}

// The label over the page-order pictures names the order chosen in them,
// and another choice there (or another count of pages per sheet and its
// first order) changes it.
TEST_P(HostSheetLabels, ThePageOrderLabelNamesTheOrderChosen) {
  const Language& lang = GetParam();
  LabelRoot root(lang.code);
  std::string out;
  if (std::string(lang.code) != "us") {
    ASSERT_EQ(root.Run("setup 1", &out), 0) << out;
  }
  ASSERT_EQ(root.Sheet("document", "page 2\ntexts\nselect 2085 1\ntexts\nselect 2083 1\nselect 2085 2\ntexts\n", &out),
            0)
      << out;
  const std::vector<Listing> steps = TextSteps(out);
  ASSERT_EQ(steps.size(), lang.orders.size()) << out;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(lang.orders[i]);
    ASSERT_EQ(steps[i].count(20505), 1u) << out;
    EXPECT_EQ(steps[i].at(20505).text, lang.orders[i]);
  }
}

// The custom sizes' range labels give the range their edits keep to: a
// length typed above it becomes its maximum, a width typed below it its
// minimum, once the edit is left.
TEST_P(HostSheetLabels, TheCustomSizeRangesAreTheRangesTheEditsKeep) {
  const Language& lang = GetParam();
  LabelRoot root(lang.code);
  std::string out;
  if (std::string(lang.code) != "us") {
    ASSERT_EQ(root.Run("setup 1", &out), 0) << out;
  }
  ASSERT_EQ(root.Sheet("document",
                       "page 6\nclick 20663\ntype 2220 999\nkey 2220 tab\ntype 2224 1\nkey 2224 tab\ntexts\nclick 2\n",
                       &out),
            0)
      << out;
  const std::vector<Listing> steps = TextSteps(out);
  ASSERT_EQ(steps.size(), 1u) << out;
  const Listing& dialog = steps[0];
  struct Range {
    const char* what;
    int label, edit;
    bool toMaximum;
  } const ranges[] = {{"length", 20808, 2220, true}, {"width", 20809, 2224, false}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(dialog.count(r.label), 1u) << out;
    ASSERT_EQ(dialog.count(r.edit), 1u) << out;
    const std::vector<double> range = Numbers(dialog.at(r.label).text);
    ASSERT_EQ(range.size(), 2u) << dialog.at(r.label).text;
    EXPECT_LT(range[0], range[1]);
    const std::vector<double> kept = Numbers(dialog.at(r.edit).text);
    ASSERT_EQ(kept.size(), 1u) << dialog.at(r.edit).text;
    EXPECT_DOUBLE_EQ(kept[0], r.toMaximum ? range[1] : range[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, HostSheetLabels, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

// The network key's confirmation asks for the key: its labels name the key,
// not a user code or a password.
TEST(HostSheetLabelsDialogs, TheNetworkKeyConfirmationAsksForTheKey) {
  LabelRoot root("us");
  std::string out;
  ASSERT_EQ(root.Run("dialog 4021", &out), 0) << out;
  std::istringstream lines(out);
  int naming = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("  Static  ") == std::string::npos) continue;
    EXPECT_EQ(line.find("user code"), std::string::npos) << line;
    EXPECT_EQ(line.find("password"), std::string::npos) << line;
    naming += line.find("network key") != std::string::npos;
  }
  EXPECT_GE(naming, 1) << out;
}

}  // namespace
