// The device query through instances made as the DLLs make them, with the
// model's own feature modules: results of a caller that cannot write
// printer data are kept in "zeltbidi.ini" and moved into printer data by the
// next instance that can; the job module asks for tray details and runs a
// query for a state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "settings/storage/model_cache.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_fixture_test.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/shared_lock.h"

namespace {

std::filesystem::path ModelsDirectory() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
}

class BidiRestoreTest : public BidiTest {
 protected:
  void SetUp() override {
    BidiTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    LockTerminate();
    LockInitialize();
    std::filesystem::copy_file(ModelsDirectory() / "sample.zmd", root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    Device("Trays", "3,4");
    Device("Papers", "9,9");
    Device("Media", "1,1");
    Device("TrayFlags", "0x4,0x8");
    Device("Memory", "4096");
    Device("SystemVersion", "SYS 2.5");
    // Set-up writes the marker as 0.
    SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
  }
  void TearDown() override {
    for (SettingsInstance* inst : made_) InstDestroy(inst, kInstReleaseDestroy);
    ModelCacheFreeAll();
    BidiTest::TearDown();
  }
  // An instance in mode 0, the way the settings API makes one.
  SettingsInstance* Create(bool writable) {
    HANDLE printer = OpenSample(writable);
    SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, 0, kInstKindApiHandle, 0, nullptr, nullptr);
    EXPECT_NE(inst, nullptr);
    if (inst != nullptr) made_.push_back(inst);
    return inst;
  }
  // The printer-data value of a printer-level item, empty when absent.
  std::vector<BYTE> ItemData(uint32_t id) {
    std::vector<BYTE> data;
    const SettingItem* item = ItemFind(&inst_, id);
    if (item == nullptr || item->valueName == nullptr || !PrinterData(item->valueName, data)) data.clear();
    return data;
  }
  static std::string Text(SettingsInstance* inst, uint32_t id) {
    const char* p = reinterpret_cast<const char*>(ItemGetValue(inst, id));
    return p != nullptr ? std::string(p, strnlen(p, ItemLength(ItemFind(inst, id)))) : std::string();
  }
  void Query(bool writable) {
    SettingsInstance* inst = Create(writable);
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(BidiQueryFull(inst), 1);
    func_ = InstGetBidiFunc(inst);
  }

  std::vector<SettingsInstance*> made_;
  uint8_t func_ = 0;
};

// The graphics DLL's instances take the stored results but leave both the
// section and printer data as they were, even when they could write.
TEST_F(BidiRestoreTest, GraphicsInstancesLoadTheSectionAndMoveNothing) {
  HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", ItemFind(&inst_, Item::zdmPrinterMemory)->valueName);
  Query(false);
  ASSERT_NE(func_, 0);
  const std::vector<std::u16string> before = Section();
  ASSERT_GE(before.size(), 4u);
  SettingsSetFlavour(SettingsFlavour::Graphics);
  SettingsInstance* graphics = Create(true);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(ItemGetValue(graphics, Item::zdmPrinterMemory), 4u);
  EXPECT_EQ(InstGetBidiFunc(graphics), func_);
  EXPECT_EQ(Section(), before);
  std::vector<BYTE> flag;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_TRUE(ItemData(10012).empty());
  std::vector<BYTE> func;
  EXPECT_FALSE(PrinterData(u"BidiFunc", func));
  // An instance of the settings API moves them.
  SettingsSetFlavour(SettingsFlavour::Api);
  ASSERT_NE(Create(true), nullptr);
  EXPECT_TRUE(Section().empty());
  EXPECT_EQ(ItemData(10012), (std::vector<BYTE>{4, 0, 0, 0}));
}

