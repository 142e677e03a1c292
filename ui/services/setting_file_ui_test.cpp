/*
 * Drives the loading, saving and exporting of setting files against a sample printer and checks
 * what ends up in the items, the files and the message boxes. The load tests write a small file,
 * seed the instance with known values, load, and then compare the file-load status, the values and
 * the boxes shown. The seed is what tells a value that was read from one that was left alone.
 * Cases of one table share one instance and one file path, so what the case before left behind has
 * to be cleared inside the loop. Boxes are answered from a script, and their texts are read back
 * from a journal.
 */
#include "ui/services/setting_file_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/module_codes.h"
#include "settings/settings_flavour.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/shared_lock.h"
#include "testsupport/host_fixture.h"
#include "ui/services/library_hooks.h"

namespace {

// Events 24 that the modules heard: {flags, path}.
struct TransferHeard {
  uint64_t flags;
  std::u16string path;
};
// Global because HearTransfers is entered in a module row as a plain function pointer and cannot
// reach the fixture. SetUp and the save loop clear it, so a record belongs to the current case.
std::vector<TransferHeard> g_transfers;

int HearTransfers(SettingsInstance*, uint32_t event, void* data, void*) {
  // Other events and a missing record are passed over. The answer is 0 on every path, whether or
  // not something was recorded.
  if (event != kUcfEventTransferDone || data == nullptr) return 0;
  const auto* record = static_cast<const uint64_t*>(data);
  // The record is read as 64-bit words: word 0 holds the flags, word 1 the address of the path.
  const auto* path = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(record[1]));
  // The text is copied here so that the check after the save does not depend on the sender's
  // buffer. A null address becomes an empty string, since a string must not be built from a null
  // pointer.
  g_transfers.push_back({record[0], path != nullptr ? std::u16string(path) : u""});
  return 0;
}

// The sample printer's instance with this DLL's setting-file road in force
// and the English resource module, whose boxes the scripted user answers.
class SettingFileUiTest : public SettingFileTest {
 protected:
  // The base fixture comes first because Model needs its instance and folders. The flavour and the
  // hooks together send the library's SetFileLoad down the road under test, and the resource
  // module supplies the texts that Message compares with.
  void SetUp() override {
    SettingFileTest::SetUp();
    ASSERT_TRUE(Model("sample.zmd"));
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    // The lock state is taken down and built anew, so a test does not start with what an earlier
    // one left. TearDown takes it down again.
    LockTerminate();
    LockInitialize();
    UiInstallLibraryHooks();
    HostUiScriptReset();
    g_transfers.clear();
  }
  // Hooks and resource library go while the instance still exists; the base fixture is taken down
  // last.
  void TearDown() override {
    UiRemoveLibraryHooks();
    ResFreeLibrary(&inst_);
    HostUiScriptReset();
    LockTerminate();
    SettingFileTest::TearDown();
  }
  // A model description of testdata/models as the printer's, compiled anew
  // (its time stamp is newer than any cached image's).
  bool Model(const char* name) {
    if (!UseModel(name)) return false;
    // Static, so it keeps counting across the tests of one run. The first call stamps the
    // description 101 seconds ahead of the clock and the second 102, so two calls in the same
    // instant still give different times.
    static int generation = 0;
    std::filesystem::last_write_time(root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                                     std::filesystem::file_time_type::clock::now() +
                                         std::chrono::seconds(100 + ++generation));
    // The cache is emptied before the load so that the image is built from the newly stamped
    // description and not handed out from memory.
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  // The scripted user answers the next n boxes with OK.
  void AnswerBoxes(int n) {
    std::vector<HostUiStep> steps;
    for (int i = 0; i < n; ++i) steps.push_back(HostUiStep::Answer(IDOK));
    HostUiScriptSet(steps);
  }
  // The texts of the boxes shown since the last reset.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const HostMessageBoxRecord& r : HostMessageBoxJournal()) out.push_back(r.text);
    return out;
  }
  std::u16string Message(uint32_t id, const std::u16string& path) {
    // Zeroed, so a string that cannot be loaded gives an empty text, which then fails the
    // comparison with a real box.
    WCHAR format[1025] = {};
    ResLoadString(&inst_, id, format, 1025, 0);
    std::u16string text(format);
    // Puts the path in place of the first "%s", as the shown box would have it. A text without the
    // mark is returned as it stands.
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, path);
    return text;
  }
  // The first item with a preset mark and a key that a preset load reads.
  uint32_t PresetItem() {
    // Rows and ids are different numbers: the loop walks rows 6 to 599, but the id is what is
    // tested and returned. Either bit of 0x0c is enough, and the id must lie between 41 and 199.
    // Zero means that no row matched.
    for (uint32_t row = 6; row < 600; ++row) {
      const SettingItem& item = inst_.items[row];
      if ((item.stateBits & 0x0c) != 0 && ItemKeyName(&inst_, item.id) != nullptr && item.id > 40 && item.id < 200)
        return static_cast<uint32_t>(item.id);
    }
    return 0;
  }
  void UseEventModule() {
    // Static, because the fixture's table keeps a pointer to the row after this method has
    // returned. The table has this single row, so HearTransfers is the one listener in it.
    static const UcfModule kRows[] = {{0, nullptr, nullptr, nullptr, &HearTransfers}};
    table_ = {const_cast<UcfModule*>(kRows), 1};
  }
};

