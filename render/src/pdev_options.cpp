/*
 * Copies the printer's settings out of the settings instance into plain fields of the device
 * state, and derives further fields from them. PdevReadOptions runs in a fixed order: raw options,
 * page geometry, values computed from both, registered filters, and last the correction for
 * splwow64. It expects instance, printer and osVersion to be set already. PdevReadPageGeometry can
 * also be called by itself and relies on the resolution in the device state. The remaining two
 * functions build a path in the Windows directory and tell whether a settings option can be
 * chosen.
 */
#include "render/src/pdev_options.h"

#include "platform/files.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "render/src/filter_binding.h"
#include "render/src/pdev.h"
#include "render/src/text_out.h"
#include "settings/model/api_services.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_registry.h"

namespace {

constexpr uint16_t kDefaultResolution = 600;
constexpr uint32_t kPrintMethodNoEnlarge = 5;
constexpr uint32_t kPrintMethodSeven = 7;
constexpr uint32_t kNupPostKindNoEnlarge = 9;
constexpr uint32_t kFrontFuncHidden15 = 0x80;
constexpr uint32_t kScaleNone = 100;

uint32_t Value(const Pdev* pdev, ItemId id) { return static_cast<uint32_t>(ItemGetValue(pdev->instance, id)); }
int32_t Signed(const Pdev* pdev, ItemId id) { return static_cast<int32_t>(ItemGetValue(pdev->instance, id)); }

// Whether the device may enlarge images itself: not when the output paper
// is larger than the source, N-up poster printing or scaling up is on, or
// print method 7 is chosen; else unless the print method is 5.
uint32_t DeviceMayEnlarge(const Pdev* pdev) {
  // Any one of these tests settles the answer as 0. printMethod and printMethod7 are read from the
  // device state, so both must be set before the call.
  if (Value(pdev, Item::zdmDstPaperPrnLengthDot) > Value(pdev, Item::zdmSrcPaperPrnLengthDot)) return 0;
  if (Value(pdev, Item::zdmDstPaperPrnWidthDot) > Value(pdev, Item::zdmSrcPaperPrnWidthDot)) return 0;
  if (Value(pdev, Item::zdmFuncSelectNup) != 0 && Value(pdev, Item::zdmNUPPOSTKind) == kNupPostKindNoEnlarge)
    return 0;
  // Scales are percentages: 100 passes, 101 in either direction does not.
  if (Value(pdev, Item::zdmScaleH) > kScaleNone || Value(pdev, Item::zdmScaleV) > kScaleNone) return 0;
  if (pdev->printMethod7) return 0;
  return pdev->printMethod == kPrintMethodNoEnlarge ? 0 : 1;
}

// The registered spool filters of the driver directory.
void ReadRegisteredFilters(Pdev* pdev) {
  WCHAR dir[MAX_PATH] = {};
  // A failed lookup is not fatal; the enumeration then runs with an empty directory string.
  if (!FilterGetPath(pdev, pdev->printer, dir, FALSE)) dir[0] = 0;
  // Room for two bytes per character and the terminator. The length passed to the conversion is in
  // bytes, hence the factor sizeof(WCHAR).
  char converted[MAX_PATH * 2 + 1] = {};
  FontToDeviceCodePage(converted, dir, static_cast<int32_t>(StrLenW(dir, MAX_PATH) * sizeof(WCHAR)),
                       kFontCodeDevice);
  pdev->filterList = PluginEnumerate(kFilterCategory, converted);
  pdev->filtersRegistered = pdev->filterList != nullptr ? 1 : 0;
  pdev->filterForcesRaw = 0;
  // One filter that forces raw data is enough to set the flag. A null list or a null entry counts
  // as not forcing it.
  for (uint32_t i = 0; pdev->filterList != nullptr && i < pdev->filterList->count; ++i) {
    if (pdev->filterList->entries[i] != nullptr && pdev->filterList->entries[i]->forceRaw != 0)
      pdev->filterForcesRaw = 1;
  }
}

// 32-bit applications print through splwow64.exe, which spools EMF.
bool InSplwow64(const Pdev* pdev) {
  const OSVERSIONINFOW& v = pdev->osVersion;
  // True from version 6.2 on: 6.1 fails, 6.2 and 10.0 pass.
  if (!(v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion > 1))) return false;
  WCHAR main[MAX_PATH] = {};
  WCHAR expected[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, main, MAX_PATH);
  // A length of MAX_PATH means the name was cut off and cannot be compared.
  if (length == 0 || length >= MAX_PATH) return false;
  if (!PdevBuildWindowsPath(expected, MAX_PATH, u"splwow64.exe")) return false;
  // The whole path is compared, ignoring case, so a program of the same name outside the Windows
  // directory does not match.
  return StrEqualIW(main, expected);
}

}  // namespace

