// Stand-in until the driver escapes are built.
#include "render/src/escape.h"
#include "render/src/pending_entry.h"

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return 0;
}
