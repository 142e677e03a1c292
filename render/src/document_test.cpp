/*
 * Runs the four document entries against a test filter and checks what reaches it, in two ways:
 * the bytes of the job file, split back into typed records, and the log of the filter's calls. The
 * fixture puts a model file and the registered filter in place, then a test enables a device
 * state, changes its settings or fields, and drives DrvStartDoc, the page entries and DrvEndDoc
 * through a surface that points at that state. Changes meant for the job header come before the
 * first page start, since that is when the job records are written. Jobs that must not mix their
 * output get different job ids.
 */
#include "render/src/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "render/src/filter_fixture_test.h"
#include "render/src/output_stream.h"
#include "settings/model/item_names.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/model_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"

namespace {

// One record as the job file holds it: an 8-byte header with the type in byte 0 and the data
// length in bytes 4 to 7, then the data. Bytes 1 to 3 are not looked at.
struct Record {
  uint8_t type;
  uint32_t length;
  std::string data;
};

// The records of a job file; a record cut short ends the list with type 0.
std::vector<Record> Records(const std::vector<uint8_t>& file) {
  std::vector<Record> records;
  size_t at = 0;
  // A whole header must fit before its length is read, so the loop stops when fewer than 8 bytes
  // are left.
  while (at + 8 <= file.size()) {
    uint32_t length = 0;
    // Data lengths such as 37 leave the next header at an odd offset, so the length is copied out
    // rather than read through a cast pointer.
    std::memcpy(&length, file.data() + at + 4, 4);
    // With 20 bytes left and a length of 37, 8 + 37 is past the end: the list gets type 0 with the
    // claimed length 37 and no data, and a comparison of types then fails visibly.
    if (at + 8 + length > file.size()) {
      records.push_back({0, length, {}});
      break;
    }
    records.push_back({file[at], length, std::string(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 8 + length;
  }
  return records;
}

size_t Count(const std::vector<std::string>& lines, const std::string& what) {
  size_t n = 0;
  // A line counts once, however often the text occurs in it.
  for (const std::string& line : lines) n += line.find(what) != std::string::npos ? 1 : 0;
  return n;
}

std::vector<uint8_t> Types(const std::vector<Record>& records) {
  std::vector<uint8_t> types;
  for (const Record& r : records) types.push_back(r.type);
  return types;
}

// Document and page control over the registered interface filter A (which
// logs its page calls between the writes) on the job header model.
class DocumentTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    UseModel("job_header.zmd");
    InstallFilter("izeltflt", u"A.DLL");
    InstallModule("zeltflt6", u"ZELTFLT6.DLL");
    Register("A", "C:\\filters\\A.DLL");
  }
  void UseModel(const char* file) {
    std::filesystem::copy_file(SourceDir() / "testdata" / "models" / file,
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    // Cached instances hold the old model image.
    InstCachePurge(1);
    // The instances go first because they hold the model image. With both caches empty, the next
    // Enable has to take up the file just copied, although every model is copied to the same name.
    ModelCacheFreeAll();
  }
  Pdev* Start(const char16_t* name, DWORD jobId = 9) {
    Pdev* pdev = Enable();
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return nullptr;
    so_ = SURFOBJ{};
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    // DrvStartDoc wants a writable string, hence the copy. It may end with this method, because
    // the entry converts the name into a pool block of its own. A null name is passed on as null,
    // which gives a job without a name record.
    std::u16string copy = name != nullptr ? name : u"";
    EXPECT_TRUE(DrvStartDoc(&so_, name != nullptr ? copy.data() : nullptr, jobId));
    return pdev;
  }
  // The settings that make DrvStartDoc send the devmode record, stored
  // for the printer and in the job devmode, as the application's, so that
  // the reload and merge at the document start keep them.
  void OfferDevmode(Pdev* pdev) {
    // Call this after Enable and before DrvStartDoc: the document start reloads the settings and
    // then takes sendDevmode from the judge hook, and the first page start acts on that value.
    SettingsInstance* inst = pdev->instance;
    ItemSetValue(inst, Item::zdmFrontFunc, ItemGetValue(inst, Item::zdmFrontFunc) | 0x100);
    ItemSetValue(inst, Item::zdmAPIUseFlag, 0);
    ItemSetValue(inst, Item::zdmPlyfold, 0);
    ItemSetValue(inst, Item::zdmPreviewPrint, 1);
    ItemSetValue(inst, Item::zdmKEInstalled, 1);
    EXPECT_EQ(PrnSaveSettings(printer_, inst), 1);
    // The preview companion is installed: the merge sets zdmKEInstalled from it.
    HKEY key = nullptr;
    const DWORD version = 1;
    // A failed ASSERT leaves only this helper, not the test that called it; the test would then go
    // on without the registry value.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Quorlane\\Preview", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"VERSION", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
    RegCloseKey(key);
    if (DEVMODEW* job = pdev->jobDevmode; job != nullptr) {
      // The copy is bounded on both sides: by the room the job devmode says it has, and by the
      // driver devmode, behind which the settings buffer holds other data.
      const size_t bytes = std::min<size_t>(size_t{job->dmSize} + job->dmDriverExtra, DevmodeTotalSize());
      std::memcpy(job, inst->buffer, bytes);
    }
  }
  // A page whose start fails is not sent, so FALSE can come from either entry.
  BOOL Page() { return DrvStartPage(&so_) && DrvSendPage(&so_); }
  std::vector<Record> Job(DWORD jobId = 9) { return Records(zeltflt::ReadJob(jobId)); }
  static const Record* Find(const std::vector<Record>& records, const std::string& start) {
    for (const Record& r : records) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The result points into the caller's list and is good only as long as that list lives.
      if (r.data.rfind(start, 0) == 0) return &r;
    }
    return nullptr;
  }

  // Shared by Start, Page and the tests. It holds a bare pointer to the device state, so dhpdev
  // has to be set again after each new Enable.
  SURFOBJ so_{};
};

TEST_F(DocumentTest, ANamedTwoPageJobInOrder) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  OfferDevmode(pdev);
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  std::u16string name = u"Two pages";
  ASSERT_TRUE(DrvStartDoc(&so_, name.data(), 9));
  EXPECT_TRUE(pdev->flags & kPdevDocumentStarted);
  EXPECT_EQ(pdev->sendDevmode, 1u);
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  EXPECT_EQ(pdev->pageCount, 2);
  ASSERT_TRUE(DrvEndDoc(&so_, 0));
  EXPECT_FALSE(pdev->flags & kPdevDocumentStarted);
  EXPECT_EQ(pdev->documentName, nullptr);

  const std::vector<Record> records = Job();
  // The first page start writes the four job records: header, name and notification, all of type
  // 0xF3, then the devmode, 0xF7. Each page adds its header 0xF4 and a 0xF0 record when it starts,
  // and 0xF5 and the trailer 0xF1 when it is sent.
  EXPECT_EQ(Types(records), (std::vector<uint8_t>{0xF3, 0xF3, 0xF3, 0xF7, 0xF4, 0xF0, 0xF5, 0xF1, 0xF4, 0xF0, 0xF5,
                                                  0xF1}));
  EXPECT_EQ(records[0].data, "@PJL JOB\r\n@PJL ENTER LANGUAGE=ZELT\r\n");
  EXPECT_EQ(records[1].data, "@PJL SET JOBNAME = \"Two pages\"\r\n");
  // Nothing is chosen here, yet the record goes out with 0x00: whether it is written depends on
  // the options being allowed, not on the value.
  EXPECT_EQ(records[2].data, "@PJL COMMENT NOTIFICATION = \"0x00\" \r\n");
  EXPECT_EQ(records[3].length, 1236u);
  EXPECT_EQ(records[4].data, "@PJL COMMENT PAGE\r\n@PJL SET PAPER=A4\r\n");
  EXPECT_EQ(records[7].data, "@PJL COMMENT END PAGE\r\n");

  // The filter hears of each page before its records and of its end before
  // its display list: the bytes written between the calls are exactly the
  // records the page's steps write.
  std::vector<std::string> events;
  uint64_t bytes = 0;
  for (const std::string& line : Log()) {
    if (line.find(" write ") != std::string::npos) {
      // The last word of a write line is its byte count. Writes are summed up until the next page
      // or document call, which takes the sum as its label and starts again at 0.
      bytes += std::stoul(line.substr(line.rfind(' ') + 1));
      continue;
    }
    if (line.find("startPage") != std::string::npos || line.find("endPage") != std::string::npos ||
        line.find("endDoc") != std::string::npos) {
      events.push_back(std::to_string(bytes) + (line.find("startPage") != std::string::npos ? " start"
                                                : line.find("endPage") != std::string::npos ? " end"
                                                                                          : " endDoc"));
      bytes = 0;
    }
  }
  // Size of the records first to last, both included, each with its 8-byte header. The trailer
  // "@PJL COMMENT END PAGE" with its line end is 23 bytes, so it counts as 31.
  auto size = [&](size_t first, size_t last) {
    uint64_t n = 0;
    for (size_t i = first; i <= last; ++i) n += 8 + records[i].length;
    return std::to_string(n);
  };
  // The leading 0 shows that DrvStartDoc writes no record and that DrvStartPage calls the filter
  // before its first write. Records 6 and 7 fall between the end of page 1 and the start of page
  // 2, since DrvSendPage calls the filter before it closes the display list.
  EXPECT_EQ(events, (std::vector<std::string>{"0 start", size(0, 5) + " end", size(6, 7) + " start",
                                              size(8, 9) + " end", size(10, 11) + " endDoc"}));
}

TEST_F(DocumentTest, TheJobNameLine) {
  // 231 letters put a following two-byte character at bytes 231 and 232, counted from 0, so the
  // limit of 232 bytes falls between its halves.
  const std::u16string cut(231, u'a');
  struct Row {
    std::u16string name;
    bool japanese;
    std::string line;  // between the prefix and the closing quote
  };
  // Row 4 converts to 234 bytes and is cut to 232; the last one is a lead byte without its partner
  // and is dropped, which leaves 231. Row 5 has one letter less: 230 + 2 fills the 232 bytes
  // exactly, and only the b is lost. The first rows show the quotation mark, tab and DEL replaced
  // and a plain name of 300 cut to 232.
  const Row rows[] = {
      {u"a\"bc\"defghi", false, "a'bc'defghi"},
      {u"tab\tand\x7f", false, "tab and "},
      {std::u16string(300, u'x'), false, std::string(232, 'x')},
      {cut + u"\u3042b", true, std::string(231, 'a')},
      {cut.substr(1) + u"\u3042b", true, std::string(230, 'a') + "\x82\xA0"},
  };
  DWORD job = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line.size());
    ASSERT_TRUE(HostSetFact("acp", row.japanese ? "932" : "1252"));
    // Without code page 932 no byte would be taken for a lead byte, so the last two rows would
    // test nothing. The skip ends the whole test, after the rows before it have been checked.
    if (row.japanese && GetACP() != 932) GTEST_SKIP() << "the host cannot switch to code page 932";
    // The search below looks through all logged writes, so those of the row before must be gone.
    zeltflt::ClearLog();
    Pdev* pdev = Start(row.name.c_str(), ++job);
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(Page());
    DrvEndDoc(&so_, 0);
    const std::vector<Record> records = Job(job);
    const Record* record = Find(records, "@PJL SET JOBNAME");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->data, "@PJL SET JOBNAME = \"" + row.line + "\"\r\n");
    EXPECT_EQ(record->length, 20 + row.line.size() + 3);
    // The header, then the three pieces of the line, each a write of its own.
    const std::vector<uint32_t> writes = Writes();
    // For the first row this is 8, 20, 11, 3. The four must follow one another directly, so a name
    // joined with its prefix or quote would not be found.
    const std::vector<uint32_t> pieces = {8, 20, static_cast<uint32_t>(row.line.size()), 3};
    EXPECT_NE(std::search(writes.begin(), writes.end(), pieces.begin(), pieces.end()), writes.end());
    Disable(pdev);
  }
}