// The file says 7 and the instance 1, so the value after the load shows whether the file was read.
// The sample model stands at 322; a file of 222 differs in the leading digit and counts as another
// major version.
TEST_F(SettingFileUiTest, HeadersThatDoNotFitWarnUnlessToldNotTo) {
  const uint32_t preset = PresetItem();
  ASSERT_NE(preset, 0u);
  struct Case {
    const char* what;
    uint32_t flags;
    int version;
    bool warned;
    uint32_t status;
    bool loaded;
  };
  // A refusal gives status 1 with or without a box. The box comes for a preset alone: adding
  // kSetFileNotPlain silences it, and a quality set is refused without one. With kSetFileStamp the
  // version does not lead to a refusal.
  const Case cases[] = {
      {"preset of another major", kSetFilePreset, 222, true, 1, false},
      {"the same without the warning", kSetFilePreset | kSetFileNotPlain, 222, false, 1, false},
      {"quality set of another major", kSetFileQuality, 222, false, 1, false},
      {"preset of this model", kSetFilePreset, 322, false, 0, true},
      {"stamp of another major loads all the same", kSetFileStamp, 222, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a section written by the case before would still be in the file and could be
    // read instead.
    DeleteFileW(file_.c_str());
    HostUiScriptReset();
    // An answer is scripted even where no box is expected, so a box that does appear is answered
    // and then fails the check on Boxes().
    AnswerBoxes(1);
    WriteHeadedSection(printerSection_, c.version, 1, Key(preset), u"7");
    ItemSetValue(&inst_, preset, 1);
    const int result = SetFileLoadUi(printer_, file_.c_str(), c.flags, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), c.status);
    // (A load that reads answers 0 for the keys the small file lacks.)
    if (c.status == 1) EXPECT_EQ(result, 1);
    if (c.warned) {
      EXPECT_EQ(Boxes(), std::vector<std::u16string>{Message(kMsgSettingFileOtherModel, file_)});
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    // The stamp case is left out here: its status is checked, its value is not. Otherwise a load
    // must give the file's 7 and a refusal must keep the seeded 1.
    if (c.flags != kSetFileStamp) EXPECT_EQ(ItemGetValue(&inst_, preset), c.loaded ? 7u : 1u);
  }
}

// Item zdmHiddenFunc2 travels in the file and zdmHiddenFunc3 is set by the model's rule alone, so
// the two tell reading and conversion apart.
TEST_F(SettingFileUiTest, OlderMinorVersionsAreConvertedAfterTheirValuesAreRead) {
  // The test model's conversion rule sets hidden function 3.
  ASSERT_TRUE(Model("setting_rules.zmd"));
  struct Case {
    uint32_t flags;
    int version;
    uint64_t converted;
  };
  // 321 has the model's major version and an older minor one, so it is converted. 322 is current
  // and needs no conversion, and 222 is refused before either step. The last two rows show that
  // the stamp and preset flags do not switch conversion off.
  const Case cases[] = {{kSetFileRead, 321, 1}, {kSetFileRead, 322, 0}, {kSetFileRead, 222, 0},
                        {kSetFileRead | kSetFileStamp, 321, 1}, {kSetFileRead | kSetFilePreset, 321, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.version);
    DeleteFileW(file_.c_str());
    HostUiScriptReset();
    AnswerBoxes(1);
    WriteHeadedSection(printerSection_, c.version, 1, Key(Item::zdmHiddenFunc2), u"1");
    // Both items go back to 0, since a 1 left by the case before would pass for a new read or
    // conversion.
    ItemSetValue(&inst_, Item::zdmHiddenFunc2, 0);
    ItemSetValue(&inst_, Item::zdmHiddenFunc3, 0);
    SetFileTransferSectionUi(printer_, file_.c_str(), c.flags, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), c.version == 222 ? 1u : 0u);
    // The value is compared for the bare read flag alone; the combined flags are checked by status
    // and conversion.
    if (c.flags == kSetFileRead) EXPECT_EQ(ItemGetValue(&inst_, Item::zdmHiddenFunc2), c.version == 222 ? 0u : 1u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmHiddenFunc3), c.converted);
  }
}

