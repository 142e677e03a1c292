// CF_TEXT beside the clipboard's Unicode text: made in the ANSI code page
// when asked for, or the raw bytes a program put there itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "testsupport/host_fixture.h"

namespace {

class ClipboardTextTest : public HostTest {
 protected:
  void TearDown() override { Put(0, nullptr, 0); }
  // Empties the clipboard, then puts bytes in format (none for 0).
  static void Put(UINT format, const void* bytes, size_t size) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (format != 0) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
      std::memcpy(GlobalLock(block), bytes, size);
      GlobalUnlock(block);
      SetClipboardData(format, block);
    }
    CloseClipboard();
  }
  static void PutUnicode(const std::u16string& text) {
    Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  }
  // The CF_TEXT block whole (terminator included), or "<none>".
  static std::string Text() {
    EXPECT_TRUE(OpenClipboard(nullptr));
    std::string out = "<none>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      const auto* bytes = static_cast<const char*>(GlobalLock(block));
      out.assign(bytes, GlobalSize(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
  }
};

TEST_F(ClipboardTextTest, TheUnicodeTextIsAnsweredInTheAnsiCodePage) {
  struct Case {
    const char* acp;
    std::u16string text;
    std::string ansi;
  } const cases[] = {
      {"1252", u"ab", std::string("ab\0", 3)},
      {"1252", u"A\u20ACz", std::string("A\x80z\0", 4)},
      {"932", u"a\u3042b", std::string("a\x82\xA0" "b\0", 5)},
      {"1252", u"", std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acp);
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    PutUnicode(c.text);
    EXPECT_EQ(Text(), c.ansi);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  }
}

TEST_F(ClipboardTextTest, RawBytesComeBackAsTheyWerePutAndANewTextReplacesTheMadeOne) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  const char raw[] = "AB\x82";  // a lead byte last, as a program may leave it
  Put(CF_TEXT, raw, sizeof raw);
  EXPECT_EQ(Text(), std::string(raw, sizeof raw));

  PutUnicode(u"one");
  EXPECT_EQ(Text(), std::string("one\0", 4));
  // A later Unicode text is answered, not the copy made of the first.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memcpy(GlobalLock(block), u"two", 8);
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  EXPECT_EQ(Text(), std::string("two\0", 4));

  Put(0, nullptr, 0);
  EXPECT_EQ(Text(), "<none>");
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

}  // namespace
