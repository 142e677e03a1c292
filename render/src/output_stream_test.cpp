/*
 * Drives the display list and the record writers through a channel whose write function stores
 * what it is given in g_received. A test reserves commands, flushes or calls a writer, then checks
 * either the sizes of the single writes or the records that Records() parses back out of the byte
 * stream. SetUp clears g_received and starts with an empty display list; a test that flushes more
 * than once clears g_received itself when it wants to see only the later output. The tests also
 * look directly at the channel's chunk pointers and counters, and at the host's heap block count
 * to see which chunks were freed.
 */
#include "render/src/output_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "testsupport/host_fixture.h"

namespace {

// What the filter's write function was given, piece by piece.
struct Received {
  // One entry per call, so its size is also the number of the current write, counted from 1. That
  // is why 0 in shortAt or failAt means that no write is disturbed.
  std::vector<uint32_t> pieces;
  std::vector<uint8_t> bytes;
  uint32_t shortAt = 0;  // the n-th write reports one byte fewer
  uint32_t failAt = 0;   // the n-th write answers FALSE
};
// Global because the filter's write function is a plain function pointer and cannot carry the
// fixture with it.
Received g_received;

// Stores the piece before it decides the outcome, so a short or refused write still shows up in
// pieces.
BOOL CaptureWrite(FilterHandle handle, const void* bytes, uint32_t length, uint32_t* written) {
  g_received.pieces.push_back(length);
  const auto* at = static_cast<const uint8_t*>(bytes);
  g_received.bytes.insert(g_received.bytes.end(), at, at + length);
  const uint32_t n = static_cast<uint32_t>(g_received.pieces.size());
  *written = n == g_received.shortAt ? length - 1 : length;
  // A refused write still reports its full length, so failAt tests the return value alone and
  // shortAt the written count alone.
  return n == g_received.failAt ? FALSE : TRUE;
}

// A device state with nothing but its pool and a channel bound to the
// capturing write function.
class StreamTest : public HostTest {
 protected:
  // The pool comes first because the device state is allocated from it, and the reset comes last
  // because it works on the channel inside the zeroed device state. Before the reset, head and
  // current are null.
  void SetUp() override {
    g_received = Received{};
    pool_ = PdevPoolCreate();
    ASSERT_NE(pool_, nullptr);
    pdev_ = static_cast<Pdev*>(PdevPoolAlloc(pool_, sizeof(Pdev)));
    ASSERT_NE(pdev_, nullptr);
    std::memset(pdev_, 0, sizeof *pdev_);
    pdev_->headMagic = pdev_->tailMagic = kPdevMagic;
    pdev_->pool = pool_;
    channel_ = &pdev_->channel;
    channel_->pdev = pdev_;
    // Any non-null module will do: with null, StreamWrite would consume the bytes without calling
    // the write function.
    channel_->filterModule = reinterpret_cast<HMODULE>(this);
    channel_->write = &CaptureWrite;
    StreamResetDisplayList(channel_);
  }
  // The device state, the channel embedded in it and its chunks, spare ones included, all live in
  // the pool, so one call releases them.
  void TearDown() override { PdevPoolFreeAll(pool_); }

  // Reserves n bytes filled with a byte value.
  uint8_t* Command(uint32_t n, uint8_t fill) {
    // A null answer is passed on without a fill, so that a test can check for a failed
    // reservation.
    uint8_t* at = StreamAllocCommand(channel_, n);
    if (at != nullptr) std::memset(at, fill, n);
    return at;
  }

  // The records of what the filter received: type and length of each.
  struct Record {
    uint8_t type;
    uint32_t length;
  };
  // Steps from header to header by the stored length. The final check fails when the last record
  // is cut or when bytes without a header are mixed in, so this does not suit passthrough output.
  static std::vector<Record> Records() {
    std::vector<Record> out;
    const auto& b = g_received.bytes;
    size_t at = 0;
    while (at + 8 <= b.size()) {
      Record r{b[at], static_cast<uint32_t>(b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | b[at + 7] << 24)};
      out.push_back(r);
      at += 8 + r.length;
    }
    EXPECT_EQ(at, b.size());
    return out;
  }

