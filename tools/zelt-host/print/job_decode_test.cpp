/*
 * Tests the job decoder from both ends: files produced by the real stream and command encoders,
 * and files assembled byte by byte to hold bad data or unusual layouts. The fixture opens a
 * document, its helpers put commands into the channel's display list, and Finish flushes the list,
 * closes the page and reads the job back. Hand-made files are built with PutRecord and Page and
 * need no device. Either kind goes to JobDecode, whose records, pages and errors are checked, and
 * mostly on to List, which also requires that copied and in-file decoding print the same listing.
 * The last test runs the decode command itself on a file on disk.
 */
#include "tools/zelt-host/print/job_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/src/filter_binding.h"
#include "render/src/output_stream.h"
#include "render/src/pdev_fixture_test.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_image.h"
#include "render/src/pdl_shapes.h"
#include "render/src/pdl_state.h"
#include "render/src/pdl_text.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/settings_instance.h"
#include "tools/zelt-host/print/job_preview.h"

namespace {

// The listing of a file and the answer of the listing.
struct Listing {
  std::string text;
  // JobPrintListing's answer: 0, or 2 when the file or a page held bad data.
  int rc = 0;
};

Listing ListOf(const std::vector<uint8_t>& file, JobLists lists) {
  char* buffer = nullptr;
  size_t length = 0;
  // The memory stream allocates the buffer itself. The pointer and the length are dependable only
  // after a flush or close, so the stream is closed before the text is taken, and the buffer must
  // then be freed here.
  FILE* out = open_memstream(&buffer, &length);
  Listing listing;
  listing.rc = JobPrintListing(file, JobDecode(file, lists), out);
  std::fclose(out);
  listing.text.assign(buffer, length);
  std::free(buffer);
  return listing;
}

// The listing, the same whether the pages' lists are copied or read where
// they lie in the file.
Listing List(const std::vector<uint8_t>& file) {
  // Decodes and prints the file twice. A test that calls this for one expected line therefore also
  // checks that gathering command bytes across records gives the same text and answer as reading
  // the joined copy.
  const Listing copied = ListOf(file, JobLists::Copied);
  const Listing inFile = ListOf(file, JobLists::InFile);
  EXPECT_EQ(inFile.text, copied.text);
  EXPECT_EQ(inFile.rc, copied.rc);
  return copied;
}

void PutRecord(std::vector<uint8_t>* file, uint8_t type, const std::vector<uint8_t>& data) {
  // A record is an 8-byte header and its data: the type in byte 0, three zero bytes, then the data
  // length as a little-endian 32-bit value. Six data bytes thus give a record of 14 bytes, a
  // figure the offsets expected below rely on. The length counts the data without the header.
  const uint32_t n = static_cast<uint32_t>(data.size());
  const uint8_t header[8] = {type, 0, 0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  file->insert(file->end(), header, header + 8);
  file->insert(file->end(), data.begin(), data.end());
}

// Takes the length from the string object, so control bytes such as escape pass through unchanged
// and no terminating zero is added.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A job whose pages are made by the real encoders and reach a job file
// through the stand-in filter.
class JobFileTest : public PdevTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since the module and the device made here build on it. A
    // failed assertion in SetUp keeps the test body from running, so the tests use pdev_ without
    // checking it again.
    PdevTest::SetUp();
    InstallModule("zeltflt6", u"ZELTFLT6.DLL");
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    // Job number 9 is the one Finish reads back; the two must agree.
    ASSERT_TRUE(FilterStartDocument(pdev_, 9));
  }
  std::vector<uint8_t> Finish() {
    // Commands still waiting in the channel must become display-list records before the trailer is
    // written, or the trailer would come ahead of them in the file. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(StreamFlushDisplayList(&pdev_->channel));
    const std::vector<uint8_t> trailer = Text("@PJL EOJ\r\n");
    // The header announces the length and the data follows in a separate write, so both must use
    // the same size: here 10 bytes, which the listing shows as "F1 page trailer, 10 bytes".
    EXPECT_TRUE(StreamWriteRecordHeader(&pdev_->channel, STREAM_PAGE_TRAILER, trailer.size()));
    EXPECT_TRUE(StreamWrite(&pdev_->channel, trailer.data(), trailer.size()));
    FilterEndDocument(pdev_);
    // The job is read after the document has ended, so the trailer and all that went before it are
    // in the bytes returned.
    return zeltflt::ReadJob(9);
  }
  // A page begun and its state and shape commands: rop, mix, line style,
  // phase, cap and join, clip off, pen, brush, rectangle, clip rectangle,
  // two paths and spans.
  void StateAndShapeCommands(const RECTL& box) {
    // The order and arguments of these calls fix the opcode and size table in
    // EveryOpcodeIsListedWithItsSize. The first two commands take 16 and 4 bytes, so the third
    // starts at byte 20, which a later test overwrites. A command added or moved here changes
    // both.
    OutputChannel* ch = &pdev_->channel;
    ASSERT_NE(PdlBeginPage(ch, 4960, 7016, 600, 600), nullptr);
    ASSERT_NE(PdlRop(ch, 0xF0), nullptr);
    ASSERT_NE(PdlMix(ch, 2), nullptr);
    ASSERT_NE(PdlLineStyle(ch, 3, kDashSolid, 1), nullptr);
    ASSERT_NE(PdlLinePhase(ch, 0), nullptr);
    ASSERT_NE(PdlLineCap(ch, 1), nullptr);
    ASSERT_NE(PdlLineJoin(ch, 2, 2560), nullptr);
    ASSERT_NE(PdlClipOff(ch), nullptr);
    PenRecord pen{};
    pen.backgroundMode = kBackgroundOpaque;
    pen.foregroundColor = 0x0000FF;
    ASSERT_NE(PdlPen(ch, &pen), nullptr);
    // The pattern lies directly behind the DeviceBrush structure, so one buffer holds both.
    // Sixteen rows of 16 one-bit pixels take 16 x 2 = 32 bytes, and with the 8 bytes in front the
    // BRUSH command comes to the expected 40.
    std::vector<uint8_t> brushBytes(sizeof(DeviceBrush) + 32);
    auto* brush = reinterpret_cast<DeviceBrush*>(brushBytes.data());
    brush->kind = kBrushMonoPattern;
    brush->bitsPerPixel = 1;
    brush->cellSize = 16;
    ASSERT_NE(PdlBrush(ch, brush), nullptr);
    ASSERT_NE(PdlRect(ch, &box, &box, kPdlOpFillAlternate), nullptr);
    ASSERT_NE(PdlClipRect(ch, &box), nullptr);
    PathCommand(PDL_PATH_BEZIER);
    PathCommand(PDL_PATH_LINES);
    // Two spans of three 16-bit values each, 12 bytes in all. With the 24-byte header that makes
    // the 36-byte SPANS command listed as "2 spans".
    const int16_t spans[6] = {30, 10, 50, 31, 12, 48};
    ASSERT_NE(PdlSpans(ch, sizeof spans, kPdlSpansOnly, &box, spans), nullptr);
  }

