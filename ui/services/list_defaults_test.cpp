/*
 * Tests the copying, marking and repairing of free-size and stamp lists on real INI files. Tests
 * edit the model-info INI (the source) or the settings INI (the target), call one function and
 * read the target back key by key. SetUp also replaces the instance's module table with a single
 * row whose handler records each list-copy event, so a test can see what the feature modules were
 * told. Seed values differ from the model's, which is how a kept entry is told from a copied one.
 */
#include "ui/services/list_defaults.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "settings/devmode/cmm_module.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "ui/services/package_fixture_test.h"

namespace {

// What the feature modules heard of event 15.
struct CopiedEvent {
  // Strings rather than pointers, so a record stays readable after the event's data has gone.
  std::u16string source, target;
  uint64_t kept = 0;
};
// The handler is a plain function with no link to the fixture, so it finds the running test's list
// here. SetUp sets it and TearDown clears it; while it is null, events are dropped.
std::vector<CopiedEvent>* gCopied = nullptr;
int HearListsCopied(SettingsInstance*, uint32_t event, void* data, void*) {
  // The event code is checked before the cast, because the data has this layout only for this
  // event.
  if (event == kUcfEventListSectionsCopied && gCopied != nullptr && data != nullptr) {
    const auto* d = static_cast<const UcfCmmCopyLimitsData*>(data);
    gCopied->push_back({d->source, d->target, d->keepCount});
  }
  return 0;
}

// Owns the one-row module table that the instance points to during a test. The row and the table
// are members, so they outlive each call a test makes, and the saved pointer lets TearDown put the
// former table back.
class ListDefaultsTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    ShipPackage();
    gCopied = &copied_;
    row_.EventHandler = HearListsCopied;
    // The table holds a pointer to row_ and the count 1; the handler must be in place before a
    // test raises an event.
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    state_->modules = &table_;
  }
  void TearDown() override {
    // Put back before the base class tears down, so that its work no longer meets the test's
    // handler.
    state_->modules = savedModules_;
    gCopied = nullptr;
    PackageTest::TearDown();
  }
  BOOL CopyLists() {
    return InstallCopyListSections(SettingsIni().c_str(), ModelInfoIni().c_str(), &inst_, nullptr);
  }
  // Sections are named by prefix, zero-based index and "us": n = 9 reads "FreeSize9us", the tenth
  // entry.
  std::u16string FreeSize(int n, uint32_t item) {
    return Get(SettingsIni(), u"FreeSize" + Digits(n) + u"us", Key(item));
  }
  std::u16string StampKey(int n, uint32_t item) { return Get(SettingsIni(), u"Stamp" + Digits(n) + u"us", Key(item)); }
  // The file's last-write time; it stays all zero when the file cannot be opened.
  FILETIME WriteTime(const std::u16string& file) {
    FILETIME t{};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      GetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    return t;
  }
  // The null arguments leave the creation and access times as they are. A failed open ends only
  // this helper, not the calling test.
  void SetWriteTime(const std::u16string& file, FILETIME t) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }

  std::vector<CopiedEvent> copied_;
  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
};

