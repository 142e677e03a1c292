// Stand-in for the spool filter DLLs the graphics DLL writes its jobs to.
// One source, built as several modules:
//   - the model's filter "ZELTFLT6.DLL" in exported form (DrvSplStartDocEx,
//     DrvSplStartDoc, DrvSplWritePrinter, DrvSplStartPage, DrvSplEndPage,
//     DrvSplEndDoc, DrvSplClose), and variants without DrvSplStartDocEx,
//     without both start-docs, and without the write;
//   - a registered filter in interface form (IZELTGetInterface handing out
//     the table of version 256, IZELTDisposeInterface), and a variant
//     without IZELTDisposeInterface.
// Every call is logged with its arguments (zeltflt_log.h) and the bytes
// written are appended to the job's file. A document keeps its job file and
// the log open from its first write to its end (a file removed meanwhile is
// made again), and reads its facts and file names once, at its start. Its
// writes and their log lines are gathered in memory and reach the files a
// mebibyte at a time, and whole at every other call (start and end of a
// page, end of the document, close), so a reader sees them after any call
// but a write. Host facts:
//   zeltflt.write_through   "1": each write's bytes and log line are in the
//                           files when the write returns (for a reader
//                           between two writes of a document)
//   zeltflt.job_rewrite     "1": the document writes its job file from the
//                           start, over the bytes already there, and cuts
//                           it to its own length at its end: the file's
//                           pages are written again where they are instead
//                           of freed and taken anew (as the memory sink
//                           keeps its block); a reader sees the last
//                           document's bytes past the new ones until then
// and script failures:
//   zeltflt.write_fail      the n-th write of a document answers FALSE
//   zeltflt.write_short     the n-th write reports one byte fewer
//   zeltflt.open_result     open's answer (1)
//   zeltflt.endpage_result  endPage's answer (1)
//   zeltflt.interface_result  IZELTGetInterface's answer for version 256 (1)
//   zeltflt.interface_table   "null": no table is handed out; "hole": the
//                             write entry of the table is null
//   zeltflt.sink            "memory": a document's bytes are kept in this
//                           process's memory (ZeltFltMemorySink) and its
//                           page and write calls are not logged; the
//                           benchmarks measure the graphics DLL this way;
//                           "none": the same, but the bytes are taken and
//                           dropped (the fuzz targets, whose documents can
//                           be larger than memory)
// It is test equipment: what it receives stays in the host root.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/types.h"
#include "plugins/zeltflt/zeltflt_log.h"

// The table handed out by the interface form, as the graphics DLL names it.
struct FilterInterface;

namespace {

int g_anchor = 0;

// A file of the host root appended to while it is open; opened at the first
// append, and again when the file was removed since. Appends are gathered
// in memory and written in large pieces (one write call costs the kernel
// about as much as copying several kilobytes), at a Flush, when the room
// is full, and at Close; through, each append is written at once.
// Rewritten, the bytes go from the file's start over what it held, and the
// first Close after Name cuts it to them (empties it when none came).
class AppendedFile {
 public:
  static constexpr size_t kRoom = size_t{1} << 20;

  AppendedFile() = default;
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;
  ~AppendedFile() {
    Close();
    std::free(room_);
  }

  void Name(std::string path, bool through, bool rewrite = false) {
    Close();
    path_ = std::move(path);
    through_ = through;
    rewrite_ = rewrite;
    named_ = true;
  }
  void Append(const void* bytes, size_t n) {
    if (path_.empty() || n == 0) return;
    if (!through_ && room_ == nullptr) room_ = static_cast<uint8_t*>(std::malloc(kRoom));
    if (through_ || room_ == nullptr) return Put(bytes, n);
    if (n > kRoom - held_) Flush();
    if (n >= kRoom) return Put(bytes, n);
    std::memcpy(room_ + held_, bytes, n);
    held_ += n;
  }
  // The bytes gathered so far, into the file.
  void Flush() {
    const size_t n = held_;
    held_ = 0;
    if (n != 0) Put(room_, n);
  }
  void Close() {
    Flush();
    if (named_ && rewrite_) {
      if (fd_ >= 0)
        (void)::ftruncate(fd_, static_cast<off_t>(written_));
      else
        (void)::truncate(path_.c_str(), 0);
    }
    named_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  void Put(const void* bytes, size_t n) {
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_nlink == 0)) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) {
      zeltflt::MakeFolders(path_);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (rewrite_ ? 0 : O_APPEND), 0600);
      if (fd_ < 0) return;
      written_ = 0;
    }
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (n != 0) {
      const ssize_t put = rewrite_ ? ::pwrite(fd_, at, n, static_cast<off_t>(written_)) : ::write(fd_, at, n);
      if (put <= 0) return;
      at += put;
      n -= static_cast<size_t>(put);
      written_ += static_cast<size_t>(put);
    }
  }

  std::string path_;
  bool through_ = false;
  bool rewrite_ = false;
  bool named_ = false;  // Name was called and Close not since
  int fd_ = -1;
  size_t written_ = 0;  // bytes written since the file was opened
  uint8_t* room_ = nullptr;  // kRoom bytes, from the first gathered append
  size_t held_ = 0;
};

