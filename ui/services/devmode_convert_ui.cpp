// Output devmode merge and the spooler's devmode conversion.
#include "ui/services/devmode_convert_ui.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_convert.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/env.h"

namespace {

size_t TotalSize(const DEVMODEW* devmode) {
  return static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
}

}  // namespace

int MergeDevmodeParts(const uint8_t* source, const DEVMODEW* input, DEVMODEW* output, size_t outputCapacity,
                      SettingsInstance* instance) {
  if (output == nullptr) return -1;
  if (source == nullptr) return 0;
  const auto* s = reinterpret_cast<const DEVMODEW*>(source);
  auto* out = reinterpret_cast<uint8_t*>(output);
  // An input too short to hold its dmFields is no devmode: the output is
  // the driver's own, as for a missing input, never a copy of its sizes.
  if (input == nullptr || input->dmSize < kDevmodeMinPublicSize) {
    const size_t whole = TotalSize(s);
    if (whole > kDriverDevmodeSize || whole > outputCapacity) return 0;
    std::memcpy(out, source, whole);
    return 1;
  }
  if (outputCapacity < kDevmodeMinPublicSize) return 0;
  DEVMODEW header = {};
  const DEVMODEW* smaller = input->dmSize < s->dmSize ? input : s;
  header.dmSpecVersion = smaller->dmSpecVersion;
  header.dmSize = smaller->dmSize;
  if (input->dmDriverExtra == 0) {
    // A public devmode gets a public one back, unless the model asks for
    // the private part.
    const bool sourcePart = ItemGetValue(instance, Item::zdmHidden3Func0) != 0;
    header.dmDriverVersion = sourcePart ? s->dmDriverVersion : input->dmDriverVersion;
    header.dmDriverExtra = sourcePart ? s->dmDriverExtra : 0;
  } else {
    // Any other private part, this driver's or not, is answered by this
    // driver's own whole: a part of another driver's size or version would
    // hold this driver's bytes under that driver's header.
    header.dmDriverVersion = s->dmDriverVersion;
    header.dmDriverExtra = s->dmDriverExtra;
  }
  // The output is never written past the size its owner allocated.
  if (static_cast<size_t>(header.dmSize) + header.dmDriverExtra > outputCapacity) return 0;
  output->dmSpecVersion = header.dmSpecVersion;
  output->dmSize = header.dmSize;
  output->dmDriverVersion = header.dmDriverVersion;
  output->dmDriverExtra = header.dmDriverExtra;
  return DevmodeConvertCopy(source, kDriverDevmodeSize, out, outputCapacity) > 0 ? 1 : 0;
}

int DevmodeConvert(const WCHAR*, const DEVMODEW* input, DEVMODEW* output, DWORD* size, DWORD mode) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto copyFrom = [&](DWORD capacity) {
    if (input == nullptr) return false;
    return DevmodeConvertCopy(reinterpret_cast<const uint8_t*>(input), TotalSize(input),
                              reinterpret_cast<uint8_t*>(output), capacity) > 0;
  };
  switch (mode) {
    case kConvertToDriver: {
      if (output == nullptr || *size < kDevmodeMinPublicSize) break;
      const size_t needed = TotalSize(output);
      if (*size < needed || !copyFrom(*size)) break;
      *size = static_cast<DWORD>(needed);
      return 1;
    }
    case kConvertTo351: {
      const DWORD needed = kDevmodePrivateSize + kDevmodeSize351;
      if (output == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      output->dmSpecVersion = kSpecVersion351;
      output->dmSize = kDevmodeSize351;
      output->dmDriverVersion = kDriverVersion351;
      output->dmDriverExtra = static_cast<WORD>(kDevmodePrivateSize);
      if (!copyFrom(*size)) break;
      *size = needed;
      return 1;
    }
    case kConvertDriverDefault: {
      const DWORD needed = kDriverDevmodeSize;
      const bool fits = output != nullptr && *size >= needed;
      *size = needed;
      if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      return 2;
    }
    default:
      return 2;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

int PrnHasStoredDevmode(HANDLE printer) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return 0;
  const int has = info->pDevMode != nullptr ? 1 : 0;
  GlobalFree(info);
  return has;
}
