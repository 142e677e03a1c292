/*
 * Runs the device state through its life on a simulated host: enabling, reading options, resetting
 * into a new state and disabling. The option tests write items into the state's settings instance,
 * call PdevReadOptions again and look at the fields it derives, so one state serves a whole table
 * of cases. The leak tests compare heap block and palette counts around an enable and disable. The
 * reset tests pass an open document from one state to another and read back what reached the
 * filter.
 */
#include "render/src/pdev.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "render/src/clip.h"
#include "render/src/filter_binding.h"
#include "render/src/pdev_fixture_test.h"
#include "render/src/pdev_caps.h"
#include "render/src/pdev_options.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// Keeps the sign while widening, so -4 is stored as 0xFFFFFFFFFFFFFFFC in the item's unsigned
// 64-bit value.
uint64_t Signed(int64_t v) { return static_cast<uint64_t>(v); }

// Writes one filter's registry key. A null installPath leaves that value out, while ForceRAW is
// written either way. A failed ASSERT here leaves only this helper, not the calling test.
void RegisterFilter(const std::string& id, const char* installPath, uint32_t forceRaw) {
  HKEY key = nullptr;
  const std::string sub = "Software\\VARKO\\ZeltPlugins\\iZELTFilter\\" + id;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (installPath != nullptr) {
    // The size of REG_SZ data includes the terminating null, hence the + 1.
    RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath),
                   static_cast<DWORD>(std::strlen(installPath) + 1));
  }
  RegSetValueExA(key, "ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), sizeof forceRaw);
  RegCloseKey(key);
}

TEST_F(PdevTest, EnablingMakesAValidStateWithItsSnapshot) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_TRUE(PdevIsValid(pdev));
  EXPECT_EQ(pdev->printer, printer_);
  EXPECT_EQ(pdev->channel.printer, printer_);
  EXPECT_EQ(pdev->channel.pdev, pdev);
  EXPECT_EQ(pdev->module, GrModuleHandle());
  EXPECT_NE(pdev->instance, nullptr);
  EXPECT_NE(pdev->clipCache, nullptr);
  EXPECT_EQ(pdev->clipCache->kind, 0u);
  EXPECT_EQ(pdev->jobDevmode, nullptr);
  // 276 is the size of OSVERSIONINFOW: five 32-bit fields (20 bytes) and 128 UTF-16 units (256
  // bytes).
  EXPECT_EQ(pdev->osVersion.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(pdev->osVersion.dwMajorVersion, 6u);
  EXPECT_EQ(std::u16string(pdev->filterFileName), u"ZELTFLT6.DLL");
  EXPECT_EQ(gdiInfo_.ulLogPixelsX, pdev->resolution);
  EXPECT_EQ(static_cast<LONG>(gdiInfo_.ulHorzRes), pdev->printablePage[0]);
  EXPECT_EQ(devInfo_.cFonts, 0u);
  EXPECT_TRUE(HostGetPalette(devInfo_.hpalDefault, nullptr));
  EXPECT_EQ(pdev->defaultPalette, devInfo_.hpalDefault);
  // The engine's handle arrives in this second call, after the state exists. It is only stored and
  // compared here, so a made-up value will do.
  DrvCompletePDEV(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<HDEV>(0x1234));
  EXPECT_EQ(pdev->hdev, reinterpret_cast<HDEV>(0x1234));
}

TEST_F(PdevTest, TheJobDevmodeIsCopiedIntoThePool) {
  std::vector<uint8_t> devmode = Devmode(nullptr);
  ASSERT_FALSE(devmode.empty());
  Pdev* pdev = Enable(AsDevmode(devmode));
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(pdev->jobDevmode, nullptr);
  // A different address with equal bytes proves a copy, so the state does not depend on the
  // caller's buffer.
  EXPECT_NE(reinterpret_cast<uint8_t*>(pdev->jobDevmode), devmode.data());
  EXPECT_EQ(std::memcmp(pdev->jobDevmode, devmode.data(), devmode.size()), 0);
}