TEST_F(DocumentTest, TheNotificationValue) {
  struct Row {
    uint64_t supportComplete, supportErr, complete, err;
    bool hidden;
    const char* value;  // null: no record
  };
  // The value is (supportComplete + 2 x supportErr) AND (complete + 2 x err). Row 3 gives 1 AND 3
  // = 1: a chosen error report the model does not support is masked out. Row 4 gives 3 AND 0 = 0
  // and still has a record; the hidden row has none.
  const Row rows[] = {
      {1, 1, 1, 1, false, "0x03"}, {0, 1, 0, 1, false, "0x02"}, {1, 0, 1, 1, false, "0x01"},
      {1, 1, 0, 0, false, "0x00"}, {1, 1, 1, 1, true, nullptr},
  };
  DWORD job = 40;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value != nullptr ? row.value : "hidden");
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    SettingsInstance* inst = pdev->instance;
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobComplete, row.supportComplete);
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobErr, row.supportErr);
    ItemSetValue(inst, Item::zdmFunc2SelectJobComplete, row.complete);
    ItemSetValue(inst, Item::zdmFunc2SelectJobErr, row.err);
    ItemSetValue(inst, Item::zdmHiddenFunc19, row.hidden ? 1 : 0);
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    ASSERT_TRUE(DrvStartDoc(&so_, nullptr, ++job));
    ASSERT_TRUE(Page());
    DrvEndDoc(&so_, 0);
    const std::vector<Record> records = Job(job);
    const Record* record = Find(records, "@PJL COMMENT NOTIFICATION");
    if (row.value == nullptr) {
      EXPECT_EQ(record, nullptr);
      // No name, no notification and no devmode offered: of the job records only the header is
      // left before the page.
      EXPECT_EQ(Types(records), (std::vector<uint8_t>{0xF3, 0xF4, 0xF0, 0xF5, 0xF1}));
    } else {
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->data, std::string("@PJL COMMENT NOTIFICATION = \"") + row.value + "\" \r\n");
      EXPECT_EQ(record->length, 37u);
    }
    Disable(pdev);
  }
}

