// The part of the graphics engine that loads a printer graphics DLL and
// keeps its device states, as GDI does behind CreateDC, ResetDC and
// DeleteDC for a printer. The DLL is loaded with LoadLibraryW from the
// printer driver's pDriverPath; only DrvEnableDriver and DrvDisableDriver
// are called by name, every other entry through the table DrvEnableDriver
// hands back, by its index.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

// One loaded graphics DLL.
class ZELT_PLATFORM_API GdiDriver {
 public:
  // The DLL of the printer's driver (GetPrinterDriverW level 2). Null with
  // the last error when the driver cannot be read (the spooler's error), the
  // DLL cannot be loaded (LoadLibraryW's), it has no DrvEnableDriver
  // (ERROR_PROC_NOT_FOUND), or DrvEnableDriver fails (its error). The engine
  // version is the one given to DrvEnableDriver.
  static std::unique_ptr<GdiDriver> Load(HANDLE printer, ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01_SP1);
  // The same for a DLL given by its Windows path.
  static std::unique_ptr<GdiDriver> LoadFile(std::u16string_view path,
                                             ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01_SP1);
  // DrvDisableDriver, then FreeLibrary.
  ~GdiDriver();
  GdiDriver(const GdiDriver&) = delete;
  GdiDriver& operator=(const GdiDriver&) = delete;

  HMODULE module() const { return module_; }
  // What DrvEnableDriver filled in.
  const DRVENABLEDATA& enableData() const { return data_; }
  // The table's entry for a DDI index; null when the DLL hooks none.
  PFN Entry(ULONG index) const;
  template <class Fn>
  Fn EntryAs(ULONG index) const {
    return DdiFromPfn<Fn>(Entry(index));
  }

 private:
  GdiDriver() = default;
  HMODULE module_ = nullptr;
  DRVENABLEDATA data_{};
  PFN entries_[INDEX_LAST] = {};
};

class GdiDevice;

// One recorded drawing call of a page. In vector mode it is given the
// device surface and the origin (0, 0); in banding mode, once per band, the
// band bitmap and the band origin (the page point of the band's top-left
// pixel), so that it draws the page shifted by minus the origin. FALSE
// fails the page.
using GdiPageCall = std::function<BOOL(GdiDevice& device, SURFOBJ* target, POINTL origin)>;

// One device state of a loaded DLL: a printer device context.
class ZELT_PLATFORM_API GdiDevice {
 public:
  // DrvEnablePDEV with a copy of the devmode (null: none), the device name
  // and the printer handle, then DrvCompletePDEV with a new engine device
  // handle. Null (the DLL's last error) when DrvEnablePDEV answers null.
  static std::unique_ptr<GdiDevice> Enable(GdiDriver& driver, HANDLE printer, const DEVMODEW* devmode,
                                           std::u16string_view deviceName = {});
  // DrvDisablePDEV.
  ~GdiDevice();
  GdiDevice(const GdiDevice&) = delete;
  GdiDevice& operator=(const GdiDevice&) = delete;

  // ResetDC: a new device state for the devmode is enabled and completed,
  // DrvResetPDEV (old, new) carries the document over, and the old state is
  // disabled. When the new state cannot be made, or the reset fails (the new
  // state is then disabled), FALSE and the old state stays. During a
  // document the new state gets its surface and DrvStartDoc (same document
  // name and job id), and the document goes on.
  BOOL Reset(const DEVMODEW* devmode);

  DHPDEV dhpdev() const { return dhpdev_; }
  HDEV hdev() const { return hdev_; }
  HANDLE printer() const { return printer_; }
  GdiDriver& driver() const { return *driver_; }
  const GDIINFO& gdiInfo() const { return gdiInfo_; }
  const DEVINFO& devInfo() const { return devInfo_; }
  // The pattern surfaces DrvEnablePDEV filled in (HS_DDI_MAX of them).
  const HSURF* patterns() const { return patterns_; }
  // A surface object of this device state: its driver state and engine
  // device, with the surface handle given.
  SURFOBJ SurfaceObject(HSURF surface = nullptr) const;

