// The host program's value texts and printer-data values.
#include "tools/zelt-host/settings/show_values.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "tools/zelt-host/common/item_shown.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "ui/services/environment_values.h"
#include "ui/services/instance_access.h"
#include "ui/services/value_text.h"

namespace {

constexpr int kTextChars = 1025;

// A null text becomes an empty string, so callers need no test of their own.
std::string Narrow(const WCHAR* text) { return HostToUtf8(text != nullptr ? text : u""); }

// The buffer starts zeroed, so a keyword for which nothing is written gives an empty text. The
// result depends on the display unit set in the instance at the time of the call.
std::string Text(SettingsInstance* inst, uint16_t keyword) {
  WCHAR text[kTextChars] = {};
  ItemFormatValueText(inst, keyword, text, kTextChars);
  return Narrow(text);
}

// Reads the value back from the printer, so the line shows what is stored. Any error prints as
// "not written", which includes a value larger than the 1044 bytes of room. On success needed
// holds the value's size.
void PrintPrinterValue(HANDLE printer, const WCHAR* name) {
  DWORD type = 0;
  DWORD needed = 0;
  std::vector<uint8_t> data(1044);
  const DWORD error =
      GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data.data(), static_cast<DWORD>(data.size()), &needed);
  if (error != ERROR_SUCCESS) {
    std::printf("  %s: not written\n", Narrow(name).c_str());
    return;
  }
  std::printf("  %s: %s\n", Narrow(name).c_str(), HostDescribeValue(type, data.data(), needed).c_str());
}

// A key that cannot be opened and a value that cannot be read end in the same "not set" line. The
// key is closed as soon as the query is done, and only if it was opened; size goes in as the room
// and comes back as the value's size.
void PrintMachineValue(const WCHAR* key, const WCHAR* name) {
  HKEY handle = nullptr;
  std::vector<uint8_t> data(1044);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(data.size());
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle);
  if (status == ERROR_SUCCESS) {
    status = RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size);
    RegCloseKey(handle);
  }
  if (status != ERROR_SUCCESS) {
    std::printf("  HKLM\\%s\\%s: not set\n", Narrow(key).c_str(), Narrow(name).c_str());
    return;
  }
  std::printf("  HKLM\\%s\\%s: %s\n", Narrow(key).c_str(), Narrow(name).c_str(),
              HostDescribeValue(type, data.data(), size).c_str());
}

}  // namespace

// Strings are shown as text, four-byte REG_DWORD values as a number, and everything else as hex,
// including a REG_DWORD of another size. The head gives the size in bytes as passed in, even where
// the value shown is shortened.
std::string HostDescribeValue(DWORD type, const uint8_t* data, DWORD size) {
  char head[64];
  std::string value;
  if (type == REG_SZ) {
    std::snprintf(head, sizeof head, "REG_SZ, %u bytes", size);
    // Two bytes make one character and an odd last byte is dropped. 22 bytes of "ZELTGR.log" give
    // 11 characters with the terminator at 10; the first 6 bytes give "ZEL" and no terminator,
    // which is then noted. Size 0 copies nothing and is noted the same way.
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    const size_t end = text.find(u'\0');
    value = HostToUtf8(text.substr(0, end)) + (end == std::u16string::npos ? " (no terminator)" : "");
  } else if (type == REG_DWORD && size == 4) {
    uint32_t v = 0;
    std::memcpy(&v, data, 4);
    std::snprintf(head, sizeof head, "REG_DWORD, %u bytes", size);
    value = std::to_string(v);
  } else {
    std::snprintf(head, sizeof head, "type %u, %u bytes", type, size);
    // At most the first 16 bytes are shown, each followed by a space, so the text ends in a space
    // too.
    for (DWORD i = 0; i < size && i < 16; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x ", data[i]);
      value += byte;
    }
  }
  return std::string(head) + ": " + value;
}

void HostShowValueTexts(SettingsInstance* inst) {
  // Kept because the loop switches the unit for every feature with an option code; it is put back
  // after the loop.
  const uint64_t unit = ItemGetValue(inst, Item::zdmDspUnit);
  std::printf(
      "features of the model, with the option code and its display text (metric | inch), or a text setting's "
      "text:\n");
  // Follows the model image's linked list of features until a reference is empty.
  for (ImageRef f = ImageHeader(inst->image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) {
    const uint16_t keyword = f.U16(ImgFeature::kKeywordId);
    const KeywordEntry* row = KeywordFindById(keyword);
    // A text setting has no option code: its text is shown (a secret only
    // by its length).
    if (row != nullptr && row->itemId != 0 && HostItemIsText(inst, row->itemId)) {
      std::printf("  %-40s %6s  %s\n", row->name, "text", HostItemShown(inst, row->itemId).c_str());
      continue;
    }
    // Read before the unit is switched, so the code belongs to the instance's settings as they
    // were at that point.
    const uint64_t code = ItemGetCodeByKeyword(inst, keyword, nullptr);
    // Unit 0 gives the metric text and 1 the inch text. Text formats with the unit currently set,
    // so each call must directly follow its own switch.
    ItemSetValue(inst, Item::zdmDspUnit, 0);
    const std::string metric = Text(inst, keyword);
    ItemSetValue(inst, Item::zdmDspUnit, 1);
    const std::string inch = Text(inst, keyword);
    std::printf("  %-40s %6llu  %s | %s\n", row != nullptr ? row->name : "(no keyword)",
                static_cast<unsigned long long>(code), metric.c_str(), inch.c_str());
  }
  ItemSetValue(inst, Item::zdmDspUnit, unit);
}

// Each group is written first and then read back and printed. The values are printed even after a
// failed write, so a line may show what was stored earlier.
int HostWriteDriverValues(SettingsInstance* inst) {
  int rc = 0;
  std::printf("driver names (%s):\n", PrnWriteDriverNames(inst->printer, inst) ? "written" : "failed");
  for (const WCHAR* name :
       {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName", u"DriverEDFileName"}) {
    PrintPrinterValue(inst->printer, name);
  }
  const int help = PrnWriteHelpFileName(inst);
  std::printf("help file name (%s):\n", help ? "written" : "failed");
  PrintPrinterValue(inst->printer, u"HelpFileName");
  const int log = PrnWriteLogFileName(1, inst);
  std::printf("log file name (%s):\n", log ? "written" : "failed");
  PrintPrinterValue(inst->printer, u"LogFileName");
  // The log settings live in the machine's registry, not in the printer's data, so they need the
  // other reader.
  PrintMachineValue(u"Software\\VARKO\\PrintLog", u"LogFileDirectory");
  PrintMachineValue(u"Software\\VARKO\\PrintLog", u"MaxLogFileSize");
  if (!help || !log) rc = 1;
  return rc;
}

int HostShowValues() {
  return HostWithSampleInstanceForChange([](SettingsInstance* inst) {
    std::printf("printer: %s\n", HostToUtf8(kHostSamplePrinterName).c_str());
    HostShowValueTexts(inst);
    return HostWriteDriverValues(inst);
  });
}
