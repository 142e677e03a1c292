// The engine's side of a printer graphics DLL: loading and enabling the
// driver, and the device states of its device contexts.
#include "platform/gdi/driver_host.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi/engine_objects.h"
#include "platform/gdi/surface.h"
#include "platform/modules.h"
#include "platform/spooler.h"

namespace {

// Engine device handles of live device states, issued once each.
struct DeviceTable {
  // Guards both the map and the counter. The functions below hold it just for their own lookup or
  // update, never across a call into the driver.
  std::mutex lock;
  // Keyed by the numeric value of the handle. The states belong to the driver that made them:
  // erasing an entry forgets the pointer and frees nothing.
  std::map<uintptr_t, DHPDEV> states;
  // Handles are counted up in steps of 0x10: the first is 0x7E000, the next 0x7E010, then 0x7E020.
  // The number goes down nowhere, so a forgotten handle is not handed out again and a stale one
  // finds no state.
  uintptr_t next = 0x7E000;
};

// The table is allocated on first use and never deleted, so a device destroyed during static
// destruction can still reach it.
DeviceTable& Devices() {
  static auto* table = new DeviceTable();
  return *table;
}

// Issues a number without adding a table entry. EnableState needs the handle before the driver has
// returned a state to store under it; if the driver then fails, the number is simply lost.
HDEV NewDeviceHandle() {
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  const uintptr_t handle = table.next;
  table.next += 0x10;
  return reinterpret_cast<HDEV>(handle);
}

// Assigning through the subscript replaces the state when the handle is already present.
void RegisterDevice(HDEV hdev, DHPDEV dhpdev) {
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  table.states[reinterpret_cast<uintptr_t>(hdev)] = dhpdev;
}

// Undoes both halves of a registration: the driver entries the engine holds for this handle, and
// the table row. The entries go first, so nothing can reach the driver through the handle once its
// row is gone. Erasing an unknown handle does nothing.
void ForgetDevice(HDEV hdev) {
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, nullptr);
  HostSetDeviceEntry(hdev, INDEX_DrvRealizeBrush, nullptr);
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  table.states.erase(reinterpret_cast<uintptr_t>(hdev));
}

// The driver path of the printer's driver; empty (with the spooler's last
// error) when it cannot be read.
std::u16string DriverPathOf(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail; its one use is to report the size in
  // needed. If that stays 0, the query itself failed and the spooler's error is left as it is.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> block(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return {};
  // The structure is copied out because a byte vector is not typed as one. Its string pointers
  // still point into block, so the path has to become a string of its own before this function
  // returns.
  DRIVER_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  if (info.pDriverPath == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  return std::u16string(info.pDriverPath);
}

}  // namespace

// A convenience over LoadFile: asks the spooler for the printer's driver path and loads that. Null
// means failure, with the last error set by whichever step failed.
std::unique_ptr<GdiDriver> GdiDriver::Load(HANDLE printer, ULONG engineVersion) {
  std::u16string path = DriverPathOf(printer);
  if (path.empty()) return nullptr;
  return LoadFile(path, engineVersion);
}

