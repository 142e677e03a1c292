// The host program's control listing on a full instance of the sample
// printer: the page's rows bound to the sample model.
#include "tools/zelt-host/sheets/show_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "platform/host.h"
#include "platform/modules.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "ui/engine/page_binding.h"

namespace {

class HostControls : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  std::string Show(uint16_t page, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowControls(inst_, page, out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostControls, EveryControlOfThePageWithItsBinding) {
  int rc = -1;
  const std::string text = Show(1001, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_EQ(text.rfind("page 1001 KVD_IDD_PRESET: 42 controls\n", 0), 0u) << text;
  size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 44u) << text;  // the page, the heading and 42 controls
  struct Case {
    const char* start;  // the row up to its feature column
    const char* flags;
  } const cases[] = {
      // A spin shows its edit's feature; the choices their items and codes.
      {"  20410  23    KVD_IDC_PRESET_SPIN_COPIES                      12     1          yes", nullptr},
      {"  2017   48    KVD_IDC_PRESET_CHOICE_PAPERSIZE                 8      41         yes", nullptr},
      // The maintenance button: no item, no feature, and shown.
      {"  2002   21    KVD_IDC_PRESET_BUTTON_MAINTENANCE               -      -          -        0x00000000  0", nullptr},
      {"  2032   48    KVD_IDC_PRESET_CHOICE_PRINTTYPE", "0x00100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const size_t at = text.find(c.start);
    ASSERT_NE(at, std::string::npos) << text;
    if (c.flags != nullptr) {
      const std::string row = text.substr(at, text.find('\n', at) - at);
      EXPECT_NE(row.find(c.flags), std::string::npos) << row;
    }
  }
}

TEST_F(HostControls, APageTheTableDoesNotHoldIsRefused) {
  int rc = -1;
  const std::string text = Show(999, &rc);
  EXPECT_EQ(rc, 2);
  EXPECT_TRUE(text.empty());
}

// The full sample printer of the host program's default root: every
// choice, list, check box and edit that a control row of the document and
// device sheets' pages, of the dialogs reached from them and of the lock
// page those open binds to a keyword has its feature on it, except the
// controls named below.
class HostFullSampleControls : public HostControls {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    InstallModel("full_sample.zmd");
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
};

TEST_F(HostFullSampleControls, EveryBoundControlOfTheSheetsHasItsFeature) {
  // The kinds that show a setting: check box, radio button, lists, combos,
  // edits, spins, scroll bars, sliders, track bars and the tray list view.
  const std::set<uint16_t> valueKinds = {22, 41, 42, 43, 47, 48, 49, 50, 61, 62, 63, 23, 81, 82, 84, 85, 105};
  // {page, control}: the stamp choice lists the printer's watermarks (the
  // watermark list of the settings INI), not options of the model. The
  // lock page's edits show the locked values the page itself writes into
  // them, its resolution combo would list the options of an item its
  // keyword does not name, and the status page's box shows the text of
  // its own window.
  std::set<std::pair<uint16_t, uint16_t>> unbound = {
      {1003, 2089}, {4031, 3142}, {4031, 3144}, {4031, 3146}, {4031, 3150}, {4031, 3154}, {4031, 20568}, {4032, 3164}};
  // The user quality set's pages and the colour profiles. The colour
  // profile, grey reproduction, type and intent choices show the
  // colour-matching settings (items 131 to 134 and their per-object
  // copies), which the constant table names no value of, so a model has no
  // options to give them; the user entries of the profile choice would be
  // options 565 and up, which no constant names either. The toner save
  // choice and these check boxes name no setting item, and no page binds
  // one to them: they could hold no state. The profile dialogs' name and
  // file edits name no setting item either.
  for (const auto& c : std::initializer_list<std::pair<uint16_t, uint16_t>>{
           {1021, 2256}, {1021, 2260}, {1021, 20869}, {1021, 2574}, {4010, 2256}, {4010, 20869}, {4010, 2574},
           {1029, 20928}, {1021, 20875}, {1029, 20923}, {1029, 20924}, {1029, 20925}, {1029, 20926},
           {1029, 20927}, {1029, 20929}, {4010, 21585}, {4011, 2823}, {4011, 2825}, {4012, 2823}, {4012, 2825}}) {
    unbound.insert(c);
  }
  // The dialogs the pages open: the watermark editors (1022, 1023), the
  // covers (1042), the chapters (1044), the custom sizes (1017), the
  // preset save and manager (1032, 1007), the quality set save (1033) and
  // the font substitution (1009). Left unbound: the watermark font combo
  // lists the fonts of the system, not options of the model; the
  // controls below name no setting item (the printing on two planes, the
  // covers' name, back-cover, reverse-cover and chapter choices, the
  // chapter dialog's page edit and its kind and print combos, which the
  // chapter module fills (its tray and media combos list the model's trays
  // and media),
  // the custom sizes' entry list, orientation radios of the roll kinds
  // and their other-unit edits, the manager's status and the font
  // substitution's lists), and a list is filled only for a control with an
  // item, a control without one stores nothing.
  for (const auto& c : std::initializer_list<std::pair<uint16_t, uint16_t>>{
           {1022, 2314}, {1022, 2878}, {1023, 2879}, {1042, 2733}, {1042, 21417}, {1042, 21419},
           {1042, 2726}, {1042, 2813}, {1044, 2776}, {1044, 2781},
           {1044, 2791}, {1044, 2800}, {1017, 3069}, {1017, 3070}, {1017, 3071}, {1017, 3072},
           {1017, 2364}, {1017, 2398}, {1017, 2399}, {1017, 2400}, {1017, 2401}, {1007, 2148},
           {1009, 2383}, {1009, 2384}, {1009, 2385}}) {
    unbound.insert(c);
  }
  // Combo boxes, list boxes, picture lists and the tray list view; numeric
  // edits and spins.
  const std::set<uint16_t> lists = {42, 43, 47, 48, 49, 50, 105};
  const std::set<uint16_t> ranged = {23, 63, 81};
  PageBindControls(inst_, nullptr);
  // The sheets' pages, then the pages of the user quality set that the
  // quality page opens, its colour profiles and their profile dialogs, and
  // the lock page with its status page.
  const uint16_t pages[] = {1001, 1002, 1003, 4030, 1005, 1006, 1010, 4023, 1011, 1008, 4019, 1021, 1038,
                            1029, 4010, 4011, 4012, 4031, 4032, 1022, 1023, 1042, 1044, 1017, 1032, 1007,
                            1033, 1009};
  int checked = 0;
  for (uint16_t id : pages) {
    DialogDescriptor* page = DialogFindById(inst_, id);
    ASSERT_NE(page, nullptr) << id;
    for (int i = 0; i < page->controlCount; ++i) {
      const ControlDescriptor& c = page->controls[i];
      if (c.keywordId == 0 || valueKinds.count(c.kind) == 0) continue;
      const bool exempt = unbound.count({id, c.controlId}) != 0;
      EXPECT_EQ(c.node != nullptr, !exempt) << "page " << id << " control " << c.controlId << " kind " << c.kind;
      ++checked;
      if (c.node == nullptr) continue;
      // Lists have rows; numeric edits and spins have a range.
      if (lists.count(c.kind) != 0 && c.item != nullptr) {
        EXPECT_GT(ModelFeatureOptionCount(static_cast<uint16_t>(c.item->id), inst_), 0)
            << "page " << id << " list " << c.controlId;
      }
      if (ranged.count(c.kind) != 0) {
        const uint8_t* range = ModelNumericRecord(c.node);
        int32_t min = 0;
        int32_t max = 0;
        if (range != nullptr) {
          std::memcpy(&min, range + kModelNumericMinOffset, sizeof min);
          std::memcpy(&max, range + kModelNumericMaxOffset, sizeof max);
        }
        EXPECT_TRUE(range != nullptr && max > min) << "page " << id << " edit " << c.controlId << " " << min << "-" << max;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