  PdevPool* pool_ = nullptr;
  Pdev* pdev_ = nullptr;
  OutputChannel* channel_ = nullptr;
};

// Answers both passes: without a buffer it only gives the size, with one it fills as many bytes as
// the caller says it has.
int32_t TenThousandBytes(SettingsInstance*, int32_t size, char* buffer, int32_t* outSize) {
  *outSize = 10000;
  if (buffer != nullptr) std::memset(buffer, 'T', static_cast<size_t>(size));
  return 0;
}

int32_t FailingBuilder(SettingsInstance*, int32_t, char*, int32_t* outSize) {
  *outSize = 0;
  return -1;
}

TEST_F(StreamTest, ExactFitOpensANewChunkAndLeavesTheRestEmpty) {
  ASSERT_NE(Command(10236, 1), nullptr);
  DisplayListChunk* first = channel_->current;
  ASSERT_EQ(first, &channel_->first.header);
  // Four bytes are left; four do not fit, they open a chunk of their own.
  uint8_t* next = Command(4, 2);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(channel_->current, first);
  // The four bytes left over are not counted as used, so the record of this chunk will carry 10236
  // bytes.
  EXPECT_EQ(first->writePos, channel_->first.data + 10236);
  EXPECT_EQ(next, ChunkData(channel_->current));
  EXPECT_EQ(channel_->current->end - ChunkData(channel_->current), 10240);
  // 10236 + 4: only reserved bytes count, not the four skipped at the end of the first chunk.
  EXPECT_EQ(channel_->bytesBuffered, 10240u);
  EXPECT_EQ(channel_->commandCount, 2);
  // Three bytes still fit behind them.
  EXPECT_EQ(Command(3, 3), next + 4);
}

TEST_F(StreamTest, ChunksHoldWholeUnitsOfTheRequest) {
  struct Case {
    uint32_t request;
    ptrdiff_t dataBytes;
  };
  // 10241 needs two units and 30721 needs four. A request of exactly 10240 gets one unit and fills
  // it: the rule against an exact fit concerns the rest of an open chunk, not a chunk made for the
  // request.
  for (const Case& c : {Case{10240, 10240}, Case{10241, 20480}, Case{20480, 20480}, Case{30721, 40960}}) {
    // Must come before the reset, which frees nothing and would drop the chain's only link to
    // these chunks.
    StreamFreeChunks(channel_);
    StreamResetDisplayList(channel_);
    ASSERT_NE(Command(16, 0), nullptr);
    ASSERT_NE(Command(c.request, 0), nullptr) << c.request;
    EXPECT_EQ(channel_->current->end - ChunkData(channel_->current), c.dataBytes) << c.request;
  }
}

TEST_F(StreamTest, AFlushedChunkIsTakenAgainOnlyByAChunkOfItsOwnSize) {
  // A chunk that a flush gave back serves the next request of the same
  // number of units; another size gets memory of its own. Either way the
  // records are those of fresh chunks: the same lengths and bytes.
  struct Case {
    uint32_t first, second;
    bool reused;
  };
  // 30000 and 25000 both round up to 30720 and share a chunk, while 31000 needs 40960. In the same
  // way 10241 and 20480 both take 20480, but 10240 takes one unit and 10241 two.
  for (const Case& c : {Case{30000, 30000, true}, Case{30000, 25000, true}, Case{30000, 31000, false},
                        Case{10241, 20480, true}, Case{10240, 10241, false}}) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    // Drops the chunk kept by the case before, which could otherwise serve this one.
    StreamFreeSpareChunks(channel_);
    StreamResetDisplayList(channel_);
    g_received = Received{};
    ASSERT_NE(Command(16, 1), nullptr);
    ASSERT_NE(Command(c.first, 2), nullptr);
    DisplayListChunk* before = channel_->current;
    ASSERT_TRUE(StreamFlushDisplayList(channel_));
    EXPECT_EQ(channel_->spare, before);
    // Forgets the first list's records, so that only those of the second are checked below.
    g_received = Received{};
    ASSERT_NE(Command(16, 3), nullptr);
    uint8_t* at = Command(c.second, 4);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(channel_->current == before, c.reused);
    EXPECT_EQ(channel_->current->end - ChunkData(channel_->current),
              static_cast<ptrdiff_t>((c.second + kDisplayListUnit - 1) / kDisplayListUnit * kDisplayListUnit));
    EXPECT_EQ(at, ChunkData(channel_->current));
    ASSERT_TRUE(StreamFlushDisplayList(channel_));
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].length, 16u);
    EXPECT_EQ(records[1].length, c.second);
    // Only the new command's bytes follow the second header.
    const std::vector<uint8_t>& b = g_received.bytes;
    ASSERT_EQ(b.size(), 8u + 16u + 8u + c.second);
    // Offset 32 is past both headers and the 16-byte command. A byte of value 2 left over from the
    // chunk's first use would lower the count.
    EXPECT_EQ(std::count(b.begin() + 32, b.end(), 4), static_cast<ptrdiff_t>(c.second));
  }
}

