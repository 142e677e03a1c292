/*
 * Checks the default-preset operations by writing list, shipped and local preset files as INI
 * text, running the install walk or the rebuild, and reading back the preset list and the files
 * left behind. Two fixtures prepare a settings instance, the second on top of a shared store
 * fixture and with shipped files that hold a real setting. Both set the language to "us", because
 * the rebuild uses the language code as the section name of the list file. They only choose the
 * list file's path; a test must write the file, and must set "DefaultYst" before a rebuild can
 * find it.
 */
#include "settings/storage/default_presets.h"

#include "settings/model/item_store.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/dialog_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "testsupport/sample_printer.h"

namespace {

// Builds the instance by hand on the sample printer: an attached item table, a state, a zeroed
// settings buffer and a copy of the model record. Enough is wired to resolve paths and run the
// walk.
class DefaultPresetTest : public SamplePrinterTest {
 protected:
  // The order matters: the item table, state, buffer and model are in place before the language
  // item is set, and the printer is open before the INI path and section are asked for.
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    ItemSetValue(&inst_, Item::zdmLanguageID, 1);  // the settings' language: "us"
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    inst_.printer = printer_;
    inst_.printer2 = printer_;
    ini_ = PathGetSettingsIni(&inst_);
    ASSERT_FALSE(ini_.empty());
    section_ = IniGetPrinterSection(&inst_);
    ASSERT_FALSE(section_.empty());
    WCHAR folder[MAX_PATH];
    ASSERT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    folder_ = folder;
    listFile_ = folder_ + u"\\deflist.ini";
  }
  void TearDown() override {
    // SetUp can stop at an assertion before the printer is opened, so the handle may still be null
    // here.
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  // Returns nothing because a fatal ASSERT can only be used in a void function.
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  // The default "(none)" tells a missing key from one that is stored empty.
  std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR out[600];
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"(none)", out, 600, file.c_str());
    return out;
  }
  // A list file of the "us" section naming the given files.
  void WriteList(const std::vector<std::u16string>& files) {
    // The count and the key numbers are each written as one digit, so a list may name at most nine
    // files. Three files give "3" and the keys "Deficonfiles1" to "Deficonfiles3".
    Put(listFile_, u"us", u"NumDeficonfiles", std::u16string(1, static_cast<char16_t>(u'0' + files.size())));
    for (size_t i = 0; i < files.size(); ++i) {
      Put(listFile_, u"us", u"Deficonfiles" + std::u16string(1, static_cast<char16_t>(u'1' + i)), files[i]);
    }
  }
  // Only list entries are made, named "usera.ysr", "userb.ysr" and so on; the files themselves are
  // not created.
  void AddPresets(int n) {
    for (int i = 0; i < n; ++i) {
      const std::u16string path = folder_ + u"\\user" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".ysr";
      UcfPresetListAdd(&inst_, path.c_str(), u"User", u"");
    }
  }
  // Fills in only the path, the one field ListFindPresetEntry reads. The other fields stay zero
  // from the vector's initialization.
  std::vector<PresetListEntry> Entries() {
    const uint32_t count = ListGetPresetCount(&inst_);
    std::vector<PresetListEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      WCHAR key[40];
      ListFormatPresetKey(key, 40, i, 0);
      StrCopyW(entries[i].path, MAX_PATH, Get(ini_, section_, key).c_str());
    }
    return entries;
  }

  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  ModelRecord model_ = *ModelGetRecord();
  // Holds raw pointers to the state, buffer and model above. They are declared earlier and so are
  // destroyed after it.
  SettingsInstance inst_;
  std::u16string ini_, section_, folder_, listFile_;
};

TEST_F(DefaultPresetTest, AnEmptyListInstallsNothing) {
  AddPresets(2);
  for (const char16_t* n : std::vector<const char16_t*>{u"0", nullptr}) {
    if (n != nullptr) Put(listFile_, u"us", u"NumDeficonfiles", n);
    Put(listFile_, u"us", u"Deficonfiles1", u"first.ysd");
    // The expression gives 0x141: register, filtered and setup. A count of 0 ends the walk before
    // "Deficonfiles1" is read and before the installed mark is written, though the setup flag is
    // set.
    EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x1C1 & ~0x80u, &inst_, 0, nullptr), 1);
    EXPECT_EQ(ListGetPresetCount(&inst_), 2u);  // kept (0x100 with 0x40 adds to it), nothing added
    EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), u"(none)");
    EXPECT_FALSE(PathFileExists((folder_ + u"\\first.ysr").c_str()));
  }
}

