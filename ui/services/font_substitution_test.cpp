/*
 * Exercises the font page's substitution calls on an instance whose fonts and tables are built by
 * hand in the settings buffer. The fixture's helpers allocate blocks with MemAllocZeroed and write
 * their pointers straight into the buffer's slots, so a test can compare a slot with the very
 * pointer it handed over. The tests cover font numbering, name lookup and loading the default
 * table, and above all who owns the old table once it is replaced or an undo copy is cancelled or
 * committed. Kept tables and undo buffers that a test leaves behind are released at its end.
 */
#include "ui/services/font_substitution.h"

#include <cstring>
#include <string>

#include "settings/model/undo_copies.h"
#include "settings/storage/font_tables.h"
#include "ui/services/services_fixture_test.h"

namespace {

class FontSubstitutionTest : public ServicesTest {
 protected:
  // Fills one block of records with ids from 1, then sets the count item and the list pointer
  // together, since readers need both to agree. An earlier block in the same slot is overwritten
  // without being freed, so call it once for each list in a test.
  void GiveFonts(uint32_t countId, uint32_t listId, std::initializer_list<const char16_t*> names) {
    const size_t n = names.size();
    auto* block = static_cast<DeviceFontRecord*>(MemAllocZeroed(n * sizeof(DeviceFontRecord)));
    size_t i = 0;
    for (const char16_t* name : names) {
      block[i].id = static_cast<uint32_t>(i + 1);
      // One character more than the name, so the terminator goes along; nothing checks that a name
      // fits its record.
      std::memcpy(block[i].name, name, (std::u16string(name).size() + 1) * sizeof(WCHAR));
      ++i;
    }
    ItemSetValue(&inst_, countId, n);
    // Copied bytewise, so the write does not depend on how the slot is aligned inside the byte
    // buffer.
    std::memcpy(ItemPointerSlot(buffer_.data(), listId), &block, sizeof(block));
  }
  // The caller owns the returned block until it passes it to FontSetSubstTable or puts it into the
  // slot.
  static FontSubstitutionPair* Table(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    auto* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(pairs.size() * sizeof(FontSubstitutionPair)));
    size_t i = 0;
    for (const auto& [face, device] : pairs) {
      std::memcpy(table[i].trueType, face, (std::u16string(face).size() + 1) * sizeof(WCHAR));
      std::memcpy(table[i].device, device, (std::u16string(device).size() + 1) * sizeof(WCHAR));
      ++i;
    }
    return table;
  }
  void* Slot() {
    void* p = nullptr;
    std::memcpy(&p, ItemPointerSlot(buffer_.data(), Item::zdmFontTable), sizeof(p));
    return p;
  }
  // Neither frees what the slot held nor touches zdmFontTableNum; a test that plants a table sets
  // the count itself.
  void PutSlot(void* p) { std::memcpy(ItemPointerSlot(buffer_.data(), Item::zdmFontTable), &p, sizeof(p)); }
};

TEST_F(FontSubstitutionTest, DeviceFontsThenOptionFonts) {
  EXPECT_EQ(FontDeviceFontCount(&inst_), 0u);
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 0)), u"");
  GiveFonts(Item::zdmDeviceFontNum, Item::zdmDeviceFont, {u"Courier", u"Times"});
  GiveFonts(Item::zdmOptionFontNum, Item::zdmOptionFont, {u"Barcode 39"});
  EXPECT_EQ(FontDeviceFontCount(&inst_), 3u);
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 0)), u"Courier");
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 1)), u"Times");
  // With two device fonts, index 2 is the first option font and index 3 is already past both
  // lists.
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 2)), u"Barcode 39");
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 3)), u"");
  // The largest index must not wrap round into either list.
  EXPECT_EQ(std::u16string(FontDeviceFontName(&inst_, 0xFFFFFFFF)), u"");
}

