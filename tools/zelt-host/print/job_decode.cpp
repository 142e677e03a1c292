/*
 * Takes a finished print job apart and lists what it holds. JobDecode first walks the file as
 * records of an eight-byte header and its data, collects the display list records of each page,
 * and then cuts each page's list into commands by the sizes PdlCommandSize reads. JobPrintListing
 * turns the result into text through PdlDescribeCommand, which relies on those sizes having been
 * checked, and HostDecodeCommand drives both and has the page pictures written when asked. The
 * decoded job holds offsets into the file's bytes, so the same bytes must be at hand when it is
 * printed. Damage ends the walk at the place where it is found, and what was decoded before it is
 * kept.
 */
#include "tools/zelt-host/print/job_decode.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/src/output_stream.h"
#include "render/src/pdl_format.h"
#include "settings/devmode/driver_devmode.h"
#include "tools/zelt-host/print/job_preview.h"

namespace {

// The text is cut at 511 characters, since vsnprintf keeps the last byte of the buffer for the
// terminating zero. Texts of unbounded length, such as a string's characters, are therefore
// appended by the callers and not formatted here.
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A type added here also needs a name in RecordName, or the listing calls it raw.
bool KnownRecordType(uint8_t type) {
  return type == STREAM_PAGE_MARK || type == STREAM_PAGE_TRAILER || type == STREAM_JOB_HEADER ||
         type == STREAM_PAGE_HEADER || type == STREAM_DISPLAY_LIST || type == STREAM_DEVMODE;
}

const char* RecordName(int type) {
  switch (type) {
    case STREAM_PAGE_MARK:
      return "page mark";
    case STREAM_PAGE_TRAILER:
      return "page trailer";
    case STREAM_JOB_HEADER:
      return "job header";
    case STREAM_PAGE_HEADER:
      return "page header";
    case STREAM_DISPLAY_LIST:
      return "display list";
    case STREAM_DEVMODE:
      return "devmode";
    default:
      return "raw";
  }
}

// A record header at `at`: a known type and three zero bytes.
bool LooksLikeHeader(std::span<const uint8_t> file, size_t at) {
  // The length test comes first and covers all eight bytes, so the reads behind it, and
  // WholeRecordAt's read of the size at offset 4, stay inside the file.
  return at + 8 <= file.size() && KnownRecordType(file[at]) && file[at + 1] == 0 && file[at + 2] == 0 &&
         file[at + 3] == 0;
}

// A header whose record also fits in the file.
bool WholeRecordAt(std::span<const uint8_t> file, size_t at) {
  // LooksLikeHeader has shown that eight bytes are there, so the subtraction cannot go below zero,
  // and no sum is formed that could wrap. In a file of 20 bytes a header at 4 leaves 8 bytes: a
  // size of 8 fits and 9 does not.
  return LooksLikeHeader(file, at) && PdlGet32(&file[at + 4]) <= file.size() - at - 8;
}

// The smallest size a command of the opcode can have, or 0 for an
// unknown opcode.
uint32_t MinimumSize(uint8_t opcode) {
  // PdlCommandSize takes the 0 for an unknown opcode as a refusal. The other values are above 0,
  // which is what moves FindCommands forward with each command.
  switch (opcode) {
    case PDL_RECT:
      return kPdlRectClipSize;
    case PDL_PATH_BEZIER:
    case PDL_PATH_LINES:
      return kPdlPathHeaderSize;
    case PDL_SPANS:
      return kPdlSpansHeaderSize;
    case PDL_IMAGE:
      return kPdlImageHeaderSize;
    case PDL_PEN:
      return 8;
    case PDL_ROP:
    case PDL_MIX:
    case PDL_LINE_PHASE:
    case PDL_LINE_CAP:
    case PDL_CLIP_OFF:
    case PDL_END_PAGE:
      return kPdlStateSize;
    case PDL_LINE_STYLE:
    case PDL_LINE_JOIN:
      return kPdlStateLongSize;
    case PDL_BRUSH:
      return kPdlBrushHeaderSize;
    case PDL_SELECT_FONT:
      return kPdlSelectFontHeaderSize;
    case PDL_DOWNLOAD_FONT:
      return kPdlDownloadFontHeaderSize;
    case PDL_GLYPH:
      return kPdlGlyphSize;
    case PDL_STRING:
      return kPdlStringHeaderSize;
    case PDL_GLYPH_BITMAP:
    case PDL_GLYPH_BITMAP2:
      return kPdlGlyphBitmapHeaderSize;
    case PDL_FONT_DATA:
      return kPdlFontDataHeaderSize;
    case PDL_GLYPH_RUN:
      return kPdlGlyphRunHeaderSize;
    case PDL_BEGIN_PAGE:
      return kPdlBeginPageSize;
    default:
      return 0;
  }
}

// Reads 16 bytes: four signed 32-bit numbers, so coordinates left of or above the origin come out
// negative.
std::string Rect(const uint8_t* at) {
  return Format("(%d, %d, %d, %d)", PdlGetS32(at), PdlGetS32(at + 4), PdlGetS32(at + 8), PdlGetS32(at + 12));
}

std::string Color(const uint8_t* rgb) { return Format("#%02X%02X%02X", rgb[0], rgb[1], rgb[2]); }

// The low three bits select the operation. Masking drops the flags that share the byte, such as
// the closed and several flags of a path, and keeps the index within the eight names.
const char* OperationName(uint8_t op) {
  static const char* const kNames[] = {"stroke", "fill alternate", "fill winding", "fill alternate + stroke",
                                       "fill winding + stroke", "clip", "reserved", "unknown"};
  return kNames[op & 7];
}

// Bytes of a zero-terminated name inside [at, end).
std::string Name(const uint8_t* at, const uint8_t* end) {
  std::string name;
  // A field filled to its last byte has no zero, so the end bounds the walk as well. Bytes outside
  // printable ASCII become question marks, so a damaged name cannot break up the listing.
  for (; at < end && *at != 0; ++at) name += (*at >= 0x20 && *at < 0x7F) ? static_cast<char>(*at) : '?';
  return name;
}

// Each 16-bit unit is encoded on its own: 0x00E9 gives the bytes C3 A9 and 0x20AC gives E2 82 AC.
// Control characters become question marks, which keeps a command on one line of the listing.
std::string Utf8(const uint8_t* units, uint32_t count) {
  std::string out;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = PdlGet16(units + 2 * i);
    if (c < 0x80) {
      out += (c >= 0x20 && c != 0x7F) ? static_cast<char>(c) : '?';
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Walks path point data; false when it runs past its bytes.
bool CountPath(const uint8_t* at, const uint8_t* end, uint32_t* subpaths, uint32_t* lines, uint32_t* beziers) {
  *subpaths = *lines = *beziers = 0;
  while (at < end) {
    // The bytes left are compared with the size needed before the pointer moves, so it does not
    // pass the end. The same holds for each segment below.
    if (end - at < static_cast<ptrdiff_t>(kPdlSubpathHeaderSize)) return false;
    const uint32_t segments = PdlGet32(at);
    at += kPdlSubpathHeaderSize;
    ++*subpaths;
    // The segment count comes from the file and may be huge. The loop still ends with the data,
    // because each turn either uses up bytes or returns false.
    for (uint32_t i = 0; i < segments; ++i) {
      if (end - at < 4) return false;
      const uint32_t kind = PdlGet32(at);
      const uint32_t bytes = kind == kPdlSegmentBezier ? kPdlBezierSegmentSize : kPdlLineSegmentSize;
      // Without a known kind the segment's length is unknown, so the walk cannot go on.
      if (kind != kPdlSegmentBezier && kind != kPdlSegmentLine) return false;
      if (end - at < static_cast<ptrdiff_t>(bytes)) return false;
      at += bytes;
      // The conditional picks which of the two counters to raise. On a false return the counters
      // hold what was found up to there.
      ++*(kind == kPdlSegmentBezier ? beziers : lines);
    }
  }
  return true;
}

std::string DescribePath(const uint8_t* c, uint32_t size) {
  const uint32_t words = PdlGet32(c + 24);
  // The point data ends where the word count says or at the command's end.
  const uint8_t* end = c + size;
  uint32_t subpaths = 0, lines = 0, beziers = 0;
  std::string text = Format("%s%s%s bounds %s words %u", OperationName(c[2]), (c[2] & kPdlPathClosed) ? " closed" : "",
                            (c[2] & kPdlPathSeveral) ? " several" : "", Rect(c + 8).c_str(), words);
  // Trailing zero padding is not a subpath: walk only the words' bytes.
  const uint64_t dataBytes = uint64_t{words - (words > 0 && (c[2] & kPdlPathSeveral) ? 1u : 0u)} * 4;
  // With the several flag set, one word of the count is left out: 10 words then give 9 * 4 = 36
  // bytes of point data. The product is 64 bits wide and cannot wrap. A count that claims more
  // than the command holds is ignored, and the walk runs to the command's end instead.
  if (dataBytes <= static_cast<uint64_t>(end - (c + kPdlPathHeaderSize))) end = c + kPdlPathHeaderSize + dataBytes;
  if (CountPath(c + kPdlPathHeaderSize, end, &subpaths, &lines, &beziers))
    text += Format(", %u subpaths, %u lines, %u beziers", subpaths, lines, beziers);
  else
    text += ", point data cut short";
  return text;
}

// A page's list as it lies in the file: bytes at increasing offsets of
// the list, where they are when they lie in one record, else gathered.
class ListReader {
 public:
  // The pieces are held by reference, so the vector must outlive the reader and stay unchanged
  // meanwhile.
  ListReader(std::span<const uint8_t> file, const std::vector<JobPiece>& pieces) : file_(file), pieces_(pieces) {}

  // n bytes from the list's offset at on (at no lower than the last call's),
  // or null when the pieces do not hold them.
  const uint8_t* At(size_t at, size_t n) {
    while (index_ < pieces_.size() && at - base_ >= pieces_[index_].length) base_ += pieces_[index_++].length;
    // The loop above has moved to the piece that holds the offset, passing over pieces of no
    // length. Running out of pieces means that the offset lies at or behind the list's end.
    if (index_ == pieces_.size() || !InFile(pieces_[index_])) return nullptr;
    const size_t inPiece = at - base_;
    // The usual case: the bytes lie together in one record, and the pointer goes straight into the
    // file without a copy.
    if (n <= pieces_[index_].length - inPiece) return file_.data() + pieces_[index_].at + inPiece;
    // The bytes straddle records and are joined here. With pieces of 10 and 20 bytes, 12 bytes
    // from offset 6 take 4 from the first and 8 from the start of the second. The result is good
    // only until a later call fills scratch_ again.
    scratch_.resize(n);
    size_t got = 0;
    for (size_t i = index_, from = inPiece; got < n && i < pieces_.size(); ++i, from = 0) {
      if (!InFile(pieces_[i])) return nullptr;
      const size_t k = std::min<size_t>(n - got, pieces_[i].length - from);
      std::memcpy(scratch_.data() + got, file_.data() + pieces_[i].at + from, k);
      got += k;
    }
    // Fewer bytes than asked for means that the pieces ended first.
    return got == n ? scratch_.data() : nullptr;
  }

 private:
  bool InFile(const JobPiece& piece) const {
    // The offset is tested before it is subtracted, so neither an offset past the file nor a large
    // length can wrap the comparison.
    return piece.at <= file_.size() && piece.length <= file_.size() - piece.at;
  }

  std::span<const uint8_t> file_;
  const std::vector<JobPiece>& pieces_;
  // Moves forward only, together with base_. That makes one pass over a list cheap, and it is why
  // a second pass needs a new reader.
  size_t index_ = 0;
  size_t base_ = 0;  // the list's offset of pieces_[index_]
  std::vector<uint8_t> scratch_;
};

// The commands of a page's list of `size` bytes; bytesAt(offset, n) gives
// n bytes of it.
template <class BytesAt>
void FindCommands(JobPage* p, size_t size, BytesAt bytesAt) {
  // Each command begins where the one before it ends, so the sizes are the only thing that leads
  // from one to the next.
  for (size_t offset = 0; offset < size;) {
    const size_t left = size - offset;
    // Only the first bytes are fetched, since the size is read from them. Near the end of the list
    // fewer are left, and asking for more would make a short last command look like missing data.
    const uint8_t* head = bytesAt(offset, std::min(left, kPdlCommandSizeBytes));
    uint32_t n = 0;
    std::string reason;
    if (head == nullptr) {
      reason = "the page's data is not in the file";
    } else if (PdlCommandSize(head, left, &n, &reason)) {
      // PdlCommandSize got the count of all bytes left and not just those fetched, so a command
      // recorded here lies whole within the list.
      p->commands.push_back({offset, head[0], n});
      offset += n;
      continue;
    }
    // Without a valid size the start of the next command is unknown, so the page ends at its first
    // error. The commands found before it stay listed.
    p->error = reason;
    p->errorOffset = offset;
    break;
  }
}

}  // namespace

// Tells how many leading bytes PdlDescribeCommand reads, so that a large command which straddles
// records need not be gathered whole. An image's text comes from its header alone, while a path's
// points or a string's characters need the full command, which is the default. When a description
// starts to read behind one of these headers, its case here must change with it.
uint32_t PdlDescribedSize(uint8_t opcode, uint32_t size) {
  uint32_t header = size;
  switch (opcode) {
    case PDL_IMAGE:
      header = kPdlImageHeaderSize;
      break;
    case PDL_SPANS:
      header = kPdlSpansHeaderSize;
      break;
    case PDL_BRUSH:
      header = kPdlBrushHeaderSize;
      break;
    case PDL_GLYPH:
      header = kPdlGlyphSize;
      break;
    case PDL_GLYPH_BITMAP:
    case PDL_GLYPH_BITMAP2:
      header = kPdlGlyphBitmapHeaderSize;
      break;
    case PDL_FONT_DATA:
      header = kPdlFontDataHeaderSize;
      break;
    case PDL_GLYPH_RUN:
      header = kPdlGlyphRunHeaderSize;
      break;
    default:
      break;
  }
  // The result does not exceed the command's own size, even for a caller whose size has not been
  // checked.
  return std::min(header, size);
}

// An error in one page is enough, even when the records of the file are whole. JobPrintListing
// turns this into its answer 2.
bool JobDecoded::Bad() const {
  if (!fileError.empty()) return true;
  for (const JobPage& page : pages)
    if (!page.error.empty()) return true;
  return false;
}

// Names the same opcodes for which MinimumSize gives a size. The two must stay in step, since
// PdlCommandSize and the listing print the name without a test for null.
const char* PdlOpcodeName(uint8_t opcode) {
  switch (opcode) {
    case PDL_RECT:
      return "RECT";
    case PDL_PATH_BEZIER:
      return "PATH_BEZIER";
    case PDL_PATH_LINES:
      return "PATH_LINES";
    case PDL_SPANS:
      return "SPANS";
    case PDL_IMAGE:
      return "IMAGE";
    case PDL_PEN:
      return "PEN";
    case PDL_ROP:
      return "ROP";
    case PDL_MIX:
      return "MIX";
    case PDL_LINE_STYLE:
      return "LINE_STYLE";
    case PDL_LINE_PHASE:
      return "LINE_PHASE";
    case PDL_LINE_CAP:
      return "LINE_CAP";
    case PDL_LINE_JOIN:
      return "LINE_JOIN";
    case PDL_CLIP_OFF:
      return "CLIP_OFF";
    case PDL_BRUSH:
      return "BRUSH";
    case PDL_SELECT_FONT:
      return "SELECT_FONT";
    case PDL_GLYPH:
      return "GLYPH";
    case PDL_STRING:
      return "STRING";
    case PDL_GLYPH_BITMAP:
      return "GLYPH_BITMAP";
    case PDL_FONT_DATA:
      return "FONT_DATA";
    case PDL_GLYPH_RUN:
      return "GLYPH_RUN";
    case PDL_DOWNLOAD_FONT:
      return "DOWNLOAD_FONT";
    case PDL_GLYPH_BITMAP2:
      return "GLYPH_BITMAP2";
    case PDL_BEGIN_PAGE:
      return "BEGIN_PAGE";
    case PDL_END_PAGE:
      return "END_PAGE";
    default:
      return nullptr;
  }
}

// Looks at no more than the opcode and the size field. On success the size is a multiple of 4, at
// least the opcode's minimum and at most the bytes available; on failure reason is set and size is
// left alone.
bool PdlCommandSize(const uint8_t* at, size_t available, uint32_t* size, std::string* reason) {
  if (available == 0) {
    *reason = "no bytes left for a command";
    return false;
  }
  const uint8_t opcode = at[0];
  const uint32_t minimum = MinimumSize(opcode);
  if (minimum == 0) {
    *reason = Format("unknown opcode 0x%02X", opcode);
    return false;
  }
  // Wider than the size fields, so that adding the brush header cannot wrap.
  uint64_t n = 0;
  // Stays 0 for commands of a fixed size, which have no size field to read.
  size_t fieldEnd = 0;  // bytes needed to read the size
  switch (opcode) {
    case PDL_ROP:
    case PDL_MIX:
    case PDL_LINE_PHASE:
    case PDL_LINE_CAP:
    case PDL_CLIP_OFF:
    case PDL_END_PAGE:
    case PDL_LINE_STYLE:
    case PDL_LINE_JOIN:
    case PDL_BEGIN_PAGE:
      n = minimum;
      break;
    case PDL_PEN:
      // A pen keeps its size in a single byte, right behind the opcode.
      fieldEnd = 2;
      if (available >= fieldEnd) n = at[1];
      break;
    case PDL_SELECT_FONT:
    case PDL_DOWNLOAD_FONT:
      // The font commands keep a 16-bit size at offset 14, so 16 bytes must be there before it can
      // be read.
      fieldEnd = 16;
      if (available >= fieldEnd) n = PdlGet16(at + 14);
      break;
    case PDL_BRUSH:
      // The brush stores the size of its pattern and not of the command, so the header is added: a
      // pattern of 32 bytes makes a command of 32 bytes plus the header. The sum can never fall
      // below the minimum.
      fieldEnd = 6;
      if (available >= fieldEnd) n = uint64_t{PdlGet16(at + 4)} + kPdlBrushHeaderSize;
      break;
    default:
      fieldEnd = 8;
      if (available >= fieldEnd) n = PdlGet32(at + 4);
      break;
  }
  const char* name = PdlOpcodeName(opcode);
  // This test comes before the one on the minimum. A size that could not be read is still 0 and
  // would otherwise be reported as too small instead of cut off.
  if (available < fieldEnd) {
    *reason = Format("%s runs past the end of the page's data (its size field needs %zu bytes, %zu left)", name,
                     fieldEnd, available);
    return false;
  }
  // Refuses a size of 0 too, which would keep the caller at the same offset forever.
  if (n < minimum) {
    *reason = Format("%s size %llu is below its header of %u bytes", name, static_cast<unsigned long long>(n), minimum);
    return false;
  }
  if (n % 4 != 0) {
    *reason = Format("%s size %llu is not a multiple of 4", name, static_cast<unsigned long long>(n));
    return false;
  }
  // The size is also compared with what is left, so callers can take the whole command from the
  // page's data.
  if (n > available) {
    *reason = Format("%s of %llu bytes runs past the end of the page's data (%zu bytes left)", name,
                     static_cast<unsigned long long>(n), available);
    return false;
  }
  *size = static_cast<uint32_t>(n);
  return true;
}

// Expects a size that PdlCommandSize accepted and at least PdlDescribedSize bytes at c, since the
// fields at fixed offsets are read without a test. The size is the command's full size even when
// only its header is at hand, because some texts derive counts from it.
std::string PdlDescribeCommand(const uint8_t* c, uint32_t size) {
  switch (c[0]) {
    case PDL_BEGIN_PAGE:
      return Format("%u x %u pixels at %u x %u dpi", PdlGet32(c + 4), PdlGet32(c + 8), PdlGet16(c + 12),
                    PdlGet16(c + 14));
    case PDL_END_PAGE:
    case PDL_CLIP_OFF:
      return "";
    case PDL_ROP:
      return Format("rop 0x%02X", c[1]);
    case PDL_MIX:
      return Format("background %s", c[1] == 2 ? "opaque" : c[1] == 1 ? "transparent" : "unknown");
    case PDL_LINE_STYLE:
      return Format("width %d dash 0x%08X scale %u", PdlGetS16(c + 2), PdlGet32(c + 4), c[1]);
    case PDL_LINE_PHASE:
      return Format("phase %u", c[1]);
    case PDL_LINE_CAP:
      return Format("cap %s", c[1] == 1 ? "butt" : c[1] == 2 ? "square" : "round");
    case PDL_LINE_JOIN:
      // The miter limit is printed as stored, in 256ths: 2560/256 stands for a limit of 10.
      return Format("join %s miter %d/256", c[1] == 1 ? "bevel" : c[1] == 2 ? "miter" : "round", PdlGetS32(c + 4));
    case PDL_PEN: {
      std::string text = Format("flags 0x%02X foreground %s", c[2], Color(c + 4).c_str());
      // The optional colours follow the foreground without gaps. With a background the stroke
      // colour is at offset 10; without one it moves up to 7.
      uint32_t at = 7;
      // A flag may promise a colour for which the command has no room, so each optional colour is
      // also checked against the size.
      if ((c[2] & kPdlPenBackground) && at + 3 <= size) {
        text += " background " + Color(c + at);
        at += 3;
      }
      if ((c[2] & kPdlPenStroke) && at + 3 <= size) text += " stroke " + Color(c + at);
      return text;
    }
    case PDL_BRUSH:
      return Format("flags 0x%02X cell %u pattern %u bytes", c[1], c[2], PdlGet16(c + 4));
    case PDL_RECT:
      // The longer form carries a second rectangle at offset 24. The short one ends before it, so
      // the size decides how much may be read.
      if (size >= kPdlRectFillSize)
        return Format("%s %s %s", OperationName(c[2]), Rect(c + 8).c_str(), Rect(c + 24).c_str());
      return Format("%s %s", OperationName(c[2]), Rect(c + 8).c_str());
    case PDL_PATH_BEZIER:
    case PDL_PATH_LINES:
      return DescribePath(c, size);
    case PDL_SPANS: {
      // A span takes 12 bytes in the wide form and 6 otherwise. The division drops the padding
      // that brings a command to a multiple of 4: three narrow spans fill 18 bytes, and 20 bytes
      // of data still give 3.
      const uint32_t each = (c[2] & kPdlSpansWide) ? 12 : 6;
      return Format("part 0x%02X bounds %s %u spans", c[2], Rect(c + 8).c_str(), (size - kPdlSpansHeaderSize) / each);
    }
    case PDL_IMAGE:
      return Format("format %02X %02X %02X bounds %s source (%d, %d) %u x %u rows destination (%d, %d) %d x %d",
                    c[1], c[2], c[3], Rect(c + 8).c_str(), PdlGetS32(c + 24), PdlGetS32(c + 28), PdlGet32(c + 32),
                    PdlGet32(c + 36), PdlGetS32(c + 40), PdlGetS32(c + 44), PdlGetS32(c + 48), PdlGetS32(c + 52));
    case PDL_SELECT_FONT:
    case PDL_DOWNLOAD_FONT: {
      // Both font commands share their 16-bit fields. They differ in where the name starts and in
      // the charset and pitch bytes, which the download form has one byte earlier.
      const bool download = c[0] == PDL_DOWNLOAD_FONT;
      const uint32_t nameAt = download ? kPdlDownloadFontNameOffset : kPdlSelectFontNameOffset;
      return Format("\"%s\" charset %u pitch 0x%02X flags 0x%04X weight %u escapement %u sizes %u %u extras %u %u",
                    Name(c + nameAt, c + size).c_str(), download ? c[1] : c[2], download ? c[2] : c[3],
                    PdlGet16(c + 4), PdlGet16(c + 6), PdlGet16(c + 8), PdlGet16(c + 10), PdlGet16(c + 12),
                    PdlGet16(c + 20), PdlGet16(c + 22));
    }
    case PDL_GLYPH:
      // The text of the inner Format is a temporary that lives until the outer call has returned,
      // so its c_str() may be handed on.
      return Format("code 0x%04X at (%d, %d) bounds %s%s", PdlGet16(c + 32), PdlGetS32(c + 24), PdlGetS32(c + 28),
                    Rect(c + 8).c_str(), (c[2] & 1) ? Format(" outline %u bytes", size - kPdlGlyphSize).c_str() : "");
    case PDL_STRING: {
      const uint32_t count = PdlGet16(c + 32);
      // Counted in 16-bit units, the size of both an advance and a character.
      const uint32_t room = (size - kPdlStringHeaderSize) / 2;
      // One advance per character, or one for the whole string.
      const uint32_t advances = (c[2] & 0x80) ? count : 1;
      std::string text = Format("%u characters at (%d, %d) bounds %s", count, PdlGetS32(c + 24), PdlGetS32(c + 28),
                                Rect(c + 8).c_str());
      // The advances stand before the characters. Five characters with an advance each need 10
      // units, and with one shared advance 6. The count comes from the file, so it is held against
      // the room before the characters are read.
      if (uint64_t{advances} + count <= room)
        text += " \"" + Utf8(c + kPdlStringHeaderSize + 2 * advances, count) + "\"";
      else
        text += " characters run past the command";
      return text;
    }
    case PDL_GLYPH_BITMAP:
    case PDL_GLYPH_BITMAP2:
      return Format("code 0x%04X flags 0x%02X pen (%d, %d) bitmap (%d, %d) %u x %u data %u bytes encoding %u",
                    PdlGet16(c + 60), c[2], PdlGetS32(c + 24), PdlGetS32(c + 28), PdlGetS32(c + 36),
                    PdlGetS32(c + 40), PdlGet32(c + 44), PdlGet32(c + 48), PdlGet32(c + 52), c[62]);
    case PDL_FONT_DATA:
      return Format("code 0x%04X %u x %u data %u bytes encoding %u", PdlGet16(c + 24), PdlGet32(c + 12),
                    PdlGet32(c + 16), PdlGet32(c + 8), c[26]);
    case PDL_GLYPH_RUN:
      return Format("%u glyphs at (%d, %d) flags 0x%02X bounds %s", PdlGet16(c + 32), PdlGetS32(c + 24),
                    PdlGetS32(c + 28), c[2], Rect(c + 8).c_str());
    default:
      return "";
  }
}

// Splits passed-through or header bytes at each 0x0A and shows bytes outside printable ASCII in
// hexadecimal. The bytes 41 0D 0A 42 give the lines "A<0D0A>" and "B". JobDescribePjlLine counts
// on this form of the line end.
std::vector<std::string> JobTextLines(const uint8_t* text, size_t length) {
  std::vector<std::string> lines;
  std::string line;
  std::string control;
  // A run of unprintable bytes is collected and put into one pair of angle brackets, which is why
  // the flush waits until the run ends.
  const auto endControl = [&] {
    if (!control.empty()) line += "<" + control + ">";
    control.clear();
  };
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = text[i];
    if (b >= 0x20 && b < 0x7F) {
      endControl();
      line += static_cast<char>(b);
    } else {
      control += Format("%02X", b);
    }
    // The newline is already in the run at this point, so the line ends with its own marker before
    // it is stored.
    if (b == 0x0A) {
      endControl();
      lines.push_back(line);
      line.clear();
    }
  }
  // Text without a final newline still gives a last line, including an unprintable run left open
  // at the end.
  endControl();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

JobDecoded JobDecode(std::span<const uint8_t> file, JobLists lists) {
  JobDecoded job;
  // The page that display list records are added to, or null between pages. A page may be spread
  // over several records.
  JobPage* page = nullptr;
  int pageHeaders = 0;  // pages are numbered by their headers when there are any
  size_t at = 0;
  while (at < file.size()) {
    // A known header whose data runs past the file ends the walk, because nothing tells where a
    // next record would begin. This happens only at the start of the file or right behind a
    // record, since the scan over raw bytes below stops at whole records alone.
    if (LooksLikeHeader(file, at) && !WholeRecordAt(file, at)) {
      job.fileError = Format("%s record of %u bytes at offset %zu runs past the end of the file (%zu bytes left)",
                             RecordName(file[at]), PdlGet32(&file[at + 4]), at, file.size() - at - 8);
      job.fileErrorOffset = at;
      break;
    }
    if (!LooksLikeHeader(file, at)) {
      // Bytes passed through: up to the next whole record.
      size_t end = at + 1;
      while (end < file.size() && !WholeRecordAt(file, end)) ++end;
      // Type -1 marks raw bytes. Their offset is that of the first byte itself, and the length
      // counts all of them, as there is no header to pass over.
      job.records.push_back({at, -1, static_cast<uint32_t>(end - at)});
      at = end;
      continue;
    }
    const uint8_t type = file[at];
    const uint32_t length = PdlGet32(&file[at + 4]);
    job.records.push_back({at, type, length});
    // The first list record after a page boundary opens a page. A page header without a list makes
    // no entry but still counts in the numbering, so if only the second of two headers is followed
    // by a list, that page is numbered 2.
    if (type == STREAM_DISPLAY_LIST) {
      if (page == nullptr) {
        // A first page the application wrote raw has a header but no list.
        const int number = pageHeaders > 0 ? pageHeaders : static_cast<int>(job.pages.size()) + 1;
        job.pages.push_back(JobPage{number, {}, {}, {}, 0, {}, 0});
        // The pointer into the vector holds only until the vector grows. It grows just when page
        // is null, so no pointer in use is left dangling.
        page = &job.pages.back();
      }
      // The piece skips the eight header bytes, so the pieces put one behind the other form the
      // list itself.
      page->pieces.push_back({at + 8, length});
      page->listSize += length;
    } else if (type == STREAM_PAGE_TRAILER || type == STREAM_PAGE_HEADER) {
      // Either record ends the page, so a job that has only headers or only trailers is split as
      // well.
      page = nullptr;
      if (type == STREAM_PAGE_HEADER) ++pageHeaders;
    }
    // WholeRecordAt has shown that the record fits, so this lands at most on the file's end.
    at += 8 + size_t{length};
  }
  // Commands are cut only once a page's pieces are complete, because one command may begin in one
  // record and end in the next.
  for (JobPage& p : job.pages) {
    // In this mode the list member stays empty and the commands are read through the pieces.
    // JobPrintListing tells the two modes apart by the size of that member.
    if (lists == JobLists::InFile) {
      ListReader reader(file, p.pieces);
      FindCommands(&p, p.listSize, [&](size_t offset, size_t n) { return reader.At(offset, n); });
      continue;
    }
    p.list.reserve(p.listSize);
    for (const JobPiece& piece : p.pieces)
      p.list.insert(p.list.end(), file.data() + piece.at, file.data() + piece.at + piece.length);
    // The copied list is one block, so the number of bytes asked for does not matter; FindCommands
    // keeps its requests within the list.
    FindCommands(&p, p.list.size(), [&](size_t offset, size_t) { return p.list.data() + offset; });
  }
  return job;
}

namespace {

// Prints the public part and then the header of the private part, each only if it is there in
// full. A short record gets a line saying so and does not count as an error.
void PrintDevmode(const uint8_t* dm, uint32_t length, FILE* out) {
  constexpr uint32_t kPublic = kDevmodePublicSize;
  // Everything up to the private part is read at fixed offsets, so this one test stands for all of
  // those reads.
  if (length < kPublic) {
    std::fprintf(out, "    only %u bytes: no whole public part\n", length);
    return;
  }
  std::string device;
  // The name has room for 32 units and needs no terminating zero when it fills them. The form name
  // at offset 102 is read by the same rule.
  for (int i = 0; i < 32 && PdlGet16(dm + 2 * i) != 0; ++i) device += Utf8(dm + 2 * i, 1);
  std::string form;
  for (int i = 0; i < 32 && PdlGet16(dm + 102 + 2 * i) != 0; ++i) form += Utf8(dm + 102 + 2 * i, 1);
  std::fprintf(out, "    dmDeviceName \"%s\" dmSpecVersion 0x%04X dmDriverVersion 0x%04X dmSize %u dmDriverExtra %u\n",
               device.c_str(), PdlGet16(dm + 64), PdlGet16(dm + 66), PdlGet16(dm + 68), PdlGet16(dm + 70));
  std::fprintf(out,
               "    dmFields 0x%08X dmOrientation %d dmPaperSize %d dmPaperLength %d dmPaperWidth %d dmScale %d"
               " dmCopies %d\n",
               PdlGet32(dm + 72), PdlGetS16(dm + 76), PdlGetS16(dm + 78), PdlGetS16(dm + 80), PdlGetS16(dm + 82),
               PdlGetS16(dm + 84), PdlGetS16(dm + 86));
  std::fprintf(out,
               "    dmDefaultSource %d dmPrintQuality %d dmColor %d dmDuplex %d dmYResolution %d dmTTOption %d"
               " dmCollate %d dmFormName \"%s\"\n",
               PdlGetS16(dm + 88), PdlGetS16(dm + 90), PdlGetS16(dm + 92), PdlGetS16(dm + 94), PdlGetS16(dm + 96),
               PdlGetS16(dm + 98), PdlGetS16(dm + 100), form.c_str());
  const uint8_t* priv = dm + kPublic;
  const uint32_t privLength = length - kPublic;
  // The private part must reach the end of its data version field before its header is printed.
  if (privLength < kPrivDataVersion + 4) {
    std::fprintf(out, "    private part of %u bytes: no whole header\n", privLength);
    return;
  }
  // Each text gets the end of its own field as a limit, so one without a terminating zero does not
  // run on into the next.
  std::fprintf(out, "    private signature \"%s\" ini \"%s\" versions \"%s\" \"%s\"\n",
               Name(priv + kPrivSignature, priv + kPrivSignature + 4).c_str(),
               Name(priv + kPrivIniName, priv + kPrivIniName + kPrivNameFieldSize).c_str(),
               Name(priv + kPrivVersion1, priv + kPrivVersion1 + kPrivNameFieldSize).c_str(),
               Name(priv + kPrivVersion2, priv + kPrivVersion2 + kPrivNameFieldSize).c_str());
  std::fprintf(out, "    private model %d size %d data version %d\n", PdlGetS32(priv + kPrivModelId),
               PdlGetS32(priv + kPrivSize), PdlGetS32(priv + kPrivDataVersion));
}

}  // namespace

namespace {

// The PJL settings the sample printer's command templates send, and what
// each tells the printer.
constexpr struct {
  // Compared as a whole and with regard to case, as it stands between SET and the equals sign.
  const char* keyword;
  const char* meaning;
} kPjlSettings[] = {
    {"QTY", "copies"},
    {"RESOLUTION", "resolution (dpi)"},
    {"RENDERMODE", "colour mode"},
    {"DUPLEX", "both sides"},
    {"OUTBIN", "output bin"},
    {"NUP", "pages on each sheet"},
    {"NUPPAGES", "pages on each sheet, how many"},
    {"ORIENTATION", "orientation"},
    {"WATERMARK", "watermark"},
    {"WATERMARKTEXT", "watermark text"},
    {"WATERMARKSIZE", "watermark font size (points)"},
    {"WATERMARKDENSITY", "watermark density (%)"},
    {"WATERMARKANGLE", "watermark angle (degrees)"},
    {"WATERMARKPOSITION", "watermark position"},
    {"WATERMARKREPEAT", "watermark repeated over the page"},
    {"WATERMARKFONTSTYLE", "watermark font style"},
    {"WATERMARKFRAME", "watermark frame"},
    {"WATERMARKCOLOR", "watermark colour"},
    {"COVER", "cover sheet"},
    {"USERCODE", "user code"},
    {"USERID", "user id"},
    {"OWNER", "owner"},
    {"AUTHUSER", "authentication user name"},
    {"PAPER", "paper"},
    {"MEDIASOURCE", "tray"},
    {"MEDIATYPE", "media type"},
};

}  // namespace

// Takes a line as JobTextLines gives it: "@PJL SET QTY=3<0D0A>" becomes "copies: 3". The answer is
// empty for other commands, for a line without an equals sign and for keywords the table does not
// have.
std::string JobDescribePjlLine(const std::string& line) {
  static const std::string kSet = "@PJL SET ";
  if (line.rfind(kSet, 0) != 0) return "";
  // The first equals sign ends the keyword, so further ones, as in a watermark's text, stay in the
  // value.
  const size_t equals = line.find('=', kSet.size());
  if (equals == std::string::npos) return "";
  const std::string keyword = line.substr(kSet.size(), equals - kSet.size());
  std::string value = line.substr(equals + 1);
  // The line's end and the quotes around a text.
  for (const char* end : {"<0D0A>", "<0A>"}) {
    const std::string tail(end);
    if (value.size() >= tail.size() && value.compare(value.size() - tail.size(), tail.size(), tail) == 0) {
      value.erase(value.size() - tail.size());
      break;
    }
  }
  // Quotes are removed only as a pair. The size test keeps a single quote character from counting
  // as both of them.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  // The whole keyword must match, so NUP and NUPPAGES do not get in each other's way whatever
  // their order.
  for (const auto& setting : kPjlSettings)
    if (keyword == setting.keyword) return std::string(setting.meaning) + ": " + value;
  return "";
}

// Lines of passed-through bytes the listing shows.
constexpr size_t kRawLinesShown = 8;

// Needs the bytes the job was decoded from, since the records refer to them by offset. The records
// come first in file order and the pages with their commands after them; the answer is 2 when any
// error was found, else 0.
int JobPrintListing(std::span<const uint8_t> file, const JobDecoded& job, FILE* out) {
  for (const JobRecordInfo& r : job.records) {
    if (r.type < 0) {
      std::fprintf(out, "%08zx raw %u bytes\n", r.offset, r.length);
      // The bytes themselves as text, the first lines of them.
      const std::vector<std::string> lines = JobTextLines(file.data() + r.offset, r.length);
      for (size_t i = 0; i < lines.size() && i < kRawLinesShown; ++i) std::fprintf(out, "    %s\n", lines[i].c_str());
      // A raw stretch can be a whole job in another language, so only its first lines are shown
      // and the rest are counted.
      if (lines.size() > kRawLinesShown) std::fprintf(out, "    ... %zu more lines\n", lines.size() - kRawLinesShown);
      continue;
    }
    std::fprintf(out, "%08zx %02X %s, %u bytes\n", r.offset, r.type, RecordName(r.type), r.length);
    const uint8_t* data = file.data() + r.offset + 8;
    // These records hold text. A display list record gets just its heading here, as its commands
    // are listed by page further down.
    if (r.type == STREAM_JOB_HEADER || r.type == STREAM_PAGE_HEADER || r.type == STREAM_PAGE_TRAILER) {
      for (const std::string& line : JobTextLines(data, r.length)) {
        std::fprintf(out, "    %s\n", line.c_str());
        const std::string meaning = JobDescribePjlLine(line);
        if (!meaning.empty()) std::fprintf(out, "      = %s\n", meaning.c_str());
      }
    } else if (r.type == STREAM_DEVMODE) {
      PrintDevmode(data, r.length, out);
    }
  }
  if (!job.fileError.empty()) std::fprintf(out, "error at offset %zu: %s\n", job.fileErrorOffset, job.fileError.c_str());
  for (const JobPage& page : job.pages) {
    std::fprintf(out, "page %d: display list of %zu bytes, %zu commands\n", page.number, page.listSize,
                 page.commands.size());
    // A list left in the file: each command's bytes where they lie, or,
    // when it straddles records, the bytes its line shows gathered.
    const bool copied = page.list.size() == page.listSize;
    // One reader for each page, because it only moves forward. The commands are stored at rising
    // offsets, which suits it.
    ListReader reader(file, page.pieces);
    for (const PdlCommandView& c : page.commands) {
      // Used only for the bytes to fetch. The description below is still given the full size, from
      // which it works out counts such as the number of spans.
      const uint32_t shown = copied ? c.size : PdlDescribedSize(c.opcode, c.size);
      const uint8_t* bytes = copied ? page.list.data() + c.offset : reader.At(c.offset, shown);
      // The offset counts from the start of the page's list and not of the file, unlike the
      // offsets of the records above. The name cannot be null, since only commands with a known
      // opcode are stored.
      std::fprintf(out, "  %06zx %-13s %6u  %s\n", c.offset, PdlOpcodeName(c.opcode), c.size,
                   bytes != nullptr ? PdlDescribeCommand(bytes, c.size).c_str() : "(not in the file)");
    }
    if (!page.error.empty())
      std::fprintf(out, "  error at offset %zu of page %d: %s\n", page.errorOffset, page.number, page.error.c_str());
  }
  return job.Bad() ? 2 : 0;
}

// The answer is 0 for a job decoded without errors, 1 when the file cannot be read or the pictures
// are not written, and 2 for wrong arguments or a job with errors.
int HostDecodeCommand(int argc, char** argv, int first, FILE* out) {
  std::string path;
  std::string pngDir;
  int dpi = 150;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option needs a value behind it. As the last argument it fails this test and ends at the
    // usage text, since a name that starts with two dashes is not taken as the file.
    if (arg == "--png" && i + 1 < argc) {
      pngDir = argv[++i];
    } else if (arg == "--dpi" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // Text behind the number, as in "150x", leaves end before the closing zero. An empty
      // argument gives 0 and a number too large for long gives its limit, so the range test
      // catches both.
      if (end == nullptr || *end != 0 || value < 1 || value > 2400) {
        std::fprintf(stderr, "zelt-host decode: --dpi takes a number from 1 to 2400\n");
        return 2;
      }
      dpi = static_cast<int>(value);
    } else if (path.empty() && arg.rfind("--", 0) != 0) {
      path = arg;
    } else {
      std::fprintf(stderr, "usage: zelt-host decode FILE [--png DIR] [--dpi N]\n");
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: zelt-host decode FILE [--png DIR] [--dpi N]\n");
    return 2;
  }
  // Cleared first so that the message cannot show an older failure. If opening sets no code, the
  // message falls back to EIO.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zelt-host decode: cannot read %s: %s\n", path.c_str(), std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  // The whole file is kept in memory, because the listing goes back to its bytes by offset after
  // decoding.
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const JobDecoded job = JobDecode(file);
  const int rc = JobPrintListing(file, job, out);
  // The pictures are tried even for a job with errors, after its listing is out. Failing to write
  // them gives 1 in place of the listing's answer.
  if (!pngDir.empty() && !JobWritePagePictures(job, pngDir, dpi, stderr)) return 1;
  return rc;
}