// The model's version is 322 and majors are compared by value / 100: 321 gives 3 and keeps the
// target, 222 gives 2 and has it overwritten. A target without a version or without a file is
// treated as new.
TEST_F(ListDefaultsTest, TheListsAreCopiedOnlyIntoANewTargetOrAnotherMajorVersion) {
  struct Case {
    const char* what;
    const char16_t* version;  // "YstVersion" of the target; null: none; u"-": no target file
    bool copied;
  } cases[] = {
      {"same major version", u"321", false},
      {"no version", nullptr, true},
      {"another major version", u"222", true},
      {"no target yet", u"-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(SettingsIni().c_str());
    // The seeded list has one entry of width 1234 while the model lists ten starting with 5000, so
    // both the count and the width show whether the copy ran. For "-" the file deleted above stays
    // missing.
    if (c.version == nullptr || std::u16string(c.version) != u"-") {
      Put(SettingsIni(), u"FreeSize0us", Key(Item::wdmFreeSizeWidth), u"1234");
      Put(SettingsIni(), u"us", u"FreeSizeCount", u"1");
      if (c.version != nullptr) Put(SettingsIni(), u"us", u"YstVersion", c.version);
    }
    // The handler appends, so the records of the previous case must go before exactly one event
    // can be expected.
    copied_.clear();
    EXPECT_EQ(CopyLists(), TRUE);
    ASSERT_EQ(copied_.size(), 1u);
    EXPECT_EQ(copied_[0].source, ModelInfoIni());
    EXPECT_EQ(copied_[0].target, SettingsIni());
    // The event comes in both outcomes; its keepCount is what tells them apart, 1 for lists left
    // alone and 0 for lists copied.
    EXPECT_EQ(copied_[0].kept, c.copied ? 0u : 1u);
    if (c.copied) {
      EXPECT_EQ(Get(SettingsIni(), u"us", u"FreeSizeCount"), u"10");
      EXPECT_EQ(FreeSize(0, Item::wdmFreeSizeWidth), u"5000");
      EXPECT_EQ(FreeSize(9, Item::wdmFreeSizeName), u"Model size 10");
      EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), u"2");
      EXPECT_EQ(StampKey(1, Item::wdmWmChar), u"DRAFT");
      EXPECT_EQ(StampKey(0, Item::wdmWMFuncSelectOrder), u"0");
      EXPECT_EQ(Get(SettingsIni(), u"us", u"YstVersion"), u"322");
      EXPECT_EQ(Get(SettingsIni(), u"us", u"bIsBIDISupportForZELTModel"), u"1");
    } else {
      EXPECT_EQ(Get(SettingsIni(), u"us", u"FreeSizeCount"), u"1");
      EXPECT_EQ(FreeSize(0, Item::wdmFreeSizeWidth), u"1234");
      // The seed names no stamp count, so its absence shows that the stamps were passed over
      // together with the free sizes.
      EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), u"<absent>");
    }
  }
}

