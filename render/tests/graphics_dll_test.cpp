// The graphics DLL as the engine sees it: ZELTGR.DLL installed for the
// sample printer, loaded by the driver host and reached through its exports
// and the table of entries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/engine_objects.h"
#include "platform/gdi/page_images.h"
#include "platform/gdi/surface.h"
#include "platform/spooler.h"
#include "platform/modules.h"
#include "render/src/pdev.h"
#include "render/src/pdev_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// Plays the engine's side against the real driver library: the fixture installs and loads it, and
// tests call its exports or the entries of its table, then compare return values, the last error,
// the device state behind the handle and the job that was written. A device comes from Device(),
// gets a surface if it prints, and goes through StartDoc, StartPage, EndPage and EndDoc, with
// drawing done by the callbacks given to EndPage. The fixture owns driver and devices, and the
// devices have to go before the driver whose code they call. Failure checks first set the last
// error to a known value, because a successful call need not clear it.
class GraphicsDllTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    // Load is given only the printer, so the module has to be in the driver folder before it runs.
    // A fatal failure here skips the test body, but TearDown still runs and copes with a null
    // driver_.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/render/libzeltgr.so", HostDriverFolder(), u"ZELTGR.DLL"));
    driver_ = GdiDriver::Load(printer_);
    ASSERT_NE(driver_, nullptr) << GetLastError();
  }
  void TearDown() override {
    // Devices first, then the driver, then the base fixture: destroying a device still needs the
    // loaded module, and the driver was loaded for the base fixture's printer.
    devices_.clear();
    driver_.reset();
    PdevTest::TearDown();
  }
  // Enables a device state and hands back a borrowed pointer, which stays valid until devices_ is
  // cleared; later calls may grow the vector but do not move the device. Without a devmode the
  // driver gets null. On failure the result is null and nothing is stored.
  GdiDevice* Device(std::vector<uint8_t>* devmode = nullptr) {
    auto device = GdiDevice::Enable(*driver_, printer_, devmode != nullptr ? AsDevmode(*devmode) : nullptr,
                                    kHostSamplePrinterName);
    if (device == nullptr) return nullptr;
    devices_.push_back(std::move(device));
    return devices_.back().get();
  }
  // Looks up an exported function of the loaded module, null if there is none. The cast is
  // unchecked, so Fn has to match the export's real signature.
  template <class Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(driver_->module(), name));
  }

  std::unique_ptr<GdiDriver> driver_;
  // Declared after driver_, so that even implicit destruction, which runs in reverse order,
  // releases the devices before the driver.
  std::vector<std::unique_ptr<GdiDevice>> devices_;
};