int PdevReadOptions(Pdev* pdev) {
  pdev->flags = 0;
  pdev->pageCount = 0;

  // A quality of 0 or one of the negative draft-to-high codes is 600 dpi.
  const int32_t quality = static_cast<int16_t>(Value(pdev, Item::dmPrintQuality));
  // The value was narrowed to 16 signed bits first, so 0xFFFC reads as -4 and takes the default.
  // The stored resolution is therefore not zero, and later divisions by it rely on that.
  pdev->resolution = quality > 0 ? static_cast<uint16_t>(quality) : kDefaultResolution;
  pdev->colorProcess = static_cast<int16_t>(Signed(pdev, Item::zdmColorProcess));
  pdev->banding = static_cast<int16_t>(Signed(pdev, Item::zdmImagePrint));
  pdev->language = static_cast<int16_t>(Signed(pdev, Item::zdmLanguageID));
  pdev->rawFirstPage = static_cast<int16_t>(Value(pdev, Item::zdmPlyfold) & 1u);
  // Must follow the read of banding and precede the colour process rule below, which tests the
  // final banding value.
  if (pdev->rawFirstPage) pdev->banding = 0;

  pdev->machineColorType = Value(pdev, Item::zdmMachineTypeColor);
  pdev->emfSpool = Value(pdev, Item::zdmExtOutputEMFSpool);
  pdev->color = Value(pdev, Item::dmColor);
  pdev->copies = static_cast<int16_t>(Signed(pdev, Item::dmCopies));
  pdev->colorMatching = static_cast<uint8_t>(Value(pdev, Item::zdmColorMatching));
  pdev->icmType = static_cast<uint8_t>(Value(pdev, Item::zdmICMType));
  pdev->printAreaUnits = static_cast<int16_t>(Signed(pdev, Item::zdmExtPrintArea));
  pdev->hiddenFunc4 = Value(pdev, Item::zdmHiddenFunc4);
  pdev->hiddenFunc15 =
      (Value(pdev, Item::zdmHiddenFunc15) != 0 || (Value(pdev, Item::zdmFrontFunc) & kFrontFuncHidden15)) ? 1 : 0;
  pdev->hiddenFunc18 = Value(pdev, Item::zdmHiddenFunc18);
  pdev->hiddenFunc30 = static_cast<int16_t>(Signed(pdev, Item::zdmHiddenFunc30));
  pdev->hiddenFunc5 = static_cast<int16_t>(Signed(pdev, Item::zdmHiddenFunc5));

  // Colour process 2 makes PdevFillGdiInfo report one 24-bit plane in place of three 8-bit planes.
  if (pdev->banding == 0 && pdev->colorProcess == 0 && Value(pdev, Item::zdmHidden2Func9) != 0)
    pdev->colorProcess = 2;

  pdev->hidden2Func11 = Value(pdev, Item::zdmHidden2Func11);
  // The support item chooses which setting decides: the quality function where it is supported,
  // else hidden function 26.
  if (Value(pdev, Item::zdmQualityFuncTextBitmapSupport) != 0)
    pdev->textAsBitmap = Value(pdev, Item::zdmQualityFuncTextBitmap) != 0 ? 1 : 0;
  else
    pdev->textAsBitmap = Value(pdev, Item::zdmHiddenFunc26) != 0 ? 1 : 0;
  pdev->printMethod = Value(pdev, Item::zdmPrnMethod);
  pdev->takeOver = Value(pdev, Item::zdmPrnFuncTakeOver) != 0 ? 1 : 0;

  // Needs the resolution set above to work out the printable size.
  PdevReadPageGeometry(pdev);
  // Set before DeviceMayEnlarge, which reads this flag.
  pdev->printMethod7 = pdev->printMethod == kPrintMethodSeven ? 1 : 0;
  pdev->deviceMayEnlarge = DeviceMayEnlarge(pdev);

  ReadRegisteredFilters(pdev);
  // This stores a pointer and not a copy of the text, so the name has to outlive its use through
  // the device state.
  pdev->filterFileName = pdev->instance->model != nullptr ? pdev->instance->model->filterDllName : nullptr;

  // Comes after ReadRegisteredFilters, which would overwrite filterForcesRaw. The two values
  // together make PdevFillDevInfo leave out GCAPS_DONTJOURNAL.
  if (InSplwow64(pdev)) {
    pdev->emfSpool = 1;
    pdev->filterForcesRaw = 0;
  }
  pdev->channel.pdev = pdev;
  return 1;
}

