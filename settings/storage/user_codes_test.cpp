/*
 * Checks how user codes move between "zeltdefs.ini" and the printer's items. A test prepares the
 * INI through the profile calls or leaves it missing, runs a load, and then compares the entries
 * in the file with the items. File builds its path with the same call as the loader, so both work
 * on one file. The cases run from a missing file, through a machine code and a printer code, to a
 * remote printer and a failed allocation.
 */
#include "settings/storage/user_codes.h"

#include <fstream>
#include <iterator>

#include "settings/model/item_names.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"

namespace {

class UserCodeTest : public PrnStoreTest {
 protected:
  std::u16string File() {
    WCHAR path[MAX_PATH] = {};
    PathBuildSettingsFile(path, MAX_PATH, u"zeltdefs.ini", &inst_);
    return path;
  }
  // Reads the raw file past the INI calls, so a rewrite that keeps the values but changes the
  // layout would show too.
  std::string Bytes(const std::u16string& winPath) {
    std::ifstream in(root_.Host(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::u16string Code(uint32_t id) {
    WCHAR out[32] = {};
    ItemGetString(&inst_, Item(id), out);
    return out;
  }
};

TEST_F(UserCodeTest, NewFileGetsItsDefaults) {
  // Starts at 1, so the 0 expected below proves that the load reset it.
  ItemSetValue(&inst_, Item::zdmLogCodeUse, 1);
  ASSERT_EQ(IniLoadUserCodeDefaults(&inst_), 1);
  const std::u16string file = File();
  const WCHAR* section = IniGetPrinterSection(&inst_);
  EXPECT_EQ(IniValue(file, section, u"UserCode"), u"0");
  EXPECT_EQ(IniValue(file, section, u"UserCodeString"), u"");
  EXPECT_EQ(IniValue(file, u"VARKO UserCode", u"MRUUserCode"), u"");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLogCodeUse), 0u);
  EXPECT_EQ(Code(10003), u"");
  EXPECT_EQ(Code(10273), u"");
}

TEST_F(UserCodeTest, MachineCodeFillsAPrinterWithout) {
  const std::u16string file = File();
  // Eleven digits, more than the items hold: the INI must keep the full text while the items get a
  // shortened one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"VARKO UserCode", u"MRUUserCode", u"12345678901", file.c_str()));
  ASSERT_EQ(IniLoadUserCodeDefaults(&inst_), 1);
  const WCHAR* section = IniGetPrinterSection(&inst_);
  EXPECT_EQ(IniValue(file, section, u"UserCode"), u"0");
  EXPECT_EQ(IniValue(file, section, u"UserCodeString"), u"12345678901");
  EXPECT_EQ(Code(10003), u"12345678");  // what fits 9 bytes
  EXPECT_EQ(Code(10273), u"12345678");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLogCodeUse), 0u);
}

TEST_F(UserCodeTest, PrinterCodeIsTakenAsItIs) {
  const std::u16string file = File();
  const WCHAR* section = IniGetPrinterSection(&inst_);
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"UserCode", u"1", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"UserCodeString", u"4711", file.c_str()));
  // 257 is 0x101, so the item ends up with its low byte, 1.
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"UserCodeFIX", u"257", file.c_str()));
  const std::string before = Bytes(file);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(IniLoadUserCodeDefaults(&inst_), 1);
  EXPECT_EQ(Bytes(file), before);  // nothing written
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLogCodeUse), 1u);
  EXPECT_EQ(Code(10003), u"4711");
  EXPECT_EQ(Code(10273), u"4711");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserCodeFIX), 1u);
  // A printer with its own code leaves the machine section alone.
  EXPECT_EQ(IniValue(file, u"VARKO UserCode", u"MRUUserCode"), u"<absent>");
}

TEST_F(UserCodeTest, RemoteServerCodeAndGateLoadNothing) {
  state_->remoteFlag = 1;
  ItemSetValue(&inst_, Item::zdmServerLogCode, 1);
  // The answer is 1 with or without a load, so the entry missing from the file is what proves that
  // nothing ran.
  EXPECT_EQ(IniLoadUserCodeIfLocal(&inst_), 1);
  EXPECT_EQ(IniLoadUserCodeGated(&inst_), 1);
  EXPECT_EQ(IniValue(File(), u"VARKO UserCode", u"MRUUserCode"), u"<absent>");
  // The printer is still remote; clearing the item alone is enough to let the load run and write
  // its defaults.
  ItemSetValue(&inst_, Item::zdmServerLogCode, 0);
  EXPECT_EQ(IniLoadUserCodeIfLocal(&inst_), 1);
  EXPECT_EQ(IniValue(File(), u"VARKO UserCode", u"MRUUserCode"), u"");
}

TEST_F(UserCodeTest, NoMemoryNoWork) {
  MemFailAllocation(2);
  EXPECT_EQ(IniLoadUserCodeDefaults(&inst_), 0);
  MemFailAllocation(0);
  // The load must give up before its first write, so the file has no entry.
  EXPECT_EQ(IniValue(File(), u"VARKO UserCode", u"MRUUserCode"), u"<absent>");
}

}  // namespace
