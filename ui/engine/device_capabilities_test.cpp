// The device-capability questions on the sample printer and model.
#include "ui/engine/device_capabilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/lifecycle.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/entry_fixture_test.h"
#include "ui/services/instance_access.h"
#include "ui/services/rule_caps_helpers.h"
#include "ui/services/setup_watch_test.h"

namespace {

// Written as a number so that the tests pin the value a caller sees.
constexpr DWORD kError = 0xFFFFFFFF;

// Asks through the real entry point with a null device name, which the implementation ignores. The
// printer handle and the hand-made instance come from the base fixture.
class DeviceCapsTest : public EntryBodyTest {
 protected:
  DWORD Ask(WORD capability, void* out = nullptr, DEVMODEW* devmode = nullptr) {
    return DeviceCapabilitiesImpl(printer_, nullptr, capability, out, devmode);
  }
  // Looks at the first slot of cache half 1, where a capability question leaves its instance; null
  // means nothing is parked there.
  SettingsInstance* Parked() { return InstCacheHalf(1)[0].instance; }
};

// One question and its expected answer. In the table, 34 is the first number past DC_NUP, and the
// sizes 220 and 1016 add up to the 1236-byte driver devmode.
struct FixedCase {
  WORD capability;
  DWORD answer;
};

// Answers fixed for the model family; none of them reads the printer.
const FixedCase kFixed[] = {
    {0, kError},           {34, kError},
    {35, kError},          {1000, kError},
    {0xFFFF, kError},      {DC_SIZE, 220},
    {DC_EXTRA, 1016},      {DC_VERSION, 0x401},
    {DC_DRIVER, 0x400},    {DC_ORIENTATION, 90},
    {DC_COPIES, 9999},     {DC_FILEDEPENDENCIES, 0},
    {DC_PRINTRATEUNIT, 1}, {DC_MANUFACTURER, kError},
    {DC_MODEL, kError},    {DC_PRINTERMEM, kError},
};

// Asks the 16 questions twice, the second time with the spooler calls failing. Equal answers in
// both passes show that they do not depend on the spooler.
TEST_F(DeviceCapsTest, FixedAnswersWithAndWithoutTheSpooler) {
  ASSERT_TRUE(install_probe::Arm(printer_));
  for (bool spoolerFails : {false, true}) {
    if (spoolerFails) {
      HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED, true);
      HostFaultSet("GetPrinterDataW", 1, ERROR_ACCESS_DENIED, true);
    }
    for (const FixedCase& c : kFixed)
      EXPECT_EQ(Ask(c.capability), c.answer)
          << "capability " << c.capability << (spoolerFails ? " (spooler fails)" : "");
    HostFaultClear();
  }
  // The probe was armed once before both passes, so this one check covers all 32 questions.
  EXPECT_FALSE(install_probe::Ran(printer_)) << "no preamble for fixed answers";
  EXPECT_EQ(Parked(), nullptr) << "no instance for fixed answers";
}

// Questions that need settings but have no answer still make their instance.
TEST_F(DeviceCapsTest, UnansweredSettingsQuestions) {
  for (WORD c : {DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED}) {
    // Armed again for each capability, so that the check below speaks for this question and not
    // for an earlier one.
    ASSERT_TRUE(install_probe::Arm(printer_));
    EXPECT_EQ(Ask(c), kError) << c;
    EXPECT_TRUE(install_probe::Ran(printer_)) << c;
  }
}

TEST_F(DeviceCapsTest, Personality) {
  // The last 16 of the 80 bytes are a guard behind the 64 the answer may write.
  std::vector<uint8_t> out(80, 0xAA);
  EXPECT_EQ(Ask(DC_PERSONALITY, out.data()), 1u);
  const char16_t zelt[] = u"ZELT";
  EXPECT_EQ(std::memcmp(out.data(), zelt, 8), 0);
  // Starts at the terminator, which the 8-byte comparison above leaves out.
  for (size_t i = 8; i < 64; ++i) EXPECT_EQ(out[i], 0) << i;
  for (size_t i = 64; i < 80; ++i) EXPECT_EQ(out[i], 0xAA) << "written past 64 bytes at " << i;
  EXPECT_EQ(Ask(DC_PERSONALITY, nullptr), 1u);
}