TEST_F(BidiRestoreTest, ReadOnlyResultsMoveToPrinterDataWithTheNextWriter) {
  HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", ItemFind(&inst_, Item::zdmPrinterMemory)->valueName);
  Query(false);
  ASSERT_NE(func_, 0);
  std::vector<std::u16string> lines = Section();
  ASSERT_GE(lines.size(), 4u);
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 3], u"BidiFlag=1");
  EXPECT_EQ(lines[n - 2], u"BidiFunc=" + HostToUtf16(std::to_string(func_)));
  EXPECT_EQ(lines[n - 1], u"BidiExFlag=1");
  // Nothing reached printer data.
  std::vector<BYTE> flag;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_TRUE(ItemData(10012).empty());

  // Another read-only caller leaves the section where it is, but takes its
  // results.
  SettingsInstance* reader = Create(false);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(Section().size(), n);
  EXPECT_EQ(ItemGetValue(reader, Item::zdmPrinterMemory), 4u);
  EXPECT_EQ(InstGetBidiFunc(reader), func_);

  // The next caller that can write moves them and removes the section.
  SettingsInstance* writer = Create(true);
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(Section().empty());
  EXPECT_EQ(ItemData(10012), (std::vector<BYTE>{4, 0, 0, 0}));
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{1, 0, 0, 0}));
  std::vector<BYTE> func;
  ASSERT_TRUE(PrinterData(u"BidiFunc", func));
  EXPECT_EQ(func, (std::vector<BYTE>{func_}));
  EXPECT_EQ(ItemGetValue(writer, Item::zdmPrinterMemory), 4u);

  // The moved results count as a query: no new one is needed.
  HostSetFact("zeltlink.printer", "");
  SettingsInstance* later = Create(true);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(BidiEnsureQueried(later, TRUE), 1);
  EXPECT_EQ(HostGetFact("zeltlink.printer"), "");
  EXPECT_EQ(PrivGetBiDirect(later->buffer), 1);
  EXPECT_EQ(ItemGetValue(later, Item::zdmPrinterMemory), 4u);
}

// Instances of mode 0, and of modes 1 to 3 with flag 0x400, move the
// results; the other modes leave them.
TEST_F(BidiRestoreTest, CreationModesThatMoveTheResults) {
  struct Case {
    uint16_t flags;
    bool moves;
  } cases[] = {{0, true}, {1, false}, {2, false}, {1 | kInstFlagRestoreBidi, true}, {3 | kInstFlagRestoreBidi, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
    Query(false);
    ASSERT_FALSE(Section().empty());
    HANDLE printer = OpenSample(true);
    SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, c.flags, kInstKindApiHandle, 0, nullptr, nullptr);
    ASSERT_NE(inst, nullptr);
    made_.push_back(inst);
    EXPECT_EQ(Section().empty(), c.moves);
    std::vector<BYTE> flag;
    ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
    EXPECT_EQ(flag, (std::vector<BYTE>{static_cast<BYTE>(c.moves ? 1 : 0), 0, 0, 0}));
    BidiDeleteIniSection(inst);
  }
}