  // The text commands of a page: a font selected and downloaded, a glyph,
  // a string, glyph bitmaps of both kinds, font data and a glyph run.
  void TextCommands(const RECTL& box) {
    // The calls follow the text part of the expected table: opcodes 0x50, 0x56, 0x51, 0x52, 0x53,
    // 0x57, 0x54 and 0x55. The assertions return from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    OutputChannel* ch = &pdev_->channel;
    FontSelectRecord font{};
    std::strcpy(font.faceName, "Arial");
    ASSERT_NE(PdlSelectFont(ch, &font), nullptr);
    ASSERT_NE(PdlDownloadFont(ch, &font), nullptr);
    ASSERT_NE(PdlGlyph(ch, &box, 10, 20, 'A'), nullptr);
    const uint16_t chars[3] = {'a', 'b', 'c'};
    const int16_t advance = 40;
    ASSERT_NE(PdlString(ch, &box, 10, 20, chars, &advance, 3, 1), nullptr);
    const uint8_t glyphData[8] = {0xFF, 0x81, 0x81, 0xFF, 0, 0, 0, 0};
    PdlGlyphBitmapRequest glyph{1, box, 0x08, 'B', 10, 20, 10, 20, 8, 4, glyphData, 4, 4, 0};
    ASSERT_NE(PdlGlyphBitmap(ch, glyph), nullptr);
    // The same request encoded with the other kind gives opcode 0x57 in place of 0x53, with the
    // same size of 68 bytes.
    glyph.firstKind = 0;
    ASSERT_NE(PdlGlyphBitmap(ch, glyph), nullptr);
    ASSERT_NE(PdlFontData(ch, 0, 'C', 8, 4, glyphData, 4, 4, 0), nullptr);
    // The run names the codes 'B' and 'C', which were given bitmaps just above by PdlGlyphBitmap
    // and PdlFontData.
    const PdlGlyphRunEntry run[3] = {{0, 0, 'B'}, {9, 0, 'C'}, {9, 0, 'B'}};
    ASSERT_NE(PdlGlyphRun(ch, &box, 0, 10, 20, run, 3), nullptr);
  }
  // A path of one closed subpath: a line and a Bezier, as the path encoder
  // lays it out.
  void PathCommand(uint8_t opcode) {
    // The command is written by hand into room taken from the display list. The sizes add up to 80
    // bytes: a 28-byte header and 52 bytes of subpath data, which are the 13 words the listing
    // reports.
    const uint32_t size = kPdlPathHeaderSize + kPdlSubpathHeaderSize + kPdlLineSegmentSize + kPdlBezierSegmentSize;
    uint8_t* at = StreamAllocCommand(&pdev_->channel, size);
    ASSERT_NE(at, nullptr);
    // Clearing first gives the fields not set below a defined value. The upper left corner of the
    // bounds stays 0, so the listing shows (0, 0, 20, 20).
    std::memset(at, 0, size);
    at[0] = opcode;
    at[2] = kPdlOpFillAlternate | kPdlPathClosed;
    PdlPut32(at + 4, size);
    PdlPut32(at + 16, 20);
    PdlPut32(at + 20, 20);
    // Counted for one subpath, one line and one Bezier. It must match the segments written below,
    // since the listing prints it as "words 13".
    PdlPut32(at + 24, PdlPathWordCount(1, 1, 1));
    uint8_t* p = at + kPdlPathHeaderSize;
    // The subpath announces two segments. Its header takes 12 bytes, so the line starts at 12, and
    // the line takes another 12, so the Bezier starts at 24.
    PdlPut32(p, 2);
    PdlPut32(p + 12, kPdlSegmentLine);
    PdlPut32(p + 16, 320);
    PdlPut32(p + 24, kPdlSegmentBezier);
  }
  Pdev* pdev_ = nullptr;
};

