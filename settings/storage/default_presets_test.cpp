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
#include "settings/model/instance_state.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "testsupport/sample_printer.h"

namespace {

class DefaultPresetTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    ItemSetValue(&inst_, 169, 1);  // the settings' language: "us"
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
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR out[600];
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"(none)", out, 600, file.c_str());
    return out;
  }
  // A list file of the "us" section naming the given files.
  void WriteList(const std::vector<std::u16string>& files) {
    Put(listFile_, u"us", u"NumDeficonfiles", std::u16string(1, static_cast<char16_t>(u'0' + files.size())));
    for (size_t i = 0; i < files.size(); ++i) {
      Put(listFile_, u"us", u"Deficonfiles" + std::u16string(1, static_cast<char16_t>(u'1' + i)), files[i]);
    }
  }
  void AddPresets(int n) {
    for (int i = 0; i < n; ++i) {
      const std::u16string path = folder_ + u"\\user" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".ysr";
      UcfPresetListAdd(&inst_, path.c_str(), u"User", u"");
    }
  }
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
  SettingsInstance inst_;
  std::u16string ini_, section_, folder_, listFile_;
};

TEST_F(DefaultPresetTest, AnEmptyListInstallsNothing) {
  AddPresets(2);
  for (const char16_t* n : std::vector<const char16_t*>{u"0", nullptr}) {
    if (n != nullptr) Put(listFile_, u"us", u"NumDeficonfiles", n);
    Put(listFile_, u"us", u"Deficonfiles1", u"first.ysd");
    EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x1C1 & ~0x80u, &inst_, 0, nullptr), 1);
    EXPECT_EQ(ListGetPresetCount(&inst_), 2u);  // kept (0x100 with 0x40 adds to it), nothing added
    EXPECT_EQ(Get(listFile_, u"us", u"DrvInstPresetDone"), u"(none)");
    EXPECT_FALSE(PathFileExists((folder_ + u"\\first.ysr").c_str()));
  }
}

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

TEST_F(DefaultPresetTest, TheFirstListedFileAndKnownFilesAreNotAddedAgain) {
  UcfPresetListAdd(&inst_, (folder_ + u"\\ALPHA.YSR").c_str(), u"Alpha", u"");
  WriteList({u"first.ysd", u"alpha.ysd", u"beta.ysd"});
  std::vector<PresetListEntry> entries = Entries();
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0xC1, &inst_, 1, entries.data()), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
  EXPECT_EQ(Get(ini_, section_, u"PresetList1"), folder_ + u"\\beta.ysr");
  EXPECT_EQ(Get(ini_, section_, u"PresetList1Name"), u"NoName");  // no "setname"
}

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
  Put(source, u"us", u"setname", u"Shipped");
  struct Case {
    const char16_t* listed;
    int result;
    const char16_t* target;  // a file that must not appear
  } cases[] = {
      {u"C:\\elsewhere\\shipped.ysd", 0, u"C:\\elsewhere\\shipped.ysd"},
      {u"C:\\_zelt\\..\\Windows\\shipped.ysd", 0, u"C:\\Windows\\shipped.ysd"},
  };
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
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 1);
  EXPECT_EQ(Get(target, u"us", u"setname"), u"Shipped");
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 1);
  // A refused target with an existing local file fails the walk.
  Put(folder_ + u"\\other.ysr", u"x", u"y", u"z");
  WriteList({u"C:\\elsewhere\\other.ysd"});
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x2 | 0x1000, &inst_, 0, nullptr), 0);
}

TEST_F(DefaultPresetTest, DeleteFlagRemovesTheLocalFile) {
  const std::u16string local = folder_ + u"\\gone.ysr";
  Put(local, u"x", u"y", u"z");
  WriteList({u"gone.ysd"});
  EXPECT_EQ(SetFileInstallDefaults(listFile_.c_str(), u"us", 0x20, &inst_, 0, nullptr), 1);
  EXPECT_FALSE(PathFileExists(local.c_str()));
}

TEST_F(DefaultPresetTest, DefaultListFileAndBatchFileComeFromThePrinterSection) {
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(ListGetDefaultListFile(buffer, &inst_), 0);
  EXPECT_EQ(buffer[0], 0);
  Put(ini_, section_, u"DefaultYst", listFile_);
  EXPECT_EQ(ListGetDefaultListFile(buffer, &inst_), 1);
  EXPECT_EQ(std::u16string(buffer), listFile_);

  EXPECT_EQ(ListHasBatchInstallFile(&inst_), 0);
  WCHAR shared[MAX_PATH] = {};
  PathBuildSettingsFile(shared, MAX_PATH, model_.settingsIniName, &inst_);
  Put(shared, section_, u"BatchInstYst", u"batch.ysb");
  EXPECT_EQ(ListHasBatchInstallFile(&inst_), 1);
}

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
    uint32_t index = 99;
    EXPECT_EQ(ListFindPresetEntry(c.path, 3, entries.data(), &index), c.found);
    EXPECT_EQ(index, c.index);
  }
  EXPECT_EQ(ListFindPresetEntry(u"short.ysr", 0, entries.data(), nullptr), 0);
  EXPECT_EQ(ListFindPresetEntry(nullptr, 3, entries.data(), nullptr), 0);
}

}  // namespace