// The document in progress (one at a time per module).
struct Document {
  uint32_t jobId = 0;
  uint32_t writes = 0;
  bool memory = false;  // the bytes go to g_memory (or nowhere), unlogged
  bool keep = false;    // with memory: the bytes are kept
  uint32_t failingWrite = 0;  // zeltflt.write_fail
  uint32_t shortWrite = 0;    // zeltflt.write_short
};
Document g_document;
// The document's job file and the log, open while a document runs.
AppendedFile g_jobFile;
AppendedFile g_logFile;
bool g_inDocument = false;

// The memory sink: one block of whole pages that grows by doubling through
// mremap (which moves its pages, not its bytes) and is kept from one
// document to the next, so a document written again finds its room
// already there; each write is then the one copy it needs.
//
// The job is written once and read only after the document, so the copy
// goes past the caches: whole 64-byte lines are written with streaming
// stores, which need not read the lines they fill. A line is only ever
// written whole that way: the bytes of the last, partial line wait in a
// cached line of their own until later writes complete it (a line filled
// partly by ordinary stores and partly by streaming ones would be read
// from memory first, once for every 4096-byte piece the graphics DLL
// sends). Publish puts that partial line in place and fences the streaming
// stores once, before the bytes are handed to a reader.
struct MemorySink {
  static constexpr size_t kLine = 64;

  uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  alignas(kLine) uint8_t tail[kLine] = {};  // bytes (size & ~63) to size

  // The block goes with the module.
  ~MemorySink() {
    if (bytes != nullptr) ::munmap(bytes, capacity);
  }

  bool Append(const void* from, size_t n) {
    if (n > capacity - size && !Grow(n)) return false;
    const auto* p = static_cast<const uint8_t*>(from);
    const size_t used = size % kLine;
    if (used != 0) {
      const size_t k = std::min(n, kLine - used);
      std::memcpy(tail + used, p, k);
      size += k;
      p += k;
      n -= k;
      if (size % kLine != 0) return true;
      StreamLines(bytes + size - kLine, tail, kLine);
    }
    const size_t whole = n - n % kLine;
    StreamLines(bytes + size, p, whole);
    size += whole;
    std::memcpy(tail, p + whole, n - whole);
    size += n - whole;
    return true;
  }

  // The bytes so far, in place and visible to a reader on any thread.
  void Publish() {
    if (bytes != nullptr && size % kLine != 0) std::memcpy(bytes + size - size % kLine, tail, size % kLine);
#if defined(__x86_64__)
    _mm_sfence();
#endif
  }

 private:
  bool Grow(size_t n) {
    size_t grown = capacity != 0 ? capacity : 1 << 20;
    while (grown - size < n) {
      if (grown > SIZE_MAX / 2) return false;
      grown *= 2;
    }
    void* block = bytes == nullptr ? ::mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : ::mremap(bytes, capacity, grown, MREMAP_MAYMOVE);
    if (block == MAP_FAILED) return false;
    bytes = static_cast<uint8_t*>(block);
    capacity = grown;
    return true;
  }

  // n bytes (a multiple of 64) to a line-aligned place.
  static void StreamLines(uint8_t* to, const uint8_t* from, size_t n) {
#if defined(__x86_64__)
    for (size_t i = 0; i < n; i += kLine) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
#else
    std::memcpy(to, from, n);
#endif
  }
};
MemorySink g_memory;

constexpr uint64_t kHandleBase = 0x5A454C5400000000ull;