// One slot is free for three listed files. The first is passed over because of its position, alpha
// takes index 15 as the sixteenth entry, and beta finds the list full.
TEST_F(DefaultPresetTest, OnlyNewFilesAreAddedUpToSixteen) {
  AddPresets(15);
  WriteList({u"first.ysd", u"alpha.ysd", u"beta.ysd"});
  Put(HostDriverFolder() + u"alpha.ysd", u"us", u"setname", u"Shipped");
  std::vector<PresetListEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 15u);
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0xC1, &inst_, 15, entries.data()), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 16u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList15"), folder_ + u"\\alpha.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList15Name"), u"Shipped");
  EXPECT_EQ(Get(ini_, section_, u"PresetList16"), u"(none)");
}

// The stored name differs from the listed one in case and extension, yet it counts as known
// because the local name "alpha.ysr" is compared without case. Only beta is left to be added, at
// index 1.
TEST_F(DefaultPresetTest, TheFirstListedFileAndKnownFilesAreNotAddedAgain) {
  UcfPresetListAdd(&inst_, (folder_ + u"\\ALPHA.YSR").c_str(), u"Alpha", u"");
  WriteList({u"first.ysd", u"alpha.ysd", u"beta.ysd"});
  std::vector<PresetListEntry> entries = Entries();
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0xC1, &inst_, 1, entries.data()), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList1"), folder_ + u"\\beta.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList1Name"), u"NoName");  // no "setname"
}

// Flags 0x141 have no only-new flag, so the first listed file is registered like the others. The
// empty list grows to two entries, and the mark goes into the list file's language section.
TEST_F(DefaultPresetTest, SetupWalkMarksTheListInstalled) {
  WriteList({u"first.ysd", u"alpha.ysd"});
  Put(HostDriverFolder() + u"alpha.ysd", u"us", u"setname", u"Shipped");
  Put(HostDriverFolder() + u"alpha.ysd", u"us", u"setcomment", u"From the package");
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x141, &inst_, 0, nullptr), 1);
  EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), u"1");
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);  // with 0x100 every file is added
  EXPECT_EQ(Get(ini_, section_, u"PresetList0"), folder_ + u"\\first.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList1Comment"), u"From the package");
}

TEST_F(DefaultPresetTest, CopiesStayInsideTheDriversFolders) {
  // The listed file exists in the driver directory under its name.
  const std::u16string source = HostDriverFolder() + u"shipped.ysd";
  // The source has to exist, so that a missing target shows a refused copy and not a missing
  // shipped file.
  Put(source, u"us", u"setname", u"Shipped");
  struct Case {
    const char16_t* listed;
    int result;
    const char16_t* target;  // a file that must not appear
  } cases[] = {
      {u"C:\\elsewhere\\shipped.ysd", 0, u"C:\\elsewhere\\shipped.ysd"},
      {u"C:\\_zelt\\..\\Windows\\shipped.ysd", 0, u"C:\\Windows\\shipped.ysd"},
  };
  // The first path lies in a foreign folder, and the second has a ".." component, which refuses it
  // whatever folder it starts with. Neither has a local preset yet, so the walk still gives 1 and
  // only the missing target shows the refusal.
  for (const Case& c : cases) {
    WriteList({c.listed});
    EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 1)
        << "a missing local file makes the walk succeed";
    EXPECT_FALSE(PathFileExists(c.target));
  }
  // Into the settings folder the copy is made; a second walk finds it up to
  // date, which counts as success.
  const std::u16string target = folder_ + u"\\shipped.ysd";
  const std::u16string local = folder_ + u"\\shipped.ysr";
  Put(local, u"x", u"y", u"z");  // the local file exists: its result stands
  WriteList({target});
  // Flags 0x1002 copy but keep an existing local file, so nothing is imported and the walk's
  // result is that of the copy alone.
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 1);
  EXPECT_EQ(Get(target, u"us", u"setname"), u"Shipped");
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 1);
  // A refused target with an existing local file fails the walk.
  Put(folder_ + u"\\other.ysr", u"x", u"y", u"z");
  WriteList({u"C:\\elsewhere\\other.ysd"});
  // Here the copy is refused while the local file exists, so nothing turns the 0 into 1.
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 0);
}