TEST_F(DocumentTest, ARawFirstPageHasOnlyTheJobRecords) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  OfferDevmode(pdev);
  pdev->rawFirstPage = 1;
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  std::u16string name = u"raw";
  ASSERT_TRUE(DrvStartDoc(&so_, name.data(), 9));
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  DrvEndDoc(&so_, 0);
  // Page 1 gives only the four job records, because a raw page has no page header, display list or
  // trailer of its own. The exception holds only while pageCount is 1, so page 2 has its usual
  // four.
  EXPECT_EQ(Types(Job()), (std::vector<uint8_t>{0xF3, 0xF3, 0xF3, 0xF7, 0xF4, 0xF0, 0xF5, 0xF1}));
}

TEST_F(DocumentTest, PageCountsAndNames) {
  // A page sent without being started still counts.
  Pdev* pdev = Start(nullptr);
  ASSERT_NE(pdev, nullptr);
  // No page is open, so DrvSendPage does the counting that DrvStartPage would have done.
  ASSERT_TRUE(DrvSendPage(&so_));
  EXPECT_EQ(pdev->pageCount, 1);
  ASSERT_TRUE(DrvStartPage(&so_));
  EXPECT_EQ(pdev->pageCount, 2);
  // A second start while the page is open changes nothing but the filter's call.
  ASSERT_TRUE(DrvStartPage(&so_));
  EXPECT_EQ(pdev->pageCount, 2);
  ASSERT_TRUE(DrvSendPage(&so_));
  // The page was counted when it started, and its open flag keeps the send from counting it again.
  EXPECT_EQ(pdev->pageCount, 2);
  DrvEndDoc(&so_, 0);
  const std::vector<Record> unnamed = Job();
  EXPECT_EQ(Find(unnamed, "@PJL SET JOBNAME"), nullptr);
  Disable(pdev);

  // In EMF spool mode the spooler's document name wins; a zero job id keeps
  // the one the device state has.
  pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->emfSpool = 1;
  pdev->jobId = 31;
  const DWORD spooled = HostAddJob(kHostSamplePrinterName, u"bob", u"Spooled name");
  ASSERT_NE(spooled, 0u);
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  std::u16string appName = u"App name";
  ASSERT_TRUE(DrvStartDoc(&so_, appName.data(), 0));
  EXPECT_EQ(pdev->jobId, 31u);
  EXPECT_EQ(std::string(pdev->documentName), "App name");  // job 0 is no spooler job
  DrvEndDoc(&so_, 0);
  ASSERT_TRUE(DrvStartDoc(&so_, appName.data(), spooled));
  // A job id other than 0 replaces the stored one, and the spooler's name for that job replaces
  // the name the application passed.
  EXPECT_EQ(pdev->jobId, spooled);
  EXPECT_EQ(std::string(pdev->documentName), "Spooled name");
  EXPECT_EQ(pdev->documentNameLength, 12);
  DrvEndDoc(&so_, 0);
  HostRemoveJob(spooled);
}

