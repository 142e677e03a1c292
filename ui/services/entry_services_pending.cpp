// Stand-ins until the install-state services land with their own code: the
// catch-up answers "go on"; the two clean-ups only count their calls (the
// entry tests check that each entry runs at most one).
#include "ui/services/entry_services_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/storage/env.h"
#include "ui/services/entry_services_record_pending.h"

// The counts live in host facts, so that a test sees what the copy of these
// stand-ins inside a loaded DLL did; only while the environment variable
// ZELT_STANDIN_RECORD is set (the tests set it), so that the entries cost
// what they will cost once the real services land.
namespace {
bool Recording() { return std::getenv("ZELT_STANDIN_RECORD") != nullptr; }
void Count(const char* fact) {
  if (Recording()) HostSetFact(fact, std::to_string(HostGetFactInt(fact, 0) + 1));
}
int TakeCount(const char* fact) {
  const int n = static_cast<int>(HostGetFactInt(fact, 0));
  HostSetFact(fact, "0");
  return n;
}
constexpr char kMutexCleanups[] = "standin.cleanup_mutex";
constexpr char kCsrCleanups[] = "standin.cleanup_csr";
constexpr char kEnsureCalls[] = "standin.ensure_calls";
constexpr char kEnsureFlags[] = "standin.ensure_flags";
constexpr char kEnsureAnswer[] = "standin.ensure_answer";
}  // namespace

int InstallEnsureState(HANDLE, DWORD flags, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  if (!Recording()) return 1;
  Count(kEnsureCalls);
  HostSetFact(kEnsureFlags, std::to_string(flags));
  return static_cast<int>(HostGetFactInt(kEnsureAnswer, 1));
}

void InstallCleanupUnderMutex(HANDLE, const PRINTER_INFO_2W*) { Count(kMutexCleanups); }
void InstallCleanupCsrPrinter(HANDLE, const PRINTER_INFO_2W*) { Count(kCsrCleanups); }

EntryServicesRecord EntryServicesRecordTake() {
  EntryServicesRecord r;
  r.mutexCleanups = TakeCount(kMutexCleanups);
  r.csrCleanups = TakeCount(kCsrCleanups);
  r.ensureCalls = TakeCount(kEnsureCalls);
  r.ensureFlags = static_cast<DWORD>(TakeCount(kEnsureFlags));
  return r;
}

void EntryServicesSetEnsureAnswer(int answer) { HostSetFact(kEnsureAnswer, std::to_string(answer)); }
