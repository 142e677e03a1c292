// What the stand-ins of the install-state services saw since the last take
// (tests of the entries read it); goes with entry_services_pending.cpp. The
// stand-ins record, and take a scripted answer, only while the environment
// variable ZELT_STANDIN_RECORD is set.
#pragma once

#include "platform/types.h"

struct EntryServicesRecord {
  int mutexCleanups = 0;
  int csrCleanups = 0;
  int ensureCalls = 0;
  DWORD ensureFlags = 0;
};
EntryServicesRecord EntryServicesRecordTake();
// What the stand-in of InstallEnsureState answers from now on (1 at start).
void EntryServicesSetEnsureAnswer(int answer);
