// Every text the driver can show is in each of its three resource modules:
// the ids come from the driver's own tables (button captions, caption
// completions, the control rows' tooltips and refusals, the model's alert messages, the feature pages' messages) and
// from the sample model's choices, whose option names say which of their
// codes are strings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/constant_table.h"
#include "settings/model/dialog_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_state.h"
#include "ui/features/chapters.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/default_package.h"
#include "ui/services/setting_file_ui.h"
#include "ui/services/ui_lists.h"
#include "ui/services/value_text.h"

namespace {

constexpr const char16_t* kModules[] = {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"};

class StringTable : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    for (const char* module : {"ZELTRSUS", "ZELTRSGM", "ZELTRSJP"}) {
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + module + ".so", HostDriverFolder(),
                                    HostToUtf16(module) + u".DLL"));
    }
    InstallModel("full_sample.zmd");
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }

  // id -> where the driver shows it
  std::map<uint32_t, std::string> ids_;
  void Want(uint32_t id, const std::string& where) { ids_.emplace(id, where); }
};

// The messages the feature pages and services show by id from their own code.
constexpr struct {
  uint32_t id;
  const char* what;
} kPageMessages[] = {
    {10024, "preset save: the entry's file is read-only"},
    {10031, "preset save: an empty preset name"},
    {10032, "preset save: overwrite an existing entry?"},
    {10049, "preset save: the list already holds 16 entries"},
    {10052, "preset save: the name is used by another entry"},
    {374, "setting-file dialog: a read-only preset file"},
    {375, "setting-file dialog: a file in use"},
    {10025, "setting-file dialog: another extension"},
    {10026, "setting-file dialog: replace an existing file?"},
    {10027, "setting-file dialog: no file to delete"},
    {10028, "setting-file dialog: delete this file?"},
    {10041, "watermark list: a fixed entry"},
    {10029, "watermark list: confirm delete"},
    {10063, "watermark list: confirm delete without overlays"},
    {10043, "editor OK check: the file fails"},
    {10077, "colour matching: not a profile"},
    {10079, "colour matching: the list is full"},
    {10034, "password entry: the passwords differ"},
    {12013, "password confirmation: the passwords differ"},
    {12014, "network key confirmation: the keys differ"},
    {12034, "administrator locks: confirm saving"},
    {10050, "job merge: the file exists"},
    {10051, "job merge: a character the name cannot hold"},
    {10056, "print area changed"},
    // The chapter merge's refusals besides its answers 10066 and 10068: a
    // page list that overlaps a range, and a range from page 1 under a
    // printed cover.
    {12045, "chapter merge: the pages overlap a range"},
    {12046, "chapter merge: a range from page 1 under a printed cover"},
};

