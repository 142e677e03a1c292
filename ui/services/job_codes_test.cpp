/*
 * Checks how job-code values travel between the setting items and the printer's data, through the
 * mask calls as well as the single-code and single-item calls. Tests typically set an item, save
 * it, change or clear it and load it again, comparing the stored bytes as well as the item, since
 * a sealed secret must differ from the item's bytes while other values must match them. The load
 * calls answer 0 even when a stored value is refused, so the item's text is what tells a refusal
 * from a success. The instance, its current buffer and the access to printer data come from the
 * shared fixture.
 */
#include "ui/services/job_codes.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/crypt.h"
#include "platform/kernel.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "ui/services/services_fixture_test.h"

namespace {

// Codes 1-5, 8 and 9-11: every code but the telephone data.
constexpr uint32_t kMaskAll = 14495;

// One expected row per job code. The null sample marks the one numeric item, and secret picks
// which stored form the round trip expects: sealed bytes or the item's own bytes.
struct CodeRow {
  uint32_t code;
  uint32_t item;
  const char16_t* key;
  const char16_t* sample;  // none: a number
  bool secret;
};

// Job codes 1 to 11 with their items, key names and a sample value.
const CodeRow kRows[] = {
    {1, Item::zdmUserCode, u"zdmUserCode", u"48151623", false},
    {2, Item::zdmOwnerName, u"zdmOwnerName", u"Owner Name", false},
    {3, Item::zdmJOBPassword, u"zdmJOBPassword", u"s3cr3t", true},
    {4, Item::zdmUserID, u"zdmUserID", u"uid42", false},
    {5, Item::zdmDocumentName, u"zdmDocumentName", u"Report.doc", false},
    {6, Item::zdmTelNo, u"zdmTelNo", u"0123456789", false},
    {7, Item::zdmTelLine, u"zdmTelLine", nullptr, false},
    {8, Item::zdmStoredPassword, u"zdmStoredPassword", u"box123", true},
    {9, Item::wdmAuthenticationUserName, u"wdmAuthenticationUserName", u"alice", false},
    {10, Item::wdmAuthenticationPassword, u"wdmAuthenticationPassword", u"correct horse", true},
    {11, Item::wdmAuthenticationNetworkKey, u"wdmAuthenticationNetworkKey", u"netkey!", true},
};

class JobCodesTest : public ServicesTest {
 protected:
  // The result is built from a pointer, so it ends at the first null; bytes left behind the
  // terminator do not show here. Use Bytes to check those.
  std::u16string Text(uint32_t id) {
    std::vector<WCHAR> out(1024);
    ItemGetString(&inst_, ItemFind(&inst_, id), out.data());
    return out.data();
  }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str()); }
  // Copies the item's full length from the current buffer, including the terminator and whatever
  // follows it.
  std::vector<uint8_t> Bytes(uint32_t id) {
    SettingItem* item = ItemFind(&inst_, id);
    const uint8_t* at = ItemAddrCurrent(&inst_, item);
    return std::vector<uint8_t>(at, at + ItemLength(item));
  }
  // Fills all eleven items. zdmTelLine has no text sample and gets 3, a nonzero value, so that
  // both a clear to 0 and a reload can be seen.
  void SetSamples() {
    for (const CodeRow& row : kRows) {
      if (row.sample != nullptr) SetText(row.item, row.sample);
    }
    ItemSetValue(&inst_, Item::zdmTelLine, 3);
  }
  // Byte search for plain text inside a stored value. The size check comes first, and the loop
  // includes the last possible start: with 6 bytes and a needle of 4, i runs from 0 to 2.
  static bool Contains(const std::vector<BYTE>& hay, const std::vector<BYTE>& needle) {
    if (needle.empty() || hay.size() < needle.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
      if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    }
    return false;
  }
  // Keeps the low byte of each character, which is exact for the ASCII samples used here.
  static std::vector<BYTE> Ansi(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) out.push_back(static_cast<BYTE>(c));
    return out;
  }
  // Low byte first, the order in which the characters lie in memory on a little-endian machine.
  static std::vector<BYTE> Utf16(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
      out.push_back(static_cast<BYTE>(c));
      out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
  }
};