TEST_F(DocumentTest, ASecondDocumentStartsAfreshUnlessTheOutputFailed) {
  Pdev* pdev = Start(u"one", 50);
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  DrvEndDoc(&so_, 0);
  std::u16string two = u"two";
  ASSERT_TRUE(DrvStartDoc(&so_, two.data(), 51));
  // An ordinary document start sets the count back to 0, which makes the next page a page 1 with
  // job header and name again.
  EXPECT_EQ(pdev->pageCount, 0);
  ASSERT_TRUE(Page());
  DrvEndDoc(&so_, 0);
  const std::vector<Record> second = Job(51);
  EXPECT_EQ(Types(second), (std::vector<uint8_t>{0xF3, 0xF3, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1}));
  ASSERT_NE(Find(second, "@PJL SET JOBNAME"), nullptr);
  EXPECT_EQ(Find(second, "@PJL SET JOBNAME")->data, "@PJL SET JOBNAME = \"two\"\r\n");
  Disable(pdev);

  // A write of the first document fails: the job name record's header
  // (write 2), its prefix (3), its name (4) or its closing quote (5), the
  // notification record's text (7) or the devmode record's bytes (9). Page 1
  // fails at once, and so does every later page start, also of a second
  // document.
  DWORD job = 52;
  // Each record's header is a write before its contents, so 6 and 8 would be the headers of the
  // notification and the devmode. OfferDevmode below is needed for write 9 to happen at all.
  for (const char* failing : {"2", "3", "4", "5", "7", "9"}) {
    SCOPED_TRACE(failing);
    ASSERT_TRUE(HostSetFact("zeltflt.write_fail", failing));
    pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    OfferDevmode(pdev);
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    std::u16string one = u"one";
    ASSERT_TRUE(DrvStartDoc(&so_, one.data(), ++job));
    EXPECT_FALSE(DrvStartPage(&so_));
    EXPECT_TRUE(pdev->flags & kPdevOutputFailed);
    // The failed start had already marked the page open. DrvStartPage must therefore test the
    // failed output before the open page, or this second call would return TRUE.
    EXPECT_FALSE(DrvStartPage(&so_));
    DrvEndDoc(&so_, 0);
    ASSERT_TRUE(HostSetFact("zeltflt.write_fail", "0"));
    ASSERT_TRUE(DrvStartDoc(&so_, two.data(), ++job));
    // Writes would work again, but the failure mark stays with the device state: neither DrvEndDoc
    // nor DrvStartDoc clears it. The job file therefore stays empty, although the document start
    // itself succeeds.
    EXPECT_FALSE(DrvStartPage(&so_));
    DrvEndDoc(&so_, 0);
    EXPECT_TRUE(Job(job).empty());
    Disable(pdev);
  }
  // On a raw first page the devmode record is the page's last: its failed
  // bytes fail the page start themselves.
  ASSERT_TRUE(HostSetFact("zeltflt.write_fail", "9"));
  pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  OfferDevmode(pdev);
  pdev->rawFirstPage = 1;
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  std::u16string raw = u"raw";
  ASSERT_TRUE(DrvStartDoc(&so_, raw.data(), ++job));
  EXPECT_FALSE(DrvStartPage(&so_));
  DrvEndDoc(&so_, 0);
}