// Builds one complete job: job header, devmode, page header, a page holding the commands of both
// helpers and an image, and a trailer. The decoded commands are compared in order with a table of
// opcodes and sizes, then the printed listing is searched for typical lines.
TEST_F(JobFileTest, EveryOpcodeIsListedWithItsSize) {
  OutputChannel* ch = &pdev_->channel;
  const std::vector<uint8_t> header = Text("\x1B%-12345X@PJL JOB NAME=\"t\"\r\n");
  ASSERT_TRUE(StreamWriteRecordHeader(ch, STREAM_JOB_HEADER, header.size()));
  ASSERT_TRUE(StreamWrite(ch, header.data(), header.size()));
  ASSERT_TRUE(StreamWriteRecordHeader(ch, STREAM_DEVMODE, kDriverDevmodeSize));
  ASSERT_TRUE(StreamWrite(ch, pdev_->instance->buffer, kDriverDevmodeSize));
  ASSERT_TRUE(StreamWritePageHeader(ch, pdev_->instance));

  const RECTL box{10, 20, 110, 220};
  ASSERT_NO_FATAL_FAILURE(StateAndShapeCommands(box));
  // Three rows of one pixel at one bit each, every row filled out to 4 bytes. The image is 56
  // bytes of header, 8 of palette and 12 of rows, which makes the 76 in the table.
  const std::vector<uint8_t> bits = {0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 0};
  const uint32_t palette[2] = {0, 0xFFFFFF};
  PdlImageRequest image{10, 20, 1, 3, 0, 0, 1, 3, 0, bits.data(), palette, 0};
  ASSERT_NE(PdlImage(ch, image), nullptr);
  ASSERT_NO_FATAL_FAILURE(TextCommands(box));
  ASSERT_NE(PdlEndPage(ch), nullptr);

  const std::vector<uint8_t> file = Finish();
  const JobDecoded job = JobDecode(file);
  EXPECT_FALSE(job.Bad()) << job.fileError;
  ASSERT_EQ(job.pages.size(), 1u);
  const JobPage& page = job.pages[0];
  EXPECT_TRUE(page.error.empty()) << page.error;
  struct Expect {
    uint8_t opcode;
    uint32_t size;
  };
  // In the order the commands were encoded. RECT (0x10) appears twice: the drawn rectangle has 40
  // bytes, while the clip rectangle is the bare 24-byte header.
  const Expect expected[] = {
      {0x60, 16}, {0x31, 4},  {0x32, 4},  {0x33, 8},  {0x34, 4},  {0x35, 4},  {0x36, 8},  {0x37, 4},  {0x30, 12},
      {0x40, 40}, {0x10, 40}, {0x10, 24}, {0x11, 80}, {0x12, 80}, {0x13, 36}, {0x20, 76}, {0x50, 32}, {0x56, 40},
      {0x51, 36}, {0x52, 44}, {0x53, 68}, {0x57, 68}, {0x54, 32}, {0x55, 56}, {0x61, 4},
  };
  ASSERT_EQ(page.commands.size(), std::size(expected));
  for (size_t i = 0; i < page.commands.size(); ++i) {
    EXPECT_EQ(page.commands[i].opcode, expected[i].opcode) << i;
    EXPECT_EQ(page.commands[i].size, expected[i].size) << i;
  }
  const Listing listing = List(file);
  EXPECT_EQ(listing.rc, 0);
  // Each entry is a piece of a line, searched for anywhere in the text, so the order of lines is
  // not checked here. Colors are printed red first: the pen's 0x0000FF, with red in the lowest
  // byte, appears as #FF0000.
  for (const char* line : {"F3 job header, 28 bytes", "    <1B>%-12345X@PJL JOB NAME=\"t\"<0D0A>", "F7 devmode, 1236 bytes",
                           "private signature \"ZELT\"", "F4 page header, 91 bytes", "    @PJL SET PAPER=A4<0D0A>",
                           "F0 page mark, 0 bytes",
                           "F1 page trailer, 10 bytes", "    @PJL EOJ<0D0A>", "page 1: display list of",
                           "BEGIN_PAGE        16  4960 x 7016 pixels at 600 x 600 dpi", "ROP                4  rop 0xCC",
                           "PEN               12  flags 0x09 foreground #FF0000 background #000000",
                           "PATH_BEZIER       80  fill alternate closed bounds (0, 0, 20, 20) words 13, 1 subpaths, 1 lines, 1 beziers",
                           "SELECT_FONT       32  \"Arial\"", "STRING            44  3 characters at (10, 20)",
                           "\"abc\"", "GLYPH_RUN         56  3 glyphs", "END_PAGE           4"}) {
    EXPECT_NE(listing.text.find(line), std::string::npos) << line << "\n" << listing.text;
  }
}