TEST_F(StreamTest, KeptChunksStayWithinTheirBound) {
  // Chunks beyond the bound are freed by the flush, and a withdrawn
  // command's chunk is freed at once.
  struct Case {
    std::vector<uint32_t> commands;
    uint32_t keptBytes;
  };
  // 4194304 bytes are 409.6 units, so the chunk holds 410 units or 4198400 bytes.
  const uint32_t big = kDisplayListSpareBytes;  // a chunk of more than the bound
  const Case cases[] = {
      {{20000, 20000}, 2 * 20480},
      {{big}, 0},
      {{20000, big}, 20480},
  };
  for (const Case& c : cases) {
    StreamFreeSpareChunks(channel_);
    StreamResetDisplayList(channel_);
    for (uint32_t n : c.commands) ASSERT_NE(Command(n, 7), nullptr) << n;
    ASSERT_TRUE(StreamFlushDisplayList(channel_));
    EXPECT_EQ(channel_->spareBytes, c.keptBytes) << c.commands.size() << " commands";
    uint32_t counted = 0;
    // Adds up the list itself, to show that spareBytes agrees with the chunks really linked.
    for (DisplayListChunk* k = channel_->spare; k != nullptr; k = k->next)
      counted += static_cast<uint32_t>(k->end - ChunkData(k));
    EXPECT_EQ(counted, c.keptBytes);
  }
  StreamFreeSpareChunks(channel_);
  StreamResetDisplayList(channel_);
  const size_t blocks = HostHeapBlockCount();
  const StreamCommandMark mark = StreamMarkCommand(channel_);
  ASSERT_NE(Command(20000, 8), nullptr);
  // 20000 bytes do not fit the embedded chunk and no spare is left, so one new block is taken.
  EXPECT_EQ(HostHeapBlockCount(), blocks + 1);
  ASSERT_TRUE(StreamWithdrawCommand(channel_, mark));
  EXPECT_EQ(channel_->spare, nullptr);
  EXPECT_EQ(channel_->spareBytes, 0u);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  EXPECT_EQ(channel_->current, &channel_->first.header);
}

TEST_F(StreamTest, AChunkGoesOutAsHeaderThenPiecesOfAtMost4096) {
  ASSERT_NE(Command(10000, 0xAB), nullptr);
  ASSERT_TRUE(StreamFlushDisplayList(channel_));
  // The header is a write of its own; the data follows as 4096 + 4096 + 1808 = 10000.
  EXPECT_EQ(g_received.pieces, (std::vector<uint32_t>{8, 4096, 4096, 1808}));
  const std::vector<uint8_t> header(g_received.bytes.begin(), g_received.bytes.begin() + 8);
  // 10000 is 0x2710, stored low byte first.
  EXPECT_EQ(header, (std::vector<uint8_t>{0xF5, 0, 0, 0, 0x10, 0x27, 0, 0}));
  EXPECT_EQ(g_received.bytes[8], 0xAB);
  EXPECT_EQ(g_received.bytes.back(), 0xAB);
  // The flush reset the list.
  EXPECT_EQ(channel_->bytesBuffered, 0u);
  EXPECT_EQ(channel_->current, &channel_->first.header);
}