TEST_F(StringTable, EveryTextTheDriverShowsIsInEveryLanguage) {
  for (const ButtonCaptionRow* row = ButtonCaptionTable(); row->controlId != 0; ++row) {
    if (row->captionId != kButtonNoCaption) Want(row->captionId, "caption of button " + std::to_string(row->controlId));
  }
  for (const CaptionDecoration& row : ResCaptionTable()) {
    if (row.stringId != 0) Want(row.stringId, "completed caption");
  }
#define ZELT_RULE_MESSAGE(keyword, name, text, caption) \
  Want(text, "alert " #name);                           \
  if ((caption) != 0) Want(caption, "caption of alert " #name);
#include "settings/model/rule_messages.def"
#undef ZELT_RULE_MESSAGE
  for (const auto& [id, what] : {std::pair{kStringChapterBadList, "chapter: a malformed page list"},
                                 std::pair{kStringChapterTooMany, "chapter: more chapters than allowed"},
                                 std::pair{kStringChapterBadChar, "chapter: a character of no page list"},
                                 std::pair{kStringChapterMainTray, "chapter: the document's own tray"},
                                 std::pair{kStringChapterConfirmDelete, "chapter: delete one?"},
                                 std::pair{kStringChapterConfirmClear, "chapter: delete all?"}}) {
    Want(id, what);
  }
  Want(kChapterTooManyTrays, "chapter merge: more trays than allowed");
  Want(kChapterPrintConflict, "chapter merge: one tray printed one- and two-sided");
  Want(kMsgPresetFileUnusable, "preset list: a file of another model");
  Want(kMsgSettingFileOtherModel, "setting file of another model");
  Want(kMsgSettingFileLocked, "setting file against the locks");
  Want(kMsgPresetRefresh, "presets set up at first use");
  Want(kMsgPresetsDropped, "presets that no longer suit");
  Want(kBidiWaitText, "device query: wait");
  Want(kBidiFailedText, "device query: failed");
  for (const auto& m : kPageMessages) Want(m.id, m.what);

  // The sample model's choices: an option named as a string (IDS_...) shows
  // the string of its code (through the value-text remap the summary uses).
  int options = 0;
  uint32_t dialogs = 0;
  DialogDescriptor* table = DialogTableCopy(&dialogs);
  ASSERT_NE(table, nullptr);
  for (uint32_t d = 0; d < dialogs; ++d) {
    for (int c = 0; c < table[d].controlCount; ++c) {
      const ControlDescriptor& control = table[d].controls[c];
      const std::string where = std::to_string(table[d].dialogId) + "/" + std::to_string(control.controlId);
      if (control.tipStringId != 0) Want(control.tipStringId, "tooltip of " + where);
      if (control.refusalStringId != 0) Want(control.refusalStringId, "refusal of " + where);
      const uint8_t* feature = ModelFindFeatureByKeyword(control.keywordId, inst_);
      if (feature == nullptr) continue;
      const ImageRef f(feature);
      const uint16_t type = f.U16(ImgFeature::kType) & 0xFF;
      if (type != 1 && type != 2) continue;  // a choice of one or of several
      for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = ImageRef(ModelNextOption(feature, o.address()))) {
        const ConstantEntry* constant = ConstantFindByCode(f.U16(ImgFeature::kItemId), o.U16(ImgOption::kCode));
        if (constant == nullptr || std::strncmp(constant->name, "IDS_", 4) != 0) continue;
        Want(ItemRemapValueTextId(o.U16(ImgOption::kCode)), std::string("option ") + constant->name);
        ++options;
      }
    }
  }
  DialogTableFree(table);
  EXPECT_GT(options, 100);

  for (const char16_t* name : kModules) {
    SCOPED_TRACE(HostToUtf8(name));
    HMODULE module = LoadLibraryW((HostDriverFolder() + name).c_str());
    ASSERT_NE(module, nullptr);
    for (const auto& [id, where] : ids_) {
      WCHAR text[1100] = {};
      EXPECT_GT(LoadStringW(module, id, text, 1100), 0) << "string " << id << ": " << where;
    }
    FreeLibrary(module);
  }
}

// The German and Japanese columns hold the language's own texts: a string
// that reads the same in every language is a name, a number or a unit.
TEST_F(StringTable, TheOtherLanguagesAreTranslated) {
  HMODULE us = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  HMODULE gm = LoadLibraryW((HostDriverFolder() + u"ZELTRSGM.DLL").c_str());
  HMODULE jp = LoadLibraryW((HostDriverFolder() + u"ZELTRSJP.DLL").c_str());
  ASSERT_TRUE(us && gm && jp);
  struct Case {
    uint32_t id;
  } const cases[] = {{10031}, {10064}, {12001}, {10073}, {10024}, {10049}, {375}, {5010}, {13801}, {13805}, {53}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR a[1100] = {}, b[1100] = {}, j[1100] = {};
    ASSERT_GT(LoadStringW(us, c.id, a, 1100), 0);
    ASSERT_GT(LoadStringW(gm, c.id, b, 1100), 0);
    ASSERT_GT(LoadStringW(jp, c.id, j, 1100), 0);
    EXPECT_NE(std::u16string(a), std::u16string(b));
    EXPECT_NE(std::u16string(a), std::u16string(j));
  }
  // The empty-name message of the preset save says what is wanted, with the
  // one OK button it is shown with: no question.
  WCHAR text[200] = {};
  LoadStringW(us, 10031, text, 200);
  EXPECT_EQ(std::u16string(text).find(u'?'), std::u16string::npos);
  FreeLibrary(us);
  FreeLibrary(gm);
  FreeLibrary(jp);
}

}  // namespace
