// The device state of one printer device context (Pdev): the settings
// snapshot taken when the engine enables it, the page geometry, the output
// channel to the spool filter and the drawing state of the page. The
// record and everything it owns come from its own pool (pdev_pool.h) and
// are freed with it. The four device-state entries of the driver table
// live here too.
//
// Every graphics entry takes its Pdev (directly, or as the dhpdev of a
// surface object) and refuses one that fails PdevIsValid with
// ERROR_INVALID_PARAMETER.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"
#include "render/src/filter_interface.h"
#include "render/src/glyph_cache.h"
#include "render/src/output_stream.h"
#include "render/src/state_cache.h"

struct ClipCache;
struct PdevPool;
struct PluginList;
struct PluginNameList;
struct SettingsInstance;

// The per-document list of filter paths handed to a registered filter's
// open: {count, names}, the names ending with a null entry.
using FilterChain = PluginNameList;

// Marks a live device state at its first and last field.
constexpr uint32_t kPdevMagic = 0x19651013;

// State flags.
constexpr uint32_t kPdevDocumentStarted = 0x4;
constexpr uint32_t kPdevOutputFailed = 0x8;
constexpr uint32_t kPdevPageOpen = 0x8000;
constexpr uint32_t kPdevContinued = 0x100000;  // the document goes on after DrvResetPDEV

struct Pdev {
  uint32_t headMagic;
  SettingsInstance* instance;  // the printer's settings, created with the device state
  PdevPool* pool;
  HANDLE printer;       // the spooler printer handle DrvEnablePDEV was given
  HDEV hdev;            // from DrvCompletePDEV
  HSURF surface;        // from DrvEnableSurface
  HPALETTE defaultPalette;
  uint32_t flags;
  int32_t paperExtent[2];      // width and length of the selected paper, from the model
  int32_t physicalPage[2];     // whole paper in device pixels
  int32_t printablePage[2];    // printable area in device pixels
  int32_t printableSize[2];    // printable area in 0.1 mm
  uint32_t paper;              // dmPaperSize
  int32_t printableOffset[2];  // left and top of the printable area in device pixels
  int32_t pageCount;           // pages begun in the current document
  HMODULE module;              // this DLL
  int16_t copies;
  int16_t banding;       // the page is rendered into bands and sent as images
  int16_t colorProcess;
  uint16_t resolution;   // dots per inch
  int16_t language;
  int16_t rawFirstPage;  // page 1 is written by the application (escape PASSTHROUGH)
  uint32_t machineColorType;
  uint32_t emfSpool;
  uint32_t color;           // 1 monochrome, 2 colour
  int16_t printAreaUnits;   // 2: GDIINFO sizes in millimetres, else micrometres
  uint32_t hiddenFunc4;     // allows the device default font
  uint32_t hiddenFunc15;
  uint32_t hiddenFunc18;    // drawing entries answer TRUE without drawing
  int16_t hiddenFunc30;     // allows a 1-bit device surface
  int16_t hiddenFunc5;      // the surface does not hook DrvStretchBltROP
  uint32_t hidden2Func11;
  char* documentName;       // pool block in the device code page, or null
  int16_t documentNameLength;
  void* fontData;
  ClipCache* clipCache;
  DeviceBrush solidBrush;
  OutputChannel channel;
  StateCache stateCache;
  int32_t bandOrigin[2];
  int32_t bandWidth;
  int32_t bandPageHeight;
  const WCHAR* filterFileName;  // the model's spool filter DLL name
  HANDLE colorTransform;
  HANDLE colorProfile;
  void* icmPairs;  // pool array of the transforms made and not deleted (stretch.cpp)
  uint32_t icmPairCount;
  uint8_t colorMatching;
  uint8_t icmType;
  uint32_t textAsBitmap;
  GlyphDownloadCache glyphCache;
  uint16_t glyphGeneration;
  uint32_t printMethod;
  DEVMODEW* jobDevmode;  // pool copy of the devmode given at enabling, or null
  uint32_t jobId;
  int32_t pageStartedByEngine;
  uint32_t takeOver;
  uint32_t apiUseFlag;
  uint32_t sendDevmode;
  uint32_t printMethod7;
  OSVERSIONINFOW osVersion;
  uint32_t deviceMayEnlarge;
  int32_t filtersRegistered;
  PluginList* filterList;  // registered filters of the category "iZELTFilter"
  FilterChain* filterChain;
  int32_t filterForcesRaw;
  FilterInterface* filterInterface;
  FilterGetInterfaceFn getInterface;
  FilterDisposeInterfaceFn disposeInterface;
  uint32_t tailMagic;
};

// Non-null and both magic words right.
BOOL PdevIsValid(const Pdev* pdev);
// The checks every drawing entry starts with, in order: a device state
// that fails PdevIsValid (last error ERROR_INVALID_PARAMETER, answer
// invalidAnswer), the hidden function 18 that makes drawing a no-op
// (TRUE), a device whose output failed (FALSE). True to go on, else
// *answer holds the entry's answer.
bool PdevDrawingEntryChecks(const Pdev* pdev, BOOL invalidAnswer, BOOL* answer);
// The device state behind a surface object (null for none).
Pdev* PdevOfSurface(const SURFOBJ* surface);
inline Pdev* PdevOfHandle(DHPDEV dhpdev) { return reinterpret_cast<Pdev*>(dhpdev); }

// Frees the job devmode copy, clears the module handle, releases the
// settings instance and frees the pool (the record with it).
void PdevDestroy(Pdev* pdev);

// The device-state entries of the driver table.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hDriver);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
// Carries an open document from the old device state to the new one.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