TEST_F(StreamTest, ATemplateRecordGoesOutInOneBuffer) {
  ASSERT_TRUE(StreamWriteTemplateRecord(channel_, nullptr, STREAM_JOB_HEADER, &TenThousandBytes));
  // Header and text are cut as one run of 10008 bytes, so the last piece is 1816 and no piece of 8
  // comes first.
  EXPECT_EQ(g_received.pieces, (std::vector<uint32_t>{4096, 4096, 1816}));
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].type, STREAM_JOB_HEADER);
  EXPECT_EQ(Records()[0].length, 10000u);
  EXPECT_EQ(g_received.bytes[8], 'T');
  EXPECT_FALSE(StreamWriteTemplateRecord(channel_, nullptr, STREAM_JOB_HEADER, &FailingBuilder));
}

TEST_F(StreamTest, AShortWriteFailsTheWriterAndEveryWriteAfterIt) {
  // Write 1 is the record header, so the first data piece is the one reported as 4095 bytes.
  g_received.shortAt = 2;
  ASSERT_NE(Command(10000, 1), nullptr);
  EXPECT_FALSE(StreamFlushDisplayList(channel_));
  EXPECT_EQ(g_received.pieces, (std::vector<uint32_t>{8, 4096}));
  EXPECT_TRUE(pdev_->flags & kPdevOutputFailed);
  // No record follows a cut one.
  const uint8_t more[4] = {1, 2, 3, 4};
  EXPECT_FALSE(StreamWrite(channel_, more, sizeof more));
  // Still two: the failed output is noticed before the filter is called again.
  EXPECT_EQ(g_received.pieces.size(), 2u);
}

TEST_F(StreamTest, ARefusedWriteSetsTheOutputFailedFlag) {
  g_received.failAt = 1;
  EXPECT_FALSE(StreamWriteRecordHeader(channel_, STREAM_PAGE_MARK, 0));
  EXPECT_TRUE(pdev_->flags & kPdevOutputFailed);
}

TEST_F(StreamTest, MoreThanOneMebibyteGoesOutInRunsTheSecondStartingEmpty) {
  const uint32_t total = 3 * 512 * 1024;
  // A chunk takes nine of these commands, since the tenth would fill it exactly. The 114th chunk
  // brings the total to 1050624 bytes, the first time a full chunk leaves it above 1048576, so the
  // next chunk flushes the chain. The remaining 510 commands stay below the threshold.
  for (uint32_t done = 0; done < total; done += 1024) ASSERT_NE(Command(1024, 0x5A), nullptr);
  ASSERT_TRUE(StreamFlushDisplayList(channel_));
  std::vector<Record> records = Records();
  ASSERT_GT(records.size(), 2u);
  uint64_t carried = 0;
  size_t empties = 0;
  size_t secondRun = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].type, STREAM_DISPLAY_LIST);
    carried += records[i].length;
    if (records[i].length == 0) {
      ++empties;
      secondRun = i;
    }
  }
  EXPECT_EQ(carried, total);
  // The flush above 1 MiB emptied the embedded chunk, which went out later
  // with length 0 at the head of the second run.
  EXPECT_EQ(empties, 1u);
  EXPECT_GT(secondRun, 0u);
  uint64_t firstRun = 0;
  for (size_t i = 0; i < secondRun; ++i) firstRun += records[i].length;
  EXPECT_GT(firstRun, uint64_t{kDisplayListFlushThreshold});
}

TEST_F(StreamTest, APageWithoutCommandsWritesNoDisplayList) {
  // The embedded chunk is still in the chain, but with nothing buffered not even its zero-length
  // record is written.
  EXPECT_TRUE(StreamFlushDisplayList(channel_));
  EXPECT_TRUE(g_received.pieces.empty());
}

