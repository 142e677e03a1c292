// The held-job check: form matching and its write-back, the model-paper
// lookup, the job answer and the refusal-text formatter.
#include "ui/engine/job_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/instance/instance_cache.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/entry_fixture_test.h"

namespace {

std::u16string Name(const WCHAR* text, size_t max) { return std::u16string(text, StrLenW(text, max)); }

// Gives the printer ten forms in a fixed order, since the tests check 1-based indexes: A4 is 9 and
// the user form with the long name is 10. The list is set after the base fixture is up and reset
// before it goes down.
class JobCheckTest : public EntryBodyTest {
 protected:
  void SetUp() override {
    EntryBodyTest::SetUp();
    // A4 is the ninth form.
    std::vector<HostFormSpec> forms;
    // These run from 101 to 108 mm wide and 150 mm long, far from the sizes the cases ask for, so
    // none is taken by tolerance.
    for (int i = 1; i <= 8; ++i)
      forms.push_back(
          {u"Form " + std::u16string(1, static_cast<char16_t>(u'0' + i)), FORM_BUILTIN, 100000 + i * 1000, 150000, {}});
    forms.push_back({u"A4", FORM_BUILTIN, 210000, 297000, {}});
    forms.push_back({u"A form whose name is longer than thirty-one characters", FORM_USER, 333000, 444000, {}});
    HostSetPrinterForms(forms);
  }
  void TearDown() override {
    HostResetPrinterForms();
    EntryBodyTest::TearDown();
  }
  // Builds a full-size devmode without driver data. The values are stored whether or not their
  // flag is in fields, which lets a case show that an unflagged value is ignored.
  static DEVMODEW Job(DWORD fields, short width, short length, short size = 0, const char16_t* form = nullptr) {
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = fields;
    dm.dmPaperWidth = width;
    dm.dmPaperLength = length;
    dm.dmPaperSize = size;
    if (form != nullptr) StrCopyW(dm.dmFormName, CCHFORMNAME, form);
    return dm;
  }
};

// One row of the matching table. A null outName also switches the check: the whole devmode must
// then stay byte for byte the same, while a name demands the write-back.
struct MatchCase {
  const char* what;
  DWORD fields;
  short width, length, size;
  const char16_t* formName;
  WORD dmSize;
  // Expected.
  int result;
  short outSize, outWidth, outLength;
  const char16_t* outName;  // null: dmFormName untouched
};

constexpr DWORD kWL = DM_PAPERWIDTH | DM_PAPERLENGTH;
// Sizes are in tenths of a millimetre: 2105 by 2975 is 0.5 mm off A4 both ways and comes back as
// 2100 by 2970, while 2111 is 1.1 mm off and stays. Index 11 is one past the ten forms. With a
// dmSize of 150 the paper fields can be read but the form name does not fit, so the match is
// reported without a write.
const MatchCase kMatch[] = {
    {"exact custom size", kWL, 2100, 2970, 0, nullptr, 220, kFormMatched, 9, 2100, 2970, u"A4"},
    {"within 1 mm", kWL, 2105, 2975, 0, nullptr, 220, kFormMatched, 9, 2100, 2970, u"A4"},
    {"1.1 mm off", kWL, 2111, 2970, 0, nullptr, 220, kFormCustomSize, 0, 2111, 2970, nullptr},
    {"width only is no size", DM_PAPERWIDTH, 2100, 2970, 0, nullptr, 220, kFormNothingToMatch, 0, 2100, 2970, nullptr},
    {"zero length", kWL, 2100, 0, 0, nullptr, 220, kFormNothingToMatch, 0, 2100, 0, nullptr},
    {"size index", DM_PAPERSIZE, 0, 0, 9, nullptr, 220, kFormMatched, 9, 2100, 2970, u"A4"},
    {"size index beyond the forms", DM_PAPERSIZE, 5, 6, 11, nullptr, 220, kFormNothingToMatch, 11, 5, 6, nullptr},
    {"size index 0", DM_PAPERSIZE, 5, 6, 0, nullptr, 220, kFormNothingToMatch, 0, 5, 6, nullptr},
    {"form name", DM_FORMNAME, 0, 0, 0, u"A4", 220, kFormMatched, 9, 2100, 2970, u"A4"},
    {"form name differs in case", DM_FORMNAME, 0, 0, 0, u"a4", 220, kFormNothingToMatch, 0, 0, 0, nullptr},
    {"long form name is cut", kWL, 3330, 4440, 0, nullptr, 220, kFormMatched, 10, 3330, 4440,
     u"A form whose name is longer tha"},
    // A devmode too short to hold dmFormName is matched but not written.
    {"short devmode", kWL, 2105, 2975, 0, nullptr, 150, kFormMatched, 0, 2105, 2975, nullptr},
};

TEST_F(JobCheckTest, FormMatchingAndWriteBack) {
  for (const MatchCase& c : kMatch) {
    DEVMODEW dm = Job(c.fields, c.width, c.length, c.size, c.formName);
    dm.dmSize = c.dmSize;
    // Taken after dmSize is set, so the comparison below sees only what the matching changed.
    const DEVMODEW before = dm;
    MatchedForm form;
    EXPECT_EQ(FormMatchJobForm(printer_, &dm, &form), c.result) << c.what;
    EXPECT_EQ(dm.dmPaperSize, c.outSize) << c.what;
    EXPECT_EQ(dm.dmPaperWidth, c.outWidth) << c.what;
    EXPECT_EQ(dm.dmPaperLength, c.outLength) << c.what;
    if (c.outName != nullptr) {
      EXPECT_EQ(Name(dm.dmFormName, CCHFORMNAME), c.outName) << c.what;
      EXPECT_EQ(dm.dmFormName[CCHFORMNAME - 1], 0) << c.what;
      EXPECT_EQ(dm.dmFields, c.fields | DM_FORMNAME) << c.what;
    } else {
      EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << c.what << ": the devmode keeps every field";
    }
    // The name must lie in the MatchedForm itself, as the spooler's block is already freed by now.
    if (c.result == kFormMatched) EXPECT_EQ(form.form.pName, form.name.data()) << c.what;
    if (c.result == kFormCustomSize) {
      // Tenths become thousandths of a millimetre: 2111 gives 211100. The imageable area spans the
      // whole sheet.
      EXPECT_EQ(form.form.Size.cx, c.width * 100);
      EXPECT_EQ(form.form.ImageableArea.bottom, c.length * 100);
      EXPECT_EQ(form.form.Flags, FORM_USER);
    }
  }
}

TEST_F(JobCheckTest, NoFormsNothingToMatch) {
  // First an empty form list, then a failing query; both must end in nothing to match or a null
  // list.
  HostSetPrinterForms({});
  DEVMODEW dm = Job(kWL, 2100, 2970);
  MatchedForm form;
  EXPECT_EQ(FormMatchJobForm(printer_, &dm, &form), kFormNothingToMatch);
  HostFaultSet("EnumFormsW", 1, ERROR_ACCESS_DENIED, true);
  // Starts at 7 so that the 0 below proves the count is reset on failure too.
  uint32_t count = 7;
  EXPECT_EQ(FormEnumSpoolerForms(printer_, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

// The table walks the lookup's exits in order. The user form passes although no paper is that
// large, and the strict printer form fails although A4 is there. The rest probe the edges: 296999
// by 420000 is 1 short of A3 and counts as equal, while 420002 is 2 too long for it and finds
// nothing.
TEST_F(JobCheckTest, ModelPaperLookup) {
  struct Case {
    const char* what;
    DWORD flags;
    LONG cx, cy;
    int strict;
    int found;
  } const cases[] = {
      {"a user form", FORM_USER, 999000, 999000, 0, 1},
      {"a printer form, strict", FORM_PRINTER | FORM_BUILTIN, 210000, 297000, 1, 0},
      {"a printer form", FORM_PRINTER | FORM_BUILTIN, 210000, 297000, 0, 1},
      {"A4 exactly", FORM_BUILTIN, 210000, 297000, 0, 1},
      {"within 1 either way", FORM_BUILTIN, 210001, 296999, 0, 1},
      {"inside A3 with room", FORM_BUILTIN, 296000, 419000, 0, 1},
      {"A3 with 1 of room", FORM_BUILTIN, 296999, 420000, 0, 1},
      {"larger than every paper", FORM_BUILTIN, 297000, 420002, 0, 0},
      {"wider than every paper", FORM_BUILTIN, 298000, 100000, 0, 0},
  };
  for (const Case& c : cases) {
    // The name stays null, since the lookup goes by flags and size alone.
    FORM_INFO_1W form{};
    form.Flags = c.flags;
    form.Size = {c.cx, c.cy};
    EXPECT_EQ(FormFindModelPaper(&form, 0, c.strict, &inst_), c.found) << c.what;
  }
}

TEST_F(JobCheckTest, JobAnswers) {
  EXPECT_EQ(DevQueryPrintExImpl(nullptr), FALSE);
  // Arming the probe lets the test tell whether the preamble ran: not for a job without a devmode,
  // but for the one with a devmode further down.
  ASSERT_TRUE(install_probe::Arm(printer_));
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_, nullptr, nullptr, 0, 0};
  EXPECT_EQ(DevQueryPrintExImpl(&info), TRUE);
  EXPECT_FALSE(install_probe::Ran(printer_)) << "no devmode, no preamble";

  // A custom size matching A4 is rewritten to the form.
  DEVMODEW dm = Job(kWL, 2100, 2970);
  info.pDevMode = &dm;
  EXPECT_EQ(DevQueryPrintExImpl(&info), TRUE);
  EXPECT_EQ(dm.dmPaperSize, 9);
  EXPECT_TRUE(dm.dmFields & DM_FORMNAME);
  EXPECT_EQ(Name(dm.dmFormName, CCHFORMNAME), u"A4");
  EXPECT_EQ(dm.dmPaperWidth, 2100);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_TRUE(install_probe::Ran(printer_));

  // A paper no form or model paper holds is still printed.
  DEVMODEW big = Job(kWL, 9000, 9000);
  info.pDevMode = &big;
  EXPECT_EQ(DevQueryPrintExImpl(&info), TRUE);
}

// When the catch-up says stop, the job is accepted before an instance is made. The size would
// match A4 and turn dmPaperSize into 9, so the 0 shows that matching was never reached.
TEST_F(JobCheckTest, CatchUpStopAcceptsWithoutCheck) {
  ASSERT_TRUE(install_probe::MakeStop());
  DEVMODEW dm = Job(kWL, 2100, 2970);
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_, &dm, nullptr, 0, 0};
  EXPECT_EQ(DevQueryPrintExImpl(&info), TRUE);
  EXPECT_EQ(dm.dmPaperSize, 0) << "no form check ran";
}

// The instance's creation and the merge's working copies failing: FALSE.
TEST_F(JobCheckTest, FailedInstanceOrMergeRefuses) {
  HostSetTickCount(5000);
  DEVMODEW dm = Job(kWL, 2100, 2970);
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_, &dm, nullptr, 0, 0};
  // Each allocation in turn fails; at least one of them is the merge's, and
  // none may be taken for success with the form unchecked.
  int refused = 0;
  for (int n = 1; n <= 12; ++n) {
    // Built anew each round, because a round that succeeds rewrites it to the A4 form and would
    // leave a 9 behind for the next.
    dm = Job(kWL, 2100, 2970);
    MemFailAllocation(n);
    const BOOL answer = DevQueryPrintExImpl(&info);
    MemFailAllocation(0);
    if (answer == FALSE) {
      ++refused;
      // A 9 here would mean that the form was written back to a job that was then refused.
      EXPECT_NE(dm.dmPaperSize, 9) << "refused after the form check, allocation " << n;
    }
  }
  // Without one refusal the loop would prove nothing, as the failures would not have reached the
  // instance or the merge.
  EXPECT_GT(refused, 0);
}

// Each row gives the format, its arguments and the full text. In the first, the text ends in two
// blanks, one from the format and one for the null string. 0x10041 keeps its low 16 bits, 0x41,
// which is A.
TEST(QueryPrintFormatErrorTest, Conversions) {
  struct Case {
    const char* what;
    const char16_t* format;
    std::vector<FormatArg> args;
    const char16_t* text;
  } const cases[] = {
      {"numbers and a null string",
       u"%d %x %s",
       {FormatArg::Number(-5), FormatArg::Number(255), FormatArg::Text(nullptr)},
       u"-5 ff  "},
      {"unsigned and upper hex", u"%u/%X", {FormatArg::Number(-1), FormatArg::Number(0xABCDEF)}, u"4294967295/ABCDEF"},
      {"low 32 bits only", u"%d", {FormatArg::Number(0x100000005LL)}, u"5"},
      {"a character", u"[%c]", {FormatArg::Number(0x10041)}, u"[A]"},
      {"a string", u"%s!", {FormatArg::Text(u"paper")}, u"paper!"},
      {"percent and unknown", u"100%% %q", {}, u"100% q"},
      {"missing arguments are empty", u"<%d|%s|%c>", {}, u"<||>"},
      {"a lone percent at the end", u"50%", {}, u"50"},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    // The filler makes a missing terminator show up as stray # signs in the comparison.
    std::fill(std::begin(out), std::end(out), u'#');
    uint32_t needed = 0;
    const int n = QueryPrintFormatError(nullptr, out, 64, &needed, c.format, c.args);
    EXPECT_EQ(std::u16string(out), c.text) << c.what;
    EXPECT_EQ(n, static_cast<int>(std::u16string(c.text).size())) << c.what;
    // The return value leaves out the terminator and needed includes it: "paper!" gives 6 and 7.
    EXPECT_EQ(needed, std::u16string(c.text).size() + 1) << c.what;
  }
}

// The full text is "-5 ff" and two blanks, 7 characters, so needed is 8 whatever the buffer holds.
// A size of 4 keeps "-5 " and a terminator.
TEST(QueryPrintFormatErrorTest, SmallBufferCountsOn) {
  const std::vector<FormatArg> args = {FormatArg::Number(-5), FormatArg::Number(255), FormatArg::Text(nullptr)};
  WCHAR out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  uint32_t needed = 0;
  EXPECT_EQ(QueryPrintFormatError(nullptr, out, 4, &needed, u"%d %x %s", args), 3);
  EXPECT_EQ(std::u16string(out), u"-5 ");
  EXPECT_EQ(out[4], u'#') << "nothing past the buffer";
  EXPECT_EQ(needed, 8u);
  // Without a buffer the call only measures, which lets a caller ask for the length first.
  EXPECT_EQ(QueryPrintFormatError(nullptr, nullptr, 0, &needed, u"%d %x %s", args), 0);
  EXPECT_EQ(needed, 8u);
  // A size of 1 has room for the terminator alone, and needed may be null.
  EXPECT_EQ(QueryPrintFormatError(nullptr, out, 1, nullptr, u"abc", {}), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