// With flag 0x20 alone the walk neither registers nor copies. It only works out the local name
// "gone.ysr" from the listed "gone.ysd" and deletes that file.
TEST_F(DefaultPresetTest, DeleteFlagRemovesTheLocalFile) {
  const std::u16string local = folder_ + u"\\gone.ysr";
  Put(local, u"x", u"y", u"z");
  WriteList({u"gone.ysd"});
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x20, &inst_, 0, nullptr), 1);
  EXPECT_FALSE(PathFileExists(local.c_str()));
}

TEST_F(DefaultPresetTest, DefaultListFileAndBatchFileComeFromThePrinterSection) {
  WCHAR buffer[MAX_PATH];
  // The key is not set yet. The buffer must come back empty, so a caller that looks only at the
  // text sees no list file either.
  EXPECT_EQ(ListGetDefaultListFile(buffer, &inst_), 0);
  EXPECT_EQ(buffer[0], 0);
  Put(ini_, section_, u"DefaultYst", listFile_);
  EXPECT_EQ(ListGetDefaultListFile(buffer, &inst_), 1);
  EXPECT_EQ(std::u16string(buffer), listFile_);

  EXPECT_EQ(ListHasBatchInstallFile(&inst_), 0);
  WCHAR shared[MAX_PATH] = {};
  // The path is built the way ListHasBatchInstallFile builds it, from the model's INI name, so the
  // key lands in the file that the function reads.
  PathBuildSettingsFile(shared, MAX_PATH, model_.settingsIniName, &inst_);
  Put(shared, section_, u"BatchInstYst", u"batch.ysb");
  EXPECT_EQ(ListHasBatchInstallFile(&inst_), 1);
}

// Covers two ways for a rebuild to stop before the reset: no "DefaultYst" at all, and a list that
// promises two files but holds only the first key. The three presets must survive both.
TEST_F(DefaultPresetTest, RebuildWithoutAListLeavesThePresets) {
  AddPresets(3);
  EXPECT_EQ(ListRebuildPresets(&inst_), 0);
  EXPECT_EQ(ListGetPresetCount(&inst_), 3u);
  // A list whose key cannot be read abandons the rebuild too.
  Put(ini_, section_, u"DefaultYst", listFile_);
  Put(listFile_, u"us", u"NumDeficonfiles", u"2");
  Put(listFile_, u"us", u"Deficonfiles1", u"first.ysd");
  EXPECT_EQ(ListRebuildPresets(&inst_), 0);
  EXPECT_EQ(ListGetPresetCount(&inst_), 3u);
}

