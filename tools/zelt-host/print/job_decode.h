// The job decoder: reads a job file as the spool filter received it, lists
// its records (job header, devmode, page headers and marks, display-list
// chunks, page trailers, bytes passed through), and each page's display
// list command by command. Bad data ends a listing with its offset and the
// reason; nothing is read past the data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// One record of the file, or a run of bytes that forms no record header
// (type -1: written through escape PASSTHROUGH).
struct JobRecordInfo {
  size_t offset;
  int type;
  uint32_t length;  // data bytes after the 8-byte header; raw: the run's bytes
};

// One command of a page's display list: where it starts in the page's
// list and its size.
struct PdlCommandView {
  size_t offset;
  uint8_t opcode;
  uint32_t size;
};

// Where a display-list record's data lies in the file.
struct JobPiece {
  size_t at;
  uint32_t length;
};

// A page's display list: its display-list records concatenated (a command
// may straddle two records) and the commands found in it. error is empty
// when the list was read to its end, else the reason it stopped at
// errorOffset. pieces are the records in order; list holds their bytes
// unless the decode left them in the file.
struct JobPage {
  int number;
  std::vector<uint8_t> list;
  std::vector<PdlCommandView> commands;
  std::string error;
  size_t errorOffset = 0;
  std::vector<JobPiece> pieces;
  size_t listSize = 0;  // the bytes of all pieces
};

struct JobDecoded {
  std::vector<JobRecordInfo> records;
  std::vector<JobPage> pages;
  std::string fileError;  // a record running past the end of the file
  size_t fileErrorOffset = 0;
  bool Bad() const;
};

// Whether a decode copies each page's list (JobPage::list) or leaves it in
// the file, where only the listing of the same bytes reads it.
enum class JobLists { Copied, InFile };

// Splits a job file into records and pages and each page into commands.
// The bytes may be the file mapped: each page's list is its own copy, or,
// with JobLists::InFile, not copied at all (a banded job is hundreds of
// megabytes, and its commands straddle its records).
JobDecoded JobDecode(std::span<const uint8_t> file, JobLists lists = JobLists::Copied);

// The most bytes of a command PdlCommandSize reads.
constexpr size_t kPdlCommandSizeBytes = 16;

// The size of the command at `at` with `available` bytes of the page left:
// fixed for the state and page commands, byte 1 for PDL_PEN, the 16-bit
// value at 14 for the font commands, the 16-bit pattern length at 4 plus 8
// for PDL_BRUSH, else the 32-bit value at 4. False with the reason for an
// unknown opcode, too few bytes for the size field, a size below the
// command's header or not a multiple of 4, or a command running past the
// data.
bool PdlCommandSize(const uint8_t* at, size_t available, uint32_t* size, std::string* reason);
// "RECT", "PEN" ... or null for an unknown opcode.
const char* PdlOpcodeName(uint8_t opcode);
// One line of a command's main fields (without its offset, name and size).
std::string PdlDescribeCommand(const uint8_t* command, uint32_t size);
// How many of a command's first bytes PdlDescribeCommand reads (it is
// given the command's whole size all the same): the header of the
// commands it describes by their header alone, else all of them.
uint32_t PdlDescribedSize(uint8_t opcode, uint32_t size);
// Text as lines: printable bytes as they are, every other run of bytes as
// <hex>, a line ending after each line feed.
std::vector<std::string> JobTextLines(const uint8_t* text, size_t length);

// What a "@PJL SET KEYWORD=VALUE" line of the sample printer's job and page
// headers tells the printer, as "copies: 2" or "watermark text: DRAFT";
// empty for any other line. line is as JobTextLines gives it (control
// bytes as <hex>).
std::string JobDescribePjlLine(const std::string& line);

// Prints the listing of a decoded file (file: the bytes decoded). 0, or 2
// when the file or a page held bad data.
int JobPrintListing(std::span<const uint8_t> file, const JobDecoded& job, FILE* out);

// zelt-host decode FILE [--png DIR] [--dpi N]: the listing, and with a
// folder a picture of each page (page-N.png). 0, 1 when the file cannot be
// read or a picture cannot be written, 2 for bad data or bad arguments.
int HostDecodeCommand(int argc, char** argv, int first, FILE* out);