TEST_F(DocumentTest, AfterAResetTheNextPageStartsWithTheJobHeader) {
  Pdev* old = Start(u"kept", 90);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(Page());
  Pdev* now = Enable();
  ASSERT_NE(now, nullptr);
  // Only the new state offers the devmode, so the 0xF7 record can come only from the page after
  // the reset.
  OfferDevmode(now);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(now)));
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(now);
  std::u16string name = u"kept";
  ASSERT_TRUE(DrvStartDoc(&so, name.data(), 90));
  // The document start after a reset continues the job: it keeps the page count of 1 carried over
  // from the old state and does not call the filter's document start, which is why the log shows
  // one startDoc.
  EXPECT_EQ(now->pageCount, 1);
  ASSERT_TRUE(DrvStartPage(&so));
  // The first page start uses the mark up; left set, it would make every later page repeat the job
  // header.
  EXPECT_FALSE(now->flags & kPdevContinued);
  ASSERT_TRUE(DrvSendPage(&so));
  ASSERT_TRUE(DrvEndDoc(&so, 0));
  // Page 2 repeats the job header and sends the devmode, but not the name
  // or the notification, which belong to page 1.
  EXPECT_EQ(Types(Job(90)), (std::vector<uint8_t>{0xF3, 0xF3, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF3, 0xF7, 0xF4, 0xF0,
                                                  0xF5, 0xF1}));
  EXPECT_EQ(Count(Log(), "startDoc"), 1u);
}

