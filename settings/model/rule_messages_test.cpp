/*
 * Checks the rule message lookups against the compiled-in table, which a null instance selects,
 * and against a one-row table set on an instance. The first test walks the rows by index, the
 * second compares keyword and name lookups on sample rows, and the third moves an instance from
 * the compiled-in table to its own.
 */
#include "settings/model/rule_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/model/settings_instance.h"

namespace {

TEST(RuleMessageTest, ThirtyTwoRowsInKeywordOrder) {
  ASSERT_EQ(RuleMessageCount(nullptr), 32);
  for (int n = 0; n < 32; ++n) {
    const RuleMessage* row = RuleMessageAt(nullptr, n);
    ASSERT_NE(row, nullptr);
    // Keyword ids run without gaps from 276 for row 0 to 307 for row 31.
    EXPECT_EQ(row->keywordId, 276 + n);
    EXPECT_EQ(row->captionStringId, 0);
    ASSERT_NE(row->name, nullptr);
    const std::string name = row->name;
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(name.rfind("KVD_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 7), "Message") << name;
  }
  EXPECT_EQ(RuleMessageAt(nullptr, 32), nullptr);
  EXPECT_EQ(RuleMessageAt(nullptr, -1), nullptr);
}

TEST(RuleMessageTest, Lookups) {
  struct Case {
    uint16_t keyword;
    const char* name;
    uint16_t string;
  };
  const Case cases[] = {{276, "KVD_ScaleIllegalMessage", 235},
                        {280, "KVD_CopiesIllegalMessage", 12005},
                        {293, "KVD_PrintSizeIllegalMessage", 10002},
                        {304, "KVD_OverlaySaveBuffNuffMessage", 10062},
                        {307, "KVD_SkipFeedIllegalMessage", 12010}};
  for (const Case& c : cases) {
    const RuleMessage* byKeyword = RuleMessageFindByKeyword(nullptr, c.keyword);
    ASSERT_NE(byKeyword, nullptr) << c.keyword;
    EXPECT_EQ(byKeyword->stringId, c.string);
    // Compares addresses: both lookups must reach the same row, not merely equal ones.
    EXPECT_EQ(RuleMessageFindByName(nullptr, c.name), byKeyword);
  }
  // 275 and 308 lie just outside the table's ids, 276 to 307.
  EXPECT_EQ(RuleMessageFindByKeyword(nullptr, 275), nullptr);
  EXPECT_EQ(RuleMessageFindByKeyword(nullptr, 308), nullptr);
  EXPECT_EQ(RuleMessageFindByName(nullptr, "kvd_scaleillegalmessage"), nullptr);
  EXPECT_EQ(RuleMessageFindByName(nullptr, "KVD_ScaleIllegal"), nullptr);
  EXPECT_EQ(RuleMessageFindByName(nullptr, nullptr), nullptr);
}

TEST(RuleMessageTest, InstanceTable) {
  SettingsInstance instance;
  EXPECT_EQ(RuleMessageFindByKeyword(&instance, 276), RuleMessageFindByKeyword(nullptr, 276));
  const RuleMessage rows[] = {{999, 1, 2, 0, "KVD_OwnMessage", 0}};
  const RuleMessageTable table = {1, rows};
  instance.ruleMessages = &table;
  EXPECT_EQ(RuleMessageCount(&instance), 1);
  EXPECT_EQ(RuleMessageAt(&instance, 0), &rows[0]);
  EXPECT_EQ(RuleMessageFindByKeyword(&instance, 999), &rows[0]);
  // A keyword missing from the instance's own table is not looked up in the compiled-in one.
  EXPECT_EQ(RuleMessageFindByKeyword(&instance, 276), nullptr);
  EXPECT_EQ(RuleMessageFindByName(&instance, "KVD_OwnMessage"), &rows[0]);
  EXPECT_EQ(RuleMessageTemplate()->count, 32);
}

}  // namespace