[[maybe_unused]] std::string Num(uint64_t v) { return std::to_string(v); }

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

uint32_t FactNumber(const std::string& key, uint32_t fallback) {
  std::string value = HostGetFact(key);
  if (value.empty()) return fallback;
  return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
}

// The file name this module was loaded under, asked once.
std::string AskModuleName() {
  WCHAR path[MAX_PATH] = {};
  HMODULE self = HostModuleFromAddress(&g_anchor);
  const DWORD length = self != nullptr ? GetModuleFileNameW(self, path, MAX_PATH) : 0;
  std::u16string text(path, length < MAX_PATH ? length : 0);
  const size_t slash = text.find_last_of(u'\\');
  return HostToUtf8(slash == std::u16string::npos ? text : text.substr(slash + 1));
}

const std::string& ModuleName() {
  static const std::string name = AskModuleName();
  return name;
}

// A call's log line; inside a document, the document's gathered bytes and
// lines go to their files with it.
void Log(const std::string& line) {
  if (g_document.memory) return;
  if (!g_inDocument) return zeltflt::AppendLog(ModuleName() + " " + line);
  const std::string text = ModuleName() + " " + line + "\n";
  g_logFile.Append(text.data(), text.size());
  g_jobFile.Flush();
  g_logFile.Flush();
}

// A write's log line, gathered with the document's bytes (made by hand: a
// banded document logs a hundred thousand of them).
void LogWrite(uint64_t handle, uint32_t length) {
  static const std::string prefix = ModuleName() + " write 0x";
  static std::string line;
  char text[48];
  char* end = text + sizeof text;
  char* at = end;
  *--at = '\n';
  do *--at = static_cast<char>('0' + length % 10);
  while ((length /= 10) != 0);
  *--at = ' ';
  do *--at = "0123456789abcdef"[handle & 15];
  while ((handle >>= 4) != 0);
  line.assign(prefix).append(at, static_cast<size_t>(end - at));
  g_logFile.Append(line.data(), line.size());
}

[[maybe_unused]] uint64_t StartDocument(HANDLE printer, uint32_t jobId) {
  const std::string sink = HostGetFact("zeltflt.sink");
  g_document = Document{jobId, 0, sink == "memory" || sink == "none", sink == "memory",
                        FactNumber("zeltflt.write_fail", 0), FactNumber("zeltflt.write_short", 0)};
  g_memory.size = 0;
  const bool through = HostGetFact("zeltflt.write_through") == "1";
  g_jobFile.Name(zeltflt::JobPath(jobId), through, !g_document.memory && HostGetFact("zeltflt.job_rewrite") == "1");
  g_logFile.Name(zeltflt::LogPath(), through);
  g_inDocument = true;
  return kHandleBase | jobId;
}

// The files go shut at the document's end (and at the filter's close).
[[maybe_unused]] void EndDocument() {
  g_memory.Publish();
  g_jobFile.Close();
  g_logFile.Close();
  g_inDocument = false;
}

[[maybe_unused]] BOOL Write(uint64_t handle, const void* bytes, uint32_t length, uint32_t* written) {
  const uint32_t n = ++g_document.writes;
  if (g_document.memory) {
    const bool kept = bytes == nullptr || length == 0 || !g_document.keep || g_memory.Append(bytes, length);
    if (written != nullptr) *written = kept ? length : 0;
    return kept ? TRUE : FALSE;
  }
  LogWrite(handle, length);
  if (n == g_document.failingWrite) {
    if (written != nullptr) *written = 0;
    return FALSE;
  }
  uint32_t taken = length;
  if (n == g_document.shortWrite && taken > 0) --taken;
  if (bytes != nullptr && taken > 0) g_jobFile.Append(bytes, taken);
  if (written != nullptr) *written = taken;
  return TRUE;
}

}  // namespace

// The bytes of the last document written with the memory sink.
ZELT_EXPORT size_t ZeltFltMemorySink(const uint8_t** bytes) {
  g_memory.Publish();
  if (bytes != nullptr) *bytes = g_memory.bytes;
  return g_memory.size;
}

#if defined(ZELTFLT_INTERFACE)

