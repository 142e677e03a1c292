/*
 * Collects display-list commands for an output channel in a chain of chunks and sends them, along
 * with job and page records, to the channel's filter module. StreamResetDisplayList must set up
 * the chain before the first command is reserved. Reservations go to the end of the chain, and a
 * flush writes the chunks in order, keeps or frees the added ones and starts again with the chunk
 * built into the channel. A record is an 8-byte header followed by its data. Once a write fails, a
 * flag on the Pdev makes StreamWrite refuse further output.
 */
#include "render/src/output_stream.h"

#include <cstring>

#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pjl_text.h"

namespace {

PdevPool* PoolOf(const OutputChannel* channel) { return channel->pdev != nullptr ? channel->pdev->pool : nullptr; }

// Page 1 of a job whose first page the application writes itself.
bool InRawFirstPage(const OutputChannel* channel) {
  const Pdev* pdev = channel->pdev;
  return pdev != nullptr && pdev->rawFirstPage != 0 && pdev->pageCount == 1;
}

// Eight bytes: the type, three zeros, then the length with its lowest byte first. A length of
// 0x1234 is stored as 34 12 00 00. Writing it byte by byte makes the result independent of the
// machine's byte order.
void PutHeader(uint8_t* out, uint8_t type, uint32_t length) {
  out[0] = type;
  out[1] = out[2] = out[3] = 0;
  out[4] = static_cast<uint8_t>(length);
  out[5] = static_cast<uint8_t>(length >> 8);
  out[6] = static_cast<uint8_t>(length >> 16);
  out[7] = static_cast<uint8_t>(length >> 24);
}

// A kept chunk of exactly this many data bytes, unlinked, or null.
DisplayListChunk* TakeSpare(OutputChannel* channel, uint64_t dataBytes) {
  // Walks the links rather than the chunks, so the first spare is unlinked in the same way as a
  // later one.
  for (DisplayListChunk** link = &channel->spare; *link != nullptr; link = &(*link)->next) {
    DisplayListChunk* chunk = *link;
    if (static_cast<uint64_t>(chunk->end - ChunkData(chunk)) != dataBytes) continue;
    *link = chunk->next;
    channel->spareBytes -= static_cast<uint32_t>(dataBytes);
    return chunk;
  }
  return nullptr;
}

// A chunk that left the chain: kept while the spares stay within their
// bound, else freed.
void GiveBack(OutputChannel* channel, DisplayListChunk* chunk) {
  const uint64_t bytes = static_cast<uint64_t>(chunk->end - ChunkData(chunk));
  // The sum is taken in 64 bits so that it cannot wrap and slip under the bound.
  if (uint64_t{channel->spareBytes} + bytes > kDisplayListSpareBytes) {
    PdevPoolFree(PoolOf(channel), chunk);
    return;
  }
  chunk->next = channel->spare;
  chunk->writePos = ChunkData(chunk);
  channel->spare = chunk;
  channel->spareBytes += static_cast<uint32_t>(bytes);
}

}  // namespace

// Makes the built-in chunk the whole chain again. Chunks still linked behind it would be lost, so
// they have to be released with StreamFreeChunks first.
void StreamResetDisplayList(OutputChannel* channel) {
  DisplayListChunk* first = &channel->first.header;
  first->next = nullptr;
  first->writePos = channel->first.data;
  first->end = channel->first.data + kDisplayListUnit;
  channel->head = first;
  channel->current = first;
  channel->bytesBuffered = 0;
  channel->commandCount = 0;
}