TEST_F(DeviceCapsTest, ExtentsComeFromTheTemplate) {
  int16_t small[2] = {};
  int16_t large[2] = {};
  const DWORD min = Ask(DC_MINEXTENT, small);
  const DWORD max = Ask(DC_MAXEXTENT, large);
  // The answer packs the second value in the high word and the first in the low word: {1000, 2000}
  // would give 131073000. The uint16_t cast keeps a negative low word from spreading its sign into
  // the high one.
  EXPECT_EQ(min, (static_cast<DWORD>(small[1]) << 16) + static_cast<uint16_t>(small[0]));
  EXPECT_EQ(max, (static_cast<DWORD>(large[1]) << 16) + static_cast<uint16_t>(large[0]));
  EXPECT_LT(small[0], large[0]);
  EXPECT_LT(small[1], large[1]);
}

// Checks the count-then-list pattern and the age limit of a parked instance. The tick count is set
// by hand, so the limit is tested to the millisecond: 500 reuses the instance, 501 does not.
TEST_F(DeviceCapsTest, PapersCountThenListAndReuseTheParkedInstance) {
  // Which instances began and ended, as their feature modules see it: an
  // ended instance's address may be handed out again, so identity is told
  // by these events and never by comparing with a freed address.
  SetupWatch watch;
  // One instance from its start event to its end event. An address can appear in several lives,
  // but in at most one that has not ended.
  struct Life {
    SettingsInstance* instance;
    bool ended;
  };
  // Kept in the order of the start events, so a higher index means a later instance.
  std::vector<Life> lives;
  watch.On(kUcfEventStart, [&](SettingsInstance* i) { lives.push_back({i, false}); });
  // Skips lives that have already ended, so a reused address closes its current life and leaves
  // the older record alone.
  watch.On(kUcfEventEnd, [&](SettingsInstance* i) {
    for (Life& l : lives)
      if (l.instance == i && !l.ended) l.ended = true;
  });
  // The life of the instance at an address that is in use now.
  auto lifeOf = [&](SettingsInstance* i) -> long {
    // Searches from the newest life backwards; -1 says that no running instance is known at this
    // address.
    for (size_t n = lives.size(); n-- > 0;)
      if (lives[n].instance == i && !lives[n].ended) return static_cast<long>(n);
    return -1;
  };
  HostSetTickCount(10000);
  const DWORD n = Ask(DC_PAPERS);
  ASSERT_NE(n, kError);
  ASSERT_GT(n, 0u);
  ASSERT_NE(Parked(), nullptr) << "parked in the first cache half";
  const long first = lifeOf(Parked());
  ASSERT_GE(first, 0);
  // The clock moves from 10000 to 10500, the last tick at which the parked instance still serves.
  // Answering parks it again, so the next step of 501 counts from 10500.
  HostAdvanceTickCount(500);
  // One element more than the count holds a marker, which shows whether the list writes past its n
  // entries.
  std::vector<uint16_t> papers(n + 1, 0xEEEE);
  EXPECT_EQ(Ask(DC_PAPERS, papers.data()), n);
  EXPECT_FALSE(lives[first].ended) << "served by the parked instance";
  EXPECT_EQ(lifeOf(Parked()), first) << "served by the parked instance";
  EXPECT_EQ(papers[n], 0xEEEE);
  EXPECT_EQ(papers[0], 9) << "A4 first in the sample model";
  HostAdvanceTickCount(501);
  EXPECT_EQ(Ask(DC_PAPERS), n);
  EXPECT_TRUE(lives[first].ended) << "an instance parked 501 ms ago is not reused";
  ASSERT_NE(Parked(), nullptr);
  // Compares positions in the event list, since the new instance may sit at the old address.
  EXPECT_GT(lifeOf(Parked()), first) << "a new instance is parked";
}

TEST_F(DeviceCapsTest, SettingsQuestionsFailWithoutThePrinterRecord) {
  for (WORD c : {DC_FIELDS, DC_PAPERS, DC_BINS, DC_PAPERNAMES, DC_COLLATE, DC_TRUETYPE, DC_MEDIAREADY}) {
    // Set anew for each capability, because the fault is cleared at the end of every round.
    HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Ask(c), kError) << c;
    HostFaultClear();
  }
  EXPECT_EQ(Parked(), nullptr);
}