TEST_F(StreamTest, TrimRoundsUpToFourAndKeepsTheCounters) {
  uint8_t* at = Command(64, 0);
  ASSERT_NE(at, nullptr);
  // 21 used bytes round up to 24, where the next command then starts.
  StreamTrimCommand(channel_, at + 21);
  EXPECT_EQ(channel_->current->writePos, at + 24);
  EXPECT_EQ(channel_->bytesBuffered, 64u);
  EXPECT_EQ(channel_->commandCount, 1);
  EXPECT_EQ(Command(4, 0), at + 24);
  // An end outside the used bytes changes nothing.
  StreamTrimCommand(channel_, at + 4096);
  // at + 4096 is inside the chunk's memory but past its write position, so the position stays at
  // 24 + 4.
  EXPECT_EQ(channel_->current->writePos, at + 28);
}

TEST_F(StreamTest, RawFirstPageSendsNoDisplayList) {
  pdev_->rawFirstPage = 1;
  pdev_->pageCount = 1;
  ASSERT_NE(Command(100, 1), nullptr);
  EXPECT_TRUE(StreamFlushDisplayList(channel_));
  EXPECT_TRUE(g_received.pieces.empty());
  // The commands of page 1 are dropped, not held back: page 2 below sends only its own 100 bytes.
  EXPECT_EQ(channel_->bytesBuffered, 0u);
  pdev_->pageCount = 2;
  ASSERT_NE(Command(100, 1), nullptr);
  EXPECT_TRUE(StreamFlushDisplayList(channel_));
  EXPECT_EQ(g_received.pieces, (std::vector<uint32_t>{8, 100}));
}

TEST_F(StreamTest, WithoutAFilterTheBytesAreConsumed) {
  // Each condition is tried alone, here with the write function still set and below with the
  // module set but no function.
  channel_->filterModule = nullptr;
  const uint8_t bytes[10] = {};
  EXPECT_TRUE(StreamWrite(channel_, bytes, sizeof bytes));
  channel_->filterModule = reinterpret_cast<HMODULE>(this);
  channel_->write = nullptr;
  EXPECT_TRUE(StreamWrite(channel_, bytes, sizeof bytes));
  EXPECT_TRUE(g_received.pieces.empty());
}

TEST_F(StreamTest, PassthroughFlushesFirstAndHasNoHeader) {
  ASSERT_NE(Command(8, 7), nullptr);
  const uint8_t raw[3] = {'a', 'b', 'c'};
  ASSERT_TRUE(StreamWritePassthrough(channel_, raw, sizeof raw));
  // Header and data of the buffered command, then the three raw bytes.
  EXPECT_EQ(g_received.pieces, (std::vector<uint32_t>{8, 8, 3}));
  EXPECT_EQ(g_received.bytes.back(), 'c');
}

TEST_F(StreamTest, PageHeaderIsFollowedByAnEmptyPageMark) {
  ASSERT_TRUE(StreamWritePageHeader(channel_, nullptr));
  ASSERT_TRUE(StreamWritePageTrailer(channel_, nullptr));
  std::vector<Record> records = Records();
  // Two calls give three records, because the page header writer adds the page mark itself.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].type, STREAM_PAGE_HEADER);
  EXPECT_EQ(records[1].type, STREAM_PAGE_MARK);
  EXPECT_EQ(records[1].length, 0u);
  EXPECT_EQ(records[2].type, STREAM_PAGE_TRAILER);
}

TEST_F(StreamTest, AFailedChunkAllocationKeepsTheListSoFar) {
  ASSERT_NE(Command(10000, 1), nullptr);
  const size_t blocks = HostHeapBlockCount();
  // Fails one allocation only. The 240 bytes left after the first command cannot hold 1000, so the
  // request needs a new chunk and meets the failure.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(Command(1000, 2), nullptr);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  EXPECT_EQ(channel_->bytesBuffered, 10000u);
  // The same request succeeds now, which shows that the failed one left the chain usable.
  ASSERT_NE(Command(1000, 2), nullptr);
  ASSERT_TRUE(StreamFlushDisplayList(channel_));
  // The flushed chunk is kept for the next list, and is the only block
  // left beside the ones before.
  EXPECT_EQ(HostHeapBlockCount(), blocks + 1);
  StreamFreeSpareChunks(channel_);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].length, 10000u);
  EXPECT_EQ(records[1].length, 1000u);
}

}  // namespace