namespace {

// A new chunk for a request of n bytes: a kept one of the size, else one
// from the pool; null when the memory cannot be had.
DisplayListChunk* NewChunk(OutputChannel* channel, uint32_t n) {
  // Rounds up to whole units, with at least one: a request one byte over a unit gets two. Uniform
  // sizes also make an exact match among the spares more likely.
  const uint64_t units = n == 0 ? 1 : (uint64_t{n} + kDisplayListUnit - 1) / kDisplayListUnit;
  const uint64_t dataBytes = units * kDisplayListUnit;
  // The pool takes a 32-bit size, so a request that would no longer fit with its chunk header is
  // refused instead of being cut.
  if (dataBytes > UINT32_MAX - sizeof(DisplayListChunk)) return nullptr;
  DisplayListChunk* fresh = TakeSpare(channel, dataBytes);
  if (fresh == nullptr)
    fresh = static_cast<DisplayListChunk*>(
        PdevPoolAlloc(PoolOf(channel), static_cast<uint32_t>(dataBytes + sizeof(DisplayListChunk))));
  if (fresh == nullptr) return nullptr;
  fresh->next = nullptr;
  fresh->writePos = ChunkData(fresh);
  fresh->end = ChunkData(fresh) + dataBytes;
  return fresh;
}

// n bytes at the end of the chain, in the current chunk or in fresh (which
// goes to the end of the chain).
uint8_t* Reserve(OutputChannel* channel, uint32_t n, DisplayListChunk* fresh) {
  // The chunk is linked before it becomes current, as the old current chunk holds the end of the
  // chain.
  if (fresh != nullptr) {
    channel->current->next = fresh;
    channel->current = fresh;
  }
  DisplayListChunk* chunk = channel->current;
  uint8_t* reserved = chunk->writePos;
  chunk->writePos += n;
  channel->bytesBuffered += n;
  channel->commandCount += 1;
  return reserved;
}

// A command that would fill the rest of the chunk exactly does not fit.
bool Fits(const OutputChannel* channel, uint32_t n) {
  return static_cast<size_t>(channel->current->end - channel->current->writePos) > n;
}

}  // namespace

// Returns room for n bytes in one piece, or null when the flush fails or no memory is left. The
// flush comes only when the current chunk is full and more than the threshold waits. It recycles
// earlier chunks, so pointers and marks from before the call may no longer hold.
uint8_t* StreamAllocCommand(OutputChannel* channel, uint32_t n) {
  if (Fits(channel, n)) return Reserve(channel, n, nullptr);
  if (channel->bytesBuffered > kDisplayListFlushThreshold && !StreamFlushDisplayList(channel)) return nullptr;
  DisplayListChunk* fresh = NewChunk(channel, n);
  return fresh != nullptr ? Reserve(channel, n, fresh) : nullptr;
}

// Gives back the unused tail of the last command. An end outside the used part of the current
// chunk is ignored.
void StreamTrimCommand(OutputChannel* channel, uint8_t* end) {
  DisplayListChunk* chunk = channel->current;
  if (end < ChunkData(chunk) || end > chunk->writePos) return;
  const size_t used = static_cast<size_t>(end - ChunkData(chunk));
  // Rounds the used size up to a multiple of 4, so the next command starts at an aligned offset:
  // 10 bytes used become 12.
  chunk->writePos = ChunkData(chunk) + ((used + 3) & ~size_t{3});
}

StreamCommandMark StreamMarkCommand(const OutputChannel* channel) {
  return StreamCommandMark{channel->current, channel->current->writePos, channel->bytesBuffered,
                           channel->commandCount, channel->flushCount};
}

// Takes the chain back to the mark, dropping all commands reserved since. After a flush those
// commands are already gone and the marked chunk may be too, so the count is compared before the
// mark's pointers are used.
BOOL StreamWithdrawCommand(OutputChannel* channel, const StreamCommandMark& mark) {
  if (channel->flushCount != mark.flushCount) return FALSE;
  DisplayListChunk* chunk = mark.chunk->next;
  while (chunk != nullptr) {
    DisplayListChunk* next = chunk->next;
    PdevPoolFree(PoolOf(channel), chunk);
    chunk = next;
  }
  mark.chunk->next = nullptr;
  mark.chunk->writePos = mark.writePos;
  channel->current = mark.chunk;
  channel->bytesBuffered = mark.bytesBuffered;
  channel->commandCount = mark.commandCount;
  return TRUE;
}

void StreamFreeChunks(OutputChannel* channel) {
  DisplayListChunk* chunk = channel->first.header.next;
  while (chunk != nullptr) {
    // Read before GiveBack, which either frees the chunk or links it into the spare list.
    DisplayListChunk* next = chunk->next;
    GiveBack(channel, chunk);
    chunk = next;
  }
  channel->first.header.next = nullptr;
}

void StreamFreeSpareChunks(OutputChannel* channel) {
  DisplayListChunk* chunk = channel->spare;
  while (chunk != nullptr) {
    DisplayListChunk* next = chunk->next;
    PdevPoolFree(PoolOf(channel), chunk);
    chunk = next;
  }
  channel->spare = nullptr;
  channel->spareBytes = 0;
}

namespace {

// The record of one chunk.
BOOL WriteChunk(OutputChannel* channel, DisplayListChunk* chunk) {
  const uint32_t used = static_cast<uint32_t>(chunk->writePos - ChunkData(chunk));
  return StreamWriteRecordHeader(channel, STREAM_DISPLAY_LIST, used) && StreamWrite(channel, ChunkData(chunk), used);
}

}  // namespace