// The section moves only when the reader took it; what it refused or could
// not read stays for a later caller, and the printer stays unqueried in
// printer data.
TEST_F(BidiRestoreTest, SectionTheReaderDidNotTakeStays) {
  struct Case {
    const char* name;
    const char16_t* key;    // header key changed in the section
    const char16_t* value;  // null: the key is removed
  } cases[] = {
      {"OtherLanguage", u"YstLanguage", u"9"},
      {"OtherMachine", u"YstMachine", u"99"},
      {"NoHeader", u"YstVersion", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
    Query(false);
    ASSERT_TRUE(WritePrivateProfileStringW(kHostSamplePrinterName, c.key, c.value, BidiIni().c_str()));
    const size_t lines = Section().size();
    SettingsInstance* writer = Create(true);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(Section().size(), lines);
    std::vector<BYTE> flag;
    ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
    EXPECT_EQ(flag, (std::vector<BYTE>{0, 0, 0, 0}));
    BidiDeleteIniSection(writer);
  }
}

// Whichever printer-data write fails during the move, the section goes
// only with the markers in printer data; otherwise it stays for the next
// caller.
TEST_F(BidiRestoreTest, SectionGoesOnlyWhenTheMoveIsComplete) {
  Query(false);
  const std::string ini = root_.Host(BidiIni());
  const std::string kept = ini + ".kept";
  std::filesystem::copy_file(ini, kept);
  const size_t lines = Section().size();
  // Mode 1 restores nothing by itself; the move is run by hand.
  HANDLE printer = OpenSample(true);
  SettingsInstance* writer = InstCreateEx(printer, printer, nullptr, 1, kInstKindApiHandle, 0, nullptr, nullptr);
  ASSERT_NE(writer, nullptr);
  made_.push_back(writer);
  ASSERT_EQ(Section().size(), lines);
  // One move with the n-th printer-data write failing (and, with always,
  // every later one); true when the section went.
  auto run = [&](unsigned n, bool always) {
    std::filesystem::copy_file(kept, ini, std::filesystem::copy_options::overwrite_existing);
    SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BidiFunc");
    HostFaultSet("SetPrinterDataW", n, ERROR_ACCESS_DENIED, always);
    EXPECT_EQ(BidiRestoreSavedResults(writer), 1);
    HostFaultClear();
    std::vector<BYTE> flag, func;
    EXPECT_TRUE(PrinterData(u"BidiFlag", flag));
    if (!Section().empty()) {
      EXPECT_EQ(Section().size(), lines) << n;
      return false;
    }
    EXPECT_EQ(flag, (std::vector<BYTE>{1, 0, 0, 0})) << n;
    EXPECT_TRUE(PrinterData(u"BidiFunc", func)) << n;
    EXPECT_EQ(func, (std::vector<BYTE>{func_})) << n;
    return true;
  };
  // The first write that no longer fails the move: one past the last.
  unsigned low = 1, high = 4096;
  ASSERT_TRUE(run(high, true));
  while (low < high) {
    const unsigned mid = (low + high) / 2;
    if (run(mid, true))
      high = mid;
    else
      low = mid + 1;
  }
  const unsigned writes = low - 1;  // write-back test, the items, "BidiFlag", "BidiFunc"
  ASSERT_GT(writes, 10u);
  EXPECT_FALSE(run(1, false)) << "write-back test";
  EXPECT_FALSE(run(writes - 1, false)) << "BidiFlag";
  EXPECT_FALSE(run(writes, false)) << "BidiFunc";
  EXPECT_TRUE(run(writes + 1, false));
}

// A section whose every printer-level key is set by hand changes only the
// items a device query writes, and the summary byte.
TEST_F(BidiRestoreTest, HostileSectionTakesOnlyTheQueryItems) {
  Query(false);
  SettingsInstance* reader = Create(false);
  ASSERT_NE(reader, nullptr);
  // Every item key of the section gets the value 1.
  for (const std::u16string& line : Section()) {
    const size_t eq = line.find(u'=');
    ASSERT_NE(eq, std::u16string::npos);
    const std::u16string key = line.substr(0, eq);
    if (key.rfind(u"Yst", 0) == 0 || key.rfind(u"Bidi", 0) == 0) continue;
    ASSERT_TRUE(WritePrivateProfileStringW(kHostSamplePrinterName, key.c_str(), u"1", BidiIni().c_str()));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(kHostSamplePrinterName, u"BidiFunc", u"200", BidiIni().c_str()));
  std::vector<uint8_t> before(reader->buffer, reader->buffer + kSettingsBufferSize);
  EXPECT_EQ(BidiLoadIniSection(reader), 1);
  EXPECT_EQ(InstGetBidiFunc(reader), 200);

  // The query items took the file's values; the buffer moved nowhere else.
  std::vector<bool> allowed(kSettingsBufferSize, false);
  int taken = 0;
  for (uint32_t i = 0; i < reader->itemCount; ++i) {
    SettingItem* item = &reader->items[i];
    const uint32_t id = static_cast<uint32_t>(item->id);
    if (!BidiIsQueryItem(id) && id != 722) continue;
    const uint8_t* at = ItemAddrCurrent(reader, item);
    if (at == nullptr) continue;
    const size_t offset = static_cast<size_t>(at - reader->buffer);
    for (uint32_t b = 0; b < ItemLength(item) && offset + b < allowed.size(); ++b) allowed[offset + b] = true;
    if (id == 10013 || (id >= 10014 && id <= 10045)) taken += ItemReadIn(reader->buffer, item) == 1;
  }
  EXPECT_EQ(taken, 33);
  EXPECT_EQ(Text(reader, 10271), "1");
  for (size_t b = 0; b < kSettingsBufferSize; ++b) {
    if (!allowed[b]) {
      ASSERT_EQ(reader->buffer[b], before[b]) << "buffer byte " << b;
    }
  }
}

// The job module answers the tray reader's question for details with yes,
// and runs a query when a module asks for one for its state.
TEST_F(BidiRestoreTest, JobModuleTakesPartInTheQuery) {
  SettingsInstance* inst = Create(true);
  ASSERT_NE(inst, nullptr);
  uint64_t details = 0;
  UcfSendEvent(inst, kUcfEventBidiDetails, &details);
  EXPECT_EQ(details, 1u);

  uint64_t words[2] = {0, 7};
  HostSetFact("zeltlink.beginflags", "");
  UcfSendEvent(inst, kUcfEventBidiAsk, words);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(HostGetFact("zeltlink.beginflags"), "131356");
  // With details: papers, media and locks of the trays.
  EXPECT_EQ(ItemGetValue(inst, Item::zdmTrayField0), 1u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmTray1Paper), 9u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmPrinterMemory), 4u);
  EXPECT_EQ(Text(inst, 10271), "SYS 2.5");
  EXPECT_EQ(PrivGetBiDirect(inst->buffer), 1);

  // A failed query answers 0.
  Device("Model", "Another Model");
  SetSupportKey(u"bIsBIDISupportForZELTModel", u"1");
  words[1] = 7;
  UcfSendEvent(inst, kUcfEventBidiAsk, words);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(PrivGetBiDirect(inst->buffer), 0);
}

}  // namespace