// The instance holds 1 for the item under lock, and the file brings c.value. A lock refuses the
// whole file when the two differ in a way it does not allow, so the other items in the file serve
// as witnesses that nothing was taken.
TEST_F(SettingFileUiTest, LockedValuesRefuseTheFileWithAMessage) {
  struct Case {
    const char* what;
    std::vector<uint32_t> locks;
    uint32_t item;
    const char16_t* value;
    bool refused;
  };
  // With the tray lock, 3 against 1 is refused while 1 against 1 passes. With both N-up kind locks
  // set, 4 is still accepted and 5 is not; with the first alone, 4 is refused as well. An empty
  // value under the colour lock counts as a difference.
  const Case cases[] = {
      {"tray lock, other tray", {Item::zdmLock000InfoBitTray}, Item::dmDefaultSource, u"3", true},
      {"no lock, other tray", {}, Item::dmDefaultSource, u"3", false},
      {"tray lock, same tray", {Item::zdmLock000InfoBitTray}, Item::dmDefaultSource, u"1", false},
      {"N-up kind, all kinds, 4", {Item::zdmLock000InfoBitNupKind, Item::zdmLock000InfoBitNupKindAll},
       Item::zdmNUPPOSTKind, u"4", false},
      {"N-up kind, all kinds, 5", {Item::zdmLock000InfoBitNupKind, Item::zdmLock000InfoBitNupKindAll},
       Item::zdmNUPPOSTKind, u"5", true},
      {"N-up kind, other kind", {Item::zdmLock000InfoBitNupKind}, Item::zdmNUPPOSTKind, u"4", true},
      {"colour lock, empty value", {Item::zdmLock001InfoBitColor}, Item::dmColor, u"",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file_.c_str());
    HostUiScriptReset();
    AnswerBoxes(1);
    // Walks the lock ids from the tray lock to the colour lock, both included, because locks of
    // the case before are still set on the shared instance. A lock added to the table must lie in
    // this range or be cleared separately.
    for (uint32_t lock = Item::zdmLock000InfoBitTray; lock <= Item::zdmLock001InfoBitColor; ++lock)
      ItemSetValue(&inst_, lock, 0);
    for (uint32_t lock : c.locks) ItemSetValue(&inst_, lock, 1);
    WriteHeadedSection(driver_, 322, 1, Key(c.item), c.value);
    // The witness for ordinary items: the file says 9 and the instance 2, so 2 after the load
    // means that nothing was read.
    Put(file_, driver_, Key(Item::dmCopies), u"9");
    // The N-up lock compares the N-up switch too: the file keeps it.
    Put(file_, driver_, Key(Item::zdmFuncSelectNup), u"0");
    // A printer-level item the load takes when the caller may write
    // printer data.
    SetData(u"BidiFlag", {0, 0, 0, 0});
    Put(file_, driver_, Key(Item::zdmPrnFuncAuthenticationMode), u"1");
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
    // This is the current value that a lock compares with the file's.
    ItemSetValue(&inst_, c.item, 1);
    ItemSetValue(&inst_, Item::dmCopies, 2);
    ItemSetValue(&inst_, Item::zdmFuncSelectNup, 0);
    const int result = SetFileLoadUi(printer_, file_.c_str(), 0, &inst_);
    // A refusal answers 0 with status 3, unlike the version refusal, which answers 1 with status
    // 1.
    if (c.refused) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(InstGetFileLoadStatus(&inst_), 3u);
      EXPECT_EQ(Boxes(), std::vector<std::u16string>{Message(kMsgSettingFileLocked, file_)});
      EXPECT_EQ(ItemGetValue(&inst_, Item::dmCopies), 2u) << "nothing is read";
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), 0u) << "no printer-level item either";
    } else {
      EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(ItemGetValue(&inst_, Item::dmCopies), 9u);
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), 1u);
    }
  }
}

