/*
 * Gathers the printer records, decides whether the install catch-up runs now, later or not at all,
 * and cleans up at scope exit. The constructor reads the records first because the later steps
 * take them as arguments. CatchUp finishes what a renamed sheet left pending, and Proceed combines
 * the record test with the catch-up's answer. The destructor lends the records to the clean-up, so
 * they are freed last.
 */
#include "ui/engine/entry_preamble.h"

#include "platform/kernel.h"
#include "settings/storage/env.h"
#include "ui/services/csr_cleanup.h"
#include "ui/services/install_state.h"
#include "ui/services/environment_values.h"

namespace {
constexpr DWORD kCatchUpFlagsEntry = 1;
constexpr DWORD kCatchUpFlagsCapability = 0;
}  // namespace

EntryPreamble::EntryPreamble(HANDLE printer, EntryKind kind) : printer_(printer) {
  dsNameMissing_ = PrnDsNameMissing(printer) == 1;
  info_ = PrnGetPrinterInfo(printer, 2);
  driver_ = PrnGetDriverInfo(printer, 3);
  if (info_ == nullptr && kind != EntryKind::Plain) {
    missingRecord_ = true;
    return;
  }
  csr_ = InstallIsCsrPrinter(printer, info_) == 1;
  if (kind != EntryKind::Plain) renamed_ = InstallIsRenamedPrinter(printer, info_) == 1;
  if (renamed_ && kind == EntryKind::Capability) {
    catchUp_ = 1;
    return;
  }
  if (renamed_ && kind == EntryKind::Sheet) {
    pending_ = true;
    return;
  }
  catchUp_ = InstallEnsureState(printer, kind == EntryKind::Capability ? kCatchUpFlagsCapability : kCatchUpFlagsEntry,
                                info_, driver_) != 0
                 ? 1
                 : 0;
}

int EntryPreamble::CatchUp() {
  if (!pending_) return catchUp_;
  pending_ = false;
  catchUp_ = InstallEnsureState(printer_, kCatchUpFlagsEntry, info_, driver_) != 0 ? 1 : 0;
  return catchUp_;
}

bool EntryPreamble::Proceed() const { return !missingRecord_ && catchUp_ != 0; }

EntryPreamble::~EntryPreamble() {
  // A missing name wins over a copy, so at most one clean-up runs per exit.
  if (dsNameMissing_)
    InstallCleanupUnderMutex(printer_, info_);
  else if (csr_)
    InstallCleanupCsrPrinter(printer_, info_);
  if (info_ != nullptr) GlobalFree(info_);
  if (driver_ != nullptr) GlobalFree(driver_);
}
