// Stand-ins until the install-state services land with their own code: the
// directory-service and client-side-rendering tests answer as the printer
// says; the catch-up answers "go on"; the two clean-ups only count their
// calls (the entry tests check that each entry runs at most one).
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

int PrnDsNameMissing(HANDLE printer) {
  if (!EnvIsNt6OrLater()) return 0;
  BYTE name[520] = {};
  DWORD type = 0;
  DWORD needed = 0;
  return GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, name, sizeof(name), &needed) == 0 ? 0 : 1;
}

int InstallIsCsrPrinter(HANDLE, const PRINTER_INFO_2W* info) {
  if (!EnvIsNt6OrLater() || info == nullptr || info->pPrinterName == nullptr) return 0;
  static constexpr char16_t kPrefix[] = u"\\\\CSR|";
  for (int i = 0; i < 6; ++i) {
    char16_t a = info->pPrinterName[i];
    char16_t b = kPrefix[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - u'a' + u'A');
    if (a != b) return 0;
  }
  return 1;
}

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
