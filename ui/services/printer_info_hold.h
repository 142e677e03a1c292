// The caller's printer or driver information, or the printer's own fetched
// for one call and freed when the holder goes.
#pragma once

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/storage/env.h"

class PrinterInfoHold {
 public:
  PrinterInfoHold(HANDLE printer, const PRINTER_INFO_2W* info) : info_(info) {
    if (info_ == nullptr && printer != nullptr) info_ = owned_ = PrnGetPrinterInfo(printer, 2);
  }
  ~PrinterInfoHold() {
    if (owned_ != nullptr) GlobalFree(owned_);
  }
  PrinterInfoHold(const PrinterInfoHold&) = delete;
  PrinterInfoHold& operator=(const PrinterInfoHold&) = delete;
  const PRINTER_INFO_2W* get() const { return info_; }

 private:
  const PRINTER_INFO_2W* info_;
  PRINTER_INFO_2W* owned_ = nullptr;
};

class DriverInfoHold {
 public:
  DriverInfoHold(HANDLE printer, const DRIVER_INFO_3W* driver) : driver_(driver) {
    if (driver_ == nullptr && printer != nullptr) driver_ = owned_ = PrnGetDriverInfo(printer, 3);
  }
  ~DriverInfoHold() {
    if (owned_ != nullptr) GlobalFree(owned_);
  }
  DriverInfoHold(const DriverInfoHold&) = delete;
  DriverInfoHold& operator=(const DriverInfoHold&) = delete;
  const DRIVER_INFO_3W* get() const { return driver_; }

 private:
  const DRIVER_INFO_3W* driver_;
  DRIVER_INFO_3W* owned_ = nullptr;
};
