// A settings instance on the sample printer with a chapter list, for tests
// of the chapters module and of the list operations that edit its list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/module_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/storage/printer_names.h"

// The defaults let a test name only the page, as in {3}, and leave the rest zero or empty.
struct Chapter {
  int16_t page;
  uint8_t kind = 0;
  int16_t tray = 0;
  uint8_t print = 0;
  std::u16string range = u"";
};

// Deleting the entry at an index of the list {3, 5, 8}: result 0 done, 1 not
// done (an index outside the list).
struct ChapterDeleteCase {
  int32_t index;
  int result;
  std::vector<int> after;
};
// The list is built on the first call and shared by every test file that includes this header.
// Index 3 is the first past the end, and the INT32 limits catch index checks that overflow or cut
// the value.
inline const std::vector<ChapterDeleteCase>& ChapterDeleteCases() {
  static const std::vector<ChapterDeleteCase> cases = {
      {0, 0, {5, 8}},         {1, 0, {3, 8}},         {2, 0, {3, 5}},         {3, 1, {3, 5, 8}},
      {-1, 1, {3, 5, 8}},     {INT32_MAX, 1, {3, 5, 8}}, {INT32_MIN, 1, {3, 5, 8}},
  };
  return cases;
}

// The settings API's handle state as the instance sees it.
struct ApiHandleRecord {
  void* flagSnapshot = nullptr;
  void* qualitySnapshot = nullptr;
  int32_t lastError = 0;
  int32_t chapterIndex = 0;
};
// The chapter index is found by its offset in the caller state, so this record has to keep the
// same layout. With 8-byte pointers the offset is 8 + 8 + 4 = 20.
static_assert(offsetof(ApiHandleRecord, chapterIndex) == kCallerStateChapterIndexOffset);

// Tests fill the list with SetList or Merge, run a chapter operation, then compare Pages, Num and
// the stored keys.
class ChapterTest : public ModulePrinterTest {
 protected:
  void SetUp() override {
    ModulePrinterTest::SetUp();
    section_ = IniGetPrinterSection(&inst_);
    ASSERT_FALSE(section_.empty());
    SetLimits(16, 8);
  }
  void TearDown() override {
    MemFailAllocation(0);
    // The list hangs on the base fixture's instance, so it has to be freed before the base
    // TearDown.
    UcfChapterFreeList(&inst_);
    ModulePrinterTest::TearDown();
  }
  void SetLimits(uint32_t max, uint32_t trays) {
    ItemSetValue(&inst_, Item::wdmChapterMax, max);
    ItemSetValue(&inst_, Item::wdmChapterTrayMax, trays);
  }
  // Replaces the whole list. A null entry ends the filling at that index, but the assertion leaves
  // only this helper and the calling test goes on.
  void SetList(const std::vector<Chapter>& list) {
    UcfChapterClear(&inst_);
    ItemSetValue(&inst_, Item::wdmChapterNum, list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      ChapterEntry* e = UcfChapterEntry(&inst_, static_cast<int32_t>(i));
      ASSERT_NE(e, nullptr) << i;
      e->page = list[i].page;
      e->kind = list[i].kind;
      e->tray = list[i].tray;
      e->print = list[i].print;
      // Copies at most 15 characters and writes no terminator, so a longer range is cut.
      for (size_t k = 0; k < list[i].range.size() && k < 15; ++k) e->range[k] = list[i].range[k];
    }
  }
  uint64_t Num() { return ItemGetValue(&inst_, Item::wdmChapterNum); }
  std::vector<int> Pages() {
    std::vector<int> pages;
    // Stops at the first null entry and not at the count item, so a test can check the list and
    // Num against each other.
    for (int32_t i = 0; ChapterEntry* e = UcfChapterEntry(&inst_, i); ++i) pages.push_back(e->page);
    return pages;
  }
  void Work(uint8_t kind, int16_t tray, uint8_t print) {
    ItemSetValue(&inst_, Item::wdmChapterKind, kind);
    // Going through uint16_t stores a tray of -1 as 65535 and not as a sign-extended 64-bit value.
    ItemSetValue(&inst_, Item::wdmChapterTray, static_cast<uint16_t>(tray));
    ItemSetValue(&inst_, Item::wdmChapterPrint, print);
  }
  // Takes the pages by value because the closing 0 is added to the copy. Texts are rows of 16
  // characters, so the range of page 2 starts at 32; there must not be more ranges than pages.
  // Without ranges the call gets null, not empty texts.
  int Merge(std::vector<uint32_t> pages, const std::vector<std::u16string>& ranges = {}) {
    pages.push_back(0);
    std::vector<WCHAR> texts(16 * pages.size(), 0);
    for (size_t i = 0; i < ranges.size(); ++i) {
      for (size_t k = 0; k < ranges[i].size() && k < 16; ++k) texts[16 * i + k] = ranges[i][k];
    }
    return UcfChapterMergePages(&inst_, pages.data(), ranges.empty() ? nullptr : texts.data());
  }
  std::u16string Key(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR text[261] = {};
    // The default text tells a missing key from one stored with an empty value.
    IniReadString(section.c_str(), key.c_str(), u"<absent>", text, 261, file.c_str());
    return text;
  }
  std::u16string Key(const std::u16string& key) { return Key(ini_, section_, key); }
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  std::u16string SettingsFile(const char16_t* name) {
    WCHAR folder[MAX_PATH] = {};
    EXPECT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    return std::u16string(folder) + u"\\" + name;
  }
  // The instance with the library's module rows, for paths that broadcast.
  void AttachModules() {
    int count = 0;
    // The cast only fits the field's type; the rows still belong to the library, so tests must not
    // write through them.
    modules_ = UcfModuleTable{const_cast<UcfModule*>(UcfGetModuleTable(&count)), static_cast<uint32_t>(count)};
    state_->modules = &modules_;
  }

  // Attaches a settings-API handle state, as the list operations expect.
  void AttachCaller() { state_->callerState = &caller_; }

  std::u16string section_;
  // This and caller_ are members because state_ keeps pointers to them after the attach helpers
  // return.
  UcfModuleTable modules_{};
  ApiHandleRecord caller_{};
};
