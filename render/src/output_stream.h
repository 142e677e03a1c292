// The output stream of a device state: the page's display list, a chain of
// chunk buffers that the drawing commands are reserved in, and the record
// writers. Every byte of a job leaves through StreamWrite, which hands it to
// the bound spool filter in pieces of at most 4096 bytes.
//
// A record is an 8-byte header (type, three zero bytes, the little-endian
// length of the data) followed by its data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "render/src/filter_interface.h"

struct Pdev;
struct SettingsInstance;

// Record types.
constexpr uint8_t STREAM_PAGE_MARK = 0xF0;     // no data, after every page header
constexpr uint8_t STREAM_PAGE_TRAILER = 0xF1;  // the page trailer text
constexpr uint8_t STREAM_JOB_HEADER = 0xF3;    // the job header text and its extra PJL lines
constexpr uint8_t STREAM_PAGE_HEADER = 0xF4;   // the page header text
constexpr uint8_t STREAM_DISPLAY_LIST = 0xF5;  // the used bytes of one display-list chunk
constexpr uint8_t STREAM_DEVMODE = 0xF7;       // the job's devmode, public and private part

// The record header as it goes on the wire.
struct StreamRecordHeader {
  uint8_t type;
  uint8_t reserved[3];
  uint32_t length;  // little-endian: bytes of data after the header
};
static_assert(sizeof(StreamRecordHeader) == 8);
static_assert(offsetof(StreamRecordHeader, length) == 4);

// The largest piece one filter write receives.
constexpr uint32_t kStreamWritePiece = 4096;
// Chunks hold whole multiples of this many data bytes.
constexpr uint32_t kDisplayListUnit = 10240;
// Above this many buffered bytes a new chunk flushes the chain first.
constexpr uint32_t kDisplayListFlushThreshold = 0x100000;
// At most this many data bytes of freed chunks are kept for reuse: the
// chain of one flush (its threshold plus the largest pieces behind it).
constexpr uint32_t kDisplayListSpareBytes = 4 * kDisplayListFlushThreshold;

// One chunk of the display list. Its data bytes follow the header.
struct DisplayListChunk {
  DisplayListChunk* next;  // null at the end of the chain
  uint8_t* writePos;       // the first free data byte
  uint8_t* end;            // just past the last data byte
};
static_assert(sizeof(DisplayListChunk) == 24);

inline uint8_t* ChunkData(DisplayListChunk* chunk) { return reinterpret_cast<uint8_t*>(chunk + 1); }

// The chunk every display list starts in; never freed.
struct EmbeddedChunk {
  DisplayListChunk header;
  uint8_t data[kDisplayListUnit];
};
static_assert(offsetof(EmbeddedChunk, data) == sizeof(DisplayListChunk));

// The channel, embedded in the device state.
struct OutputChannel {
  HANDLE printer;          // the spooler printer handle
  Pdev* pdev;              // back pointer to the device state
  EmbeddedChunk first;
  DisplayListChunk* head;     // first chunk of the chain
  DisplayListChunk* current;  // the chunk the next command goes to
  uint32_t bytesBuffered;     // reserved since the last reset (a trim does not lower it)
  int32_t commandCount;       // commands reserved since the last reset
  uint32_t flushCount;        // display-list flushes that wrote records
  // Chunks given back by a flush, kept for the chunks of the next display
  // lists (linked by next, each with its own end); they are pool blocks and
  // go with the pool.
  DisplayListChunk* spare;
  uint32_t spareBytes;        // data bytes of the spare chunks
  HMODULE filterModule;       // the loaded spool filter DLL, or null
  FilterHandle filterHandle;  // the filter's handle of the document
  FilterWriteFn write;        // the filter's write function, or null
};

// Builds one text record in two passes: with size 0 and no buffer it stores
// the text's byte count in *outSize; with that size and a buffer it fills
// the buffer. A negative answer is a failure.
using StreamTextBuilder = int32_t (*)(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);

// Empties the display list into the embedded chunk; frees nothing.
void StreamResetDisplayList(OutputChannel* channel);
// n bytes reserved for one command in the current chunk, or null when the
// memory cannot be had or a flush before it fails. A request that would
// fill the rest of the chunk exactly opens a new one; a new chunk holds the
// request rounded up to whole 10240-byte units.
uint8_t* StreamAllocCommand(OutputChannel* channel, uint32_t n);
// After an encoder wrote fewer bytes than it reserved: the write position
// moves back to end rounded up to 4. An end outside the current chunk's
// used bytes is ignored. The counters stay.
void StreamTrimCommand(OutputChannel* channel, uint8_t* end);
// Where the display list stands before a command of several reservations,
// so that a command that cannot be completed can be given back whole.
struct StreamCommandMark {
  DisplayListChunk* chunk;  // the current chunk before the command
  uint8_t* writePos;        // its write position
  uint32_t bytesBuffered;
  int32_t commandCount;
  uint32_t flushCount;
};
StreamCommandMark StreamMarkCommand(const OutputChannel* channel);
// Gives back everything reserved since the mark: the chunks opened after it
// are freed (not kept: a command that could not be completed is a memory
// shortage) and the chunk, write position and counters are put back.
// FALSE (and nothing changed) when the display list was flushed since the
// mark, so part of the command has already left.
BOOL StreamWithdrawCommand(OutputChannel* channel, const StreamCommandMark& mark);
// Frees every chunk after the embedded one. Up to kDisplayListSpareBytes of
// them are kept in the channel instead, and a later chunk of the same size
// takes one of those rather than new memory, so that the pages of a job
// write into memory that is already mapped (and mostly still cached).
void StreamFreeChunks(OutputChannel* channel);
// Frees the spare chunks kept by StreamFreeChunks.
void StreamFreeSpareChunks(OutputChannel* channel);
// One STREAM_DISPLAY_LIST record per chunk, in chain order, each with the
// chunk's used bytes (also 0). Nothing
// while page 1 of a raw job is open. FALSE as soon as one write fails.
BOOL StreamWriteDisplayList(OutputChannel* channel);
// Nothing (TRUE) when nothing is buffered; otherwise the records are
// written and the chain is freed and reset whatever the write gave.
BOOL StreamFlushDisplayList(OutputChannel* channel);
// The only path to the filter. Once the output has failed it writes
// nothing and answers FALSE; a refused or short write sets the device
// state's output-failed flag and answers FALSE. Without a filter module or
// write function the bytes are consumed and the answer is TRUE.
BOOL StreamWrite(OutputChannel* channel, const void* bytes, uint32_t length);
// Bytes the application sends through escape PASSTHROUGH: the display list
// is flushed first, then the bytes go out without a header.
BOOL StreamWritePassthrough(OutputChannel* channel, const void* bytes, uint32_t length);
// One text record from a builder, header and text written in one call.
BOOL StreamWriteTemplateRecord(OutputChannel* channel, SettingsInstance* instance, uint8_t type,
                               StreamTextBuilder builder);
// The job header (0xF3), the page header (0xF4, then an empty page mark
// record) and the page trailer (0xF1) from the model's command templates.
BOOL StreamWriteJobHeader(OutputChannel* channel, SettingsInstance* instance);
BOOL StreamWritePageHeader(OutputChannel* channel, SettingsInstance* instance);
BOOL StreamWritePageTrailer(OutputChannel* channel, SettingsInstance* instance);
// An 8-byte record header of the type and length.
BOOL StreamWriteRecordHeader(OutputChannel* channel, uint8_t type, uint32_t length);