  // ---- The document protocol (StartDoc, StartPage, EndPage, EndDoc) ----
  // DrvEnableSurface; the surface is kept and handed to DrvDisableSurface
  // when the device state goes. Null (the DLL's last error) on failure.
  HSURF EnableSurface();
  HSURF surface() const { return surface_; }
  // The surface object the drawing and page calls get: the engine's record
  // of the enabled surface, or SurfaceObject() before there is one.
  SURFOBJ* Target();
  // True when the enabled surface is a banding bitmap.
  bool Banding() const;
  // StartDoc: a host spooler job of the printer (owner, document) and
  // DrvStartDoc (surface, document or null, job id). FALSE when the job
  // cannot be made (ERROR_INVALID_PRINTER_NAME) or DrvStartDoc fails.
  BOOL StartDoc(const char16_t* document, std::u16string_view owner = u"zelt");
  DWORD jobId() const { return jobId_; }
  // DrvStartPage and DrvSendPage of the current surface.
  BOOL StartPage();
  BOOL SendPage();
  // EndPage: the page's drawing calls and its end. In vector mode each call
  // once on the device surface, then DrvSendPage. In banding mode
  // DrvStartBanding, then per band the calls at the band origin and
  // DrvNextBand, until the origin is (-1, -1) (at most 100000 bands).
  BOOL EndPage(const std::vector<GdiPageCall>& calls);
  // The origins DrvStartBanding and DrvNextBand gave for the last banded
  // page, the closing (-1, -1) included.
  const std::vector<POINTL>& bandOrigins() const { return bandOrigins_; }
  // DrvEndDoc with the flags.
  BOOL EndDoc(FLONG flags = 0);
  // ExtEscape: DrvEscape (table index 24) on the current surface object
  // with the caller's sizes and buffers. 0 (ERROR_NOT_SUPPORTED) when the
  // DLL has no DrvEscape, -1 (ERROR_INVALID_PARAMETER) for a negative size;
  // else the driver's answer.
  int ExtEscape(int escape, int inputBytes, const void* input, int outputBytes, void* output);

 private:
  GdiDevice() = default;
  // Enables and completes one state into the fields; false when enabling fails.
  bool EnableState(const DEVMODEW* devmode);
  void DisableState();

  GdiDriver* driver_ = nullptr;
  HANDLE printer_ = nullptr;
  std::u16string deviceName_;
  DHPDEV dhpdev_ = nullptr;
  HDEV hdev_ = nullptr;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
  HSURF patterns_[HS_DDI_MAX] = {};
  HSURF surface_ = nullptr;
  SURFOBJ fallback_{};
  DWORD jobId_ = 0;
  bool documentOpen_ = false;  // between a successful StartDoc and EndDoc
  bool documentNamed_ = false;
  std::u16string documentName_;
  std::vector<POINTL> bandOrigins_;
};

// The name of the entry of a DDI index ("DrvEnablePDEV" ...), or null for an
// index the engine has no entry for.
ZELT_PLATFORM_API const char* GdiEntryName(ULONG index);

// The driver's device state completed with an engine device handle, as
// DrvCompletePDEV made it known; null for a handle of no live device state.
ZELT_PLATFORM_API DHPDEV HostDeviceStateOf(HDEV hdev);
// The style step a device reported in its GDIINFO (xStyleStep, yStyleStep,
// denStyleStep), kept while the device lives: the engine draws a styled
// cosmetic line on the device's surfaces with denStyleStep / xStyleStep
// pixels a style unit. All three 0 forget it; false for a device that
// reported none.
ZELT_PLATFORM_API void HostSetDeviceStyleStep(HDEV hdev, LONG x, LONG y, LONG den);
ZELT_PLATFORM_API bool HostDeviceStyleStep(HDEV hdev, LONG* x, LONG* y, LONG* den);
// For tests that enable a device state without the engine: a new engine
// device handle that names the driver state, and its removal.
ZELT_PLATFORM_API HDEV HostRegisterDeviceState(DHPDEV dhpdev);
ZELT_PLATFORM_API void HostForgetDeviceState(HDEV hdev);
