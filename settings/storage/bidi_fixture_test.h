// The sample printer with a hand-made instance over its own buffers, the
// stand-in bidirectional library installed and a device description file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "testsupport/sample_printer.h"

// Answers of the test's feature module.
struct BidiModuleAnswers {
  uint32_t details = 1;        // event 21
  uint32_t chapterFlag = 0;    // event 8: yes to chapterQuestion for trays with this flag
  uint64_t chapterQuestion = 0;
  uint32_t funcFlag = 0;       // event 8 question 0 yes, then event 9 sets funcBit
  uint8_t funcBit = 0;
  int beginEvents = 0;         // events 10 seen
  int doneEvents = 0;          // events 22 seen
};
// One object serves the whole process, so SetUp replaces it with a fresh one; without that, the
// event counters of one test would run on into the next.
inline BidiModuleAnswers g_bidiAnswers;

int BidiTestModuleEvent(SettingsInstance* inst, uint32_t event, void* data, void* state);

class BidiTest : public SamplePrinterTest {
 protected:
  // The order of the steps matters: copy_ and record_ are filled before MakeInstance attaches
  // them, and SetModelInfo comes after it because it finds its file and section through inst_.
  void SetUp() override {
    SamplePrinterTest::SetUp();
    HostSetFact("os.major", "6");
    HostSetFact("os.minor", "1");
    EnvResetProcessAnswersForTest();
    g_bidiAnswers = BidiModuleAnswers{};
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    record_ = *ModelGetRecord();
    MakeInstance(inst_, state_, buffer_, true);
    // The table points at the fixture's own single row and state_ points at the table, so events
    // sent for inst_ can reach BidiTestModuleEvent.
    modules_ = UcfModuleTable{rows_, 1};
    state_.modules = &modules_;
    // The driver names its model; the device answers with it.
    SetModelInfo(u"Models", u"ZELT Model A");
    Device("Model", "ZELT Model A");
  }
  void TearDown() override {
    MemFailAllocation(0);
    for (HANDLE h : opened_) ClosePrinter(h);
    EnvResetProcessAnswersForTest();
  }

  // A writable handle asks for PRINTER_ALL_ACCESS, any other passes no defaults. TearDown closes
  // what is collected in opened_, so a test must not close the handle itself.
  HANDLE OpenSample(bool writable) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &h, writable ? &defaults : nullptr));
    opened_.push_back(h);
    return h;
  }
  // The instance only borrows state, record_ and buffer: they must outlive it, and the vector must
  // not grow afterwards, since inst.buffer would keep the old address. A second instance made here
  // shares copy_ and record_ with the first.
  void MakeInstance(SettingsInstance& inst, InstanceState& state, std::vector<uint8_t>& buffer, bool writable) {
    ItemTableAttach(inst, copy_);
    inst.printer = OpenSample(writable);
    inst.state = &state;
    inst.model = &record_;
    buffer.assign(kSettingsBufferSize, 0);
    inst.buffer = buffer.data();
  }

  void Device(const char* key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileStringA("Device", key, value.c_str(), "C:\\zeltlink.ini"));
  }
  // Writes to the same file and section that ModelIsListed reads, so keys such as "Models1" set
  // here decide the model check.
  void SetModelInfo(const char16_t* key, const char16_t* value) {
    std::u16string file(PathGetModelInfoIni(&inst_));
    std::u16string section(IniGetDriverSection(&inst_));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }
  // Targets the file and section that BidiIsSupportKeyOn reads. A key that is not written counts
  // as on there, so a test has to write a value other than 1 to switch it off.
  void SetSupportKey(const char16_t* key, const char16_t* value) {
    std::u16string file(PathGetSettingsIni(&inst_));
    std::u16string section(IniCopyLanguageCode(&inst_));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }
  std::u16string BidiIni() {
    WCHAR path[MAX_PATH];
    PathBuildSettingsFile(path, MAX_PATH, u"zeltbidi.ini", &inst_);
    return path;
  }
  // The printer's section of "zeltbidi.ini" as key=value lines.
  std::vector<std::u16string> Section() {
    std::vector<WCHAR> buf(32768);
    DWORD n = GetPrivateProfileSectionW(kHostSamplePrinterName, buf.data(), static_cast<DWORD>(buf.size()),
                                        BidiIni().c_str());
    std::vector<std::u16string> lines;
    // The lines lie one after another, each with its own terminator. For "a=1" and "b=2" n is 8,
    // and i goes from 0 to 4 to 8, where the loop ends.
    for (DWORD i = 0; i < n;) {
      std::u16string line(buf.data() + i);
      if (line.empty()) break;
      i += static_cast<DWORD>(line.size()) + 1;
      lines.push_back(line);
    }
    return lines;
  }
  bool PrinterData(const char16_t* value, std::vector<BYTE>& data) {
    DWORD type = 0;
    return HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, &type, data);
  }
  void SetPrinterData(const char16_t* value, std::vector<BYTE> data) {
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, REG_BINARY, data));
  }
  uint64_t Get(uint32_t id) { return ItemGetValue(&inst_, id); }
  std::string Text(uint32_t id) {
    const char* p = reinterpret_cast<const char*>(ItemGetValue(&inst_, id));
    // The value of a text item is the address of its bytes. The length limit keeps the read inside
    // the item even when the text fills it without a terminator.
    return p != nullptr ? std::string(p, strnlen(p, ItemLength(ItemFind(&inst_, id)))) : std::string();
  }
  uint8_t BiDirect() { return PrivGetBiDirect(inst_.buffer); }

  std::vector<HANDLE> opened_;
  ItemTableCopy copy_;
  ModelRecord record_{};
  InstanceState state_;
  std::vector<uint8_t> buffer_;
  SettingsInstance inst_;
  UcfModule rows_[1] = {{0, nullptr, nullptr, nullptr, &BidiTestModuleEvent}};
  UcfModuleTable modules_{};
};