BOOL StreamWriteDisplayList(OutputChannel* channel) {
  // Reports success without writing anything, so a flush during this page discards the collected
  // commands.
  if (InRawFirstPage(channel)) return TRUE;
  for (DisplayListChunk* chunk = channel->head; chunk != nullptr; chunk = chunk->next)
    if (!WriteChunk(channel, chunk)) return FALSE;
  return TRUE;
}

// The chain is emptied even when the write failed; the commands are not kept for another try.
// Raising flushCount makes marks taken earlier invalid.
BOOL StreamFlushDisplayList(OutputChannel* channel) {
  if (channel->bytesBuffered == 0) return TRUE;
  const BOOL written = StreamWriteDisplayList(channel);
  channel->flushCount += 1;
  StreamFreeChunks(channel);
  StreamResetDisplayList(channel);
  return written;
}

// Sends the bytes in pieces of at most kStreamWritePiece. A short write counts as a failure just
// like a refused one, and either sets the flag that stops later calls. Without a filter module or
// write function the bytes are dropped and the call succeeds.
BOOL StreamWrite(OutputChannel* channel, const void* bytes, uint32_t length) {
  Pdev* pdev = channel->pdev;
  // No record may follow one that was cut.
  if (pdev != nullptr && (pdev->flags & kPdevOutputFailed)) return FALSE;
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (length != 0) {
    const uint32_t piece = length < kStreamWritePiece ? length : kStreamWritePiece;
    if (channel->filterModule != nullptr && channel->write != nullptr) {
      uint32_t written = 0;
      if (!channel->write(channel->filterHandle, at, piece, &written) || written != piece) {
        if (pdev != nullptr) pdev->flags |= kPdevOutputFailed;
        return FALSE;
      }
    }
    at += piece;
    length -= piece;
  }
  return TRUE;
}

BOOL StreamWritePassthrough(OutputChannel* channel, const void* bytes, uint32_t length) {
  // Commands collected so far must go out first, or the passed bytes would overtake them.
  if (!StreamFlushDisplayList(channel)) return FALSE;
  return StreamWrite(channel, bytes, length);
}

BOOL StreamWriteRecordHeader(OutputChannel* channel, uint8_t type, uint32_t length) {
  uint8_t header[sizeof(StreamRecordHeader)];
  PutHeader(header, type, length);
  return StreamWrite(channel, header, sizeof header);
}

// Calls the builder twice: first without a buffer to learn the length n, then to fill the block.
// The text lands behind the 8 header bytes, so header and text leave in a single write.
BOOL StreamWriteTemplateRecord(OutputChannel* channel, SettingsInstance* instance, uint8_t type,
                               StreamTextBuilder builder) {
  int32_t n = 0;
  if (builder(instance, 0, nullptr, &n) < 0 || n < 0) return FALSE;
  // 8 of the 12 extra bytes hold the header; the last 4 are room behind the text and are not sent.
  auto* block = static_cast<uint8_t*>(PdevPoolAlloc(PoolOf(channel), static_cast<uint32_t>(n) + 12));
  if (block == nullptr) return FALSE;
  PutHeader(block, type, static_cast<uint32_t>(n));
  int32_t scratch = 0;
  BOOL ok = builder(instance, n, reinterpret_cast<char*>(block + 8), &scratch) >= 0;
  if (ok) ok = StreamWrite(channel, block, static_cast<uint32_t>(n) + 8);
  PdevPoolFree(PoolOf(channel), block);
  return ok;
}

BOOL StreamWriteJobHeader(OutputChannel* channel, SettingsInstance* instance) {
  return StreamWriteTemplateRecord(channel, instance, STREAM_JOB_HEADER, &PjlJobHeaderText);
}

BOOL StreamWritePageHeader(OutputChannel* channel, SettingsInstance* instance) {
  if (!StreamWriteTemplateRecord(channel, instance, STREAM_PAGE_HEADER, &PjlPageHeaderText)) return FALSE;
  // The mark is a bare header of length 0, sent only once the page header went out.
  return StreamWriteRecordHeader(channel, STREAM_PAGE_MARK, 0);
}

BOOL StreamWritePageTrailer(OutputChannel* channel, SettingsInstance* instance) {
  return StreamWriteTemplateRecord(channel, instance, STREAM_PAGE_TRAILER, &PjlPageTrailerText);
}