// 14495 is 0x389F: bits 0 to 4 for codes 1 to 5, bit 7 for code 8 and bits 11 to 13 for codes 9 to
// 11. Bits 5 and 6, the telephone codes, are clear, so those two items must be neither stored nor
// emptied.
TEST_F(JobCodesTest, Mask14495RoundTripsEveryCodeButTheTelephoneData) {
  SetSamples();
  const std::vector<uint8_t> telNo = Bytes(Item::zdmTelNo);
  EXPECT_EQ(JobCodeSaveItems(&inst_, kMaskAll), 0u);

  for (const CodeRow& row : kRows) {
    SCOPED_TRACE(HostToUtf8(row.key));
    std::vector<BYTE> stored;
    DWORD type = 0;
    const bool telephone = row.item == Item::zdmTelNo || row.item == Item::zdmTelLine;
    // Fatal on a mismatch, because the checks below read the stored bytes. The two telephone rows
    // are expected to have no value at all.
    ASSERT_EQ(Data(row.key, stored, &type), !telephone);
    if (telephone) continue;
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    if (row.secret) {
      EXPECT_FALSE(Contains(stored, Ansi(row.sample)));
      EXPECT_FALSE(Contains(stored, Utf16(row.sample)));
      // Sealing adds its own data around the item's bytes, so the stored value must be longer than
      // the item.
      EXPECT_GT(stored.size(), Bytes(row.item).size());
    } else {
      EXPECT_EQ(stored, Bytes(row.item));  // the item's bytes as they are
    }
  }

  // Clearing leaves the telephone data; loading brings every value back.
  EXPECT_EQ(JobCodeClearItems(&inst_, kMaskAll), 0u);
  for (const CodeRow& row : kRows) {
    if (row.item == Item::zdmTelNo || row.item == Item::zdmTelLine) continue;
    // The whole item must be zero, not just its first character; a secret's tail left in the
    // buffer would fail here.
    EXPECT_EQ(Bytes(row.item), std::vector<uint8_t>(Bytes(row.item).size(), 0)) << HostToUtf8(row.key);
  }
  EXPECT_EQ(Bytes(Item::zdmTelNo), telNo);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmTelLine), 3u);
  EXPECT_EQ(JobCodeLoadFromPrinterData(&inst_, kMaskAll), 0u);
  for (const CodeRow& row : kRows) {
    if (row.sample != nullptr) {
      EXPECT_EQ(Text(row.item), row.sample) << HostToUtf8(row.key);
    }
  }
}

// 0x60 is bits 5 and 6, which are codes 6 and 7.
TEST_F(JobCodesTest, TheTelephoneCodesMoveOnTheirOwnBits) {
  SetSamples();
  EXPECT_EQ(JobCodeSaveItems(&inst_, 0x60), 0u);
  std::vector<BYTE> stored;
  ASSERT_TRUE(Data(u"zdmTelLine", stored));
  // The number is stored as the item's single byte, not widened to a DWORD.
  EXPECT_EQ(stored, std::vector<BYTE>{3});
  ASSERT_TRUE(Data(u"zdmTelNo", stored));
  EXPECT_EQ(stored, Bytes(Item::zdmTelNo));
  EXPECT_FALSE(HasData(u"zdmUserCode"));

  EXPECT_EQ(JobCodeClearItems(&inst_, 0x60), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmTelLine), 0u);
  EXPECT_EQ(Text(Item::zdmTelNo), u"");
  EXPECT_EQ(Text(Item::zdmUserCode), u"48151623");
  EXPECT_EQ(JobCodeLoadFromPrinterData(&inst_, 0x60), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmTelLine), 3u);
  EXPECT_EQ(Text(Item::zdmTelNo), u"0123456789");
}