// A set-up copies the lists into a target without a version; a list count
// the model-info INI does not name must not empty the target's own count.
TEST_F(ListDefaultsTest, ACountTheSourceDoesNotNameIsKeptInTheTarget) {
  struct Case {
    const char* what;
    const char16_t* countKey;
    const char16_t* prefix;
    const char16_t* source;  // the model-info INI's count; null: no key; u"-": no model-info INI
    const char16_t* target;
    const char16_t* expected;
  } cases[] = {
      {"free sizes, no count in the source", u"FreeSizeCount", u"FreeSize", nullptr, u"0", u"0"},
      {"free sizes, an empty count in the source", u"FreeSizeCount", u"FreeSize", u"", u"3", u"3"},
      {"free sizes, no model-info INI", u"FreeSizeCount", u"FreeSize", u"-", u"3", u"3"},
      {"free sizes, the source's own count", u"FreeSizeCount", u"FreeSize", u"0", u"3", u"0"},
      {"stamps, no count in the source", u"StampCount", u"Stamp", nullptr, u"1", u"1"},
      {"stamps, no model-info INI", u"StampCount", u"Stamp", u"-", u"2", u"2"},
      {"stamps, the source's own count", u"StampCount", u"Stamp", u"1", u"2", u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases delete or edit the model-info INI, so each one starts from a fresh package.
    ShipPackage();
    DeleteFileW(SettingsIni().c_str());
    // A null source becomes an empty string only to make the comparison with "-" possible; the
    // null test below still separates a missing key from an empty one.
    const std::u16string source = c.source == nullptr ? u"" : c.source;
    if (source == u"-") {
      DeleteFileW(ModelInfoIni().c_str());
    } else if (c.source == nullptr) {
      Remove(ModelInfoIni(), u"us", c.countKey);
    } else {
      Put(ModelInfoIni(), u"us", c.countKey, c.source);
    }
    // The target gets no "YstVersion", so it counts as new and the copy runs; only the handling of
    // the count is under test.
    Put(SettingsIni(), u"us", c.countKey, c.target);
    // Despite its name this is the section of entry 0. The free-size width key serves as a marker
    // in the stamp section as well.
    const std::u16string last = std::u16string(c.prefix) + u"0us";
    Put(SettingsIni(), last, Key(Item::wdmFreeSizeWidth), u"777");
    EXPECT_EQ(CopyLists(), TRUE);
    EXPECT_EQ(Get(SettingsIni(), u"us", c.countKey), c.expected);
    // The target's own first entry is rewritten only by a source that lists one.
    if (std::u16string(c.expected) == c.target) {
      EXPECT_EQ(Get(SettingsIni(), last, Key(Item::wdmFreeSizeWidth)), u"777");
    }
  }
}

// An item key present but empty in the source replaces the target's 7 with an empty value, while
// an empty version leaves the target's 300. That 300 sits in the free size's own section, not in
// "us", so it does not decide whether the copy runs. Free size 2, whose source version was not
// emptied, receives 322.
TEST_F(ListDefaultsTest, EmptyItemKeysAreCopiedButAnEmptyVersionIsNot) {
  Put(ModelInfoIni(), u"FreeSize1us", Key(Item::wdmFreeSizeTray), u"");
  Put(ModelInfoIni(), u"FreeSize1us", u"YstVersion", u"");
  Put(SettingsIni(), u"FreeSize1us", Key(Item::wdmFreeSizeTray), u"7");
  Put(SettingsIni(), u"FreeSize1us", u"YstVersion", u"300");
  ASSERT_EQ(CopyLists(), TRUE);
  EXPECT_EQ(FreeSize(1, Item::wdmFreeSizeTray), u"");
  EXPECT_EQ(Get(SettingsIni(), u"FreeSize1us", u"YstVersion"), u"300");
  EXPECT_EQ(Get(SettingsIni(), u"FreeSize2us", u"YstVersion"), u"322");
}

// Covers both edges of major 3: 300 and 399 divide to 3 like the model's 322, while 299 gives 2
// and 400 gives 4. A missing key counts as different too, and is reported separately.
TEST_F(ListDefaultsTest, VersionDiffersByMajorAndForAMissingKey) {
  struct Case {
    const char16_t* version;
    BOOL differs;
    int32_t missing;
  } cases[] = {{u"322", FALSE, 0}, {u"399", FALSE, 0}, {u"300", FALSE, 0},
               {u"299", TRUE, 0},  {u"400", TRUE, 0},  {nullptr, TRUE, 1}};
  for (const Case& c : cases) {
    if (c.version != nullptr) Put(SettingsIni(), u"us", u"YstVersion", c.version);
    else Remove(SettingsIni(), u"us", u"YstVersion");
    // Starts at -1, a value no case expects, so a call that leaves the flag unwritten fails, also
    // where the key exists.
    int32_t missing = -1;
    EXPECT_EQ(InstallSettingsVersionDiffers(SettingsIni().c_str(), u"us", &missing, &inst_), c.differs)
        << (c.version ? Narrow(c.version) : "none");
    EXPECT_EQ(missing, c.missing);
  }
}

TEST_F(ListDefaultsTest, TheModelInfoIniIsMarkedOnlyWithAPackageAndKeepsItsTime) {
  FILETIME old{};
  old.dwHighDateTime = 0x01D00000;  // long ago
  struct Case {
    const char* what;
    bool package;
  } cases[] = {{"no package", false}, {"the package", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The "DefaultYst" key of the model-info INI is what makes the difference between having a
    // default package and having none.
    if (!c.package) Remove(ModelInfoIni(), u"us", u"DefaultYst");
    else Put(ModelInfoIni(), u"us", u"DefaultYst", u"ZELTDEF.ysb");
    Remove(ModelInfoIni(), u"BatchInstallDone", nullptr);
    // Set after the edits above, since each of them changes the file's time. What is read after
    // the call is then the call's own doing.
    SetWriteTime(ModelInfoIni(), old);
    Remove(SettingsIni(), u"FreeSize0us", Key(Item::wdmFreeSizeWidth));
    EXPECT_EQ(InstallMarkBatchDone(SettingsIni().c_str(), ModelInfoIni().c_str(), &inst_, nullptr, 1),
              c.package ? TRUE : FALSE);
    EXPECT_EQ(Get(ModelInfoIni(), u"BatchInstallDone", u"BatchInstallDone"), c.package ? u"1" : u"<absent>");
    const FILETIME now = WriteTime(ModelInfoIni());
    EXPECT_EQ(now.dwHighDateTime, old.dwHighDateTime);
    // Both halves are compared. In the package case the file has just been written to, so an equal
    // time means it was put back after the mark.
    EXPECT_EQ(now.dwLowDateTime, old.dwLowDateTime);
    // The package's own free sizes reach the target.
    EXPECT_EQ(FreeSize(0, Item::wdmFreeSizeWidth), c.package ? u"4200" : u"<absent>");
    EXPECT_EQ(FreeSize(2, Item::wdmFreeSizeWidth), u"<absent>") << "the package has two";
  }
}

// Mode 0 brings the lists, mode 1 only the version key; "PrinterInformation" and the install mark
// are written in both.
TEST_F(ListDefaultsTest, PrinterInformationCopiesListsOrOnlyTheVersionByMode) {
  struct Case {
    int mode;
    bool lists;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DeleteFileW(SettingsIni().c_str());
    // The first case leaves its mark behind. Taking it out makes the check at the end of the loop
    // prove that this call wrote it.
    Remove(ModelInfoIni(), u"BatchInstallDone", nullptr);
    EXPECT_EQ(ListCopyDriverDefaults(printer_, 0, c.mode, &inst_, nullptr, nullptr), TRUE);
    EXPECT_EQ(Get(SettingsIni(), u"us", u"YstVersion"), u"322");
    EXPECT_EQ(Get(SettingsIni(), u"PrinterInformation", u"VARKOINFO"), u"Zelt C770 sample model");
    EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), c.lists ? u"2" : u"<absent>");
    EXPECT_EQ(Get(ModelInfoIni(), u"BatchInstallDone", u"BatchInstallDone"), u"1");
  }
}