TEST_F(FontSubstitutionTest, SubstituteIsCaseSensitiveAndFallsBackToTheFirstDeviceFont) {
  // No table and no device fonts: the empty string.
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial")), u"");
  GiveFonts(Item::zdmDeviceFontNum, Item::zdmDeviceFont, {u"Courier", u"Helvetica"});
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial")), u"Courier");
  FontSetSubstTable(&inst_, 2, Table({{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}}));
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial")), u"Helvetica");
  // "Times" is not among the device fonts given above: the row's name is returned as it stands,
  // without a look at the font list.
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Times New Roman")), u"Times");
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"arial")), u"Courier");
  // A longer face that begins with a listed one is no match, so the first device font answers.
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial Black")), u"Courier");
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, nullptr)), u"Courier");
}

TEST_F(FontSubstitutionTest, TheFirstReplacementKeepsTheOldTableLaterOnesFreeTheirs) {
  FontSubstitutionPair* old = Table({{u"Arial", u"Courier"}});
  // Count and slot are planted directly; going through FontSetSubstTable here would already use up
  // the first replacement.
  ItemSetValue(&inst_, Item::zdmFontTableNum, 1);
  PutSlot(old);

  FontSubstitutionPair* first = Table({{u"Arial", u"Helvetica"}, {u"Symbol", u"Times"}});
  FontSetSubstTable(&inst_, 2, first);
  EXPECT_EQ(state_->keptFontTable, old);
  EXPECT_EQ(Slot(), first);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 2u);

  // The second replacement frees the first (the sanitizer sees a leak
  // otherwise) and keeps the old table aside.
  FontSubstitutionPair* second = Table({{u"Arial", u"Times"}});
  FontSetSubstTable(&inst_, 1, second);
  EXPECT_EQ(state_->keptFontTable, old);
  EXPECT_EQ(Slot(), second);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 1u);

  MemFree(state_->keptFontTable);
  state_->keptFontTable = nullptr;
}

TEST_F(FontSubstitutionTest, UndoBringsTheKeptTableBack) {
  // Gives every undo slot a zeroed buffer of the settings size before the first push; the test
  // frees them again at its end.
  for (uint8_t*& undo : state_->undo) undo = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  FontSubstitutionPair* old = Table({{u"Arial", u"Courier"}});
  ItemSetValue(&inst_, Item::zdmFontTableNum, 1);
  PutSlot(old);
  InstPushUndo(&inst_);
  FontSetSubstTable(&inst_, 1, Table({{u"Arial", u"Times"}}));
  // The 1 cancels: slot and count return to what the push saw. The old table moves from
  // keptFontTable back to the slot, so the kept pointer must end up null or the table would have
  // two owners.
  InstPopUndo(&inst_, 1);
  EXPECT_EQ(Slot(), old);
  EXPECT_EQ(state_->keptFontTable, nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 1u);

  // Dropping the undo copy keeps the new table and frees the kept one.
  InstPushUndo(&inst_);
  FontSubstitutionPair* replacement = Table({{u"Arial", u"Times"}});
  FontSetSubstTable(&inst_, 1, replacement);
  InstPopUndo(&inst_, 0);
  EXPECT_EQ(Slot(), replacement);
  EXPECT_EQ(state_->keptFontTable, nullptr);
  for (uint8_t*& undo : state_->undo) {
    MemFree(undo);
    undo = nullptr;
  }
}