// A devmode whose public part is too short to hold dmDriverExtra is read
// only within the bytes it claims (each is a block of exactly dmSize
// bytes): the merge finds it too short, the state is made from the
// printer's settings, and the job devmode is the claimed bytes.
TEST_F(PdevTest, ADevmodeTooShortForItsSizeFieldsIsReadWithinItsSize) {
  std::vector<uint8_t> whole = Devmode(nullptr);
  ASSERT_FALSE(whole.empty());
  // In DEVMODEW dmSize occupies bytes 68 and 69 and dmDriverExtra starts at 70. A size of 70
  // therefore ends just before dmDriverExtra and 71 cuts it in half.
  for (WORD size : {WORD{70}, WORD{71}}) {
    std::vector<uint8_t> devmode(whole.begin(), whole.begin() + size);
    AsDevmode(devmode)->dmSize = size;
    Pdev* pdev = Enable(AsDevmode(devmode));
    ASSERT_NE(pdev, nullptr) << size;
    ASSERT_NE(pdev->jobDevmode, nullptr) << size;
    EXPECT_EQ(std::memcmp(pdev->jobDevmode, devmode.data(), size), 0) << size;
    EXPECT_EQ(gdiInfo_.ulLogPixelsX, pdev->resolution) << size;
  }
}

TEST_F(PdevTest, WithoutTheModuleHandleNoStateIsMade) {
  GrSetModuleHandle(nullptr);
  EXPECT_EQ(Enable(), nullptr);
}

TEST_F(PdevTest, DisablingFreesEverything) {
  // A first round of enable and disable lets anything that is set up once and kept settle before
  // the baseline is counted. The cache is purged before both counts, so cached settings are not
  // mistaken for a leak.
  ASSERT_NE(Enable(), nullptr);
  Disable(live_.back());
  InstCachePurge(1);
  const size_t blocks = HostHeapBlockCount();
  const size_t palettes = HostLivePaletteCount();
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_GT(HostHeapBlockCount(), blocks);
  Disable(pdev);
  InstCachePurge(1);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  EXPECT_EQ(HostLivePaletteCount(), palettes);
}

TEST_F(PdevTest, EveryFailedAllocationAnswersNullAndLeaksNothing) {
  std::vector<uint8_t> devmode = Devmode(nullptr);
  ASSERT_NE(Enable(AsDevmode(devmode)), nullptr);
  Disable(live_.back());
  InstCachePurge(1);
  const size_t blocks = HostHeapBlockCount();
  const size_t palettes = HostLivePaletteCount();
  int refused = 0;
  bool covered = false;
  // Each round makes the n-th GlobalAlloc fail. When the fault is still pending after Enable,
  // fewer than n allocations were made, so every one has had its turn and the loop ends. The limit
  // of 2000 only stops a runaway loop; covered shows it was not what ended it.
  for (unsigned n = 1; n < 2000 && !covered; ++n) {
    HostFaultSet("GlobalAlloc", n, ERROR_NOT_ENOUGH_MEMORY);
    Pdev* pdev = Enable(AsDevmode(devmode));
    covered = HostFaultPending("GlobalAlloc");
    // The pending state has to be read before this clears it, and an unused fault must be gone
    // before the cleanup and the next round.
    HostFaultClear();
    if (pdev != nullptr) {
      // Some allocations of the settings library may fail without harm.
      Disable(pdev);
    } else {
      ++refused;
    }
    InstCachePurge(1);
    ASSERT_EQ(HostHeapBlockCount(), blocks) << "allocation " << n;
    ASSERT_EQ(HostLivePaletteCount(), palettes) << "allocation " << n;
  }
  EXPECT_TRUE(covered);
  // Guards against a run in which the faults hardly ever reached Enable and the leak checks proved
  // little.
  EXPECT_GE(refused, 5);
}

TEST_F(PdevTest, AFailingPaletteAnswersNullAndLeaksNothing) {
  ASSERT_NE(Enable(), nullptr);
  Disable(live_.back());
  InstCachePurge(1);
  const size_t blocks = HostHeapBlockCount();
  HostFaultSet("EngCreatePalette", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(Enable(), nullptr);
  InstCachePurge(1);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
}

TEST_F(PdevTest, ResolutionFromThePrintQuality) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    int64_t quality;
    uint16_t dpi;
  };
  // A positive quality is a dpi value and is taken as it is. Zero and the negative values, which
  // DEVMODE uses for symbolic qualities such as -4 for high, give 600 here.
  for (const Case& c : {Case{0, 600}, Case{-1, 600}, Case{-4, 600}, Case{1200, 1200}, Case{150, 150}}) {
    ItemSetValue(pdev->instance, Item::dmPrintQuality, Signed(c.quality));
    PdevReadOptions(pdev);
    EXPECT_EQ(pdev->resolution, c.dpi) << c.quality;
  }
}