// The file names preset 5, yet after a plain load the low byte of the preset number must be 255.
TEST_F(SettingFileUiTest, PlainLoadResetsThePresetNumberAndSetsTheMediaFlagByOsKind) {
  struct Case {
    uint64_t osKind;
    bool mediaType;
  };
  // OS kinds 3 and 0 must end with bit 0x2000000 of dmFields set, kinds 2 and 1 with it clear.
  for (const Case c : {Case{2, false}, Case{3, true}, Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.osKind);
    DeleteFileW(file_.c_str());
    WriteHeadedSection(driver_, 322, 1, Key(Item::zdmPresetNo), u"5");
    ItemSetValue(&inst_, Item::zdmOSKind, c.osKind);
    // Seeded with the opposite of the expected result, so the load has to change the bit in both
    // directions and cannot pass by leaving it alone.
    ItemSetValue(&inst_, Item::dmFields, c.mediaType ? 0 : 0x2000000);
    SetFileLoadUi(printer_, file_.c_str(), 0, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo) & 0xFF, 255u);
    EXPECT_EQ((ItemGetValue(&inst_, Item::dmFields) & 0x2000000) != 0, c.mediaType);
    // The OS kind steers the flag but must itself come through the load unchanged.
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmOSKind), c.osKind);
  }
}

// Calls the library's SetFileLoad, not SetFileLoadUi. The box for the 222 file is the proof that
// the call was led here through the installed hooks.
TEST_F(SettingFileUiTest, TheLibrarysLoadTakesThisRoad) {
  WriteHeadedSection(driver_, 222, 1, Key(Item::dmDefaultSource), u"3");
  AnswerBoxes(1);
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 1);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 1u);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{Message(kMsgSettingFileOtherModel, file_)});
  // Outside this DLL's flavour the library's own load runs: no box.
  HostUiScriptReset();
  // The hooks stay installed, so the flavour alone makes the difference. It is global, and SetUp
  // sets it back for the next test of this fixture.
  SettingsSetFlavour(SettingsFlavour::Graphics);
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

