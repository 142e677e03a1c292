// Stand-ins until document and page control is built.
#include "render/src/document.h"
#include "render/src/pending_entry.h"

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  // The refusal gets whatever PdevOfSurface yields, without a validity check before it; FALSE then
  // tells the caller that no document was started, whatever the refusal did.
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}