// The user presets match no listed name, so they are kept without a test and in their old order.
// The walk then passes over the first listed file and adds alpha behind them.
TEST_F(DefaultPresetTest, RebuildKeepsUserPresetsAndAddsNewListedFiles) {
  AddPresets(2);
  Put(ini_, section_, u"DefaultYst", listFile_);
  WriteList({u"first.ysd", u"alpha.ysd"});
  EXPECT_EQ(ListRebuildPresets(&inst_), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 3u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList0"), folder_ + u"\\usera.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList1"), folder_ + u"\\userb.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList2"), folder_ + u"\\alpha.ysr");
}

// Needs no fixture, because the search works on the entries alone. The long names share their
// beginnings, so a comparison of a prefix would return the wrong entry or find one where there is
// none.
TEST(DefaultPresetEntries, FindComparesTheWholeFileNameWithoutCase) {
  std::vector<PresetListEntry> entries(3);
  StrCopyW(entries[0].path, MAX_PATH, u"C:\\_zelt\\Preset-Long-1.ysr");
  StrCopyW(entries[1].path, MAX_PATH, u"C:\\_zelt\\Preset-Long-2.ysr");
  StrCopyW(entries[2].path, MAX_PATH, u"C:\\other\\short.ysr");
  struct Case {
    const char16_t* path;
    int found;
    uint32_t index;
  } cases[] = {
      {u"D:\\x\\preset-long-2.YSR", 1, 1},  // first eight characters shared with entry 0
      {u"C:\\_zelt\\Preset-Long-1.ysr", 1, 0},
      {u"short.ysr", 1, 2},
      {u"C:\\_zelt\\Preset-Long-3.ysr", 0, 99},
      {u"C:\\_zelt\\Preset-L.ysr", 0, 99},
  };
  for (const Case& c : cases) {
    // Set to 99 for each case, so a miss also proves that the index was left alone.
    uint32_t index = 99;
    EXPECT_EQ(ListFindPresetEntry(c.path, 3, entries.data(), &index), c.found);
    EXPECT_EQ(index, c.index);
  }
  // A count of 0 hides entries that do exist, and a null path is refused. Both calls also pass a
  // null index, which is allowed.
  EXPECT_EQ(ListFindPresetEntry(u"short.ysr", 0, entries.data(), nullptr), 0);
  EXPECT_EQ(ListFindPresetEntry(nullptr, 3, entries.data(), nullptr), 0);
}

// The install walk with real setting files: listed files in the driver
// folder carry a name, a comment and one setting (item 13) in the language
// section; the walk registers, copies and imports them.
class PresetInstallTest : public PrnStoreTest {
 protected:
  // Adds to the store fixture what the walk and the preset loading use here: undo buffers hung
  // into the state, the language, and the names of the INI sections and of the tray key.
  void SetUp() override {
    PrnStoreTest::SetUp();
    for (int i = 0; i < kInstUndoCopies; ++i) state_->undo[i] = undo_[i].data();
    ItemSetValue(&inst_, Item::zdmLanguageID, 1);  // "us"
    ini_ = SettingsIni();
    section_ = IniGetPrinterSection(&inst_);
    // The "disable" section of a shipped file uses this name as its key, so a test can switch the
    // file off for this driver.
    driverSection_ = IniGetDriverSection(&inst_);
    WCHAR folder[MAX_PATH];
    ASSERT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    folder_ = folder;
    listFile_ = folder_ + u"\\deflist.ini";
    tray_ = ItemKeyName(&inst_, Item::dmDefaultSource);
  }
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    return IniValue(file, section.c_str(), key.c_str());
  }
  // A shipped setting file in the driver folder.
  void Ship(const std::u16string& name, const std::u16string& title, const std::u16string& tray) {
    // All keys go into the language section, as in a package. The title "Alpha" gives the comment
    // "Alpha from the package", and the tray is the one real setting an import can carry over.
    const std::u16string file = HostDriverFolder() + name;
    Put(file, u"us", u"setname", title);
    Put(file, u"us", u"setcomment", title + u" from the package");
    Put(file, u"us", tray_, tray);
  }
  void WriteList(const std::vector<std::u16string>& files) {
    Put(listFile_, u"us", u"NumDeficonfiles", std::u16string(1, static_cast<char16_t>(u'0' + files.size())));
    for (size_t i = 0; i < files.size(); ++i) {
      Put(listFile_, u"us", u"Deficonfiles" + std::u16string(1, static_cast<char16_t>(u'1' + i)), files[i]);
    }
  }
  // Without entries every listed file counts as new, since the search for a known name finds
  // nothing.
  int Walk(uint32_t flags, uint32_t count = 0, const PresetListEntry* entries = nullptr) {
    return SetFileInstallDefaults(listFile_.c_str(), u"us", flags, &inst_, count, entries);
  }
  std::u16string Local(const std::u16string& base) { return folder_ + u"\\" + base + u".ysr"; }
  // The setting the local preset file holds for this printer.
  std::u16string LocalTray(const std::u16string& base) { return Get(Local(base), section_, tray_); }

  std::u16string ini_, section_, driverSection_, folder_, listFile_, tray_;
  std::vector<uint8_t> undo_[kInstUndoCopies] = {std::vector<uint8_t>(kSettingsBufferSize),
                                                 std::vector<uint8_t>(kSettingsBufferSize),
                                                 std::vector<uint8_t>(kSettingsBufferSize)};
};

