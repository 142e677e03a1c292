// The spooler's entries without a user interface where printer set-up
// starts: printer events, the driver upgrade and the devmode conversion,
// with the printer opening, set-up flag and impersonation they share.
#pragma once

#include <initializer_list>

#include "platform/types.h"

struct SettingsInstance;

// The four printer-event handlers.
BOOL ConnectionAddedImpl(LPWSTR printerName);
// The connection's set-up as ConnectionAddedImpl runs it, with the
// per-user copies made as the connecting client (its impersonation token,
// kept by the caller; none: as the calling thread is).
BOOL ConnectionAddedForClient(LPWSTR printerName, HANDLE client);
BOOL ConnectionDeletedImpl(LPWSTR printerName);
BOOL PrinterInitializeImpl(LPWSTR printerName);
BOOL PrinterDeletedImpl(LPWSTR printerName);
// The upgrade's one step: the driver-name printer data written.
BOOL UpgradeWriteDriverNames(HANDLE printer, SettingsInstance* instance);

// The spooler's own identity for the calling thread: the client's token to
// give back to PrnImpersonateClient (none when there is nothing to undo).
HANDLE PrnRevertToSelf();
// Impersonates the client of the token again; 0 for no token.
BOOL PrnImpersonateClient(HANDLE token);

// Opens a printer with the first access of the list that succeeds; none
// when every one fails.
HANDLE PrnOpenWithAccess(LPWSTR printerName, std::initializer_list<ACCESS_MASK> accesses);

// Holds the calling thread's set-up flag at 1 while it lives (and clears it
// early with Clear()); instances made meanwhile on this thread get the
// set-up caller-kind bit.
class SetupFlagHold {
 public:
  SetupFlagHold();
  ~SetupFlagHold();
  SetupFlagHold(const SetupFlagHold&) = delete;
  SetupFlagHold& operator=(const SetupFlagHold&) = delete;
  void Clear();
};

// Reverts to the spooler's identity while it lives, then impersonates the
// client again.
class RevertHold {
 public:
  RevertHold() : token_(PrnRevertToSelf()) {}
  ~RevertHold() { Restore(); }
  RevertHold(const RevertHold&) = delete;
  RevertHold& operator=(const RevertHold&) = delete;
  void Restore() {
    if (token_ != nullptr) PrnImpersonateClient(token_);
    token_ = nullptr;
  }
  // The client's token until Restore (none when nothing was reverted).
  HANDLE client() const { return token_; }

 private:
  HANDLE token_;
};
