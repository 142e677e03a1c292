/*
 * Runs tasks through real helper threads and checks that each part index was handed out once. The
 * task Count and the callback Meanwhile write to a Tally made anew for each run, and the tests
 * read it after Run has returned, when no part is still being worked on. Further tests let the
 * helpers fall asleep between tasks and check the limits on the number of helpers.
 */
#include "render/src/row_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Tally {
  std::vector<std::atomic<uint32_t>> counts;
  std::atomic<uint32_t> wrongParts{0};
  std::atomic<uint32_t> takenBeforeMeanwhile{0};
  std::thread::id caller;
  // A plain bool is enough: the callback sets it on the calling thread, and Count reads it only
  // after finding itself on that thread.
  bool meanwhileRan = false;
  bool meanwhileOnCaller = false;
  explicit Tally(size_t parts) : counts(parts) {}
};

void Count(const void* context, uint32_t part, uint32_t parts) {
  auto* tally = static_cast<Tally*>(const_cast<void*>(context));
  // A bad index is tallied instead of used, since it would reach past the end of counts; the test
  // then fails on wrongParts.
  if (parts != tally->counts.size() || part >= parts) {
    tally->wrongParts.fetch_add(1);
    return;
  }
  if (std::this_thread::get_id() == tally->caller && !tally->meanwhileRan) tally->takenBeforeMeanwhile.fetch_add(1);
  tally->counts[part].fetch_add(1);
}

void Meanwhile(void* context) {
  auto* tally = static_cast<Tally*>(context);
  tally->meanwhileOnCaller = std::this_thread::get_id() == tally->caller;
  // Long enough for the helpers to take parts while the caller is busy.
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  tally->meanwhileRan = true;
}

TEST(RowWorkersTest, EveryPartIsDoneExactlyOnceInEveryRun) {
  struct Case {
    uint32_t helpers, parts, runs;
    bool meanwhile;
  };
  // With 0 parts Run has nothing to wait for; kMostParts + 5 is 65540, which Run cuts to 65535,
  // the most its 16-bit fields hold.
  const Case cases[] = {{1, 1, 500, false},   {1, 7, 500, false}, {3, 1, 500, false}, {3, 64, 500, false},
                        {3, 64, 20, true},    {2, 3, 20, true},   {3, 0, 10, false},
                        {3, RowWorkers::kMostParts + 5, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.helpers << " helpers, " << c.parts << " parts"
                                    << (c.meanwhile ? ", with something meanwhile" : ""));
    std::unique_ptr<RowWorkers> workers = RowWorkers::Start(c.helpers);
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->Threads(), c.helpers + 1);
    const uint32_t parts = std::min(c.parts, RowWorkers::kMostParts);
    for (uint32_t run = 0; run < c.runs; ++run) {
      Tally tally(parts);
      tally.caller = std::this_thread::get_id();
      workers->Run(&Count, &tally, c.parts, c.meanwhile ? &Meanwhile : nullptr, &tally);
      ASSERT_EQ(tally.wrongParts.load(), 0u) << "run " << run;
      for (uint32_t p = 0; p < parts; ++p) ASSERT_EQ(tally.counts[p].load(), 1u) << "run " << run << " part " << p;
      if (c.meanwhile) {
        EXPECT_TRUE(tally.meanwhileRan);
        EXPECT_TRUE(tally.meanwhileOnCaller);
        EXPECT_EQ(tally.takenBeforeMeanwhile.load(), 0u);
      }
    }
  }
}

// Each helper must come out of its wait on posted for a new task number, and at the end for the
// destructor's raise of posted.
TEST(RowWorkersTest, SleepingHelpersWakeForTheNextTaskAndStopWhenAsked) {
  std::unique_ptr<RowWorkers> workers = RowWorkers::Start(3);
  ASSERT_NE(workers, nullptr);
  for (int round = 0; round < 3; ++round) {
    Tally tally(12);
    tally.caller = std::this_thread::get_id();
    workers->Run(&Count, &tally, 12);
    for (uint32_t p = 0; p < 12; ++p) ASSERT_EQ(tally.counts[p].load(), 1u);
    // Past the helpers' spinning: they are asleep when the next task comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  workers.reset();  // joins the sleeping helpers
}

TEST(RowWorkersTest, NoHelpersMeansNoWorkers) {
  EXPECT_EQ(RowWorkers::Start(0), nullptr);
  EXPECT_LE(RowWorkers::HelpersForThisMachine(), 3u);
  // hardware_concurrency may answer 0 when the number is unknown, and then no helper is warranted.
  if (std::thread::hardware_concurrency() > 1) EXPECT_GE(RowWorkers::HelpersForThisMachine(), 1u);
}

}  // namespace