TEST_F(ListDefaultsTest, ABrokenFreeSizeRebuildsTheWholeListFromTheModel) {
  ASSERT_EQ(CopyLists(), TRUE);
  // 999 is a usable length but not the model's, so it survives as long as the list is left alone
  // and disappears in a rebuild.
  for (int i = 0; i < 10; ++i) Put(SettingsIni(), u"FreeSize" + Digits(i) + u"us", Key(Item::wdmFreeSizeLength), u"999");
  // The cases build on one another: the emptied name stays empty in the last one. The rebuilding
  // case has to come last, because it replaces the 999 that the others look for.
  struct Case {
    const char* what;
    uint32_t emptied;  // the item whose key of free size 3 is emptied; 0 none
    bool rebuilt;
  } cases[] = {
      {"whole", 0, false},
      {"an empty name", Item::wdmFreeSizeName, false},
      {"an empty width", Item::wdmFreeSizeWidth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.emptied != 0) Put(SettingsIni(), u"FreeSize3us", Key(c.emptied), u"");
    EXPECT_EQ(InstallRepairLists(&inst_), TRUE);
    // The model's lengths rise by 100 per entry: 7000 for entry 0, 7300 for 3 and 7900 for 9. One
    // empty width in entry 3 is enough to replace them all.
    for (int i : {0, 3, 9}) EXPECT_EQ(FreeSize(i, Item::wdmFreeSizeLength), c.rebuilt ? Digits(7000 + i * 100) : u"999");
  }
  EXPECT_EQ(Get(SettingsIni(), u"us", u"FreeSizeCount"), u"10");
  // A count that is not the model's is rebuilt too.
  Put(SettingsIni(), u"us", u"FreeSizeCount", u"4");
  // Entry 5 lies beyond the shortened count of 4, yet the rebuild restores it to 7000 + 5 * 100 =
  // 7500.
  Put(SettingsIni(), u"FreeSize5us", Key(Item::wdmFreeSizeLength), u"999");
  EXPECT_EQ(InstallRepairLists(&inst_), TRUE);
  EXPECT_EQ(Get(SettingsIni(), u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(FreeSize(5, Item::wdmFreeSizeLength), u"7500");
}

// Which keys a stamp must have depends on its kind, 1 for text and 2 for an image: a missing image
// file breaks only kind 2, a missing text only kind 1, and a missing angle is tested with kind 1.
TEST_F(ListDefaultsTest, StampKeysCountByTheStampsKind) {
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t removed;  // key taken out of stamp 0
    bool rebuilt;
  } cases[] = {
      {"character stamp without an image file", 1, Item::wdmWmImage, false},
      {"character stamp without an image name", 1, Item::wdmWmImageName, false},
      {"character stamp without its text", 1, Item::wdmWmChar, true},
      {"image stamp without a text", 2, Item::wdmWmCharName, false},
      {"image stamp without its file", 2, Item::wdmWmImage, true},
      {"any stamp without its angle", 1, Item::wdmWmAngle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(SettingsIni().c_str());
    ASSERT_EQ(CopyLists(), TRUE);
    Put(SettingsIni(), u"Stamp0us", Key(Item::zdmWmKind), Digits(static_cast<int>(c.kind)));
    // Both image keys are supplied, so the key removed below is the gap that the case is about.
    if (c.kind == 2) {
      Put(SettingsIni(), u"Stamp0us", Key(Item::wdmWmImage), u"C:\\_zelt\\logo.bmp");
      Put(SettingsIni(), u"Stamp0us", Key(Item::wdmWmImageName), u"Logo");
    }
    Remove(SettingsIni(), u"Stamp0us", Key(c.removed));
    // One less than the model's two stamps. A lower count alone does not trigger a stamp rebuild,
    // unlike the free sizes, so it stays 1 unless a key is missing.
    Put(SettingsIni(), u"us", u"StampCount", u"1");
    EXPECT_EQ(InstallRepairLists(&inst_), TRUE);
    // A rebuild saves every key of the stamp again, starting from the
    // model's stamp, and raises the count to the model's.
    EXPECT_EQ(StampKey(0, c.removed) != u"<absent>", c.rebuilt);
    EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), c.rebuilt ? u"2" : u"1");
  }
}

// The model has two stamps, so index 2 has no counterpart there. The rebuild raises a low count
// but does not cut a higher one, so 3 stays 3.
TEST_F(ListDefaultsTest, StampsPastTheModelsCountStartFromItsFirstStamp) {
  ASSERT_EQ(CopyLists(), TRUE);
  Put(SettingsIni(), u"us", u"StampCount", u"3");
  // Stamp 2 is the user's own and lacks its angle.
  Put(SettingsIni(), u"Stamp2us", Key(Item::zdmWmKind), u"1");
  // Only the kind and the text are given; the repair has to keep these and fill in the others.
  Put(SettingsIni(), u"Stamp2us", Key(Item::wdmWmChar), u"MINE");
  EXPECT_EQ(InstallRepairLists(&inst_), TRUE);
  EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), u"3");
  EXPECT_EQ(StampKey(2, Item::wdmWmChar), u"MINE") << "its own values over the default";
  EXPECT_EQ(StampKey(2, Item::wdmWmAngle), u"45") << "the rest from the model's first stamp";
  EXPECT_EQ(StampKey(1, Item::wdmWmChar), u"DRAFT");
}

}  // namespace
