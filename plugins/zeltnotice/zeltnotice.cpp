// Stand-in for the print-notification library of the system directory. It
// answers from the host machine's facts:
//   zeltnotice.capability  capability bits (default 0)
//   zeltnotice.capresult   result of the capability call (default 0)
//   zeltnotice.value       chosen notifications (default 0)
//   zeltnotice.valueresult result of the value call (default 0)
//   zeltnotice.printer     written with the printer name of the last call
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/types.h"

ZELT_EXPORT int QMGetPrintNotificationCapability(const char* printerName, uint32_t* capabilities) {
  HostSetFact("zeltnotice.printer", printerName != nullptr ? std::string(printerName) : std::string());
  if (capabilities == nullptr) return 87;
  *capabilities = static_cast<uint32_t>(HostGetFactInt("zeltnotice.capability", 0));
  return static_cast<int>(HostGetFactInt("zeltnotice.capresult", 0));
}

ZELT_EXPORT int QMGetPrintNotificationValue(uint32_t* value) {
  if (value == nullptr) return 87;
  *value = static_cast<uint32_t>(HostGetFactInt("zeltnotice.value", 0));
  return static_cast<int>(HostGetFactInt("zeltnotice.valueresult", 0));
}