TEST_F(JobFileTest, ACommandStraddlingRecordsIsReadWhole) {
  OutputChannel* ch = &pdev_->channel;
  ASSERT_TRUE(StreamWritePageHeader(ch, pdev_->instance));
  ASSERT_NE(PdlBeginPage(ch, 100, 100, 600, 600), nullptr);
  // 0x60000 x 3 is 1,179,648 bytes of pixels, too much for one display-list record: the stream
  // splits the page over three. The decoder must still find three commands, the image being 56 +
  // 1,179,648 bytes long.
  std::vector<uint8_t> bits(size_t{0x60000} * 3, 0x5A);
  PdlImageRequest image{0, 0, 0x60000, 3, 0, 0, 0x60000, 3, 2, bits.data(), nullptr, 0};
  ASSERT_NE(PdlImage(ch, image), nullptr);
  ASSERT_NE(PdlEndPage(ch), nullptr);
  const std::vector<uint8_t> file = Finish();
  const JobDecoded job = JobDecode(file);
  size_t displayRecords = 0;
  for (const JobRecordInfo& r : job.records) displayRecords += r.type == STREAM_DISPLAY_LIST;
  EXPECT_EQ(displayRecords, 3u);
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_TRUE(job.pages[0].error.empty()) << job.pages[0].error;
  ASSERT_EQ(job.pages[0].commands.size(), 3u);
  EXPECT_EQ(job.pages[0].commands[1].size, 56u + 3 * 0x60000);
}