TEST_F(PresetInstallTest, RegisterResetsTheListAndSkipsDisabledFiles) {
  // This entry must be gone after the first walk, since flag 0x1 clears the list before
  // registering.
  UcfPresetListAdd(&inst_, Local(u"old").c_str(), u"Old", u"");
  Ship(u"alpha.ysd", u"Alpha", u"3");
  Ship(u"beta.ysd", u"Beta", u"2");
  // Beta stays in the list file but is disabled for this driver, so gamma moves up to index 1.
  Put(HostDriverFolder() + u"beta.ysd", u"disable", driverSection_, u"1");
  Ship(u"gamma.ysd", u"Gamma", u"1");
  WriteList({u"alpha.ysd", u"beta.ysd", u"gamma.ysd"});
  struct Case {
    uint32_t flags;
    const char16_t* alphaTray;  // of the local file afterwards
  } cases[] = {{0x1, u"<absent>"}, {0x11, u"3"}};
  // The cases build on each other. The first registers without making a local file, and the second
  // adds the import flag and makes it. The count stays 2 because each walk clears the list again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Walk(c.flags), 1);
    EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
    EXPECT_EQ(Get(ini_, section_, u"PresetList0"), Local(u"alpha"));
    EXPECT_EQ(Get(ini_, section_, u"PresetList0Name"), u"Alpha");
    EXPECT_EQ(Get(ini_, section_, u"PresetList0Comment"), u"Alpha from the package");
    EXPECT_EQ(Get(ini_, section_, u"PresetList1"), Local(u"gamma"));
    // The tray was shipped in the "us" section and is looked up here in the printer section, so
    // finding it shows that the import translated the file.
    EXPECT_EQ(LocalTray(u"alpha"), c.alphaTray);
    EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), u"<absent>");
  }
  // The import made a local file with this model's header.
  EXPECT_NE(Get(Local(u"alpha"), section_, u"YstVersion"), u"<absent>");
  EXPECT_EQ(LocalTray(u"gamma"), u"1");
  // Flag 0x10 imports every listed file, a disabled one too; it is only not
  // registered.
  EXPECT_EQ(LocalTray(u"beta"), u"2");
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 0u) << "the instance's settings are restored";
}

TEST_F(PresetInstallTest, CopyFlagsBringTheShippedFileAndItsLocalPreset) {
  // A batch package lists absolute paths in the settings folder: the walk
  // copies the shipped file of that name from the driver folder there.
  Ship(u"alpha.ysd", u"Alpha", u"3");
  const std::u16string listed = folder_ + u"\\alpha.ysd";
  WriteList({listed});
  struct Case {
    uint32_t flags;
    bool localBefore;          // a local preset file exists, holding tray 1
    const char16_t* trayAfter; // of the local file; null: it is gone
    const char16_t* done;      // "DrvInstPresetDone"
  } cases[] = {
      {0x2, false, u"3", u"<absent>"},     // made by the import
      {0x2, true, u"3", u"<absent>"},      // imported again
      {0x1002, true, u"1", u"<absent>"},   // an existing local file is kept
      {0x1002, false, u"3", u"<absent>"},  // a missing one is still made
      {0x102, false, u"3", u"1"},          // copied raw, then imported for this printer
      {0x22, true, nullptr, u"<absent>"},  // the local file is deleted afterwards
  };
  // Each case starts from the same state: no copy of the shipped file, no local preset and no
  // installed mark. Otherwise a file left by one case could satisfy the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DeleteFileW(listed.c_str());
    DeleteFileW(Local(u"alpha").c_str());
    WritePrivateProfileStringW(u"us", u"DrvInstPresetDone", nullptr, listFile_.c_str());
    if (c.localBefore) {
      // Builds a local preset with tray 1, which differs from the shipped 3. The value read
      // afterwards tells whether the file was kept or imported again.
      Put(Local(u"alpha"), section_, u"YstVersion", u"1");
      Put(Local(u"alpha"), section_, tray_, u"1");
    }
    EXPECT_EQ(Walk(c.flags), 1);
    EXPECT_EQ(Get(listed, u"us", u"setname"), u"Alpha") << "the shipped file is copied";
    if (c.trayAfter == nullptr) {
      EXPECT_FALSE(PathFileExists(Local(u"alpha").c_str()));
    } else {
      EXPECT_EQ(LocalTray(u"alpha"), c.trayAfter);
    }
    EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), c.done);
    EXPECT_EQ(ListGetPresetCount(&inst_), 0u) << "copying registers nothing";
  }
}

