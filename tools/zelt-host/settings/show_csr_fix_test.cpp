// The host program's csr-fix job.
#include "tools/zelt-host/settings/show_csr_fix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/host_fixture.h"

namespace {

// Runs the job on INI files written below the test's own root, which root_.Host maps from Windows
// paths.
class HostCsrFixJob : public HostTest {
 protected:
  std::string Run(const std::u16string& file, int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostCsrFix(file, out);
    // Closing the memory stream makes text and size final.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  // Binary mode keeps the line ends as given, which the byte counts rely on.
  void Write(const std::u16string& file, const std::string& bytes) {
    std::ofstream(root_.Host(file), std::ios::binary | std::ios::trunc) << bytes;
  }
};

TEST_F(HostCsrFixJob, PrintsTheSectionsKeptAndDroppedAndLeavesTheOriginal) {
  const std::u16string file = u"C:\\Windows\\csr.ini";
  // With two bytes for each line end, [A] and x=1 take 5 + 5 bytes, the dropped section 11 + 5 and
  // [B] 5: 31 in all, of which 15 are kept.
  const std::string text = "[A]\r\nx=1\r\n[\\\\CSR|P]\r\ny=2\r\n[B]\r\n";
  Write(file, text);
  int rc = -1;
  EXPECT_EQ(Run(file, &rc),
            "copy: C:\\Windows\\csr.ini.csr-fix\n"
            "kept [A] 10 bytes\n"
            "dropped [\\\\CSR|P] 16 bytes\n"
            "kept [B] 5 bytes\n"
            "result: 1\n"
            "rewritten: yes (15 of 31 bytes kept)\n");
  EXPECT_EQ(rc, 0);
  std::ifstream in(root_.Host(file), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the original stays";
}

TEST_F(HostCsrFixJob, AFileWithoutSuchSectionsIsNotRewrittenAndAMissingOneIsSaid) {
  const std::u16string file = u"C:\\Windows\\plain.ini";
  // With nothing to drop, the copy is still made and its 5 bytes stay the same.
  Write(file, "[A]\r\n");
  int rc = -1;
  const std::string out = Run(file, &rc);
  EXPECT_NE(out.find("rewritten: no (5 of 5 bytes kept)\n"), std::string::npos) << out;
  // A missing file fails at the copy step, so this line is the whole output.
  EXPECT_EQ(Run(u"C:\\Windows\\none.ini", &rc), "csr-fix: C:\\Windows\\none.ini cannot be copied\n");
  EXPECT_EQ(rc, 1);
}

}  // namespace