std::unique_ptr<GdiDriver> GdiDriver::LoadFile(std::u16string_view path, ULONG engineVersion) {
  // LoadLibraryW needs a terminated string, which a view does not promise, hence the copy.
  std::u16string name(path);
  HMODULE module = LoadLibraryW(name.c_str());
  if (module == nullptr) return nullptr;
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  if (enable == nullptr) {
    // Freed by hand, since no GdiDriver exists yet whose destructor would do it. The error is set
    // after FreeLibrary, which could otherwise overwrite it.
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::unique_ptr<GdiDriver> driver(new GdiDriver());
  driver->module_ = module;
  if (!enable(engineVersion, sizeof(DRVENABLEDATA), &driver->data_)) {
    // The driver's error is saved before FreeLibrary can change it. Clearing module_ makes the
    // destructor return at once: without that it would call DrvDisableDriver on a driver that
    // never got enabled and free the module a second time.
    const DWORD error = GetLastError();
    driver->module_ = nullptr;
    FreeLibrary(module);
    SetLastError(error);
    return nullptr;
  }
  // Spreads the driver's table, which may come in any order, into an array indexed by function
  // number. Rows numbered INDEX_LAST or higher are dropped because the array has no slot for them,
  // and the later of two rows with the same number wins. A missing table leaves the driver with no
  // entries.
  for (ULONG i = 0; driver->data_.pdrvfn != nullptr && i < driver->data_.c; ++i) {
    const DRVFN& row = driver->data_.pdrvfn[i];
    if (row.iFunc < INDEX_LAST) driver->entries_[row.iFunc] = row.pfn;
  }
  return driver;
}

// The driver is disabled while its code is still mapped, then the module is released. Each pointer
// in entries_ is dead after that, and GdiDevice holds a plain pointer to its driver, so devices
// must be destroyed before the driver they were enabled on.
GdiDriver::~GdiDriver() {
  if (module_ == nullptr) return;
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver"))) disable();
  FreeLibrary(module_);
}

// Null covers both an index out of range and a function the driver does not offer, so callers test
// the one result.
PFN GdiDriver::Entry(ULONG index) const { return index < INDEX_LAST ? entries_[index] : nullptr; }

// Builds the device and has EnableState create the driver's state. No surface is enabled here;
// that takes a separate EnableSurface call. The driver is kept by address and the printer handle
// as given, so both must stay valid while the device lives.
std::unique_ptr<GdiDevice> GdiDevice::Enable(GdiDriver& driver, HANDLE printer, const DEVMODEW* devmode,
                                             std::u16string_view deviceName) {
  std::unique_ptr<GdiDevice> device(new GdiDevice());
  device->driver_ = &driver;
  device->printer_ = printer;
  device->deviceName_ = std::u16string(deviceName);
  if (!device->EnableState(devmode)) return nullptr;
  return device;
}

// Creates a driver state and, only once that has worked, stores it in the members. A failure at
// any step leaves dhpdev_, hdev_ and the info blocks untouched, which Reset relies on to fall back
// to its old state.
bool GdiDevice::EnableState(const DEVMODEW* devmode) {
  auto enable = driver_->EntryAs<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = driver_->EntryAs<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  if (enable == nullptr || complete == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  // The driver gets the engine's own copy of the devmode. One whose size
  // does not cover the header that carries the two sizes is refused: a
  // copy of it would not even hold them.
  std::vector<uint64_t> copy;
  // Stays null when the caller gave no devmode, and the driver is then called with null.
  DEVMODEW* pdm = nullptr;
  if (devmode != nullptr && devmode->dmSize < offsetof(DEVMODEW, dmFields)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (devmode != nullptr) {
    const size_t bytes = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
    // Rounds the size up to whole 64-bit words and adds one zero word. With dmSize 220 and
    // dmDriverExtra 101, 321 bytes become 41 words plus one, or 336 bytes. The 64-bit elements
    // also give the copy the alignment a DEVMODEW needs.
    copy.assign((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t) + 1, 0);
    std::memcpy(copy.data(), devmode, bytes);
    pdm = reinterpret_cast<DEVMODEW*>(copy.data());
  }
  // The driver takes the name as a writable, terminated string, so it gets a temporary copy. This
  // copy and the devmode's end with this function.
  std::vector<WCHAR> name(deviceName_.begin(), deviceName_.end());
  name.push_back(0);
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  // Filled by the driver with up to HS_DDI_MAX surfaces for the hatch patterns; slots it leaves
  // alone stay null.
  HSURF patterns[HS_DDI_MAX] = {};
  HDEV hdev = NewDeviceHandle();
  DHPDEV dhpdev = enable(pdm, nullptr, HS_DDI_MAX, patterns, sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo),
                         sizeof devInfo, &devInfo, hdev, name.data(), printer_);
  if (dhpdev == nullptr) return false;
  // Tells the driver the engine's handle for its new state. It comes after the null check, as
  // there is no state to complete when DrvEnablePDEV fails.
  complete(dhpdev, hdev);
  RegisterDevice(hdev, dhpdev);
  // The engine's own path drawing fills its runs through the driver.
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, driver_->Entry(INDEX_DrvBitBlt));
  // Brush objects ask the driver to realize their patterns.
  HostSetDeviceEntry(hdev, INDEX_DrvRealizeBrush, driver_->Entry(INDEX_DrvRealizeBrush));
  dhpdev_ = dhpdev;
  hdev_ = hdev;
  gdiInfo_ = gdiInfo;
  devInfo_ = devInfo;
  std::memcpy(patterns_, patterns, sizeof patterns_);
  return true;
}

// Tears down in the reverse order of creation: surface, driver state, then the handle. The early
// return makes a second call harmless, so the destructor can run after an explicit disable.
void GdiDevice::DisableState() {
  if (dhpdev_ == nullptr) return;
  // The surface belongs to the state, so it has to go while dhpdev_ is still valid.
  if (surface_ != nullptr) {
    if (auto disable = driver_->EntryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(dhpdev_);
    surface_ = nullptr;
  }
  if (auto disable = driver_->EntryAs<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(dhpdev_);
  ForgetDevice(hdev_);
  dhpdev_ = nullptr;
  hdev_ = nullptr;
}

GdiDevice::~GdiDevice() { DisableState(); }

// Moves the device to a new devmode by building a second state beside the old one. Until the
// driver's DrvResetPDEV has accepted the pair, any failure puts the old state back. After that the
// old state is disabled, and the surface and the open document are set up again on the new one.
BOOL GdiDevice::Reset(const DEVMODEW* devmode) {
  auto reset = driver_->EntryAs<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  const DHPDEV oldState = dhpdev_;
  const HDEV oldDevice = hdev_;
  const GDIINFO oldGdiInfo = gdiInfo_;
  const DEVINFO oldDevInfo = devInfo_;
  HSURF oldPatterns[HS_DDI_MAX];
  std::memcpy(oldPatterns, patterns_, sizeof oldPatterns);
  // The old state keeps its surface until the reset is through.
  const HSURF oldSurface = surface_;
  // Cleared so that a DisableState on the new state, in the rollback below, does not disable the
  // old surface against the wrong state.
  surface_ = nullptr;
  if (!EnableState(devmode)) {
    // The info blocks and patterns need no restoring here, because EnableState writes them only on
    // success.
    dhpdev_ = oldState;
    hdev_ = oldDevice;
    surface_ = oldSurface;
    return FALSE;
  }
  // Lets the driver carry over what it needs from the old state to the new. The entry is optional;
  // without it the new state is used as it was created.
  if (reset != nullptr && !reset(oldState, dhpdev_)) {
    // Saved because disabling the new state calls into the driver, which may change the last
    // error. DisableState also clears dhpdev_ and hdev_, so the old values are put back after it.
    const DWORD error = GetLastError();
    DisableState();
    dhpdev_ = oldState;
    hdev_ = oldDevice;
    gdiInfo_ = oldGdiInfo;
    devInfo_ = oldDevInfo;
    std::memcpy(patterns_, oldPatterns, sizeof patterns_);
    surface_ = oldSurface;
    SetLastError(error);
    return FALSE;
  }
  // From here there is no way back: the old state is released, and a later FALSE leaves the device
  // on the new one.
  if (oldSurface != nullptr) {
    if (auto disable = driver_->EntryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(oldState);
  }
  if (auto disable = driver_->EntryAs<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(oldState);
  ForgetDevice(oldDevice);
  // A surface is enabled again only if there was one before the reset.
  if (oldSurface != nullptr && EnableSurface() == nullptr) return FALSE;
  // A reset in the middle of a document starts it again on the new state under the same job
  // number, so no second job is added to the spooler. The driver gets a copy of the name, and null
  // again if StartDoc was given null.
  if (documentOpen_) {
    auto start = driver_->EntryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string name = documentName_;
    if (start == nullptr || !start(Target(), documentNamed_ ? name.data() : nullptr, jobId_)) return FALSE;
  }
  return TRUE;
}

// Hands the escape to the driver and returns its answer unchanged. The engine's own answers are 0
// when the driver has no DrvEscape and -1 for a negative size.
int GdiDevice::ExtEscape(int escape, int inputBytes, const void* input, int outputBytes, void* output) {
  auto entry = driver_->EntryAs<PFN_DrvEscape>(INDEX_DrvEscape);
  if (entry == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // Negative sizes reach no driver: GDI refuses them.
  if (inputBytes < 0 || outputBytes < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return static_cast<int>(entry(Target(), static_cast<ULONG>(escape), static_cast<ULONG>(inputBytes),
                                const_cast<void*>(input), static_cast<ULONG>(outputBytes), output));
}

// Describes the device without any pixels: the bitmap size and pvScan0 stay zero and the type is
// STYPE_DEVICE, so the engine's own transfers refuse it as a target.
SURFOBJ GdiDevice::SurfaceObject(HSURF surface) const {
  SURFOBJ so{};
  so.hsurf = surface;
  so.dhpdev = dhpdev_;
  so.hdev = hdev_;
  so.iType = STYPE_DEVICE;
  return so;
}

// Stores whatever the driver returns, so a failed call leaves surface_ null. Needs a state made by
// EnableState.
HSURF GdiDevice::EnableSurface() {
  auto enable = driver_->EntryAs<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  if (enable == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  surface_ = enable(dhpdev_);
  return surface_;
}

// The surface object handed to the driver's calls: the locked surface if there is one, else a
// description kept in fallback_. That pointer aims into this device, and a later call that falls
// back overwrites what it shows.
SURFOBJ* GdiDevice::Target() {
  SURFOBJ* so = surface_ != nullptr ? EngLockSurface(surface_) : nullptr;
  if (so != nullptr) return so;
  fallback_ = SurfaceObject(surface_);
  return &fallback_;
}

// False without a surface or when the host does not know the handle, so EndPage then treats the
// page as unbanded.
bool GdiDevice::Banding() const {
  HostSurfaceInfo info;
  return surface_ != nullptr && HostGetSurface(surface_, &info) && info.banding;
}

// Adds a job to the spooler, then starts the document in the driver with the job's number. Name
// and number are kept so that Reset can start the same document again.
BOOL GdiDevice::StartDoc(const char16_t* document, std::u16string_view owner) {
  auto start = driver_->EntryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  if (start == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  // The spooler names the job after the printer the handle opened.
  DWORD needed = 0;
  GetPrinterW(printer_, 4, nullptr, 0, &needed);
  // Counted in 64-bit words for alignment, and always at least one: 20 needed bytes give 3 words.
  // If the query fails, the printer name stays empty and HostAddJob decides whether a job can be
  // made.
  std::vector<uint64_t> block(needed / sizeof(uint64_t) + 1);
  std::u16string printerName;
  if (needed != 0 && GetPrinterW(printer_, 4, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) {
    PRINTER_INFO_4W info;
    std::memcpy(&info, block.data(), sizeof info);
    if (info.pPrinterName != nullptr) printerName = info.pPrinterName;
  }
  jobId_ = HostAddJob(printerName, owner, document != nullptr ? std::u16string_view(document) : u"");
  if (jobId_ == 0) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  std::u16string name = document != nullptr ? std::u16string(document) : std::u16string();
  // Keeps a null name apart from an empty one, which documentName_ alone could not do.
  documentNamed_ = document != nullptr;
  documentName_ = name;
  documentOpen_ = start(Target(), document != nullptr ? name.data() : nullptr, jobId_) != FALSE;
  return documentOpen_ ? TRUE : FALSE;
}

// Does not check that a document is open; the order StartDoc, StartPage, EndPage, EndDoc is up to
// the caller.
BOOL GdiDevice::StartPage() {
  auto start = driver_->EntryAs<PFN_DrvStartPage>(INDEX_DrvStartPage);
  if (start == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return start(Target());
}

BOOL GdiDevice::SendPage() {
  auto send = driver_->EntryAs<PFN_DrvSendPage>(INDEX_DrvSendPage);
  if (send == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return send(Target());
}

// Plays the recorded page calls into the driver. Without banding they run once at origin (0, 0)
// and DrvSendPage finishes the page. With banding the whole list runs again for each band, so a
// call must be repeatable and must use the origin it is given. The first call to return false ends
// the page with FALSE.
BOOL GdiDevice::EndPage(const std::vector<GdiPageCall>& calls) {
  SURFOBJ* target = Target();
  if (!Banding()) {
    for (const GdiPageCall& call : calls) {
      if (!call(*this, target, POINTL{0, 0})) return FALSE;
    }
    return SendPage();
  }
  auto startBanding = driver_->EntryAs<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto nextBand = driver_->EntryAs<PFN_DrvNextBand>(INDEX_DrvNextBand);
  if (startBanding == nullptr || nextBand == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  bandOrigins_.clear();
  POINTL origin{0, 0};
  if (!startBanding(target, &origin)) return FALSE;
  // The closing (-1, -1) is recorded as well: a page of two bands might leave (0, 0), (0, 512),
  // (-1, -1).
  bandOrigins_.push_back(origin);
  // DrvNextBand finishes the band just drawn and gives the next origin; (-1, -1) means the page is
  // complete, and DrvSendPage is not called on this path. A driver that never reports the end is
  // stopped after 100000 bands with an error.
  for (int band = 0; band < 100000; ++band) {
    for (const GdiPageCall& call : calls) {
      if (!call(*this, target, origin)) return FALSE;
    }
    if (!nextBand(target, &origin)) return FALSE;
    bandOrigins_.push_back(origin);
    if (origin.x == -1 && origin.y == -1) return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL GdiDevice::EndDoc(FLONG flags) {
  auto end = driver_->EntryAs<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  if (end == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  // Cleared before the driver is called, so even if DrvEndDoc fails a later Reset does not start
  // the document again.
  documentOpen_ = false;
  return end(Target(), flags);
}

// Gives a handle to a state that was not made through GdiDevice. No driver entries are attached to
// it here, unlike in EnableState.
HDEV HostRegisterDeviceState(DHPDEV dhpdev) {
  HDEV hdev = NewDeviceHandle();
  RegisterDevice(hdev, dhpdev);
  return hdev;
}

void HostForgetDeviceState(HDEV hdev) { ForgetDevice(hdev); }

// Null for a handle that was never registered or has been forgotten.
DHPDEV HostDeviceStateOf(HDEV hdev) {
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.states.find(reinterpret_cast<uintptr_t>(hdev));
  return it == table.states.end() ? nullptr : it->second;
}

const char* GdiEntryName(ULONG index) {
  struct Row {
    ULONG index;
    const char* name;
  };
  static constexpr Row kNames[] = {
      {INDEX_DrvEnablePDEV, "DrvEnablePDEV"},
      {INDEX_DrvCompletePDEV, "DrvCompletePDEV"},
      {INDEX_DrvDisablePDEV, "DrvDisablePDEV"},
      {INDEX_DrvEnableSurface, "DrvEnableSurface"},
      {INDEX_DrvDisableSurface, "DrvDisableSurface"},
      {INDEX_DrvAssertMode, "DrvAssertMode"},
      {INDEX_DrvOffset, "DrvOffset"},
      {INDEX_DrvResetPDEV, "DrvResetPDEV"},
      {INDEX_DrvDisableDriver, "DrvDisableDriver"},
      {INDEX_DrvCreateDeviceBitmap, "DrvCreateDeviceBitmap"},
      {INDEX_DrvDeleteDeviceBitmap, "DrvDeleteDeviceBitmap"},
      {INDEX_DrvRealizeBrush, "DrvRealizeBrush"},
      {INDEX_DrvDitherColor, "DrvDitherColor"},
      {INDEX_DrvStrokePath, "DrvStrokePath"},
      {INDEX_DrvFillPath, "DrvFillPath"},
      {INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"},
      {INDEX_DrvPaint, "DrvPaint"},
      {INDEX_DrvBitBlt, "DrvBitBlt"},
      {INDEX_DrvCopyBits, "DrvCopyBits"},
      {INDEX_DrvStretchBlt, "DrvStretchBlt"},
      {INDEX_DrvSetPalette, "DrvSetPalette"},
      {INDEX_DrvTextOut, "DrvTextOut"},
      {INDEX_DrvEscape, "DrvEscape"},
      {INDEX_DrvDrawEscape, "DrvDrawEscape"},
      {INDEX_DrvQueryFont, "DrvQueryFont"},
      {INDEX_DrvQueryFontTree, "DrvQueryFontTree"},
      {INDEX_DrvQueryFontData, "DrvQueryFontData"},
      {INDEX_DrvSetPointerShape, "DrvSetPointerShape"},
      {INDEX_DrvMovePointer, "DrvMovePointer"},
      {INDEX_DrvLineTo, "DrvLineTo"},
      {INDEX_DrvSendPage, "DrvSendPage"},
      {INDEX_DrvStartPage, "DrvStartPage"},
      {INDEX_DrvEndDoc, "DrvEndDoc"},
      {INDEX_DrvStartDoc, "DrvStartDoc"},
      {INDEX_DrvGetGlyphMode, "DrvGetGlyphMode"},
      {INDEX_DrvSynchronize, "DrvSynchronize"},
      {INDEX_DrvSaveScreenBits, "DrvSaveScreenBits"},
      {INDEX_DrvGetModes, "DrvGetModes"},
      {INDEX_DrvFree, "DrvFree"},
      {INDEX_DrvDestroyFont, "DrvDestroyFont"},
      {INDEX_DrvQueryFontCaps, "DrvQueryFontCaps"},
      {INDEX_DrvLoadFontFile, "DrvLoadFontFile"},
      {INDEX_DrvUnloadFontFile, "DrvUnloadFontFile"},
      {INDEX_DrvFontManagement, "DrvFontManagement"},
      {INDEX_DrvQueryTrueTypeTable, "DrvQueryTrueTypeTable"},
      {INDEX_DrvQueryTrueTypeOutline, "DrvQueryTrueTypeOutline"},
      {INDEX_DrvGetTrueTypeFile, "DrvGetTrueTypeFile"},
      {INDEX_DrvQueryFontFile, "DrvQueryFontFile"},
      {INDEX_DrvMovePanning, "DrvMovePanning"},
      {INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths"},
      {INDEX_DrvSetPixelFormat, "DrvSetPixelFormat"},
      {INDEX_DrvDescribePixelFormat, "DrvDescribePixelFormat"},
      {INDEX_DrvSwapBuffers, "DrvSwapBuffers"},
      {INDEX_DrvStartBanding, "DrvStartBanding"},
      {INDEX_DrvNextBand, "DrvNextBand"},
      {INDEX_DrvGetDirectDrawInfo, "DrvGetDirectDrawInfo"},
      {INDEX_DrvEnableDirectDraw, "DrvEnableDirectDraw"},
      {INDEX_DrvDisableDirectDraw, "DrvDisableDirectDraw"},
      {INDEX_DrvQuerySpoolType, "DrvQuerySpoolType"},
      {INDEX_DrvIcmCreateColorTransform, "DrvIcmCreateColorTransform"},
      {INDEX_DrvIcmDeleteColorTransform, "DrvIcmDeleteColorTransform"},
      {INDEX_DrvIcmCheckBitmapBits, "DrvIcmCheckBitmapBits"},
      {INDEX_DrvIcmSetDeviceGammaRamp, "DrvIcmSetDeviceGammaRamp"},
      {INDEX_DrvGradientFill, "DrvGradientFill"},
      {INDEX_DrvStretchBltROP, "DrvStretchBltROP"},
      {INDEX_DrvPlgBlt, "DrvPlgBlt"},
      {INDEX_DrvAlphaBlend, "DrvAlphaBlend"},
      {INDEX_DrvTransparentBlt, "DrvTransparentBlt"},
  };
  // A linear search over the table; a number without a row gives null, so callers must check
  // before printing the name. The names are literals and need no freeing.
  for (const Row& row : kNames) {
    if (row.index == index) return row.name;
  }
  return nullptr;
}
