// The host program's document-event job through the built ZELTUI.DLL.
#include "tools/zelt-host/print/show_docevent.h"
#include "tools/zelt-host/settings/show_caps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport/host_fixture.h"
#include "testsupport/sample_printer.h"

namespace {

// Compares the output of the document-event job with the expected text and covers the case of an
// absent DLL. Show collects the output in a temporary file, rewound before it is read. The class
// installs no module itself, so a test that needs the DLLs installs them first.
class HostDocEvent : public SamplePrinterTest {
 protected:
  std::string Show(int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowDocEvent(out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostDocEvent, EachAnswerAndTheTableOfDocumentStart) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  ASSERT_TRUE(HostInstallTextsModule(TestBuildDir()));
  int rc = -1;
  const std::string text = Show(&rc);
  EXPECT_EQ(rc, 0) << text;
  // The whole output is compared, so an escape sent under any event other than 5 would fail the
  // test as well.
  EXPECT_EQ(text,
            "event 1 (DOCUMENTEVENT_CREATEDCPRE): 1\n"
            "event 5 (DOCUMENTEVENT_STARTDOC): 1\n"
            "  escape 122, 2104 bytes\n"
            "    row 0: key 731, string 15000, text \"Printed with the Zelt driver\"\n"
            "    row 1: key 733, string 15001, text \"Confidential\"\n"
            "    row 2: key 735, string 15002, text \"Page\"\n"
            "    row 3: key 0, string 0, text \"\"\n"
            "event 6 (DOCUMENTEVENT_STARTPAGE): 1\n"
            "event 13 (DOCUMENTEVENT_STARTDOCPOST): 1\n");
}

// Nothing is installed here, so the job ends at LoadLibraryW, before any printer is opened.
TEST_F(HostDocEvent, WithoutTheDllTheJobSaysSo) {
  int rc = -1;
  const std::string text = Show(&rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("docevent: ZELTUI.DLL cannot be loaded"), std::string::npos) << text;
}

}  // namespace
