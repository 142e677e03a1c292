#include "ui/features/colour_matching.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/features/features_fixture_test.h"

namespace {

class CmmProfileTest : public FeatureTest {
 protected:
  // A file of 64 bytes holding every field, then changed by the case.
  static std::vector<uint8_t> GoodHeader() {
    std::vector<uint8_t> b(64, 0x20);
    for (int i = 0; i < kCmmHeaderFieldCount; ++i) {
      const CmmHeaderField& f = CmmHeaderFields()[i];
      for (int k = 0; k < 4; ++k) b[f.offset + k] = static_cast<uint8_t>(f.bytes[k]);
    }
    return b;
  }
  static void Write(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
  }
};

TEST_F(CmmProfileTest, TheHeaderCheckNamesTheFirstFieldThatFails) {
  struct Case {
    const char* what;
    int cutTo;        // file length, -1: as made
    int changeAt;     // -1: none
    int fault;
  } const cases[] = {
      {"every field", -1, -1, kCmmHeaderPasses},
      {"52 bytes", 52, -1, kCmmHeaderPasses},
      {"51 bytes", 51, -1, 4},
      {"10 bytes", 10, -1, 1},
      {"empty", 0, -1, 0},
      {"byte 4", -1, 4, 0},
      {"byte 15", -1, 15, 1},
      {"byte 23", -1, 23, 2},
      {"byte 36", -1, 36, 3},
      {"byte 48", -1, 48, 4},
      {"byte 51", -1, 51, 4},
      {"a byte outside the fields", -1, 8, kCmmHeaderPasses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = GoodHeader();
    if (c.changeAt >= 0) bytes[static_cast<size_t>(c.changeAt)] ^= 0x01;
    if (c.cutTo >= 0) bytes.resize(static_cast<size_t>(c.cutTo));
    const std::u16string path = u"C:\\profile.ycm";
    Write(path, bytes);
    EXPECT_EQ(CmmProfileHeaderFault(path.c_str()), c.fault);
    EXPECT_EQ(CmmCheckProfileHeader(path.c_str()), c.fault == kCmmHeaderPasses ? 1 : 0);
  }
  EXPECT_EQ(CmmProfileHeaderFault(u"C:\\missing.ycm"), kCmmHeaderNoFile);
  EXPECT_EQ(CmmCheckProfileHeader(u"C:\\missing.ycm"), 0);
  EXPECT_EQ(CmmCheckProfileHeader(u""), 0);
  EXPECT_EQ(CmmCheckProfileHeader(nullptr), 0);
}

TEST_F(CmmProfileTest, ANameOutsideTheAnsiCodePageIsTheFileThatIsChecked) {
  // A good profile under a name the ANSI code page cannot spell: converted
  // to that page it would become "?" marks, which name no file.
  const std::u16string wide = u"C:\\\u30d7\u30ed\u30d5\u30a1\u30a4\u30eb.ycm";
  Write(wide, GoodHeader());
  EXPECT_EQ(CmmCheckProfileHeader(wide.c_str()), 1);
}

}  // namespace