TEST_F(PdevTest, ARawFirstPageTurnsBandingOff) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ItemSetValue(pdev->instance, Item::zdmImagePrint, 1);
  PdevReadOptions(pdev);
  EXPECT_EQ(pdev->banding, 1);
  EXPECT_EQ(pdev->rawFirstPage, 0);
  // zdmImagePrint is still 1 from above, so banding going to 0 shows that the raw first page
  // overrides it.
  ItemSetValue(pdev->instance, Item::zdmPlyfold, 3);
  PdevReadOptions(pdev);
  EXPECT_EQ(pdev->banding, 0);
  EXPECT_EQ(pdev->rawFirstPage, 1);
  GDIINFO g{};
  PdevFillGdiInfo(pdev, sizeof g, &g);
  EXPECT_NE(g.cBitsPixel, 1u);
}

TEST_F(PdevTest, ColourProcessTwoOnlyInVectorModeFromProcessZero) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    uint64_t banding, process, hidden9;
    int16_t expected;
  };
  // The first row is the only one that gives 2. Each other row changes just one of its inputs, so
  // a condition dropped from the rule makes exactly that row fail.
  for (const Case& c : {Case{0, 0, 1, 2}, Case{0, 0, 0, 0}, Case{1, 0, 1, 0}, Case{0, 1, 1, 1}}) {
    ItemSetValue(pdev->instance, Item::zdmImagePrint, c.banding);
    ItemSetValue(pdev->instance, Item::zdmColorProcess, c.process);
    ItemSetValue(pdev->instance, Item::zdmHidden2Func9, c.hidden9);
    PdevReadOptions(pdev);
    EXPECT_EQ(pdev->colorProcess, c.expected) << c.banding << c.process << c.hidden9;
  }
}

TEST_F(PdevTest, TextAsBitmapAndHiddenFunctionFifteen) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  struct Case {
    uint64_t support, bitmap, hidden26;
    uint32_t expected;
  };
  // With support set, the bitmap item decides; without it, hidden function 26 does. The two are
  // opposite in every row, so reading the wrong one gives the wrong answer.
  for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 0, 1, 0}, Case{0, 1, 0, 0}, Case{0, 0, 1, 1}}) {
    ItemSetValue(inst, Item::zdmQualityFuncTextBitmapSupport, c.support);
    ItemSetValue(inst, Item::zdmQualityFuncTextBitmap, c.bitmap);
    ItemSetValue(inst, Item::zdmHiddenFunc26, c.hidden26);
    PdevReadOptions(pdev);
    EXPECT_EQ(pdev->textAsBitmap, c.expected) << c.support << c.bitmap << c.hidden26;
  }
  // With the item itself at 0, bit 0x80 of zdmFrontFunc alone switches the result. The other bits
  // are read and written back so that nothing else changes.
  ItemSetValue(inst, Item::zdmHiddenFunc15, 0);
  ItemSetValue(inst, Item::zdmFrontFunc, ItemGetValue(inst, Item::zdmFrontFunc) | 0x80);
  PdevReadOptions(pdev);
  EXPECT_EQ(pdev->hiddenFunc15, 1u);
  ItemSetValue(inst, Item::zdmFrontFunc, ItemGetValue(inst, Item::zdmFrontFunc) & ~uint64_t{0x80});
  PdevReadOptions(pdev);
  EXPECT_EQ(pdev->hiddenFunc15, 0u);
}

