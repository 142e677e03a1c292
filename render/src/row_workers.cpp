#include "render/src/row_workers.h"

#include <algorithm>
#include <new>
#include <system_error>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Rounds of waiting on a flag before a thread goes to sleep on it: a few
// hundred microseconds, longer than the gap between two images of a page
// (a display-list flush among them), far shorter than a page.
constexpr uint32_t kSpinRounds = 1u << 14;

inline void Pause() {
#if defined(__x86_64__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Waits until flag differs from seen, spinning first, then sleeping on it;
// the new value.
uint32_t AwaitChange(const std::atomic<uint32_t>& flag, uint32_t seen) {
  for (uint32_t round = 0; round < kSpinRounds; ++round) {
    const uint32_t now = flag.load(std::memory_order_acquire);
    if (now != seen) return now;
    Pause();
  }
  for (;;) {
    flag.wait(seen, std::memory_order_acquire);
    const uint32_t now = flag.load(std::memory_order_acquire);
    if (now != seen) return now;
  }
}

constexpr uint64_t TaskWord(uint32_t number, uint32_t parts) { return uint64_t{number} << 32 | uint64_t{parts} << 16; }
constexpr uint32_t WordNumber(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
constexpr uint32_t WordParts(uint64_t word) { return static_cast<uint32_t>(word >> 16) & 0xFFFF; }
constexpr uint32_t WordNext(uint64_t word) { return static_cast<uint32_t>(word) & 0xFFFF; }

}  // namespace

RowWorkers::RowWorkers(uint32_t helpers) : helperCount_(helpers), helpers_(new (std::nothrow) Helper[helpers]) {}

std::unique_ptr<RowWorkers> RowWorkers::Start(uint32_t helpers) {
  if (helpers == 0) return nullptr;
  std::unique_ptr<RowWorkers> workers(new (std::nothrow) RowWorkers(helpers));
  if (workers == nullptr || workers->helpers_ == nullptr) return nullptr;
  for (uint32_t i = 0; i < helpers; ++i) {
    try {
      workers->helpers_[i].thread = std::thread(&RowWorkers::Serve, workers.get(), i);
    } catch (const std::system_error&) {
      return nullptr;  // the destructor stops the helpers already running
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return workers;
}

uint32_t RowWorkers::HelpersForThisMachine() {
  const uint32_t processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min<uint32_t>(processors - 1, 3);
}

RowWorkers::~RowWorkers() {
  if (helpers_ == nullptr) return;
  // Every helper is told first, so that they end together.
  stopping_.store(true, std::memory_order_release);
  for (uint32_t i = 0; i < helperCount_; ++i) {
    helpers_[i].posted.fetch_add(1, std::memory_order_release);
    helpers_[i].posted.notify_one();
  }
  for (uint32_t i = 0; i < helperCount_; ++i)
    if (helpers_[i].thread.joinable()) helpers_[i].thread.join();
}

void RowWorkers::Run(Task task, const void* context, uint32_t parts, Meanwhile meanwhile, void* meanwhileContext) {
  parts = std::min(parts, kMostParts);
  task_ = task;
  context_ = context;
  done_.store(0, std::memory_order_relaxed);
  const uint32_t number = ++taskNumber_;
  next_.store(TaskWord(number, parts), std::memory_order_release);
  for (uint32_t i = 0; i < helperCount_; ++i) {
    helpers_[i].posted.store(number, std::memory_order_release);
    helpers_[i].posted.notify_one();
  }
  if (meanwhile != nullptr) meanwhile(meanwhileContext);
  TakeParts(number);
  uint32_t done = done_.load(std::memory_order_acquire);
  while (done != parts) done = AwaitChange(done_, done);
}

void RowWorkers::TakeParts(uint32_t number) {
  uint64_t word = next_.load(std::memory_order_acquire);
  for (;;) {
    if (WordNumber(word) != number || WordNext(word) >= WordParts(word)) return;
    // A failed exchange reloads the word and tries again.
    if (!next_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    task_(context_, WordNext(word), WordParts(word));
    done_.fetch_add(1, std::memory_order_release);
    done_.notify_one();
    word = next_.load(std::memory_order_acquire);
  }
}

void RowWorkers::Serve(uint32_t index) {
  Helper& helper = helpers_[index];
  uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(helper.posted, seen);
    if (stopping_.load(std::memory_order_acquire)) return;
    TakeParts(seen);
  }
}

namespace {

struct Shared {
  std::mutex lock;  // held with the workers for a task, and to start or stop them
  std::unique_ptr<RowWorkers> workers;
  bool refused = false;
};

// The shared state is made by the first Take and ended by End. It is held
// by a plain pointer, so that no static destructor ends it before a caller
// that stops the workers in its own destructor.
std::mutex g_sharedMade;
Shared* g_shared = nullptr;

Shared* TheShared(bool make) {
  const std::lock_guard<std::mutex> lock(g_sharedMade);
  if (g_shared == nullptr && make) g_shared = new (std::nothrow) Shared;
  return g_shared;
}

}  // namespace

SharedRowWorkers::Hold SharedRowWorkers::Take() {
  Hold hold;
  Shared* made = TheShared(true);
  if (made == nullptr) return hold;
  Shared& shared = *made;
  std::unique_lock<std::mutex> lock(shared.lock, std::try_to_lock);
  if (!lock.owns_lock()) return hold;
  if (shared.workers == nullptr && !shared.refused) {
    shared.workers = RowWorkers::Start(RowWorkers::HelpersForThisMachine());
    shared.refused = shared.workers == nullptr;
  }
  if (shared.workers == nullptr) return hold;
  hold.workers_ = shared.workers.get();
  hold.lock_ = std::move(lock);
  return hold;
}

void SharedRowWorkers::Stop() {
  Shared* shared = TheShared(false);
  if (shared == nullptr) return;
  const std::lock_guard<std::mutex> lock(shared->lock);
  shared->workers.reset();
  shared->refused = false;
}

void SharedRowWorkers::End() {
  Shared* shared = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_sharedMade);
    std::swap(shared, g_shared);
  }
  if (shared == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(shared->lock);
    shared->workers.reset();
  }
  delete shared;
}