// Covers both sides of the preamble's catch-up: a stop turns the question into an error, and
// without one the question leaves an older driver version in the INI untouched.
TEST_F(DeviceCapsTest, CatchUpStopFailsTheQuestion) {
  ASSERT_TRUE(install_probe::MakeStop());
  EXPECT_EQ(Ask(DC_PAPERS), kError);
  install_probe::Unstop();
  // The capability query passes flags 0: a connection's settings of an older
  // driver are left to the other entries.
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  const std::u16string ini = install_probe::CommonIni(printer_);
  WCHAR section[MAX_PATH] = {};
  IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"BatchInstallDone", u"1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"DrvInstVersion", u"7.00", ini.c_str()));
  // The answer is ignored on purpose; what matters is that the version entry still reads 7.00
  // afterwards.
  Ask(DC_PAPERS);
  EXPECT_EQ(IniValue(ini.c_str(), section, u"DrvInstVersion"), u"7.00");
}

// The sample model leaves the lowest bit of zdmFrontFunc clear, so the subdevice bit is missing
// from the answer: 1 and not 5.
TEST_F(DeviceCapsTest, TrueTypeWithoutTheFrontFunction) { EXPECT_EQ(Ask(DC_TRUETYPE), 1u); }

// The duplex unit from printer data, else the administrator's duplex lock.
TEST_F(DeviceCapsTest, Duplex) {
  // A false unitReadable leaves the Duplex value absent. The lock 0xDF has every bit but 0x20,
  // which shows that no other lock bit counts as duplex.
  struct Case {
    const char* what;
    bool unitReadable;
    uint32_t unit;
    bool lockSet;
    uint8_t lock;
    DWORD answer;
  } const cases[] = {
      {"unit installed", true, 1, false, 0, 1},         {"no unit, duplex locked", true, 0, true, 0x20, 1},
      {"no unit, other locks", true, 0, true, 0xDF, 0}, {"no unit, no locks", true, 0, false, 0, 0},
      {"unreadable", false, 0, true, 0x20, kError},
  };
  for (const Case& c : cases) {
    // Both values are removed first, so a case cannot inherit data from the one before it.
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Duplex");
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"zdmLock000InfoBit");
    if (c.unitReadable) SetData(u"Duplex", Le32(c.unit));
    if (c.lockSet) SetData(u"zdmLock000InfoBit", {c.lock});
    EXPECT_EQ(Ask(DC_DUPLEX), c.answer) << c.what;
  }
}

// The N-up choices, and those the locked N-up kind of the stored devmode
// leaves.
TEST_F(DeviceCapsTest, Nup) {
  // The stored devmode has 220 public bytes from dm, followed by 1016 private bytes taken from an
  // instance.
  std::vector<uint8_t> stored(1236, 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 1016;
  std::memcpy(stored.data(), &dm, sizeof dm);
  // Item 91, the N-up kind, is one byte of the private part.
  SettingsInstance* probe = &inst_;
  // Borrows the fixture instance's buffer to let ItemSetValue place the kind, so the test needs no
  // offset of its own. The buffer is saved first and put back afterwards, because the instance is
  // shared with the fixture.
  std::vector<uint8_t> own(probe->buffer, probe->buffer + 1236);
  std::memcpy(probe->buffer, stored.data(), 1236);
  ItemSetValue(probe, Item::zdmNUPPOSTKind, 3);
  std::memcpy(stored.data() + 220, probe->buffer + 220, 1016);
  std::memcpy(probe->buffer, own.data(), 1236);
  // Confirms the prepared block before the cases rely on it; a wrong kind here would make the
  // locked case fail for a misleading reason.
  ASSERT_EQ(DevmodeGetNupPostKind(stored.data()), 3);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));

  // With kind 3 the lock 0x08 leaves 1 and 9 of the five choices. In 0x18 the bit 0x10 cancels the
  // lock, and without a buffer the locked answer is still 2.
  struct Case {
    const char* what;
    int lock;  // -1: no lock value
    bool buffer;
    DWORD answer;
    std::vector<DWORD> values;
  } const cases[] = {
      {"no locks", -1, true, 5, {1, 2, 4, 9, 16}},         {"lock bits 0", 0, true, 5, {1, 2, 4, 9, 16}},
      {"n-up free wins", 0x18, true, 5, {1, 2, 4, 9, 16}}, {"locked to kind 3", 0x08, true, 2, {1, 9}},
      {"locked, no buffer", 0x08, false, 2, {}},
  };
  for (const Case& c : cases) {
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"zdmLock000InfoBit");
    if (c.lock >= 0) SetData(u"zdmLock000InfoBit", {static_cast<BYTE>(c.lock)});
    std::vector<DWORD> out(8, 0xEEEEEEEE);
    EXPECT_EQ(Ask(DC_NUP, c.buffer ? out.data() : nullptr), c.answer) << c.what;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(out[i], c.values[i]) << c.what << " value " << i;
    // The first element after the expected values must keep its marker: out[5] for the full list,
    // out[2] for the locked one.
    if (c.buffer) EXPECT_EQ(out[c.values.size()], 0xEEEEEEEE) << c.what;
  }
  // Locked without a stored devmode: nothing to read the kind from.
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  SetData(u"zdmLock000InfoBit", {0x08});
  std::vector<DWORD> out(8, 0);
  // With a buffer the kind is needed and cannot be read, so the answer is 0. The count-only call
  // below does not look at the devmode and gives 2.
  EXPECT_EQ(Ask(DC_NUP, out.data()), 0u);
  EXPECT_EQ(Ask(DC_NUP, nullptr), 2u);
}

