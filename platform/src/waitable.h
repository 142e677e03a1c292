// Kernel handles that WaitForSingleObject can wait on derive from
// HostWaitable (mutexes here; processes or events may join later).
#pragma once

#include "handles.h"

struct HostWaitable : HostObject {
  // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
  virtual DWORD Wait(DWORD milliseconds) = 0;
  // Whether the wait the calling thread just had satisfied may show it what
  // another thread or process changed meanwhile (the holder of a mutex
  // before it, a process that ended); the open host call then looks again.
  virtual bool WaitShowsOthers() const { return true; }
  // HANDLE_FLAG_* of this handle.
  DWORD handleFlags = 0;
};