TEST_F(GraphicsDllTest, TheDriverHandsOverItsTableOf30Entries) {
  const DRVENABLEDATA& data = driver_->enableData();
  EXPECT_EQ(data.iDriverVersion, 0x30101u);
  ASSERT_EQ(data.c, 30u);
  // The function index expected at each position of the table. The order itself is checked, not
  // just the set: position 6, for instance, has to carry index 33. Looking the index up through
  // Entry must then give the same pointer as the table.
  const ULONG order[] = {0,  2,  1,  7,  3,  4,  33, 32, 35, 34, 57, 58, 18, 20, 14,
                         15, 16, 12, 24, 37, 13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
  for (ULONG i = 0; i < 30; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
    EXPECT_EQ(driver_->Entry(order[i]), data.pdrvfn[i].pfn);
  }
  // An index that the table does not list yields null, which tells the engine that the driver does
  // not offer the entry.
  EXPECT_EQ(driver_->Entry(INDEX_DrvPaint), nullptr);
  for (const char* name : {"DllMain", "DrvEnableDriver", "DrvDisableDriver", "DrvQueryDriverInfo"})
    EXPECT_NE(GetProcAddress(driver_->module(), name), nullptr) << name;
  // The entries themselves are not exported.
  EXPECT_EQ(GetProcAddress(driver_->module(), "DrvEnablePDEV"), nullptr);
}

TEST_F(GraphicsDllTest, EnableDriverChecksTheEngineAndTheRecord) {
  auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
  ASSERT_NE(enable, nullptr);
  struct Case {
    ULONG engine, cj;
    BOOL result;
    DWORD error;
  };
  // Both limits are probed from each side: engine version 0x2FFFF is refused and 0x30000 accepted,
  // 15 bytes of record are refused and 16 accepted. Larger values of either pass as well. An error
  // of 0 in the accepted rows means the call leaves the last error as the loop set it.
  const Case cases[] = {
      {0x2FFFF, 16, FALSE, ERROR_BAD_DRIVER_LEVEL}, {0x20000, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x30000, 16, TRUE, 0},                       {0x40000, 64, TRUE, 0},
      {0x30000, 15, FALSE, ERROR_INVALID_PARAMETER}, {0x30000, 0, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // A fresh zeroed record for each row, so that the version and count read below can only come
    // from this call.
    DRVENABLEDATA data{};
    SetLastError(0);
    EXPECT_EQ(enable(c.engine, c.cj, &data), c.result) << std::hex << c.engine << " " << c.cj;
    EXPECT_EQ(GetLastError(), c.error) << std::hex << c.engine << " " << c.cj;
    if (c.result) {
      EXPECT_EQ(data.iDriverVersion, 0x30101u);
      EXPECT_EQ(data.c, 30u);
    }
  }
}

TEST_F(GraphicsDllTest, QueryDriverInfoAnswersUserMode) {
  auto query = Export<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
  ASSERT_NE(query, nullptr);
  DWORD value = 0;
  // The fourth argument returns the size of the answer, here 4 bytes for one DWORD.
  DWORD needed = 0;
  ASSERT_TRUE(query(DRVQUERY_USERMODE, &value, sizeof value, &needed));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(needed, 4u);
  uint8_t small[3] = {};
  // Cleared so that the 4 expected below proves that a refused call also reports the needed size;
  // a caller can use it to allocate and ask again.
  needed = 0;
  SetLastError(0);
  EXPECT_FALSE(query(DRVQUERY_USERMODE, small, sizeof small, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 4u);
  // A sufficient size does not help when the buffer is null: the call still fails.
  EXPECT_FALSE(query(DRVQUERY_USERMODE, nullptr, 4, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  // The buffer is valid and large enough here, so the refusal can only be due to the query code.
  EXPECT_FALSE(query(2, &value, sizeof value, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(GraphicsDllTest, ADeviceStateOfTheSamplePrinter) {
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr) << GetLastError();
  const GDIINFO& g = device->gdiInfo();
  EXPECT_EQ(g.ulVersion, 0x500u);
  EXPECT_EQ(g.ulLogPixelsX, 600u);
  // The diagonal resolution, truncated: the square root of 600 * 600 + 600 * 600 is 848.5, which
  // gives 848.
  EXPECT_EQ(g.ulAspectXY, 848u);
  EXPECT_EQ(g.denStyleStep, 24);
  EXPECT_EQ(g.ulHTPatternSize, 7u);
  EXPECT_EQ(g.flTextCaps, 0x581Fu);
  EXPECT_EQ(g.ciDevice.Red.x, 6380);
  EXPECT_EQ(g.ciDevice.Red.y, 3350);
  EXPECT_EQ(g.ciDevice.Red.Y, 0);
  // The width depends on the paper and its margins, so it is only required to be positive.
  EXPECT_GT(g.ulHorzRes, 0u);
  // Passing null asks only whether the palette handle is known to the host, without fetching its
  // contents.
  EXPECT_TRUE(HostGetPalette(device->devInfo().hpalDefault, nullptr));
  for (ULONG i = 0; i < HS_DDI_MAX; ++i) EXPECT_EQ(device->patterns()[i], nullptr);
  // The engine knows the device state by its device handle, and every
  // surface object it makes carries it.
  EXPECT_EQ(HostDeviceStateOf(device->hdev()), device->dhpdev());
  const SURFOBJ so = device->SurfaceObject();
  EXPECT_EQ(so.dhpdev, device->dhpdev());
  EXPECT_EQ(so.hdev, device->hdev());
  // The link has to hold in both directions: the host finds the state by the device handle, and
  // the state itself keeps the device handle and the module it belongs to.
  const Pdev* pdev = PdevOfHandle(device->dhpdev());
  EXPECT_TRUE(PdevIsValid(pdev));
  EXPECT_EQ(pdev->hdev, device->hdev());
  EXPECT_EQ(pdev->module, driver_->module());
}

TEST_F(GraphicsDllTest, ResolutionAndBandingFromTheApplicationsDevmode) {
  // Devmode applies the edit to a set of settings and returns them as a devmode block, so the
  // tests change single items without knowing the block's layout.
  std::vector<uint8_t> fine = Devmode([](SettingsInstance* inst) { ItemSetValue(inst, Item::dmPrintQuality, 1200); });
  GdiDevice* device = Device(&fine);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->gdiInfo().ulLogPixelsX, 1200u);
  // The halftone pattern follows the resolution: 7 for the 600 dpi default above, 11 at 1200 dpi.
  EXPECT_EQ(device->gdiInfo().ulHTPatternSize, 11u);

  std::vector<uint8_t> mono = Devmode([](SettingsInstance* inst) {
    ItemSetValue(inst, Item::zdmImagePrint, 1);
    ItemSetValue(inst, Item::zdmColorProcess, 1);
    ItemSetValue(inst, Item::dmColor, 1);
  });
  // Only the local pointer is replaced; the 1200 dpi device stays alive in devices_, so two states
  // of one driver exist side by side from here on.
  device = Device(&mono);
  ASSERT_NE(device, nullptr);
  const GDIINFO& g = device->gdiInfo();
  const DEVINFO& d = device->devInfo();
  EXPECT_EQ(g.cBitsPixel, 1u);
  EXPECT_EQ(g.cPlanes, 1u);
  // One plane of one bit gives 2 colours, and the palette below must have just these two entries:
  // index 0 black and index 1 white. A set bit in a band is therefore a white pixel.
  EXPECT_EQ(g.ulNumColors, 2u);
  EXPECT_EQ(g.ulHTOutputFormat, HT_FORMAT_1BPP);
  EXPECT_EQ(d.iDitherFormat, BMF_1BPP);
  EXPECT_EQ(d.cxDither, 8);
  EXPECT_TRUE(d.flGraphicsCaps & GCAPS_FORCEDITHER);
  HostPaletteInfo palette;
  ASSERT_TRUE(HostGetPalette(d.hpalDefault, &palette));
  EXPECT_EQ(palette.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
}

TEST_F(GraphicsDllTest, EveryEntryRefusesAStateWithoutItsMagic) {
  // Whole 64-bit words keep the block aligned for a Pdev, and the extra word covers the remainder
  // of the division: a size of 100 bytes would give 13 words, or 104 bytes.
  std::vector<uint64_t> junk(sizeof(Pdev) / 8 + 1, 0);
  std::memcpy(junk.data(), &kPdevMagic, sizeof kPdevMagic);  // the head alone is not enough
  auto* bad = reinterpret_cast<DHPDEV>(junk.data());
  // Drawing and document entries find the device state through the surface object, the others take
  // the handle directly. Both routes lead to the same bad block.
  SURFOBJ so{};
  so.dhpdev = bad;
  // A value no entry is expected to set. It is stored before each call, so a row that expects it
  // back proves that the entry fails without touching the last error.
  constexpr DWORD kUntouched = 0xC0FFEE;
  struct Case {
    const char* entry;
    // Entries that return nothing have no failure answer, so their lambdas return true and only
    // the last error tells how they behaved.
    std::function<bool()> call;  // true when the answer is the failure answer
    DWORD error;
  };
  const GdiDriver& d = *driver_;
  // The lambdas capture the local variables by reference and so may only run within this test.
  // Most other arguments are null, which works because an entry has to refuse the state before it
  // looks at them.
  const Case cases[] = {
      {"DrvCompletePDEV", [&] { d.EntryAs<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(bad, nullptr); return true; },
       ERROR_INVALID_PARAMETER},
      {"DrvDisablePDEV", [&] { d.EntryAs<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(bad); return true; },
       ERROR_INVALID_PARAMETER},
      {"DrvResetPDEV", [&] { return !d.EntryAs<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(bad, bad); },
       ERROR_INVALID_PARAMETER},
      {"DrvEnableSurface", [&] { return !d.EntryAs<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(bad); },
       ERROR_INVALID_PARAMETER},
      {"DrvDisableSurface", [&] { d.EntryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(bad); return true; },
       kUntouched},
      {"DrvStartPage", [&] { return !d.EntryAs<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so); }, ERROR_INVALID_PARAMETER},
      {"DrvSendPage", [&] { return !d.EntryAs<PFN_DrvSendPage>(INDEX_DrvSendPage)(&so); }, ERROR_INVALID_PARAMETER},
      {"DrvStartDoc", [&] { return !d.EntryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, nullptr, 1); },
       ERROR_INVALID_PARAMETER},
      {"DrvEndDoc", [&] { return !d.EntryAs<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0); }, ERROR_INVALID_PARAMETER},
      {"DrvStartBanding",
       [&] {
         POINTL p{};
         return !d.EntryAs<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&so, &p);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvNextBand",
       [&] {
         POINTL p{};
         return !d.EntryAs<PFN_DrvNextBand>(INDEX_DrvNextBand)(&so, &p);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvBitBlt",
       [&] {
         return !d.EntryAs<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, 0xCCCC);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvStretchBlt",
       [&] {
         return !d.EntryAs<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(&so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                  nullptr, nullptr, nullptr, nullptr, 0);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvStrokePath",
       [&] {
         // The path entries answer DDI_ERROR for an invalid device state.
         return d.EntryAs<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(&so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, 0) == static_cast<BOOL>(DDI_ERROR);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvFillPath",
       [&] {
         // DDI_ERROR has all bits set and becomes -1 as a BOOL. That is not zero, so the negation
         // used for the other entries would take this failure for success.
         return d.EntryAs<PFN_DrvFillPath>(INDEX_DrvFillPath)(&so, nullptr, nullptr, nullptr, nullptr, 0, 0) ==
                static_cast<BOOL>(DDI_ERROR);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvStrokeAndFillPath",
       [&] {
         return d.EntryAs<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(&so, nullptr, nullptr, nullptr,
                                                                               nullptr, nullptr, nullptr, nullptr,
                                                                               0, 0) == static_cast<BOOL>(DDI_ERROR);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvRealizeBrush",
       [&] {
         // The brush object is null as well; the device state is reached through the target
         // surface, the second argument.
         return !d.EntryAs<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush)(nullptr, &so, nullptr, nullptr, nullptr, 0);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvEscape",
       [&] { return d.EntryAs<PFN_DrvEscape>(INDEX_DrvEscape)(&so, 8, 0, nullptr, 0, nullptr) == 0; },
       ERROR_INVALID_PARAMETER},
      {"DrvGetGlyphMode",
       [&] { return d.EntryAs<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)(bad, nullptr) == 0; },
       ERROR_INVALID_PARAMETER},
      {"DrvDitherColor",
       [&] {
         // A real output variable, so that the refusal cannot be put down to a missing result
         // pointer.
         ULONG out = 0;
         return d.EntryAs<PFN_DrvDitherColor>(INDEX_DrvDitherColor)(bad, 0, 0, &out) == 0;
       },
       ERROR_INVALID_PARAMETER},
      {"DrvCopyBits",
       [&] {
         return !d.EntryAs<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(&so, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvQueryFont",
       [&] {
         ULONG_PTR id = 0;
         return d.EntryAs<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(bad, 0, 1, &id) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
      {"DrvQueryFontData",
       [&] {
         // Failure is FD_ERROR here and not 0, since the entry returns a count or size for which 0
         // can be a valid answer.
         return d.EntryAs<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)(bad, nullptr, 0, 0, nullptr, nullptr, 0) ==
                FD_ERROR;
       },
       ERROR_INVALID_PARAMETER},
      {"DrvQueryFontTree",
       [&] {
         ULONG_PTR id = 0;
         return d.EntryAs<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree)(bad, 0, 1, 2, &id) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
      {"DrvIcmCreateColorTransform",
       [&] {
         return d.EntryAs<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform)(
                    bad, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
      {"DrvIcmDeleteColorTransform",
       [&] {
         return !d.EntryAs<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform)(bad, nullptr);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvStretchBltROP",
       [&] {
         return !d.EntryAs<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(&so, nullptr, nullptr, nullptr, nullptr,
                                                                        nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                        0, nullptr, 0xCCCC);
       },
       ERROR_INVALID_PARAMETER},
      {"DrvQueryAdvanceWidths",
       [&] {
         // This entry reports failure by its result alone and leaves the last error as it was,
         // unlike its neighbours.
         return !d.EntryAs<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths)(bad, nullptr, 0, nullptr,
                                                                                  nullptr, 0);
       },
       kUntouched},
      {"DrvTextOut",
       [&] {
         // The text entry also returns FALSE for a valid state, but then with
         // ERROR_CALL_NOT_IMPLEMENTED. Only the error code shows that the state was checked.
         return !d.EntryAs<PFN_DrvTextOut>(INDEX_DrvTextOut)(&so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, 0);
       },
       ERROR_INVALID_PARAMETER},
  };
  // The table's 30 entries less DrvEnablePDEV, which creates a state and so has none to refuse. An
  // entry added to the table needs a row here too.
  EXPECT_EQ(std::size(cases), 29u);
  for (const Case& c : cases) {
    SetLastError(kUntouched);
    EXPECT_TRUE(c.call()) << c.entry;
    EXPECT_EQ(GetLastError(), c.error) << c.entry;
  }
  // A surface object without a device state is refused the same way.
  SURFOBJ none{};
  SetLastError(0);
  EXPECT_FALSE(driver_->EntryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&none, nullptr, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The record types of a job file.
std::vector<uint8_t> RecordTypes(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> types;
  // Each record is an 8-byte header, with the type in byte 0 and the payload length in bytes 4 to
  // 7, followed by the payload. A length of 12 at offset 0 puts the next record at 20. Fewer than
  // 8 bytes at the end are ignored, and a length beyond the end stops the walk after its type is
  // noted.
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t length = 0;
    // Copied instead of read through a pointer, because a record can start at an odd offset.
    std::memcpy(&length, file.data() + at + 4, 4);
    types.push_back(file[at]);
    // The length is widened before the addition; in 32 bits, 8 plus a length near the maximum
    // would wrap to a small step.
    at += 8 + static_cast<size_t>(length);
  }
  return types;
}

TEST_F(GraphicsDllTest, ADocumentPrintedOnTheDeviceSurface) {
  // The job is read back through zeltflt, so its module is installed before the document starts.
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->EnableSurface(), nullptr);
  EXPECT_FALSE(device->Banding());
  ASSERT_TRUE(device->StartDoc(u"Letter", u"carol"));
  ASSERT_NE(device->jobId(), 0u);
  std::vector<USHORT> seen;
  // Without banding the callback runs once for each page, on the device surface itself and with
  // origin (0, 0); two pages therefore leave two entries in seen.
  const GdiPageCall look = [&](GdiDevice&, SURFOBJ* target, POINTL origin) {
    seen.push_back(target->iType);
    EXPECT_EQ(target->dhpdev, device->dhpdev());
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    return TRUE;
  };
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->EndPage({look}));
  }
  ASSERT_TRUE(device->EndDoc());
  EXPECT_EQ(seen, (std::vector<USHORT>{STYPE_DEVICE, STYPE_DEVICE}));
  // Two 0xF3 records open the job, then each page adds 0xF4, 0xF0, 0xF5 and 0xF1: 2 + 2 * 4 = 10
  // records.
  EXPECT_EQ(RecordTypes(zeltflt::ReadJob(device->jobId())),
            (std::vector<uint8_t>{0xF3, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF4, 0xF0, 0xF5, 0xF1}));
  // The spooler's job of the document.
  DWORD needed = 0;
  // 64 words make the 512 bytes passed below, aligned for the structure. GetJobW places the
  // strings in the same block, so the pointers in info are valid only as long as block lives.
  std::vector<uint64_t> block(64);
  ASSERT_TRUE(GetJobW(printer_, device->jobId(), 1, reinterpret_cast<LPBYTE>(block.data()), 512, &needed));
  JOB_INFO_1W info;
  std::memcpy(&info, block.data(), sizeof info);
  EXPECT_EQ(std::u16string(info.pUserName), u"carol");
  EXPECT_EQ(std::u16string(info.pDocument), u"Letter");
}

TEST_F(GraphicsDllTest, ABandedPageIsRenderedBandByBand) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  std::vector<uint8_t> banded = Devmode([](SettingsInstance* inst) {
    ItemSetValue(inst, Item::zdmImagePrint, 1);
    ItemSetValue(inst, Item::zdmColorProcess, 1);
    ItemSetValue(inst, Item::dmColor, 1);
  });
  GdiDevice* device = Device(&banded);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->EnableSurface(), nullptr);
  ASSERT_TRUE(device->Banding());
  // A document without a name is accepted as well.
  ASSERT_TRUE(device->StartDoc(nullptr));
  std::vector<LONG> tops;
  // In banding mode the same callback runs once for each band, with a memory bitmap as its target
  // and the band's position on the page as origin.
  const GdiPageCall look = [&](GdiDevice&, SURFOBJ* band, POINTL origin) {
    tops.push_back(origin.y);
    EXPECT_EQ(band->iType, STYPE_BITMAP);
    const auto* bits = static_cast<const uint8_t*>(band->pvBits);
    // Each band has to arrive entirely white. Filling it with zeros afterwards makes this check
    // meaningful for the next one: a band that was not cleared in between would still be black.
    EXPECT_TRUE(std::all_of(bits, bits + band->cjBits, [](uint8_t b) { return b == 0xFF; })) << origin.y;
    std::memset(band->pvBits, 0, band->cjBits);
    return TRUE;
  };
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->EndPage({look}));
  ASSERT_TRUE(device->EndDoc());
  SURFOBJ* band = EngLockSurface(device->surface());
  ASSERT_NE(band, nullptr);
  const LONG height = band->sizlBitmap.cy;
  const LONG page = static_cast<LONG>(device->gdiInfo().ulVertRes);
  ASSERT_GT(height, 0);
  std::vector<LONG> expected;
  // Bands start at multiples of the band height as long as the start lies on the page. A page of
  // 1000 rows and bands of 300 would give 0, 300, 600 and 900, the last one reaching past the
  // page's end.
  for (LONG top = 0; top < page; top += height) expected.push_back(top);
  EXPECT_EQ(tops, expected);
  // One origin more than there are bands: the closing (-1, -1) is how the driver says that no band
  // is left.
  ASSERT_EQ(device->bandOrigins().size(), expected.size() + 1);
  EXPECT_EQ(device->bandOrigins().back().x, -1);
  EXPECT_EQ(device->bandOrigins().back().y, -1);
  // The header records, display-list records, the page trailer.
  const std::vector<uint8_t> job = zeltflt::ReadJob(device->jobId());
  const std::vector<uint8_t> types = RecordTypes(job);
  // Three header records, at least one display-list record and the trailer; the iterator ranges
  // below rely on this minimum.
  ASSERT_GE(types.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(types.begin(), types.begin() + 3), (std::vector<uint8_t>{0xF3, 0xF4, 0xF0}));
  EXPECT_EQ(types.back(), 0xF1);
  EXPECT_TRUE(std::all_of(types.begin() + 3, types.end() - 1, [](uint8_t t) { return t == 0xF5; }));
  // Every band reaches the job as one image of the band's size (1 bit, or
  // 8-bit grey of a 24-bit band in this monochrome job), in banding mode
  // (0x04 in byte 3).
  std::vector<uint8_t> list;
  // Joins the payloads of all 0xF5 records into one stream, so that a command or image split over
  // several records can be walked as a whole.
  for (size_t at = 0; at + 8 <= job.size();) {
    uint32_t length = 0;
    std::memcpy(&length, job.data() + at + 4, 4);
    if (job[at] == 0xF5) list.insert(list.end(), job.begin() + at + 8, job.begin() + at + 8 + length);
    at += 8 + static_cast<size_t>(length);
  }
  std::vector<LONG> imageTops;
  // Walks the commands by their size: 4 bytes by default, 16 for 0x60, and for 0x20 the size the
  // command itself holds in bytes 4 to 7, which includes its image data.
  for (size_t at = 0; at + 4 <= list.size();) {
    uint32_t size = 4;
    if (list[at] == 0x60) size = 16;
    if (list[at] == 0x20) {
      std::memcpy(&size, list.data() + at + 4, 4);
      int32_t top = 0, rows = 0, width = 0;
      // Within an image command the top row is at offset 12, the width at 32 and the number of
      // rows at 36.
      std::memcpy(&top, list.data() + at + 12, 4);
      std::memcpy(&width, list.data() + at + 32, 4);
      std::memcpy(&rows, list.data() + at + 36, 4);
      imageTops.push_back(top);
      // This holds for the last band too: it is sent at full height even where it extends below
      // the page.
      EXPECT_EQ(rows, height) << top;
      EXPECT_EQ(width, band->sizlBitmap.cx) << top;
      EXPECT_EQ(list[at + 2], band->iBitmapFormat == BMF_1BPP ? 0x20 : 0x32) << top;
      EXPECT_EQ(list[at + 3] & 0x04, 0x04) << top;
    } else if (list[at] != 0x60 && list[at] != 0x61 && list[at] != 0x31 && list[at] != 0x32 && list[at] != 0x37) {
      // The size of an unknown command is unknown too, so the walk cannot find the next one and
      // stops.
      ADD_FAILURE() << "unexpected command " << int(list[at]);
      break;
    }
    at += size;
  }
  EXPECT_EQ(imageTops, expected);
}

TEST_F(GraphicsDllTest, ResetDcMakesANewStateAndDisablesTheOld) {
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr);
  const DHPDEV first = device->dhpdev();
  const HDEV firstDevice = device->hdev();
  std::vector<uint8_t> fine = Devmode([](SettingsInstance* inst) { ItemSetValue(inst, Item::dmPrintQuality, 1200); });
  // The GdiDevice object stays the same, but its handles are replaced. The old device handle must
  // no longer lead to a state, and values read before the reset are stale.
  ASSERT_TRUE(device->Reset(AsDevmode(fine)));
  EXPECT_NE(device->hdev(), firstDevice);
  EXPECT_EQ(HostDeviceStateOf(firstDevice), nullptr);
  EXPECT_EQ(HostDeviceStateOf(device->hdev()), device->dhpdev());
  EXPECT_TRUE(PdevIsValid(PdevOfHandle(device->dhpdev())));
  EXPECT_EQ(device->gdiInfo().ulLogPixelsX, 1200u);
  (void)first;

  // A device context with a surface gets one of the new state.
  const HSURF before = device->EnableSurface();
  ASSERT_NE(before, nullptr);
  // Counted with one surface in place. The same count after the reset shows that the old surface
  // was deleted when the new one was made, so resets do not pile up surfaces.
  const size_t live = HostLiveSurfaceCount();
  std::vector<uint8_t> banded = Devmode([](SettingsInstance* inst) { ItemSetValue(inst, Item::zdmImagePrint, 1); });
  ASSERT_TRUE(device->Reset(AsDevmode(banded)));
  ASSERT_NE(device->surface(), nullptr);
  EXPECT_FALSE(HostGetSurface(before, nullptr));
  EXPECT_TRUE(device->Banding());
  EXPECT_EQ(device->Target()->dhpdev, device->dhpdev());
  EXPECT_EQ(HostLiveSurfaceCount(), live);
}

// CreateDC and ResetDC refuse an application's devmode whose dmSize does
// not cover the header holding the two sizes: the driver would get a copy
// without them. From that header on the driver takes it.
TEST_F(GraphicsDllTest, ADevmodeShorterThanItsHeaderIsRefusedByTheEngine) {
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr);
  struct Case {
    WORD size;
    // The limit lies at 72 bytes, where the header ends: 68 stops just before dmSize, 71 cuts
    // dmDriverExtra in half, and 72 covers both.
    bool taken;
  } const cases[] = {{0, false}, {20, false}, {68, false}, {71, false}, {72, true}, {220, true}};
  for (const Case& c : cases) {
    // The application's block holds the header whatever dmSize claims.
    std::vector<uint8_t> devmode(std::max<size_t>(c.size, 72), 0);
    AsDevmode(devmode)->dmSpecVersion = 0x401;
    AsDevmode(devmode)->dmSize = c.size;
    SetLastError(0);
    auto made = GdiDevice::Enable(*driver_, printer_, AsDevmode(devmode), kHostSamplePrinterName);
    EXPECT_EQ(made != nullptr, c.taken) << c.size;
    if (!c.taken) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.size;
    }
    made.reset();
    // Read again in each round, because an accepted reset gives the shared device a new handle
    // while a refused one has to keep it.
    const HDEV before = device->hdev();
    SetLastError(0);
    EXPECT_EQ(device->Reset(AsDevmode(devmode)), c.taken ? TRUE : FALSE) << c.size;
    if (!c.taken) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.size;
      EXPECT_EQ(device->hdev(), before) << c.size << ": the old state stays";
      EXPECT_EQ(HostDeviceStateOf(before), device->dhpdev()) << c.size;
    }
  }
}

TEST_F(GraphicsDllTest, ExtEscapeReachesTheDriversEscapes) {
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr);
  struct Row {
    uint16_t asked;
    int answer;
  };
  // Escape 8 asks whether the escape whose 2-byte code is passed as input is supported; 0 means it
  // is not, and any positive answer means it is.
  for (const Row& row : {Row{17, 999}, Row{140, 1}, Row{19, 0}, Row{127, 0}}) {
    EXPECT_EQ(device->ExtEscape(8, 2, &row.asked, 0, nullptr), row.answer) << row.asked;
  }
  char technology[8] = {};
  EXPECT_EQ(device->ExtEscape(20, 0, nullptr, sizeof technology, technology), 1);
  EXPECT_STREQ(technology, "ZELT");
  // The string needs 5 bytes with its terminator, so a buffer of 4 is refused and not filled with
  // a cut-off name.
  EXPECT_EQ(device->ExtEscape(20, 0, nullptr, 4, technology), 0);
  const uint16_t code = 17;
  // A negative input size gives -1, which a caller can tell from the 0 of an unsupported escape.
  EXPECT_EQ(device->ExtEscape(8, -1, &code, 0, nullptr), -1);
  // The escape's value reaches the job's settings.
  const char userCode[] = "U0000042";
  // The size counts the terminating zero: 8 characters make 9 bytes.
  EXPECT_EQ(device->ExtEscape(111, sizeof userCode, userCode, 0, nullptr), 1);
  SettingsInstance* inst = PdevOfHandle(device->dhpdev())->instance;
  EXPECT_STREQ(reinterpret_cast<const char*>(ItemGetValue(inst, Item::zdmUserCode)), userCode);
}

TEST_F(GraphicsDllTest, AResetInTheMiddleOfAJobCarriesTheDocumentOn) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  GdiDevice* device = Device();
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->EnableSurface(), nullptr);
  const char userCode[] = "KEPT0001";
  ASSERT_EQ(device->ExtEscape(111, sizeof userCode, userCode, 0, nullptr), 1);
  ASSERT_TRUE(device->StartDoc(u"Reset", u"carol"));
  const DWORD job = device->jobId();
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->EndPage({}));
  std::vector<uint8_t> landscape = Devmode([](SettingsInstance* inst) { ItemSetValue(inst, Item::dmOrientation, 2); });
  ASSERT_TRUE(device->Reset(AsDevmode(landscape)));
  // Fetched only after the reset, since the state from before it has been replaced. The flag and
  // the job id show that the new state took over the running document.
  Pdev* now = PdevOfHandle(device->dhpdev());
  EXPECT_TRUE(now->flags & kPdevDocumentStarted);
  EXPECT_EQ(now->jobId, job);
  EXPECT_EQ(ItemGetValue(now->instance, Item::dmOrientation), 2u);
  // The new state's document start prepared its settings.
  EXPECT_EQ(ItemGetValue(now->instance, Item::zdmFunc2SelectPreviewFlag), 1u);
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->EndPage({}));
  // One page before the reset and one after it: the count carries on in the new state and does not
  // start again.
  EXPECT_EQ(now->pageCount, 2);
  ASSERT_TRUE(device->EndDoc());
  // One job: its header again before the page after the reset.
  EXPECT_EQ(RecordTypes(zeltflt::ReadJob(job)),
            (std::vector<uint8_t>{0xF3, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1}));
}