// The stored devmode is read no further than it says it reaches, however
// much the spooler returned.
TEST_F(DeviceCapsTest, StoredDevmodeCopyIsBounded) {
  std::vector<uint8_t> block(1236);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  EXPECT_EQ(CapsReadStoredDevmode(printer_, block.data()), 0);
  // The colour question depends on the stored devmode, so a printer without one gets an error and
  // no guess.
  EXPECT_EQ(Ask(DC_COLORDEVICE), kError);

  // The copy is the smallest of three lengths. 220 + 2000 claims 2220 bytes with 1500 stored, but
  // the block caps it at 1236; 100 + 20 stops at 120 although 400 are stored.
  struct Case {
    WORD size;
    WORD extra;
    size_t stored;  // bytes handed to the spooler
    size_t copied;
  } const cases[] = {{220, 1016, 1236, 1236}, {220, 0, 1236, 220}, {220, 2000, 1500, 1236}, {100, 20, 400, 120}};
  for (const Case& c : cases) {
    std::vector<uint8_t> stored(c.stored, 0x5A);
    std::memcpy(stored.data() + offsetof(DEVMODEW, dmSize), &c.size, 2);
    std::memcpy(stored.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, 2);
    ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));
    // Filled with 0xEE so that the zeros found behind the copy must have been written by the call.
    std::fill(block.begin(), block.end(), 0xEE);
    ASSERT_EQ(CapsReadStoredDevmode(printer_, block.data()), 1);
    // Counts the copied bytes by their 0x5A pattern. The four bytes of dmSize and dmDriverExtra
    // are let through because the case overwrote them with its own lengths.
    size_t n = 0;
    while (n < block.size() &&
           (block[n] == 0x5A || n == offsetof(DEVMODEW, dmSize) || n == offsetof(DEVMODEW, dmSize) + 1 ||
            n == offsetof(DEVMODEW, dmDriverExtra) || n == offsetof(DEVMODEW, dmDriverExtra) + 1))
      ++n;
    EXPECT_EQ(n, c.copied) << c.size << "+" << c.extra;
    for (size_t i = n; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << "not zero-filled at " << i;
  }
}

}  // namespace

namespace {

// The media-ready list on a hand-made instance: trays and their papers set
// directly, the custom slot named in the slot cache.
TEST_F(DeviceCapsTest, MediaReadyListsEachPaperOnce) {
  // The custom sizes must be loaded before the slot of paper 385 is looked up and its caption
  // replaced.
  ListLoadFreeSizes(&inst_);
  const int slot = ListFreeSizeSlotOfPaper(385, &inst_);
  ASSERT_GE(slot, 0);
  // Nine bytes: the eight letters and the terminator.
  std::memcpy(inst_.state->freeSizeSlots[slot].displayName, "Postcard", 9);
  // Tray 2 repeats paper 9, tray 1 has no tray value and tray 5 no paper, so three entries remain
  // in tray order: 9, 385, 8. Tray 31 is the last one the loop visits.
  struct Tray {
    int j;
    uint64_t tray;
    uint64_t paper;
  } const trays[] = {{0, 1, 9}, {1, 0, 8}, {2, 1, 9}, {3, 1, 385}, {5, 1, 0}, {31, 1, 8}};
  for (const Tray& t : trays) {
    ItemSetValue(&inst_, Item::zdmTrayField0 + t.j, t.tray);
    ItemSetValue(&inst_, Item::zdmTray1Paper + t.j, t.paper);
  }
  // Makes sure the custom paper was stored as given before the list is checked.
  ASSERT_EQ(ItemGetValue(&inst_, Item::zdmTray1Paper + 3), 385u);
  EXPECT_EQ(CapsMediaReady(&inst_, nullptr), 3u);
  // Room for four names although three are expected; the fourth keeps its marks if the call stays
  // within its slots.
  std::vector<WCHAR> names(4 * kMediaReadyNameChars, u'#');
  EXPECT_EQ(CapsMediaReady(&inst_, names.data()), 3u);
  auto name = [&](int i) {
    const WCHAR* p = names.data() + i * kMediaReadyNameChars;
    return std::u16string(p, StrLenW(p, kMediaReadyNameChars));
  };
  WCHAR expected[kMediaReadyNameChars] = {};
  // Builds the expected text from tray 0's option code, so the test does not depend on the wording
  // of the resource string.
  ResLoadString(&inst_, static_cast<uint32_t>(ItemGetCodeById(&inst_, Item::zdmTray1Paper)), expected,
                kMediaReadyNameChars, 0);
  EXPECT_FALSE(name(0).empty());
  EXPECT_EQ(name(0), std::u16string(expected)) << "paper 9 by its first tray's option code";
  EXPECT_EQ(name(1), u"Postcard");
  EXPECT_FALSE(name(2).empty());
  EXPECT_EQ(names[2 * kMediaReadyNameChars + kMediaReadyNameChars - 1], 0) << "each slot cleared first";
  EXPECT_EQ(names[3 * kMediaReadyNameChars], u'#') << "nothing past the third slot";
}

}  // namespace