TEST_F(PdevTest, WhenTheDeviceMayEnlargeImages) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  struct Setting {
    ItemId item;
    uint64_t value;
  };
  struct Case {
    const char* what;
    std::vector<Setting> settings;
    uint32_t expected;
  };
  // Settings under which enlarging is allowed. The N-up kind is already 9, so the poster case only
  // has to switch N-up on.
  const std::vector<Setting> plain = {
      {Item::zdmSrcPaperPrnLengthDot, 6000}, {Item::zdmSrcPaperPrnWidthDot, 4000},
      {Item::zdmDstPaperPrnLengthDot, 6000}, {Item::zdmDstPaperPrnWidthDot, 4000},
      {Item::zdmFuncSelectNup, 0},           {Item::zdmNUPPOSTKind, 9},
      {Item::zdmScaleH, 100},                {Item::zdmScaleV, 100},
      {Item::zdmPrnMethod, 0},
  };
  // Each case names only what differs from the plain settings. In the unsigned case, 0x80000000
  // read as a signed number would be negative, hence below 4000, and enlarging would be allowed by
  // mistake.
  const Case cases[] = {
      {"same paper", {}, 1},
      {"longer output", {{Item::zdmDstPaperPrnLengthDot, 6001}}, 0},
      {"wider output", {{Item::zdmDstPaperPrnWidthDot, 4001}}, 0},
      {"output above 2^31 compares unsigned", {{Item::zdmDstPaperPrnWidthDot, 0x80000000u}}, 0},
      {"poster N-up", {{Item::zdmFuncSelectNup, 1}}, 0},
      {"N-up of another kind", {{Item::zdmFuncSelectNup, 1}, {Item::zdmNUPPOSTKind, 2}}, 1},
      {"scaled up across", {{Item::zdmScaleH, 101}}, 0},
      {"scaled up along", {{Item::zdmScaleV, 400}}, 0},
      {"scaled down", {{Item::zdmScaleH, 50}, {Item::zdmScaleV, 50}}, 1},
      {"print method 5", {{Item::zdmPrnMethod, 5}}, 0},
      {"print method 7", {{Item::zdmPrnMethod, 7}}, 0},
  };
  for (const Case& c : cases) {
    // The whole baseline is written again first, so no case inherits the overrides of the one
    // before.
    for (const Setting& s : plain) ItemSetValue(inst, s.item, s.value);
    for (const Setting& s : c.settings) ItemSetValue(inst, s.item, s.value);
    PdevReadOptions(pdev);
    EXPECT_EQ(pdev->deviceMayEnlarge, c.expected) << c.what;
  }
  // Relies on the last case having left the print method at 7, so that case must stay last.
  EXPECT_EQ(pdev->printMethod7, 1u);
}

TEST_F(PdevTest, Splwow64SpoolsEmfOnlyAfterWindows7) {
  RegisterFilter("Raw", "C:\\filters\\raw.dll", 1);
  struct Case {
    const char16_t* program;
    const char* minor;
    uint32_t emf;
    int32_t forcesRaw;
  };
  // Version 6.1 is Windows 7 and 6.2 is Windows 8. Only the first row has both the right program,
  // matched whatever its case, and a late enough version. In the other two the registered filter's
  // ForceRAW takes effect instead.
  const Case cases[] = {
      {u"C:\\WINDOWS\\SPLWOW64.EXE", "2", 1, 0},
      {u"C:\\Windows\\splwow64.exe", "1", 0, 1},
      {u"C:\\Program Files\\app.exe", "2", 0, 1},
  };
  for (const Case& c : cases) {
    // Program and version are set before Enable because the state keeps the version it was made
    // with.
    HostSetMainModulePath(c.program);
    ASSERT_TRUE(HostSetFact("os.minor", c.minor));
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    // Switches the setting for EMF spooling off, so a 1 can only come from the program and
    // version.
    ItemSetValue(pdev->instance, Item::zdmExtOutputEMFSpool, 0);
    PdevReadOptions(pdev);
    EXPECT_EQ(pdev->filtersRegistered, 1) << c.minor;
    EXPECT_EQ(pdev->emfSpool, c.emf) << c.minor;
    EXPECT_EQ(pdev->filterForcesRaw, c.forcesRaw) << c.minor;
    Disable(pdev);
  }
  HostSetMainModulePath(u"");
}

TEST_F(PdevTest, ResetBeforeADocumentCarriesNothing) {
  Pdev* old = Enable();
  Pdev* now = Enable();
  ASSERT_TRUE(old && now);
  // Both values are set without kPdevDocumentStarted, and that flag is what makes a reset carry
  // them over.
  old->pageCount = 5;
  old->jobId = 9;
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(now)));
  EXPECT_EQ(now->pageCount, 0);
  EXPECT_EQ(now->flags, 0u);
  EXPECT_EQ(old->flags, 0u);
  EXPECT_EQ(now->jobId, 0u);
}