// The page of EveryOpcodeIsListedWithItsSize, with a wider image, split
// into display-list records of every size from 1 byte (every command and
// size field straddles records) to whole: both decodes find the same
// commands, and the listing read in the file (which gathers only the bytes
// a command's line shows) is the listing of the copied list. A cut list and
// a bad command end both alike.
TEST_F(JobFileTest, AListLeftInTheFileIsListedAsItsCopyHoweverItsRecordsSplitIt) {
  OutputChannel* ch = &pdev_->channel;
  const RECTL box{10, 20, 110, 220};
  ASSERT_NO_FATAL_FAILURE(StateAndShapeCommands(box));
  std::vector<uint8_t> bits(96 * 3, 0x5A);
  PdlImageRequest image{0, 0, 96, 3, 0, 0, 96, 3, 2, bits.data(), nullptr, 0};
  ASSERT_NE(PdlImage(ch, image), nullptr);
  ASSERT_NO_FATAL_FAILURE(TextCommands(box));
  ASSERT_NE(PdlEndPage(ch), nullptr);
  // The encoded job serves only as a source of list bytes. They are cut into records by hand
  // below, which gives control over where each record ends.
  const JobDecoded whole = JobDecode(Finish());
  ASSERT_EQ(whole.pages.size(), 1u);
  const std::vector<uint8_t> list = whole.pages[0].list;
  ASSERT_GT(whole.pages[0].commands.size(), 15u);
  ASSERT_TRUE(whole.pages[0].error.empty()) << whole.pages[0].error;

  struct Case {
    const char* what;
    size_t cut;        // bytes of the list kept
    uint8_t badAt20;   // written over byte 20 (the third command's opcode), or 0
  };
  // The list ends with a 56-byte GLYPH_RUN and a 4-byte END_PAGE, so dropping 30 bytes leaves 30
  // of the glyph run: enough to read its size, too few for its data. 0x7E is no known opcode.
  const Case cases[] = {{"whole", list.size(), 0}, {"cut inside a command", list.size() - 30, 0},
                        {"an unknown opcode", list.size(), 0x7E}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(c.cut));
    if (c.badAt20 != 0) bytes[20] = c.badAt20;
    // Small sizes split size fields as well as commands; 16 is the most PdlCommandSize reads of a
    // command; 300 still splits the image, which has 56 + 288 = 344 bytes. The last size puts the
    // whole list in one record.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{13}, size_t{16}, size_t{61},
                         size_t{300}, bytes.size()}) {
      SCOPED_TRACE(testing::Message() << c.what << ", records of " << piece << " bytes");
      std::vector<uint8_t> file;
      PutRecord(&file, STREAM_PAGE_HEADER, Text("@PJL\r\n"));
      for (size_t at = 0; at < bytes.size(); at += piece)
        PutRecord(&file, STREAM_DISPLAY_LIST,
                  std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + piece))));
      // A display-list record without data must add nothing to the list and not disturb the
      // commands or the error found.
      PutRecord(&file, STREAM_DISPLAY_LIST, {});
      PutRecord(&file, STREAM_PAGE_TRAILER, {});
      const JobDecoded copied = JobDecode(file, JobLists::Copied);
      const JobDecoded inFile = JobDecode(file, JobLists::InFile);
      ASSERT_EQ(inFile.pages.size(), 1u);
      ASSERT_EQ(copied.pages.size(), 1u);
      const JobPage& a = copied.pages[0];
      const JobPage& b = inFile.pages[0];
      EXPECT_EQ(a.list, bytes);
      EXPECT_TRUE(b.list.empty());
      // The size is known from the records even though no byte was copied.
      EXPECT_EQ(b.listSize, bytes.size());
      ASSERT_EQ(b.commands.size(), a.commands.size());
      for (size_t i = 0; i < a.commands.size(); ++i) {
        EXPECT_EQ(b.commands[i].offset, a.commands[i].offset) << i;
        EXPECT_EQ(b.commands[i].opcode, a.commands[i].opcode) << i;
        EXPECT_EQ(b.commands[i].size, a.commands[i].size) << i;
      }
      EXPECT_EQ(b.error, a.error);
      EXPECT_EQ(b.errorOffset, a.errorOffset);
      // Only the unchanged list may decode without an error. This keeps the comparisons above from
      // passing when both decodes miss the damage.
      EXPECT_EQ(a.error.empty(), c.cut == list.size() && c.badAt20 == 0) << a.error;
      const Listing listing = List(file);
      EXPECT_EQ(listing.rc, a.error.empty() ? 0 : 2);
      if (c.badAt20 == 0 && c.cut == list.size()) {
        EXPECT_NE(listing.text.find("SPANS             36  part 0x0A bounds (10, 20, 110, 220) 2 spans"),
                  std::string::npos)
            << listing.text;
      }
      // A page left in the file is not drawn from its empty copy.
      JobPicture picture;
      std::string error;
      EXPECT_FALSE(JobDrawPage(b, 10, &picture, &error));
      EXPECT_EQ(error, "the page's display list was left in the job file");
    }
  }
}

