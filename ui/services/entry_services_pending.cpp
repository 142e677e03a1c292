// Stand-ins until the install-state services land with their own code: the
// directory-service and client-side-rendering tests answer as the printer
// says; the catch-up answers "go on"; the two clean-ups only count their
// calls (the entry tests check that each entry runs at most one).
#include "ui/services/entry_services_pending.h"

#include <atomic>

#include "platform/spooler.h"
#include "settings/storage/env.h"
#include "ui/services/entry_services_record_pending.h"

namespace {
std::atomic<int> g_mutexCleanups{0};
std::atomic<int> g_csrCleanups{0};
std::atomic<int> g_ensureCalls{0};
std::atomic<int> g_ensureAnswer{1};
std::atomic<DWORD> g_ensureFlags{0};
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
  ++g_ensureCalls;
  g_ensureFlags = flags;
  return g_ensureAnswer.load();
}

void InstallCleanupUnderMutex(HANDLE, const PRINTER_INFO_2W*) { ++g_mutexCleanups; }
void InstallCleanupCsrPrinter(HANDLE, const PRINTER_INFO_2W*) { ++g_csrCleanups; }

EntryServicesRecord EntryServicesRecordTake() {
  EntryServicesRecord r;
  r.mutexCleanups = g_mutexCleanups.exchange(0);
  r.csrCleanups = g_csrCleanups.exchange(0);
  r.ensureCalls = g_ensureCalls.exchange(0);
  r.ensureFlags = g_ensureFlags.exchange(0);
  return r;
}

void EntryServicesSetEnsureAnswer(int answer) { g_ensureAnswer = answer; }
