// The input form of the printer-data target: a list of printer-data values,
// each one record
//   u8 name length, that many name bytes (Latin-1), u8 type, u16 data
//   length (little-endian), that many data bytes,
// read until the input ends. The seed program writes the values the
// library's own writers leave in the printer data in this form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct PrinterDataRecord {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

std::vector<PrinterDataRecord> ParsePrinterData(const uint8_t* data, size_t size);
std::vector<uint8_t> FormatPrinterData(const std::vector<PrinterDataRecord>& records);

}  // namespace fuzz
