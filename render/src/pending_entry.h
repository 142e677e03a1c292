// How an entry of the driver table that is not built yet answers: it
// checks its device state like every entry and fails without output.
#pragma once

#include "platform/types.h"
#include "render/src/pdev.h"

// Sets the last error of a refused call: ERROR_INVALID_PARAMETER for a
// device state that fails PdevIsValid, else ERROR_CALL_NOT_IMPLEMENTED.
inline void PendingEntryRefuse(const Pdev* pdev) {
  SetLastError(PdevIsValid(pdev) ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_PARAMETER);
}