// The threads of this process, as the kernel lists them.
size_t ThreadCount() {
  size_t count = 0;
  // Linux keeps one directory here for each thread, so a process with a single thread gives 1.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A 24-bit picture of width x height drawn at (x, y), large enough that its
// rows go to the job in several pieces.
GdiPageCall Picture(LONG x, LONG y, LONG width, LONG height) {
  GdiImageDrawing d;
  d.source.width = width;
  d.source.height = height;
  d.source.format = 5;
  // Width, height and format are set first because the row size is derived from them. At three
  // bytes a pixel, 800 x 600 comes to about 1.4 million bytes.
  d.source.rows.resize(d.source.Stride() * static_cast<size_t>(height));
  // The bytes climb by 13 and wrap at 256, so 0, 13, 26 and, at index 20, 4. Alone that would
  // repeat every 256 bytes; the second term shifts it by one every 4099 bytes.
  for (size_t i = 0; i < d.source.rows.size(); ++i) d.source.rows[i] = static_cast<uint8_t>(i * 13 + i / 4099);
  // The target has the size of the source, so nothing is scaled. Right and bottom are exclusive:
  // Picture(100, 100, 800, 600) covers up to (900, 700).
  d.dest = RECTL{x, y, x + width, y + height};
  return GdiImageCall(std::move(d));
}

// Image documents in vector and banding mode run on the caller's thread
// alone: the process has as many threads before, during (looked at between
// the drawing calls and while a band is drawn) and after each print.
// A child forked after those prints ends normally.
TEST_F(GraphicsDllTest, ImageDocumentsRunOnTheCallersThreadAloneAndAForkedChildEnds) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  // The reference count, taken with the driver loaded but before any device exists.
  const size_t before = ThreadCount();
  std::vector<size_t> seen;
  const GdiPageCall look = [&](GdiDevice&, SURFOBJ*, POINTL) {
    seen.push_back(ThreadCount());
    return TRUE;
  };
  std::vector<uint8_t> vector = Devmode([](SettingsInstance*) {});
  // Bands of 24 bits at 300 dpi: a page of fewer, smaller bands.
  std::vector<uint8_t> banded = Devmode([](SettingsInstance* inst) {
    ItemSetValue(inst, Item::zdmImagePrint, 1);
    ItemSetValue(inst, Item::dmPrintQuality, 300);
  });
  struct Case {
    const char* name;
    std::vector<uint8_t>* devmode;
    bool banding;
  };
  // The vector document comes again after the banded one, so a thread left behind by banding would
  // show in its counts too.
  const Case cases[] = {{"vector", &vector, false}, {"banding", &banded, true}, {"vector again", &vector, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GdiDevice* device = Device(c.devmode);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->EnableSurface(), nullptr);
    ASSERT_EQ(device->Banding(), c.banding);
    ASSERT_TRUE(device->StartDoc(u"pictures"));
    ASSERT_TRUE(device->StartPage());
    // The drawing calls run in list order, so the thread count is taken before, between and after
    // the pictures; in banding mode the whole list runs for each band.
    ASSERT_TRUE(device->EndPage({look, Picture(100, 100, 800, 600), look, Picture(200, 1200, 700, 500),
                                 Picture(300, 2000, 33, 5), look}));
    ASSERT_TRUE(device->EndDoc());
    EXPECT_FALSE(zeltflt::ReadJob(device->jobId()).empty());
    seen.push_back(ThreadCount());
    // Destroys the device, so the local pointer is dead from here on. The count after it would
    // reveal a thread that starts or lingers during teardown.
    devices_.clear();
    seen.push_back(ThreadCount());
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen, std::vector<size_t>(seen.size(), before));
  // Comparing with before alone would also pass if an extra thread had been running all along. It
  // matters for the fork below, which copies only the calling thread: a lock held by another would
  // stay locked in the child.
  EXPECT_EQ(before, 1u);

  // Without this flush, output still buffered would be copied into the child and written a second
  // time when it exits.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // std::exit, unlike _exit, runs the exit handlers and static destructors, including those of the
  // loaded libraries, which is where a child could hang or crash. The fixture's own members are
  // not destroyed on this path.
  if (child == 0) std::exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked before the exit code, which has a meaning only for a child that was not ended by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