// Nested undo brackets around table edits: whatever each bracket does, a
// cancelled bracket brings back the table its push saw, and no table is
// read after it was freed or left without an owner (the sanitizers watch).
TEST_F(FontSubstitutionTest, NestedUndoBracketsEachBringBackTheirOwnTable) {
  for (uint8_t*& undo : state_->undo) undo = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  // Steps: '(' push, 'a' / 'b' / 'c' a new table, ')' cancel, ']' commit.
  // The device font for "Arial" after every step: "O" the first table.
  struct Case {
    const char* steps;
    const char* after;
  } const cases[] = {
      {"(a(])", "OAAAO"},              // the inner bracket commits, the outer is cancelled
      {"(a(b))", "OAABAO"},            // both cancelled
      {"(a(b]]", "OAABBB"},            // both committed
      {"((a]]", "OOAAA"},              // the edit inside the inner bracket only
      {"((a])", "OOAAO"},
      {"(a(b])", "OAABBO"},
      {"(ab)", "OABO"},                // two edits in one bracket
      {"(a(b(c)))", "OAABBCBAO"},      // three deep
      {"(a(b(c(])))", "OAABBCCCBAO"},  // four deep: the ring holds three
  };
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmFontTableNum, 1);
    // Safe to overwrite the slot, because the previous case ended by freeing its table and
    // clearing the pointer.
    PutSlot(Table({{u"Arial", u"O"}}));
    std::string seen;
    for (const char* step = c.steps; *step != 0; ++step) {
      switch (*step) {
        case '(': InstPushUndo(&inst_); break;
        case ')': InstPopUndo(&inst_, 1); break;
        case ']': InstPopUndo(&inst_, 0); break;
        default: {
          // The step letter becomes the device name: 'b' - 'a' + 'A' is 'B', so after step b the
          // face "Arial" maps to "B".
          const char16_t device[2] = {static_cast<char16_t>(*step - 'a' + 'A'), 0};
          FontSetSubstTable(&inst_, 1, Table({{u"Arial", device}}));
        }
      }
      const std::u16string device = FontSubstituteFor(&inst_, u"Arial");
      // A lost table would fall back to the empty string, as no device fonts are given here; that
      // shows up as '?' in the comparison.
      seen += device.size() == 1 ? static_cast<char>(device[0]) : '?';
    }
    EXPECT_EQ(seen, c.after) << c.steps;
    // Pushes and pops balance in every case, so a depth left over would spill into the next one.
    EXPECT_EQ(InstUndoDepth(&inst_), 0u) << c.steps;
    // What the instance's end frees: the kept table and the current one.
    MemFree(state_->keptFontTable);
    state_->keptFontTable = nullptr;
    MemFree(Slot());
    PutSlot(nullptr);
  }
  // Comes before the loop below, so the copies are let go while their buffers still exist.
  InstFreeUndoCopies(&inst_);
  for (uint8_t*& undo : state_->undo) {
    MemFree(undo);
    undo = nullptr;
  }
}

TEST_F(FontSubstitutionTest, NoRowsLoadTheDefaultTable) {
  FontSubstitutionPair pair{};
  // Byte counts with the terminator: 6 characters make 12 bytes here, and "Helvetica" with 10
  // characters makes 20 below.
  std::memcpy(pair.trueType, u"Arial", 12);
  std::memcpy(pair.device, u"Helvetica", 20);
  SetData(u"DefFontTableNum", Le16(1));
  // Each default row is stored as two values numbered from 1, one for each 64-byte half; together
  // they form the 128-byte pair.
  SetData(u"TTFontDefTable1",
          std::vector<BYTE>(reinterpret_cast<BYTE*>(pair.trueType), reinterpret_cast<BYTE*>(pair.trueType) + 64));
  SetData(u"DevFontDefTable1",
          std::vector<BYTE>(reinterpret_cast<BYTE*>(pair.device), reinterpret_cast<BYTE*>(pair.device) + 64));
  FontSubstitutionPair* old = Table({{u"Symbol", u"Times"}});
  ItemSetValue(&inst_, Item::zdmFontTableNum, 1);
  PutSlot(old);

  FontSetSubstTable(&inst_, 0, nullptr);
  EXPECT_EQ(state_->keptFontTable, old);
  ASSERT_NE(Slot(), nullptr);
  EXPECT_NE(Slot(), old);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 1u);
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial")), u"Helvetica");

  MemFree(state_->keptFontTable);
  state_->keptFontTable = nullptr;
}

TEST_F(FontSubstitutionTest, NamesAreReadWithinTheirHalves) {
  FontSubstitutionPair* table = Table({{u"Arial", u"Helvetica"}});
  // Fills all 32 characters of the half. The lookup must stop there and give back 31 of them,
  // which leaves room for a terminator.
  for (WCHAR& c : table[0].device) c = u'x';  // no terminator
  FontSetSubstTable(&inst_, 1, table);
  EXPECT_EQ(std::u16string(FontSubstituteFor(&inst_, u"Arial")), std::u16string(31, u'x'));
}

}  // namespace