// Both cases hold the same key and value and differ only in the section, so reading 3 means that
// the load found the right section by itself.
TEST_F(SettingFileUiTest, NewStyleFilesReadTheDriverSectionOldOnesThePrinterSection) {
  struct Case {
    const char* what;
    bool driverSection;
  };
  for (const Case c : {Case{"new style", true}, Case{"old style", false}}) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file_.c_str());
    WriteHeadedSection(c.driverSection ? driver_ : printerSection_, 322, 1, Key(Item::dmDefaultSource), u"3");
    ItemSetValue(&inst_, Item::dmDefaultSource, 1);
    SetFileLoadUi(printer_, file_.c_str(), 0, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
    // The instance's printer section name must be the same after the load, whichever section was
    // read; later reads and writes through the instance depend on it.
    EXPECT_EQ(printerSection_, std::u16string(IniGetPrinterSection(&inst_))) << "the section name is put back";
  }
}

TEST_F(SettingFileUiTest, AMissingFileIsNeverMade) {
  const std::u16string missing = folder_ + u"\\missing.yst";
  AnswerBoxes(1);
  // A missing file is reported like a file of another version: result 1 and status 1.
  EXPECT_EQ(SetFileLoadUi(printer_, missing.c_str(), 0, &inst_), 1);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 1u);
  // Invalid attributes mean that the path still does not exist, so the load did not create the
  // file while looking into it.
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  HostUiScriptReset();
  const std::u16string quality = folder_ + u"\\missing.ysq";
  EXPECT_EQ(SetFileLoadUi(printer_, quality.c_str(), kSetFileQuality, &inst_), 1);
  EXPECT_EQ(GetFileAttributesW(quality.c_str()), INVALID_FILE_ATTRIBUTES);
  // A path without a drive is refused before any file access.
  EXPECT_EQ(SetFileTransferSectionUi(printer_, u"relative.yst", kSetFileRead, &inst_), 0);
}

TEST_F(SettingFileUiTest, SavesWriteKeyLinesWithoutSecretsAndTellTheModules) {
  UseEventModule();
  // A recognisable text for the search further down: "1234" must not turn up anywhere in the saved
  // section, under any key.
  ItemSetString(&inst_, ItemFind(&inst_, Item::zdmJOBPassword), u"1234");
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<uint32_t> absent;
  };
  // The ids listed are items whose keys must not be written. An id without a key on this model is
  // skipped in the loop.
  const Case cases[] = {
      {"plain save", kSetFileWrite, {207, 208, 1113, 1114, 1115, 1116, 1201, 1208, 1216}},
      {"language save", kSetFileWrite | kSetFileLanguage, {207, 208, 610, 682, 1113, 1201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file_.c_str());
    g_transfers.clear();
    ASSERT_EQ(SetFileSave(printer_, file_.c_str(), c.flags, &inst_), 1);
    // A plain save goes into the driver section, a language save into the section "us".
    const std::u16string section = c.flags == kSetFileWrite ? driver_ : std::u16string(u"us");
    const std::string body = SectionBody(file_, section);
    ASSERT_FALSE(body.empty());
    // A match at position 0 means that the section starts with the version line.
    EXPECT_EQ(body.rfind("YstVersion=", 0), 0u);
    for (uint32_t id : c.absent) {
      const WCHAR* key = Key(id);
      // The line break before the key keeps a longer key with the same ending from matching. It
      // can be relied on because the version line always comes first.
      if (key != nullptr) EXPECT_EQ(body.find("\n" + Narrow(key) + "="), std::string::npos) << id;
    }
    EXPECT_EQ(body.find("1234"), std::string::npos);
    // Every line is key=value.
    size_t start = 0;
    // Steps from line to line: for "A=1\r\nB=2" the first line ends at 3 and the next starts at 5.
    // The last line has no break after it, so start jumps to the size, 8, and the loop ends. An
    // empty line would fail, having no "=".
    while (start < body.size()) {
      const size_t end = body.find("\r\n", start);
      const std::string line = body.substr(start, end - start);
      EXPECT_NE(line.find('='), std::string::npos) << line;
      start = end == std::string::npos ? body.size() : end + 2;
    }
    ASSERT_FALSE(g_transfers.empty());
    // The modules are told of a write without the language flag, so both cases expect plain
    // kSetFileWrite.
    EXPECT_EQ(g_transfers.front().flags, (c.flags & ~kSetFileLanguage) | kSetFileWrite);
    EXPECT_EQ(g_transfers.front().path, file_);
  }
}