TEST_F(PdevTest, ResetCarriesTheOpenDocumentAndItsFilter) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  // The job is read while the document is open.
  ASSERT_TRUE(HostSetFact("zeltflt.write_through", "1"));
  Pdev* old = Enable();
  Pdev* now = Enable();
  ASSERT_TRUE(old && now);
  // The filter has to be open on the old channel before the reset, since its module, handle and
  // write function are what the new state takes over.
  ASSERT_TRUE(FilterStartDocument(old, 42));
  old->flags |= kPdevDocumentStarted;
  old->jobId = 42;
  old->pageCount = 3;
  const char name[] = "Report";
  // The name lives in the old state's pool and goes when that pool is freed, so the new state
  // needs a copy of its own, as checked below.
  old->documentName = static_cast<char*>(PdevPoolAlloc(old->pool, sizeof name));
  std::memcpy(old->documentName, name, sizeof name);
  old->documentNameLength = static_cast<int16_t>(sizeof name - 1);
  // The two buffers differ in size, 16 bytes in the old and 32 in the new, so the length of the
  // job tells which one was sent.
  ASSERT_NE(StreamAllocCommand(&old->channel, 16), nullptr);
  ASSERT_NE(StreamAllocCommand(&now->channel, 32), nullptr);

  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(now)));
  EXPECT_EQ(now->pageCount, 3);
  EXPECT_EQ(now->flags & (kPdevDocumentStarted | kPdevContinued), kPdevDocumentStarted | kPdevContinued);
  EXPECT_TRUE(old->flags & kPdevContinued);
  EXPECT_EQ(now->jobId, 42u);
  EXPECT_EQ(now->channel.filterModule, old->channel.filterModule);
  EXPECT_EQ(now->channel.filterHandle, old->channel.filterHandle);
  EXPECT_EQ(now->channel.write, old->channel.write);
  EXPECT_NE(now->channel.write, nullptr);
  // The old display list went out; the new one starts empty.
  EXPECT_EQ(old->channel.bytesBuffered, 0u);
  EXPECT_EQ(now->channel.bytesBuffered, 0u);
  ASSERT_NE(now->documentName, nullptr);
  EXPECT_NE(now->documentName, old->documentName);
  EXPECT_STREQ(now->documentName, "Report");
  EXPECT_EQ(now->documentNameLength, 6);
  const std::vector<uint8_t> job = zeltflt::ReadJob(42);
  // One record: an 8-byte header and the old state's 16 bytes. The 32 bytes buffered in the new
  // state were dropped, not sent.
  EXPECT_EQ(job.size(), 8u + 16u);
  // The document is ended through the new state, which now holds the filter.
  FilterEndDocument(now);
  EXPECT_EQ(now->channel.filterModule, nullptr);
}

TEST_F(PdevTest, ResetRefusesAnInvalidState) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // A non-null pointer to memory that is no device state. The second call passes null as the old
  // state, so both arguments are covered.
  uint32_t junk[16] = {};
  // Clearing the error first ensures that the code read afterwards was set by this call.
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<DHPDEV>(junk)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(nullptr, reinterpret_cast<DHPDEV>(pdev)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {

TEST_F(PdevTest, OptionsAreAllowedWhereTheModelHasThem) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    uint16_t item, option;
    BOOL allowed;
  };
  // Paper (item 8) and resolution (item 38) are features of the sample
  // model, the device name (item 1) and the job-complete notice are not.
  for (const Case& c : {Case{Item::dmPaperSize, 0, TRUE}, Case{38, 87, TRUE}, Case{Item::dmDeviceName, 0, FALSE},
                        Case{Item::zdmFunc2SelectJobComplete, 0, FALSE}}) {
    EXPECT_EQ(PdevIsOptionAllowed(pdev->instance, c.item, c.option), c.allowed) << c.item;
  }
}

TEST_F(PdevTest, WindowsPathsFitTheirBuffer) {
  WCHAR out[MAX_PATH];
  ASSERT_TRUE(PdevBuildWindowsPath(out, MAX_PATH, u"splwow64.exe"));
  EXPECT_EQ(std::u16string(out), u"C:\\Windows\\splwow64.exe");
  // The directory has 10 characters, the backslash 1 and the file name 12, which with the
  // terminating null makes exactly 24. One less must fail.
  ASSERT_TRUE(PdevBuildWindowsPath(out, 24, u"splwow64.exe"));
  EXPECT_FALSE(PdevBuildWindowsPath(out, 23, u"splwow64.exe"));
  // out still held the path from the call before, so an empty string shows that a failure clears
  // it.
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(PdevBuildWindowsPath(out, MAX_PATH, nullptr));
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(PdevBuildWindowsPath(nullptr, MAX_PATH, u"x"));
}

}  // namespace