void PdevReadPageGeometry(Pdev* pdev) {
  pdev->paper = Value(pdev, Item::dmPaperSize);
  pdev->physicalPage[0] = Signed(pdev, Item::zdmSrcPaperWidthDot);
  pdev->physicalPage[1] = Signed(pdev, Item::zdmSrcPaperLengthDot);
  int32_t extent[2] = {0, 0};
  // When the model has no extent to give, paperExtent keeps its previous values.
  if (ModelGetCurrentPaperExtent(pdev->instance, extent)) {
    pdev->paperExtent[0] = extent[0];
    pdev->paperExtent[1] = extent[1];
  }
  pdev->printablePage[0] = Signed(pdev, Item::zdmSrcPaperPrnWidthDot);
  pdev->printablePage[1] = Signed(pdev, Item::zdmSrcPaperPrnLengthDot);
  if (pdev->resolution != 0) {
    // Dots to 0.1 mm: 4800 * 254 / 600 = 2032. The 64-bit product avoids overflow, which 32 bits
    // would reach above about 8.4 million dots.
    pdev->printableSize[0] = static_cast<int32_t>(int64_t{pdev->printablePage[0]} * 254 / pdev->resolution);
    pdev->printableSize[1] = static_cast<int32_t>(int64_t{pdev->printablePage[1]} * 254 / pdev->resolution);
  }
  pdev->printableOffset[0] = Signed(pdev, Item::zdmSrcXOffset);
  pdev->printableOffset[1] = Signed(pdev, Item::zdmSrcYOffset);
}

// After a failure out holds an empty string, provided it is not null and size is not 0; no partial
// path is left.
BOOL PdevBuildWindowsPath(WCHAR* out, uint32_t size, const WCHAR* file) {
  if (out == nullptr || size == 0) return FALSE;
  out[0] = 0;
  if (file == nullptr) return FALSE;
  WCHAR dir[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(dir, MAX_PATH);
  // GetWindowsDirectoryW returns the size it needs when the buffer is too small, so a result of
  // MAX_PATH or more is a failure too.
  if (length == 0 || length >= MAX_PATH) return FALSE;
  if (!StrCopyW(out, size, dir) || !StrCatW(out, size, u"\\") || !StrCatW(out, size, file)) {
    out[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL PdevIsOptionAllowed(SettingsInstance* instance, uint16_t item, uint16_t option) {
  // An unsupported item ends here, before its feature is looked up or any condition is evaluated.
  if (!CapsIsItemSupported(instance, 0, item)) return FALSE;
  return CondIsOptionHidden(ModelGetFeature(item, instance), option, instance) ? FALSE : TRUE;
}