// The path handed in plays no part: the result is looked for in zeltitems.txt, in a section of its
// own, with version and machine as its first two lines. The printer section name must be unchanged
// afterwards.
TEST_F(SettingFileUiTest, ExportWritesThePresetItemsIntoTheItemsFile) {
  ASSERT_EQ(SetFileExportPrinterItems(printer_, u"unused", 0, &inst_), 1);
  WCHAR items[MAX_PATH];
  ASSERT_NE(PathBuildSettingsFile(items, MAX_PATH, u"zeltitems.txt", &inst_), nullptr);
  const std::string body = SectionBody(items, u"ZELTYsdSection");
  EXPECT_EQ(body.rfind("YstVersion=322\r\nYstMachine=18\r\n", 0), 0u) << body;
  const uint32_t preset = PresetItem();
  EXPECT_NE(body.find("\n" + Narrow(Key(preset)) + "="), std::string::npos);
  EXPECT_EQ(printerSection_, std::u16string(IniGetPrinterSection(&inst_)));
}

TEST_F(SettingFileUiTest, PrinterItemsComeFromTheirSection) {
  const WCHAR* key = Key(Item::zdmCoverDefTray);
  ASSERT_NE(key, nullptr);
  struct Case {
    uint32_t flags;
    std::u16string section;
  };
  // Flags 0 read from "ZELTPrnSection" and kSetFileModel from "us". The key is written with Put
  // alone, so the load has to work without the version lines of WriteHeadedSection.
  for (const Case& c : {Case{0, u"ZELTPrnSection"}, Case{kSetFileModel, u"us"}}) {
    SCOPED_TRACE(c.flags);
    DeleteFileW(file_.c_str());
    Put(file_, c.section, key, u"4");
    ItemSetValue(&inst_, Item::zdmCoverDefTray, 1);
    EXPECT_EQ(SetFileLoadPrinterItems(file_.c_str(), c.flags, &inst_), 1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmCoverDefTray), 4u);
  }
}

TEST_F(SettingFileUiTest, DeviceSetUpGoesIntoTheNamedPackage) {
  const WCHAR* info = PathGetModelInfoIni(&inst_);
  ASSERT_NE(info, nullptr);
  // Copied, so the test does not depend on how long the returned pointer keeps its text.
  const std::u16string infoIni(info);
  const std::u16string package = folder_ + u"\\setup.ysp";
  // Having no package named is a success, not a failure, and must not leave a file behind.
  EXPECT_EQ(SetFileSaveDeviceSetup(&inst_), 1) << "no package named: nothing to do";
  EXPECT_EQ(GetFileAttributesW(package.c_str()), INVALID_FILE_ATTRIBUTES);
  // The package is named by "DefaultYst" in the model-info INI, under the printer's section; the
  // same section name is then used inside the package.
  Put(infoIni, printerSection_, u"DefaultYst", package);
  ItemSetValue(&inst_, Item::zdmCoverDefTray, 6);
  EXPECT_EQ(SetFileSaveDeviceSetup(&inst_), 1);
  const std::string body = SectionBody(package, printerSection_);
  EXPECT_EQ(body.rfind("YstVersion=322\r\n", 0), 0u) << body;
  EXPECT_NE(body.find(Narrow(Key(Item::zdmCoverDefTray)) + "=6"), std::string::npos) << body;
}

}  // namespace
