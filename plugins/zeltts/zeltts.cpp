// Stand-in for the terminal-server query library installed beside the
// driver. It answers from the host machine's facts: "zeltts.answer" when a
// test sets it, else whether the system's suite names terminal services.
#include "platform/host.h"
#include "platform/types.h"

ZELT_EXPORT int _IsTSE_VARIVA_ZELT_Printer_Driver() {
  long answer = HostGetFactInt("zeltts.answer", -1);
  if (answer >= 0) return static_cast<int>(answer);
  return (HostGetFactInt("os.suite", 0) & VER_SUITE_TERMINAL) ? 1 : 0;
}
