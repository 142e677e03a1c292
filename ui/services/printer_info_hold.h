// The caller's printer or driver information, or the printer's own fetched
// for one call and freed when the holder goes.
#pragma once

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/storage/env.h"

template <class Info, Info* (*Fetch)(HANDLE, DWORD), DWORD kLevel>
class InfoHold {
 public:
  InfoHold(HANDLE printer, const Info* given) : info_(given) {
    if (info_ == nullptr && printer != nullptr) info_ = owned_ = Fetch(printer, kLevel);
  }
  ~InfoHold() {
    if (owned_ != nullptr) GlobalFree(owned_);
  }
  InfoHold(const InfoHold&) = delete;
  InfoHold& operator=(const InfoHold&) = delete;
  const Info* get() const { return info_; }

 private:
  const Info* info_;
  Info* owned_ = nullptr;
};

using PrinterInfoHold = InfoHold<PRINTER_INFO_2W, PrnGetPrinterInfo, 2>;
using DriverInfoHold = InfoHold<DRIVER_INFO_3W, PrnGetDriverInfo, 3>;
