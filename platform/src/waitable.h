// Kernel handles that WaitForSingleObject can wait on derive from
// HostWaitable (mutexes here; processes or events may join later).
#pragma once

#include "handles.h"

struct HostWaitable : HostObject {
  // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
  virtual DWORD Wait(DWORD milliseconds) = 0;
  // HANDLE_FLAG_* of this handle.
  DWORD handleFlags = 0;
};