TEST_F(DocumentTest, AFilterThatRefusesThePageEndStopsItsDisplayList) {
  ASSERT_TRUE(HostSetFact("zeltflt.endpage_result", "0"));
  Pdev* pdev = Start(nullptr);
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(DrvStartPage(&so_));
  EXPECT_FALSE(DrvSendPage(&so_));
  // DrvSendPage returns as soon as the filter refuses, before the display list is closed and
  // before the open mark is cleared. The job so far ends at 0xF0, without 0xF5 and 0xF1.
  EXPECT_TRUE(pdev->flags & kPdevPageOpen);
  DrvEndDoc(&so_, 0);
  EXPECT_EQ(Types(Job()), (std::vector<uint8_t>{0xF3, 0xF3, 0xF4, 0xF0}));
}

TEST_F(DocumentTest, TheJobHeaderTemplateDecides) {
  struct Row {
    const char* model;
    bool starts;
    std::vector<uint8_t> types;
  };
  // With the first model the job header cannot be written, so page 1 fails and the file stays
  // empty. With the second the header record is written with no data, and the page goes on as
  // usual.
  const Row rows[] = {
      {"job_header_unknown.zmd", false, {}},
      {"job_header_nostart.zmd", true, {0xF3, 0xF4, 0xF0, 0xF5, 0xF1}},
  };
  DWORD job = 60;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    UseModel(row.model);
    Pdev* pdev = Start(nullptr, ++job);
    // The document start succeeds with both models, because the template is first used when page 1
    // starts.
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Page(), row.starts ? TRUE : FALSE);
    DrvEndDoc(&so_, 0);
    const std::vector<Record> records = Job(job);
    EXPECT_EQ(Types(records), row.types);
    if (!records.empty()) EXPECT_EQ(records[0].length, 0u);
    Disable(pdev);
  }
}

TEST_F(DocumentTest, AChangedPrintMethodMergesTheJobSettingsAgain) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SettingsInstance* inst = pdev->instance;
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  const std::u16string section = IniGetPrinterSection(inst);
  const std::u16string ini = PathGetSettingsIni(inst);
  const uint64_t method = ItemGetValue(inst, Item::zdmPrnMethod);
  struct Row {
    uint64_t stored;
    uint32_t mergeFlags;  // what the document start leaves
  };
  // The merge marks the instance with its flags. The job settings merge at
  // every document start, and their reload takes the stored print method,
  // so the settings always end merged with the stored method in force.
  const Row rows[] = {{method, 0x20008}, {method + 1, 0x20008}};
  DWORD job = 70;
  for (const Row& row : rows) {
    const std::u16string value = HostToUtf16(std::to_string(row.stored));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PrnMethod", value.c_str(), ini.c_str()));
    // Cleared so that the value read afterwards must come from this document start. Both merges in
    // DrvStartDoc use 0x20008, so it shows that a merge ran, not which one.
    inst->state->mergeFlags = 0;
    ASSERT_TRUE(DrvStartDoc(&so_, nullptr, ++job));
    EXPECT_EQ(inst->state->mergeFlags, row.mergeFlags) << row.stored;
    EXPECT_EQ(ItemGetValue(inst, Item::zdmPrnMethod), row.stored);
    DrvEndDoc(&so_, 0);
  }
}

TEST_F(DocumentTest, EveryEntryRefusesAnInvalidState) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->headMagic = 0;
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  // Two ways to have no valid state: a surface whose device state has lost its magic number, and
  // no surface at all.
  for (SURFOBJ* surface : {&so, static_cast<SURFOBJ*>(nullptr)}) {
    // The last error is cleared before each call, so every entry has to set it itself and cannot
    // pass on the code left by the one before.
    SetLastError(0);
    EXPECT_FALSE(DrvStartDoc(surface, nullptr, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(DrvStartPage(surface));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(DrvSendPage(surface));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(DrvEndDoc(surface, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Put back so that the device state counts as valid again once the test is over.
  pdev->headMagic = kPdevMagic;
}

}  // namespace
