// What the driver did while a sheet script ran, as the sheet job prints it:
// after each script line, the change flags set and cleared and the setting
// items written since the line before (a password or key as
// "<secret, N chars>", never its text), read from the instance behind the
// sheet's pages; after the run, the message boxes shown, the job-control
// stand-in's calls and the printer data the pages store. A script line
// that typed is shown with the length of what it typed, never the text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

struct SettingsInstance;

class SheetTrace {
 public:
  // Takes the instance of the frame's current page and its state as the
  // starting point. Without a driver page nothing is traced.
  void Start(HWND frame);
  // The changes since the last look, under the script line that made them
  // (nothing when there were none or the sheet is gone).
  void Look(const std::string& line);
  // The same under a heading of its own. closing: the sheet's pages are
  // gone but the driver has not yet been told to destroy it, so the
  // instance is still its own.
  void LookUnder(const std::string& heading, bool closing = false);
  void Print(FILE* out) const;

  // An item's value as printed: a number in decimal, a text in quotes, a
  // secret (its name holds "Password" or "NetworkKey", in any case) as
  // "<secret, N chars>".
  static std::string ItemShown(SettingsInstance* inst, uint32_t id);
  static const char* ItemName(uint32_t id);
  // A script line as printed: what a `type` line typed only by its length.
  static std::string LineShown(const std::string& line);

 private:
  SettingsInstance* Live() const;
  std::map<uint32_t, std::string> Values(SettingsInstance* inst) const;

  HWND page_ = nullptr;
  SettingsInstance* inst_ = nullptr;
  uint32_t flags_ = 0;
  std::map<uint32_t, std::string> values_;
  std::vector<std::string> lines_;
};

// A message box's icon (MB_ICON* of its type) and its answer, as printed.
const char* HostMessageBoxIconName(UINT type);
const char* HostMessageBoxAnswerName(int answer);
// The job-control stand-in's calls, a line each; the last call that set an
// item shows the value it left (a password or key as "<secret, N chars>").
void HostPrintJobControlCalls(FILE* out);
// The values the job and hidden-function dialogs store as printer data.
void HostPrintJobPrinterData(HANDLE printer, FILE* out);
