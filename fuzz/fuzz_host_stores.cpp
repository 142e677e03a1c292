// The host's own stores, as a damaged or foreign host root holds them: the
// printer record, its printer data, its stored devmode, the driver record
// and a registry key's values. The first input byte picks the store, the
// rest is the file. Every call that reads the store runs, then a value is
// written into it: the new value reads back and every value read before
// the write is still there unchanged. Last, an instance of the printer is
// made over the store.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace {

// Paths relative to HostRootDir(). The last one lies under the key ReadRegistry opens, so a change
// to that key name has to be made in both places.
constexpr const char* kStores[] = {
    "printers/queues/zelt sample printer/printer.ini",
    "printers/queues/zelt sample printer/data.bin",
    "printers/queues/zelt sample printer/devmode.bin",
    "printers/drivers/windows x64/zelt universal driver.ini",
    "registry/HKLM/SOFTWARE/VARKO/ZeltDrv/.values",
};

using Values = std::map<std::u16string, std::pair<DWORD, std::vector<uint8_t>>>;

// Lists the values by index until a call answers anything but success; the cap of 10000 ends the
// walk even if a damaged store never reports its end. The map sorts by name, so two lists compare
// equal whatever order the store gives them in.
Values PrinterValues(HANDLE printer) {
  Values out;
  for (DWORD index = 0; index < 10000; ++index) {
    WCHAR name[512];
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    std::vector<uint8_t> data(1 << 16);
    if (EnumPrinterDataW(printer, index, name, sizeof name, &nameBytes, &type, data.data(),
                         static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    // Cut to the size reported, so that a comparison sees the value's own bytes and not the rest
    // of the 65536-byte buffer.
    data.resize(dataBytes);
    out[name] = {type, data};
  }
  return out;
}

Values KeyValues(HKEY key) {
  Values out;
  for (DWORD index = 0; index < 10000; ++index) {
    WCHAR name[512];
    // Set anew on each turn, because the call overwrites both sizes with those of the value it
    // returned. The name's size counts characters here, where EnumPrinterDataW takes bytes.
    DWORD chars = 512, type = 0, dataBytes = 1 << 16;
    std::vector<uint8_t> data(dataBytes);
    if (RegEnumValueW(key, index, name, &chars, nullptr, &type, data.data(), &dataBytes) != ERROR_SUCCESS) break;
    data.resize(dataBytes);
    out[name] = {type, data};
  }
  return out;
}

// Asks for the size with no buffer, then calls again with a block of that size. The size can come
// from a damaged store, so zero or more than 16 MiB ends it before anything is allocated.
template <class Get>
void Fetch(Get get) {
  DWORD needed = 0;
  get(nullptr, 0, &needed);
  if (needed == 0 || needed > (16u << 20)) return;
  std::vector<BYTE> block(needed);
  get(block.data(), needed, &needed);
}

void ReadPrinter() {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // A damaged store may make the open fail; that is an accepted answer, not a broken invariant.
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults)) return;
  for (DWORD level : {1u, 2u, 4u})
    Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(printer, level, b, n, need); });
  for (DWORD level : {1u, 2u, 3u})
    Fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(printer, nullptr, level, b, n, need); });
  WCHAR text[64];
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed);
  // Taken before the write, as the list the store is held to afterwards.
  const Values before = PrinterValues(printer);
  std::vector<uint8_t> value = {1, 2, 3, 4, 5};
  WCHAR name[] = u"FuzzWritten";
  if (SetPrinterDataW(printer, name, REG_BINARY, value.data(), static_cast<DWORD>(value.size())) == ERROR_SUCCESS) {
    Values after = PrinterValues(printer);
    auto written = after.find(name);
    if (written == after.end() || written->second.first != REG_BINARY || written->second.second != value)
      fuzz::Broken("a printer-data value written into the store does not read back");
    // The written name is dropped from both lists, since the input may already hold a FuzzWritten
    // of its own: {A, FuzzWritten=old} and {A, FuzzWritten=new} both come down to {A}.
    after.erase(written);
    Values kept = before;
    kept.erase(name);
    if (after != kept) fuzz::Broken("a printer-data write changed the values already stored");
  }
  ClosePrinter(printer);
}

void ReadRegistry() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0, longestName = 0, longestData = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &longestName, &longestData,
                   nullptr, nullptr);
  const Values before = KeyValues(key);
  for (const auto& [name, value] : before) {
    DWORD type = 0, bytes = 0;
    RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
    // The extra byte keeps data() from being null for an empty value, as a null pointer would ask
    // for the size alone; bytes still passes the true size.
    std::vector<BYTE> data(bytes + 1);
    RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &bytes);
  }
  const DWORD number = 0x12345678;
  if (RegSetValueExW(key, u"FuzzWritten", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4) == ERROR_SUCCESS) {
    Values after = KeyValues(key);
    auto written = after.find(u"FuzzWritten");
    if (written == after.end() || written->second.first != REG_DWORD || written->second.second.size() != 4)
      fuzz::Broken("a registry value written into the store does not read back");
    after.erase(written);
    Values kept = before;
    kept.erase(u"FuzzWritten");
    if (after != kept) fuzz::Broken("a registry write changed the values already stored");
  }
  RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::FreshHost();
  // A first byte of 7 gives 7 % 5 = 2, the stored devmode.
  const std::string path = HostRootDir() + "/" + kStores[data[0] % std::size(kStores)];
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  {
    // Written after FreshHost, which would otherwise put the template's file back, and closed
    // before the readers run, so that no bytes wait in the stream's buffer. A one-byte input
    // leaves an empty file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fuzz::Broken("cannot write the store");
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  // Both readers run whichever store was picked.
  ReadPrinter();
  ReadRegistry();
  // No instance is an accepted answer too; one that is made stays listed until CloseAll destroys
  // it, ahead of closing its printer handle.
  fuzz::SampleInstance(0);
  fuzz::CloseAll();
  return 0;
}