TEST_F(PresetInstallTest, FilteredOnlyNewWalkStopsAtSixteenAndImportsTheNewFile) {
  for (int i = 0; i < 15; ++i) {
    UcfPresetListAdd(&inst_, Local(u"user" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str(), u"U", u"");
  }
  Ship(u"first.ysd", u"First", u"1");
  Ship(u"alpha.ysd", u"Alpha", u"3");
  Ship(u"beta.ysd", u"Beta", u"2");
  WriteList({u"first.ysd", u"alpha.ysd", u"beta.ysd"});
  std::vector<PresetListEntry> entries(15);
  for (uint32_t i = 0; i < 15; ++i) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, i, 0);
    StrCopyW(entries[i].path, MAX_PATH, Get(ini_, section_, key).c_str());
  }
  // Flags 0xC1 do not ask for an import, yet alpha gets a local file because the header check
  // finds none for this printer. Beta ends the walk at the limit before any import, and first is
  // passed over because of its position.
  EXPECT_EQ(Walk(0xC1, 15, entries.data()), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 16u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList15"), Local(u"alpha"));
  EXPECT_EQ(Get(ini_, section_, u"PresetList15Name"), u"Alpha");
  EXPECT_EQ(LocalTray(u"alpha"), u"3");  // no header for this model yet: imported
  EXPECT_FALSE(PathFileExists(Local(u"beta").c_str()));
  EXPECT_FALSE(PathFileExists(Local(u"first").c_str()));
}

TEST_F(PresetInstallTest, SetupWalkAddsEveryFilteredFileAndMarksTheList) {
  Ship(u"first.ysd", u"First", u"1");
  // The empty title makes the stored preset name fall back to "NoName", which is checked below.
  Ship(u"alpha.ysd", u"", u"3");
  Ship(u"tinted.ysd", u"Tinted", u"2");
  // With the tint-block interface on, a preset that turns on a watermark is
  // refused.
  ItemSetValue(&inst_, Item::zdmFunc2SelectTintBlockUI, 1);
  Put(HostDriverFolder() + u"tinted.ysd", u"us", ItemKeyName(&inst_, Item::zdmFuncSelectWaterMark), u"1");
  WriteList({u"first.ysd", u"alpha.ysd", u"tinted.ysd"});
  // The filters refuse only the tinted file, so two of the three are registered. A refused file
  // does not fail the walk, and the list is still marked as installed.
  EXPECT_EQ(Walk(0x141), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList0"), Local(u"first"));
  EXPECT_EQ(Get(ini_, section_, u"PresetList1Name"), u"NoName");
  EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), u"1");
}