TEST_F(JobCodesTest, SendOnlyBitsAndUnknownCodesDoNothing) {
  SetSamples();
  // A copy of the entire buffer, so that a change to an item outside the table would be noticed
  // too.
  const std::vector<uint8_t> before(buffer_);
  // Bits 8 to 10 belong to codes 256 to 258, which have no load, save or clear; 0x700 is all three
  // together.
  for (uint32_t mask : {0x100u, 0x200u, 0x400u, 0x700u, 0u}) {
    SCOPED_TRACE(mask);
    EXPECT_EQ(JobCodeSaveItems(&inst_, mask), 0u);
    EXPECT_EQ(JobCodeClearItems(&inst_, mask), 0u);
    EXPECT_EQ(JobCodeLoadFromPrinterData(&inst_, mask), 0u);
  }
  // Values on both sides of the range 1 to 11, the three codes that are valid only as mask rows,
  // and the largest number.
  for (uint32_t code : {0u, 12u, 255u, 256u, 257u, 258u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(JobCodeSaveItem(&inst_, code), kJobCodeUnknown);
    EXPECT_EQ(JobCodeClearItem(&inst_, code), kJobCodeUnknown);
    EXPECT_EQ(JobCodeLoadItem(&inst_, code), kJobCodeUnknown);
  }
  EXPECT_EQ(buffer_, before);
  for (const CodeRow& row : kRows) EXPECT_FALSE(HasData(row.key)) << HostToUtf8(row.key);
}

TEST_F(JobCodesTest, AStoredJobPasswordIsSealedAndOpensToTheExactText) {
  SetText(Item::zdmJOBPassword, u"pw1234");
  EXPECT_EQ(JobCodeSaveItems(&inst_, 0x4), 0u);
  std::vector<BYTE> stored;
  ASSERT_TRUE(Data(u"zdmJOBPassword", stored));
  EXPECT_FALSE(Contains(stored, Ansi(u"pw1234")));
  EXPECT_FALSE(Contains(stored, Utf16(u"pw1234")));
  // A prefix of the password is searched for as well, so that a partly readable value would also
  // fail.
  EXPECT_FALSE(Contains(stored, Ansi(u"pw12")));
  // What the machine's data protection opens is the item's bytes.
  DATA_BLOB in{static_cast<DWORD>(stored.size()), stored.data()};
  DATA_BLOB out{};
  // Opened with no extra entropy, so the sealing must not add any; otherwise this call would fail.
  ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(std::vector<uint8_t>(out.pbData, out.pbData + out.cbData), Bytes(Item::zdmJOBPassword));
  // CryptUnprotectData allocates the output buffer, and the caller releases it with LocalFree.
  LocalFree(out.pbData);

  // Changed first, so that the old text can only come back through the load.
  SetText(Item::zdmJOBPassword, u"x");
  EXPECT_EQ(JobCodeLoadItem(&inst_, 3), 0u);
  EXPECT_EQ(Text(Item::zdmJOBPassword), u"pw1234");
}

TEST_F(JobCodesTest, ASealedValueThatDoesNotOpenCountsAsMissing) {
  SetText(Item::zdmJOBPassword, u"pw1234");
  EXPECT_EQ(JobCodeSaveItems(&inst_, 0x4), 0u);
  std::vector<BYTE> stored;
  ASSERT_TRUE(Data(u"zdmJOBPassword", stored));

  struct Case {
    const char* name;
    std::vector<BYTE> value;
  };
  std::vector<BYTE> flipped = stored;
  // Turns over a single bit in the middle byte; the length stays the same.
  flipped[flipped.size() / 2] ^= 0x20;
  std::vector<BYTE> plain = Bytes(Item::zdmJOBPassword);  // a clear value someone wrote
  const Case cases[] = {{"flipped", flipped},
                        {"cut", std::vector<BYTE>(stored.begin(), stored.begin() + 10)},
                        {"plain", plain},
                        {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetData(u"zdmJOBPassword", c.value);
    // Set again for each case, so that a value accepted in one case cannot hide in the next.
    SetText(Item::zdmJOBPassword, u"before");
    EXPECT_EQ(JobCodeLoadItem(&inst_, 3), 0u);
    EXPECT_EQ(Text(Item::zdmJOBPassword), u"before");
  }
  DATA_BLOB in{static_cast<DWORD>(flipped.size()), flipped.data()};
  DATA_BLOB out{};
  // Zeroed so that the error checked below must come from this call.
  SetLastError(0);
  EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);

  // Missing altogether: unchanged too.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"zdmJOBPassword")), ERROR_SUCCESS);
  EXPECT_EQ(JobCodeLoadItem(&inst_, 3), 0u);
  EXPECT_EQ(Text(Item::zdmJOBPassword), u"before");
}

TEST_F(JobCodesTest, PlainValuesThatDoNotFitAreNotRead) {
  SetText(Item::zdmUserCode, u"keep");
  SetData(u"zdmUserCode", std::vector<BYTE>(10, '7'));  // one byte longer than the item
  EXPECT_EQ(JobCodeLoadItem(&inst_, 1), 0u);
  EXPECT_EQ(Text(Item::zdmUserCode), u"keep");
  // Nine bytes fit the item exactly, but its last place goes to the terminator, so the ninth
  // character is lost and 12345678 remains.
  SetData(u"zdmUserCode", {'1', '2', '3', '4', '5', '6', '7', '8', '9'});  // no terminator
  EXPECT_EQ(JobCodeLoadItem(&inst_, 1), 0u);
  EXPECT_EQ(Text(Item::zdmUserCode), u"12345678");
}

TEST_F(JobCodesTest, SingleItemAccessNeedsAKeyName) {
  SettingItem* noKey = ItemFind(&inst_, Item::zdmNoPermission);  // kept under no key name
  ASSERT_NE(noKey, nullptr);
  EXPECT_EQ(PrnWriteJobCodeItem(printer_, &inst_, noKey), 0);
  EXPECT_EQ(PrnReadJobCodeItem(printer_, &inst_, noKey), 0);
  EXPECT_EQ(PrnWriteJobCodeItem(printer_, &inst_, nullptr), 0);
  EXPECT_EQ(PrnReadJobCodeItem(printer_, &inst_, nullptr), 0);
  // The descriptor keeps its own value name after the loan.
  SettingItem* userCode = ItemFind(&inst_, Item::zdmUserCode);
  // The pointer itself is kept and compared, not the text, so a descriptor left pointing at the
  // key name would be noticed.
  const WCHAR* valueName = userCode->valueName;
  SetText(Item::zdmUserCode, u"1");
  EXPECT_EQ(PrnWriteJobCodeItem(printer_, &inst_, userCode), 1);
  EXPECT_EQ(PrnReadJobCodeItem(printer_, &inst_, userCode), 1);
  EXPECT_EQ(userCode->valueName, valueName);
  EXPECT_TRUE(HasData(u"zdmUserCode"));
  EXPECT_FALSE(HasData(valueName));
}

TEST_F(JobCodesTest, OnlyTheFourSecretsAreSealed) {
  for (uint32_t id = 1; id <= 1555; ++id) {
    const bool secret = id == Item::zdmJOBPassword || id == Item::zdmStoredPassword ||
                        id == Item::wdmAuthenticationPassword || id == Item::wdmAuthenticationNetworkKey;
    EXPECT_EQ(JobCodeIsProtectedItem(id), secret ? 1 : 0) << id;
  }
}

}  // namespace