// Hand-made files for bad data.
std::vector<uint8_t> Page(const std::vector<uint8_t>& list) {
  // One page with its header, mark, display list and trailer, all records well formed, so any
  // error found comes from the commands in the list. The mark and the trailer carry no data.
  std::vector<uint8_t> file;
  PutRecord(&file, STREAM_PAGE_HEADER, Text("@PJL\r\n"));
  PutRecord(&file, STREAM_PAGE_MARK, {});
  PutRecord(&file, STREAM_DISPLAY_LIST, list);
  PutRecord(&file, STREAM_PAGE_TRAILER, {});
  return file;
}

TEST(JobDecodeTest, BadCommandsEndThePageListingWithTheOffsetAndReason) {
  // A valid BEGIN_PAGE of 16 bytes: 100 x 100 pixels at 0x0258 = 600 dpi in both directions. The
  // bad command behind it therefore starts at offset 16 of the page's list, which is the offset
  // reported, not one counted from the start of the file.
  const std::vector<uint8_t> beginPage = {0x60, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 0x58, 2, 0x58, 2};
  struct Case {
    const char* what;
    std::vector<uint8_t> command;
    const char* reason;
  };
  // The cases cover each place a size can come from: byte 1 for the pen, the 16-bit value at 14
  // for the font, the pattern length for the brush (32 + 8 = 40) and the 32-bit value at 4. The
  // order of checks shows as well: an image size of 58 passes the 56-byte header, then fails as no
  // multiple of 4 before the missing data is looked at.
  const Case cases[] = {
      {"unknown opcode", {0x7E, 0, 0, 0}, "unknown opcode 0x7E"},
      {"size 0", {0x10, 0, 1, 0, 0, 0, 0, 0}, "RECT size 0 is below its header of 24 bytes"},
      {"size not a multiple of 4", {0x20, 0, 0, 0, 58, 0, 0, 0}, "IMAGE size 58 is not a multiple of 4"},
      {"past the data", {0x13, 0, 0x0A, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "SPANS of 64 bytes runs past the end of the page's data (24 bytes left)"},
      {"size field cut", {0x52, 0, 0}, "STRING runs past the end of the page's data"},
      {"pen of size 4", {0x30, 4, 1, 0}, "PEN size 4 is below its header of 8 bytes"},
      {"brush cut", {0x40, 0x80, 16, 1, 32, 0, 0, 0}, "BRUSH of 40 bytes runs past"},
      {"font size field", {0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0}, "SELECT_FONT size 6 is below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> list = beginPage;
    list.insert(list.end(), c.command.begin(), c.command.end());
    const std::vector<uint8_t> file = Page(list);
    const JobDecoded job = JobDecode(file);
    ASSERT_EQ(job.pages.size(), 1u);
    // The good command ahead of the bad one is kept; the bad one is not added.
    EXPECT_EQ(job.pages[0].commands.size(), 1u);
    EXPECT_EQ(job.pages[0].errorOffset, 16u);
    EXPECT_NE(job.pages[0].error.find(c.reason), std::string::npos) << job.pages[0].error;
    const Listing listing = List(file);
    EXPECT_EQ(listing.rc, 2);
    EXPECT_NE(listing.text.find("error at offset 16 of page 1: "), std::string::npos) << listing.text;
  }
}

// The first record takes 8 + 6 = 14 bytes, so the second starts at 14 and its data at 22. Of 62
// bytes the cut leaves 52, hence 30 of the 40 announced bytes.
TEST(JobDecodeTest, AFileCutInsideARecordReportsItsOffset) {
  std::vector<uint8_t> file;
  PutRecord(&file, STREAM_JOB_HEADER, Text("@PJL\r\n"));
  PutRecord(&file, STREAM_DISPLAY_LIST, std::vector<uint8_t>(40, 0));
  file.resize(file.size() - 10);
  const Listing listing = List(file);
  EXPECT_EQ(listing.rc, 2);
  EXPECT_NE(listing.text.find("error at offset 14: display list record of 40 bytes at offset 14 runs past the end "
                              "of the file (30 bytes left)"),
            std::string::npos)
      << listing.text;
}

TEST(JobDecodeTest, BytesBetweenRecordsAreRaw) {
  std::vector<uint8_t> file;
  PutRecord(&file, STREAM_JOB_HEADER, Text("@PJL\r\n"));
  const std::vector<uint8_t> raw = Text("\x1B*rB passed through");
  file.insert(file.end(), raw.begin(), raw.end());
  PutRecord(&file, STREAM_PAGE_TRAILER, {});
  const JobDecoded job = JobDecode(file);
  // Header, raw run and trailer: the run ends where the next record header is recognized, and it
  // is not an error, so the listing answers 0.
  ASSERT_EQ(job.records.size(), 3u);
  EXPECT_EQ(job.records[1].type, -1);
  EXPECT_EQ(job.records[1].offset, 14u);
  EXPECT_EQ(job.records[1].length, raw.size());
  const Listing listing = List(file);
  EXPECT_EQ(listing.rc, 0);
  EXPECT_NE(listing.text.find("0000000e raw 19 bytes\n    <1B>*rB passed through\n"), std::string::npos)
      << listing.text;
  // Long raw stretches show their first eight lines.
  std::vector<uint8_t> lines;
  PutRecord(&lines, STREAM_JOB_HEADER, Text("@PJL\r\n"));
  for (int i = 0; i < 10; ++i) {
    const std::vector<uint8_t> line = Text("line " + std::to_string(i) + "\n");
    lines.insert(lines.end(), line.begin(), line.end());
  }
  const Listing many = List(lines);
  EXPECT_NE(many.text.find("    line 7<0A>\n    ... 2 more lines\n"), std::string::npos) << many.text;
  EXPECT_EQ(many.text.find("line 8"), std::string::npos) << many.text;
}

TEST(JobDecodeTest, PagesAreNumberedByTheirHeaders) {
  // Page 1 written raw by the application: a header, raw bytes, a trailer.
  std::vector<uint8_t> file;
  PutRecord(&file, STREAM_PAGE_HEADER, {});
  const std::vector<uint8_t> raw = Text("raw page");
  file.insert(file.end(), raw.begin(), raw.end());
  PutRecord(&file, STREAM_PAGE_TRAILER, {});
  const std::vector<uint8_t> second = Page({0x61, 0, 0, 0});
  file.insert(file.end(), second.begin(), second.end());
  const JobDecoded job = JobDecode(file);
  // The first page has no display list and so gets no entry, but its header still counts: the
  // single entry carries number 2. The index in pages is therefore not the page number.
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.pages[0].number, 2);
}

TEST(JobDecodeTest, TextLinesShowControlBytesInHex) {
  const std::string text = "\x1B%-12345X@PJL SET A=1\r\n@PJL\x01\x02x\n\r\ntail";
  const std::vector<std::string> lines = JobTextLines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Neighboring control bytes share one pair of brackets, and a line feed closes the line inside
  // them. A lone "\r\n" makes a line of its own, and the tail counts as a line without a line
  // feed.
  EXPECT_EQ(lines, (std::vector<std::string>{"<1B>%-12345X@PJL SET A=1<0D0A>", "@PJL<0102>x<0A>", "<0D0A>", "tail"}));
}

TEST(JobDecodeTest, PagesAreTheDisplayListsBetweenHeadersAndTrailers) {
  const std::vector<uint8_t> end = {0x61, 0, 0, 0};
  std::vector<uint8_t> file = Page(end);
  const std::vector<uint8_t> second = Page({0x37, 0, 0, 0});
  file.insert(file.end(), second.begin(), second.end());
  // A command split over two records of one page.
  std::vector<uint8_t> third;
  PutRecord(&third, STREAM_PAGE_HEADER, {});
  // The 8-byte LINE_JOIN is split after its second byte, before its value at offset 4. Joined, the
  // value is 0x100 = 256, listed as 256/256. This page also has no trailer; the end of the file
  // closes it without an error.
  PutRecord(&third, STREAM_DISPLAY_LIST, {0x36, 2});
  PutRecord(&third, STREAM_DISPLAY_LIST, {0, 0, 0, 1, 0, 0});
  file.insert(file.end(), third.begin(), third.end());
  const JobDecoded job = JobDecode(file);
  EXPECT_FALSE(job.Bad());
  ASSERT_EQ(job.pages.size(), 3u);
  EXPECT_EQ(job.pages[1].commands[0].opcode, 0x37);
  ASSERT_EQ(job.pages[2].commands.size(), 1u);
  EXPECT_EQ(job.pages[2].commands[0].size, 8u);
  EXPECT_NE(List(file).text.find("LINE_JOIN          8  join miter miter 256/256"), std::string::npos);
}

// Rectangles whose coordinates lie far outside the page, as a job file may
// carry them: the host program's decode draws the page (its coordinates held
// to the picture's range on the way to sub-pixel units) at every resolution
// and writes its picture.
TEST_F(JobFileTest, RectanglesFarOutsideThePageAreDrawnWithoutWrapping) {
  OutputChannel* ch = &pdev_->channel;
  ASSERT_TRUE(StreamWritePageHeader(ch, pdev_->instance));
  ASSERT_NE(PdlBeginPage(ch, 496, 701, 600, 600), nullptr);
  ASSERT_NE(PdlRop(ch, 0xF0), nullptr);
  DeviceBrush solid{};
  ASSERT_NE(PdlBrush(ch, &solid), nullptr);
  // 2^30 still fits 32 bits, but the width of the second rectangle, 2^31, does not, nor does the
  // coordinate scaled by 4 for 2400 dpi. The third rectangle spans the whole 32-bit range below
  // the 701-row page, and the last lies wholly inside it.
  const int32_t far = 1 << 30;
  const RECTL rects[] = {{far, far, far + 100, far + 100},
                         {-far, -far, far, 600},
                         {INT32_MIN, 1200, INT32_MAX, INT32_MAX},
                         {100, 100, 200, 200}};
  for (const RECTL& r : rects) {
    ASSERT_NE(PdlRect(ch, &r, &r, kPdlOpFillAlternate), nullptr);
    ASSERT_NE(PdlRect(ch, &r, &r, kPdlOpStroke), nullptr);
  }
  ASSERT_NE(PdlEndPage(ch), nullptr);
  const std::vector<uint8_t> file = Finish();
  const std::string job = root_.path() + "/far-rectangles.job";
  {
    // The command takes a file name, so the job goes to disk, and it is closed before the command
    // reads it.
    FILE* f = std::fopen(job.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  // A 600 dpi page is drawn smaller, larger and at the extreme: at 1 dpi its 496 pixels of width
  // are less than one pixel of the picture.
  for (const char* dpi : {"150", "2400", "1"}) {
    SCOPED_TRACE(dpi);
    const std::string dir = root_.path() + "/pictures-" + dpi;
    std::string args[] = {"zelt-host", "decode", job, "--png", dir, "--dpi", dpi};
    // The command takes writable char pointers, so they point into the strings of args, which must
    // outlive the call. Argument 2, the file name, is the first one the command reads.
    char* argv[std::size(args)];
    for (size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    FILE* out = std::tmpfile();
    // The answer 0 means the listing met no bad data and the picture was written; huge coordinates
    // are not bad data. The listing itself goes to a temporary file and is not looked at.
    EXPECT_EQ(HostDecodeCommand(static_cast<int>(std::size(args)), argv, 2, out), 0);
    std::fclose(out);
    EXPECT_TRUE(std::filesystem::exists(dir + "/page-1.png")) << dir;
  }
}

}  // namespace