namespace {

BOOL Open(uint64_t* handle, char** names) {
  std::string line = "open";
  for (size_t i = 0; names != nullptr && i < 64 && names[i] != nullptr; ++i) {
    line += i == 0 ? ' ' : '|';
    line += names[i];
  }
  Log(line);
  g_document = Document{};
  const BOOL result = FactNumber("zeltflt.open_result", 1) != 0;
  if (handle != nullptr) *handle = result ? kHandleBase : 0;
  return result;
}

BOOL Close(uint64_t handle) {
  if (g_inDocument) EndDocument();
  Log("close " + Hex(handle));
  return TRUE;
}

BOOL StartDoc(uint64_t handle, HANDLE printer, uint32_t jobId) {
  Log("startDoc " + Hex(handle) + " " + Num(jobId));
  StartDocument(printer, jobId);
  return TRUE;
}

BOOL EndDoc(uint64_t handle) {
  Log("endDoc " + Hex(handle));
  EndDocument();
  return TRUE;
}

BOOL StartPage(uint64_t handle) {
  Log("startPage " + Hex(handle));
  return TRUE;
}

BOOL EndPage(uint64_t handle) {
  Log("endPage " + Hex(handle));
  return FactNumber("zeltflt.endpage_result", 1) != 0;
}

// The table as the filter lays it out: a 32-bit word, then seven 8-byte
// entries at offsets 4, 12, ... 52 (not aligned, so written as bytes).
uint8_t g_table[60];

template <class Fn>
void PutEntry(size_t offset, Fn fn) {
  static_assert(sizeof fn == 8);
  std::memcpy(g_table + offset, &fn, sizeof fn);
}

void FillTable(bool hole) {
  const uint32_t version = 256;
  std::memcpy(g_table, &version, sizeof version);
  PutEntry(4, &Open);
  PutEntry(12, &Close);
  PutEntry(20, &StartDoc);
  PutEntry(28, &EndDoc);
  PutEntry(36, &StartPage);
  PutEntry(44, &EndPage);
  if (hole)
    std::memset(g_table + 52, 0, 8);
  else
    PutEntry(52, &Write);
}

}  // namespace

ZELT_EXPORT uintptr_t IZELTGetInterface(uint32_t version, FilterInterface** out) {
  Log("IZELTGetInterface " + Num(version));
  if (out == nullptr || version != 256) return 0;
  const uintptr_t result = FactNumber("zeltflt.interface_result", 1);
  const std::string table = HostGetFact("zeltflt.interface_table");
  FillTable(table == "hole");
  *out = table == "null" ? nullptr : reinterpret_cast<FilterInterface*>(g_table);
  return result;
}

#ifndef ZELTFLT_WITHOUT_DISPOSE
ZELT_EXPORT void IZELTDisposeInterface(FilterInterface* table) {
  Log(reinterpret_cast<uint8_t*>(table) == g_table ? "IZELTDisposeInterface" : "IZELTDisposeInterface foreign");
}
#endif

#else  // the exported form

#ifndef ZELTFLT_WITHOUT_STARTDOC
#ifndef ZELTFLT_WITHOUT_STARTDOCEX
ZELT_EXPORT uint64_t DrvSplStartDocEx(HANDLE printer, DWORD jobId) {
  Log("DrvSplStartDocEx " + Num(jobId));
  return StartDocument(printer, jobId);
}
#endif

ZELT_EXPORT uint64_t DrvSplStartDoc(HANDLE printer, DWORD jobId) {
  Log("DrvSplStartDoc " + Num(jobId));
  return StartDocument(printer, jobId);
}
#endif

#ifndef ZELTFLT_WITHOUT_WRITE
ZELT_EXPORT BOOL DrvSplWritePrinter(uint64_t handle, const void* bytes, uint32_t length, uint32_t* written) {
  return Write(handle, bytes, length, written);
}
#endif

ZELT_EXPORT BOOL DrvSplStartPage(uint64_t handle) {
  Log("DrvSplStartPage " + Hex(handle));
  return TRUE;
}

ZELT_EXPORT BOOL DrvSplEndPage(uint64_t handle) {
  Log("DrvSplEndPage " + Hex(handle));
  return TRUE;
}

ZELT_EXPORT BOOL DrvSplEndDoc(uint64_t handle) {
  Log("DrvSplEndDoc " + Hex(handle));
  EndDocument();
  return TRUE;
}

ZELT_EXPORT BOOL DrvSplClose(uint64_t handle) {
  if (g_inDocument) EndDocument();
  Log("DrvSplClose " + Hex(handle));
  return TRUE;
}

#endif
