/*
 * Converts between a flat byte string and a list of named, typed values; the parser tolerates
 * cut-off input.
 */
#include "fuzz/printer_data_records.h"

namespace fuzz {

std::vector<PrinterDataRecord> ParsePrinterData(const uint8_t* data, size_t size) {
  std::vector<PrinterDataRecord> out;
  size_t at = 0;
  while (at < size) {
    PrinterDataRecord r;
    const size_t nameLength = data[at++];
    // Type and length take three bytes after the name; a tail too short for them is dropped.
    if (size - at < nameLength + 3) break;
    for (size_t k = 0; k < nameLength; ++k) r.name.push_back(data[at + k]);
    at += nameLength;
    r.type = data[at++];
    const size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    // A length past the end is cut: 500 with 20 bytes left takes 20.
    const size_t take = length < size - at ? length : size - at;
    r.data.assign(data + at, data + at + take);
    at += take;
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<uint8_t> FormatPrinterData(const std::vector<PrinterDataRecord>& records) {
  std::vector<uint8_t> out;
  for (const PrinterDataRecord& r : records) {
    // Values that do not fit the one-byte and two-byte fields are left out whole, keeping later
    // records aligned.
    if (r.name.size() > 255 || r.data.size() > 0xFFFF || r.type > 255) continue;
    out.push_back(static_cast<uint8_t>(r.name.size()));
    for (char16_t c : r.name) out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(r.type));
    out.push_back(static_cast<uint8_t>(r.data.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(r.data.size() >> 8));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

}  // namespace fuzz