namespace {

// Pages per minute from the printer's driver section of the model-info INI.
TEST_F(DeviceCapsTest, PagesPerMinute) {
  // Without the INI the rate is 0 and not an error.
  EXPECT_EQ(Ask(DC_PRINTRATE), 0u) << "no model-info INI";
  const std::u16string ini = HostDriverFolder() + u"ZELTINFO.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(kHostSampleDriverName, u"PPM", u"35", ini.c_str()));
  // A second section with another rate shows that the lookup goes by this printer's driver and
  // does not take any PPM it finds.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other Driver", u"PPM", u"99", ini.c_str()));
  EXPECT_EQ(Ask(DC_PRINTRATE), 35u);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), 35u);
  EXPECT_EQ(Ask(DC_PRINTRATEUNIT), 1u);
}

// The colour answer from the stored devmode and the colour lock.
TEST_F(DeviceCapsTest, ColorDevice) {
  std::vector<uint8_t> stored(inst_.buffer, inst_.buffer + 1236);
  DEVMODEW dm{};
  std::memcpy(&dm, stored.data(), sizeof dm);
  // The copy length comes from these two fields, so they are set to 220 and 1016 to bring the
  // whole 1236 bytes across.
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 1016;
  std::memcpy(stored.data(), &dm, sizeof dm);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));
  std::vector<uint8_t> block(1236);
  ASSERT_EQ(CapsReadStoredDevmode(printer_, block.data()), 1);
  // With the lock value gone the implementation falls back to 0, which is the lock byte passed to
  // the expected call below.
  HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"zdmLock001InfoBit");
  EXPECT_EQ(Ask(DC_COLORDEVICE), static_cast<DWORD>(CapsIsColorDevice(0, block.data())));
  // The stored devmode comes through GetPrinterW, so this failure leaves the question without its
  // source.
  HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Ask(DC_COLORDEVICE), kError);
}

}  // namespace

namespace {

// Process detach destroys the parked instances while the cache sections
// still exist, then deletes them.
TEST_F(DeviceCapsTest, DetachDestroysParkedInstances) {
  // A second printer is needed because each printer's question parks an instance of its own, which
  // fills two slots of the half.
  HostPrinterSpec spec;
  spec.name = u"Zelt Second Printer";
  spec.driverName = kHostSampleDriverName;
  ASSERT_TRUE(HostAddPrinter(spec));
  HANDLE second = nullptr;
  std::u16string name = spec.name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &second, &defaults));
  // Both questions run at the same tick, so the first instance has not aged when the second is
  // parked.
  HostSetTickCount(20000);
  ASSERT_NE(Ask(DC_PAPERS), kError);
  ASSERT_NE(DeviceCapabilitiesImpl(second, nullptr, DC_PAPERS, nullptr, nullptr), kError);
  ASSERT_NE(InstCacheHalf(1)[0].instance, nullptr);
  ASSERT_NE(InstCacheHalf(1)[1].instance, nullptr);
  SettingsProcessDetach();
  EXPECT_EQ(InstCacheHalf(1)[0].instance, nullptr);
  EXPECT_EQ(InstCacheHalf(1)[1].instance, nullptr);
  // The detach deleted the sections, so they are set up again before later code in this process
  // needs them.
  LockInitialize();
  ClosePrinter(second);
}

}  // namespace
