// Helper threads that share the conversion of a large image's rows with the
// thread that draws. The drawing thread cuts a task into parts, and it and
// the helpers take the parts one at a time until none is left; Run returns when every part is done, so the bytes written
// and everything sent to the filter, in its order, are those of the drawing
// thread working alone. While the helpers work the drawing thread can first
// do something of its own (send the display list's finished records). A
// helper waits a short while for its next task (images come one after
// another) and then sleeps until it is given one or the workers stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class RowWorkers {
 public:
  // One part of a task: part of parts, with the context given to Run.
  using Task = void (*)(const void* context, uint32_t part, uint32_t parts);
  // What the calling thread does before it takes parts itself.
  using Meanwhile = void (*)(void* context);

  // Workers with this many helpers (at least one); null when a thread
  // cannot be started (the ones started are stopped again).
  static std::unique_ptr<RowWorkers> Start(uint32_t helpers);
  // The helpers this machine warrants beside a drawing thread: one fewer
  // than its processors, at most 3; 0 on a single processor.
  static uint32_t HelpersForThisMachine();

  // Stops and joins every helper.
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  static constexpr uint32_t kMostParts = 0xFFFF;

  // The threads that take parts: the helpers and the calling thread.
  uint32_t Threads() const { return helperCount_ + 1; }
  // task(context, p, parts) for every part p below parts (at most
  // kMostParts), each exactly once, on this thread or a helper;
  // meanwhile(meanwhileContext) first on this thread when given. Returns
  // when every part has returned. Calls of Run do not overlap: one drawing
  // thread holds the workers at a time (SharedRowWorkers).
  void Run(Task task, const void* context, uint32_t parts, Meanwhile meanwhile = nullptr,
           void* meanwhileContext = nullptr);

 private:
  struct alignas(64) Helper {
    std::atomic<uint32_t> posted{0};  // number of the last task handed over
    std::thread thread;
  };

  explicit RowWorkers(uint32_t helpers);
  void Serve(uint32_t index);
  // Takes and does the parts of task number until none is left.
  void TakeParts(uint32_t number);

  const uint32_t helperCount_;
  std::unique_ptr<Helper[]> helpers_;
  std::atomic<bool> stopping_{false};
  // The task's number (bits 32 to 63), its parts (16 to 31) and its next
  // part not yet taken (0 to 15): a part is taken by raising the word it
  // was read from, so a helper late for a task can take nothing of the
  // next one.
  alignas(64) std::atomic<uint64_t> next_{0};
  alignas(64) std::atomic<uint32_t> done_{0};  // parts of the current task done
  Task task_ = nullptr;
  const void* context_ = nullptr;
  uint32_t taskNumber_ = 0;
};

// The row workers the drawing threads of this process share, started by the
// first task that asks for them and kept from one document to the next
// (starting and ending threads costs more than a page's images take). They
// are stopped when the engine disables the driver and, at the latest, at the
// module's process detach. One drawing thread holds them for a task at a
// time; a thread that finds them held works alone.
class SharedRowWorkers {
 public:
  // The workers while held, or none.
  class Hold {
   public:
    Hold() = default;
    // The workers go with the lock: the hold moved from holds none.
    Hold(Hold&& other) noexcept : lock_(std::move(other.lock_)), workers_(other.workers_) { other.workers_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    RowWorkers* get() const { return workers_; }

   private:
    friend class SharedRowWorkers;
    std::unique_lock<std::mutex> lock_;
    RowWorkers* workers_ = nullptr;
  };

  // The workers for one task on this thread, started if need be; none when
  // another thread holds them, when this machine warrants no helpers, or
  // when they could not be started (then not tried again until Stop).
  static Hold Take();
  // Stops and joins the helpers (waiting for a thread that holds them);
  // the next Take starts them again.
  static void Stop();
  // Stops them and frees what they share, at the module's process detach.
  static void End();
};
