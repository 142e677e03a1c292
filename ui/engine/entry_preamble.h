// The work every printer-interface entry does around a printer: the
// install-state tests and catch-up before it makes a settings instance, and
// the clean-up and freeing of the printer records on every way out.
#pragma once

#include "platform/types.h"

// Which entry runs the preamble; it decides whether the level-2 record is
// required, whether the rename test runs and the catch-up's flags.
enum class EntryKind {
  Plain,       // document properties, job check, document events
  Sheet,       // property sheets: record required; a renamed printer defers the catch-up
  Capability,  // capability queries: record required; a renamed printer skips the catch-up
};

// Runs the entry steps on construction and the exit steps when it goes out
// of scope. Use:
//   EntryPreamble pre(printer, EntryKind::Sheet);
//   if (!pre.Proceed()) return -1;
//   ... pre.PrinterInfo(), pre.DriverInfo() ...
// A sheet whose printer was renamed (pre.CatchUpPending()) makes its
// instance, syncs the rename, then calls pre.CatchUp().
class EntryPreamble {
 public:
  EntryPreamble(HANDLE printer, EntryKind kind);
  ~EntryPreamble();
  EntryPreamble(const EntryPreamble&) = delete;
  EntryPreamble& operator=(const EntryPreamble&) = delete;

  // False when a required level-2 record could not be read, or when the
  // catch-up answered 0. Entries whose kind ignores the answer (Plain) need
  // not call it.
  bool Proceed() const;
  // The catch-up's answer: 1 go on, 0 stop; 1 when it was skipped (a
  // renamed printer's capability query), -1 while it is still pending or
  // when it never ran (a missing record).
  int CatchUpAnswer() const { return catchUp_; }
  bool CatchUpPending() const { return pending_; }
  // Runs the deferred catch-up (flags 1) once; its answer.
  int CatchUp();

  HANDLE Printer() const { return printer_; }
  PRINTER_INFO_2W* PrinterInfo() const { return info_; }
  DRIVER_INFO_3W* DriverInfo() const { return driver_; }
  bool DsNameMissing() const { return dsNameMissing_; }
  bool CsrCopy() const { return csr_; }
  bool Renamed() const { return renamed_; }

 private:
  HANDLE printer_;
  PRINTER_INFO_2W* info_ = nullptr;
  DRIVER_INFO_3W* driver_ = nullptr;
  bool dsNameMissing_ = false;
  bool csr_ = false;
  bool renamed_ = false;
  bool pending_ = false;
  bool missingRecord_ = false;
  int catchUp_ = -1;
};
