// DrvDocumentEvent as GDI calls it through the loaded ZELTUI.DLL.
#include "platform/display.h"
#include "platform/kernel.h"
#include "ui/engine/localized_texts.h"
#include "ui/services/install_probe_test.h"
#include "ui/tests/ui_dll_fixture_test.h"

namespace {

// Loads an extra module beside the DLL, then sends a fixed run of document events through the
// exported entry and checks the answer, the catch-up and the running count of escapes after each
// one. The order of the rows matters, since the count is cumulative: STARTDOC takes it from 0 to 1
// and no later event may raise it. The single recorded escape is then decoded row by row to check
// its texts.
TEST_F(UiDllTest, DocumentStartThroughTheDllSendsTheTextsOfTheHelpFilesModule) {
  decltype(&DrvDocumentEvent) event = nullptr;
  Resolve(event, "DrvDocumentEvent");
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTHPEN.so", HostDriverFolder(), u"ZELTHPEN.dll"));
  SetText(u"HelpFileName", u"ZELTHPEN.CHM");
  HDC dc = CreateDCW(nullptr, kHostSamplePrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  struct Case {
    INT event;
    INT answer;
    bool catchUp;    // this event caught the settings up
    size_t escapes;  // in total so far
  } cases[] = {{DOCUMENTEVENT_CREATEDCPRE, 1, false, 0}, {DOCUMENTEVENT_STARTDOC, 1, true, 1},
               {DOCUMENTEVENT_STARTPAGE, 1, true, 1},    {DOCUMENTEVENT_ENDPAGE, 0, false, 1},
               {DOCUMENTEVENT_STARTDOCPOST, 1, false, 1}, {DOCUMENTEVENT_ENDDOC, 0, false, 1}};
  HostPrinterDcReset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Arming again before each event makes Ran answer for this call alone, so ENDPAGE can expect
    // false right after STARTPAGE expected true.
    ASSERT_TRUE(install_probe::Arm(printer_));
    EXPECT_EQ(event(printer_, dc, c.event, 0, nullptr, 0, nullptr), c.answer);
    EXPECT_EQ(install_probe::Ran(printer_), c.catchUp);
    EXPECT_EQ(HostPrinterDcJournal().size(), c.escapes);
  }
  const auto journal = HostPrinterDcJournal();
  // Must stop the test on failure, as journal[0] is read next.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].escape, 122);
  std::u16string texts[3];
  uint16_t keys[3] = {};
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(CustomTextReadRow(journal[0].input, i, &keys[i], nullptr, &texts[i]));
  EXPECT_EQ(keys[2], 735);
  EXPECT_EQ(texts[0], u"Printed with the Zelt driver");
  EXPECT_EQ(texts[2], u"Page");
  DeleteDC(dc);
}

}  // namespace
