/*
 * Runs DocumentEventImpl for single events and checks its answer together with its side effects.
 * Those show up outside the return value: in armed faults that a spooler call uses up, in the
 * install probe, and in the journal of escapes sent to the device context. This state outlives a
 * single call, so the tests reset what they measure before the calls they judge. Later tests cover
 * a stopped catch-up, an unreadable printer record and missing handles.
 */
#include <cstdlib>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/winddiui.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/localized_texts.h"
#include "ui/services/install_probe_test.h"

namespace {

class DocumentEventsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTHPEN.so", HostDriverFolder(), u"ZELTHPEN.dll"));
    SetData(u"HelpFileName", Text(u"ZELTHPEN.CHM"), REG_SZ);
    dc_ = CreateDCW(nullptr, kHostSamplePrinterName, nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // Faults go first, so that one still armed by a test cannot fail a call made during the
    // clean-up.
    HostFaultClear();
    DeleteDC(dc_);
    EngineTest::TearDown();
  }
  HDC dc_ = nullptr;
};

// Numbers outside the known events, such as -1, 15 and 100, must get the same 0 as the events that
// are not handled.
TEST_F(DocumentEventsTest, EachEventAnswersAndWorksByItsRow) {
  struct Case {
    INT event;
    INT answer;
    bool preamble;  // the printer records are read and the settings caught up
    bool texts;     // escape 122 sent
  } cases[] = {
      {DOCUMENTEVENT_CREATEDCPRE, 1, false, false}, {DOCUMENTEVENT_CREATEDCPOST, 1, false, false},
      {DOCUMENTEVENT_STARTDOCPOST, 1, false, false}, {DOCUMENTEVENT_STARTDOC, 1, true, true},
      {DOCUMENTEVENT_STARTPAGE, 1, true, false},     {0, 0, false, false},
      {DOCUMENTEVENT_RESETDCPRE, 0, false, false},   {DOCUMENTEVENT_RESETDCPOST, 0, false, false},
      {DOCUMENTEVENT_ENDPAGE, 0, false, false},      {DOCUMENTEVENT_ENDDOC, 0, false, false},
      {DOCUMENTEVENT_ABORTDOC, 0, false, false},     {DOCUMENTEVENT_DELETEDC, 0, false, false},
      {DOCUMENTEVENT_ESCAPE, 0, false, false},       {DOCUMENTEVENT_ENDDOCPOST, 0, false, false},
      {DOCUMENTEVENT_QUERYFILTER, 0, false, false},  {15, 0, false, false},
      {100, 0, false, false},                        {-1, 0, false, false},
  };
  // The buffers are never read: a pointer to nothing with a size would fault.
  auto* bogus = reinterpret_cast<PVOID>(uintptr_t{8});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Without a reset for each case, the journal would still hold the texts sent by an earlier
    // event.
    HostPrinterDcReset();
    HostFaultClear();
    ASSERT_TRUE(install_probe::Arm(printer_));
    // The fault doubles as a detector: it stays pending until GetPrinterW is called.
    // DOCUMENTEVENT_STARTPAGE uses it up, so pending is false and preamble is true;
    // DOCUMENTEVENT_ENDPAGE leaves it pending.
    HostFaultSet("GetPrinterW", 1, ERROR_INVALID_HANDLE);
    HostFaultSet("GetPrinterDriverW", 1, ERROR_INVALID_HANDLE);
    EXPECT_EQ(DocumentEventImpl(printer_, dc_, c.event, 64, bogus, 64, bogus), c.answer);
    EXPECT_EQ(!HostFaultPending("GetPrinterW"), c.preamble);
    // The catch-up fetches the record the preamble could not read.
    EXPECT_EQ(install_probe::Ran(printer_), c.preamble);
    const auto journal = HostPrinterDcJournal();
    EXPECT_EQ(journal.size(), c.texts ? 1u : 0u);
    // The size is tested again because a failed EXPECT does not end the test, and journal[0] would
    // then be read from an empty list.
    if (c.texts && journal.size() == 1) {
      EXPECT_EQ(journal[0].escape, kEscapeCustomTexts);
      EXPECT_EQ(journal[0].input.size(), kCustomTextTableBytes);
    }
  }
}

TEST_F(DocumentEventsTest, DocumentStartSendsTheTextsWhateverTheCatchUpAnswers) {
  struct Case {
    const char* name;
    bool catchUpStops;
    bool printerRecord;
  } cases[] = {{"the catch-up stops", true, true}, {"no printer record", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPrinterDcReset();
    HostFaultClear();
    // Undoes the stop set by the case before, so the second case fails on the printer record
    // alone.
    install_probe::Unstop();
    if (c.catchUpStops) ASSERT_TRUE(install_probe::MakeStop());
    if (!c.printerRecord) HostFaultSet("GetPrinterW", 1, ERROR_NOT_ENOUGH_MEMORY, true);
    EXPECT_EQ(DocumentEventImpl(printer_, dc_, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(DocumentEventImpl(printer_, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 1);
    const auto journal = HostPrinterDcJournal();
    // One entry after two calls shows that the page start sends no texts. It is an ASSERT because
    // the next step reads journal[0].
    ASSERT_EQ(journal.size(), 1u);
    std::u16string text;
    ASSERT_TRUE(CustomTextReadRow(journal[0].input, 1, nullptr, nullptr, &text));
    EXPECT_EQ(text, u"Confidential");
  }
  install_probe::Unstop();
}

// Both starts must succeed with no printer and with no device context; lacking the latter, no
// escape may reach the journal.
TEST_F(DocumentEventsTest, NoPrinterOrDeviceContextStillAnswersTheStarts) {
  HostPrinterDcReset();
  for (INT event : {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTPAGE}) {
    EXPECT_EQ(DocumentEventImpl(nullptr, nullptr, event, 0, nullptr, 0, nullptr), 1) << event;
    EXPECT_EQ(DocumentEventImpl(printer_, nullptr, event, 0, nullptr, 0, nullptr), 1) << event;
  }
  EXPECT_TRUE(HostPrinterDcJournal().empty());
}

}  // namespace