TEST_F(PresetInstallTest, RebuildDropsAListedPresetThatNoLongerPassesAndKeepsTheUsers) {
  Ship(u"first.ysd", u"First", u"1");
  Ship(u"alpha.ysd", u"Alpha", u"3");
  Put(ini_, section_, u"DefaultYst", listFile_);
  WriteList({u"first.ysd", u"alpha.ysd"});
  UcfPresetListAdd(&inst_, Local(u"mine").c_str(), u"Mine", u"");
  UcfPresetListAdd(&inst_, Local(u"alpha").c_str(), u"Alpha", u"");
  // The extension is not "ysr", so the rebuild judges this entry with ListPresetPassesAlert and
  // not with the condition and tint-block tests.
  UcfPresetListAdd(&inst_, (folder_ + u"\\saved.yst").c_str(), u"Saved", u"");
  // The stored alpha preset turns on a watermark, which the tint-block
  // interface no longer allows.
  Put(Local(u"alpha"), section_, ItemKeyName(&inst_, Item::zdmFuncSelectWaterMark), u"1");
  // The user's preset turns on the same watermark as alpha, but its name is not in the default
  // list, so it is not tested and must stay.
  Put(Local(u"mine"), section_, ItemKeyName(&inst_, Item::zdmFuncSelectWaterMark), u"1");
  ItemSetValue(&inst_, Item::zdmFunc2SelectTintBlockUI, 1);
  // Alpha is dropped, and the walk must not bring it back: it is still among the entries handed
  // over, so it counts as known. First is passed over because of its position, which leaves two
  // entries.
  EXPECT_EQ(ListRebuildPresets(&inst_), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList0"), Local(u"mine"));  // the user's own stays
  EXPECT_EQ(Get(ini_, section_, u"PresetList1"), folder_ + u"\\saved.yst");
  EXPECT_EQ(Get(ini_, section_, u"PresetList1Name"), u"Saved");
}

TEST_F(PresetInstallTest, AlertTestPutsTheSettingsBack) {
  const std::u16string file = folder_ + u"\\saved.ysr";
  ItemSetValue(&inst_, Item::dmDefaultSource, 3);
  // The file holds tray 3 while the instance goes on with 1, so loading it must change a value
  // that can be checked.
  ASSERT_EQ(SetFileSave(printer_, file.c_str(), 0x4, &inst_), 1);
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  const std::vector<uint8_t> before = buffer_;
  // Loading the file as a preset changes the settings ...
  SetFileLoad(printer_, file.c_str(), 0x8004, &inst_);
  // Shows first that a plain load does change the settings; without that, an unchanged buffer
  // after the alert test would prove nothing.
  ASSERT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
  buffer_ = before;
  // ... and the alert test puts them back.
  EXPECT_EQ(ListPresetPassesAlert(file.c_str(), &inst_), 1);
  EXPECT_EQ(buffer_, before);
  // A file that does not exist passes too, and the settings stay as they were.
  EXPECT_EQ(ListPresetPassesAlert((folder_ + u"\\missing.yst").c_str(), &inst_), 1);
  EXPECT_EQ(buffer_, before);
}

TEST_F(PresetInstallTest, APresetRaisingThePresetControlsAlertFails) {
  // The model warns at the preset control when transparencies are chosen.
  FixedImage image{StoredImage(ReadFixture("preset_alert.zmd"))};
  ASSERT_TRUE(image.ok);
  inst_.image = image.image();
  uint32_t dialogCount = 0;
  DialogDescriptor* dialogs = DialogTableCopy(&dialogCount);
  ASSERT_NE(dialogs, nullptr);
  // The alert test finds the preset control through the instance's dialog table, so this model's
  // dialogs have to be attached.
  inst_.dialogs = dialogs;
  inst_.dialogCount = dialogCount;
  std::vector<int32_t> stack(kInstCondStackSlots);
  // The stack is a local vector lent to the state, so the pointer must be cleared again before the
  // vector goes out of scope.
  state_->condStack = stack.data();
  struct Case {
    const char16_t* name;
    uint16_t media;  // option code of item 54
    int passes;
  } cases[] = {{u"\\transparent.ysr", 13, 0}, {u"\\plain.ysr", 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    const std::u16string file = folder_ + c.name;
    ItemSetCodeById(&inst_, Item::zdmMediaType, c.media);
    ASSERT_EQ(SetFileSave(printer_, file.c_str(), 0x4, &inst_), 1);
    // The media type goes back to 10 after saving, so the failing case can get code 13 only by
    // loading the file. The same save and load with code 10 must pass.
    ItemSetCodeById(&inst_, Item::zdmMediaType, 10);
    const std::vector<uint8_t> before = buffer_;
    EXPECT_EQ(ListPresetPassesAlert(file.c_str(), &inst_), c.passes);
    EXPECT_EQ(buffer_, before);
  }
  // The borrowed pointers are cleared before the dialog table is freed and the locals are
  // destroyed, so the fixture's teardown finds none that point to freed memory.
  state_->condStack = nullptr;
  inst_.dialogs = nullptr;
  inst_.dialogCount = 0;
  DialogTableFree(dialogs);
  inst_.image = nullptr;
}

}  // namespace
