// The host machine behind the Windows-shaped layer: its root folder, the
// mapping of Windows paths into it, the facts a test sets and fault injection.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

// Folder of the host machine's state, from ZELT_HOST_ROOT; empty when unset.
// Inside a host call (HostCallScope below) the variable is read once per
// look, like the host's files; outside one, on every use.
ZELT_PLATFORM_API std::string HostRootDir();

// Lays out a fresh host root (drive C with Windows, System32, the driver
// folder, the user profile folders, the registry and the object folder).
// Returns false when the folders cannot be made.
ZELT_PLATFORM_API bool HostInitRoot(const std::string& root);
// The system's folder of the DejaVu faces (Debian's fonts-dejavu-core).
inline constexpr const char* kHostSystemFontFolder = "/usr/share/fonts/truetype/dejavu";
// Puts the DejaVu faces into C:\Windows\Fonts of the root (HostInitRoot
// does it); false when a face could not be placed.
ZELT_PLATFORM_API bool HostInstallFonts(const std::string& root);

// UTF-8 <-> UTF-16 for host paths and host files (unpaired surrogates become U+FFFD).
ZELT_PLATFORM_API std::string HostToUtf8(std::u16string_view text);
ZELT_PLATFORM_API std::u16string HostToUtf16(std::string_view text);

// Maps a Windows path ("C:\Windows\system32\x.ini", "\\server\share\x",
// or a path relative to the host's current directory "C:\") to the host
// path under the root. Every component that exists is matched without
// regard to case; the rest are taken as written. "." and ".." are folded,
// never above the drive. False (and ERROR_PATH_NOT_FOUND or
// ERROR_INVALID_NAME as last error) when there is no root or the path is
// malformed.
ZELT_PLATFORM_API bool HostMapPath(std::u16string_view winPath, std::string& hostPath);

// Facts of the host machine (operating-system version, user, language ...),
// kept in <root>/host/facts.ini so that every process sees the same machine.
ZELT_PLATFORM_API std::string HostGetFact(std::string_view key, std::string_view fallback = {});
ZELT_PLATFORM_API long HostGetFactInt(std::string_view key, long fallback);
ZELT_PLATFORM_API bool HostSetFact(std::string_view key, std::string_view value);
// The facts as one read sees them: the fact file is checked once, when the
// view is made, for callers that want several facts at once. The file is
// read again only when it changed since this process last read it.
class ZELT_PLATFORM_API HostFactView {
 public:
  HostFactView();
  // The facts that cannot change while a process runs (the system's version
  // and code pages, as on Windows): the fact file as this process first
  // read it under the current root, read again only after this process set
  // a fact (HostSetFact) or under another root. No file is looked at when
  // nothing changed.
  static HostFactView FixedForProcess();
  std::string Get(std::string_view key, std::string_view fallback = {}) const;
  long GetInt(std::string_view key, long fallback) const;
  // Whether both views come from the same reading of the fact file.
  bool SameReading(const HostFactView& other) const { return facts_ == other.facts_; }

 private:
  using Facts = std::shared_ptr<const std::map<std::string, std::string, std::less<>>>;
  explicit HostFactView(Facts facts) : facts_(std::move(facts)) {}
  Facts facts_;
};

// One call of the driver by its host (an entry point answering one
// question). While a call is open on a thread, a host file that the call
// has looked at once is taken as it was for the rest of the call: the
// printer's files and the fact file are checked once per call, not once per
// read. A write by this process, and every wait that a kernel object
// satisfies and that may follow someone else's work (a mutex taken that
// another thread or process held since this thread last did, a process
// waited for), start a new look, so the call sees what it or another holder
// of a lock changed. Calls nest; the outermost one counts.
class ZELT_PLATFORM_API HostCallScope {
 public:
  HostCallScope();
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;
};
// The look of the calling thread's open call: 0 outside any call, else a
// number that changes whenever the call must look at host files again.
ZELT_PLATFORM_API uint64_t HostCallLook();
// Starts a new look for the calling thread's open call (nothing outside a
// call); the host calls it after a write and after a satisfied wait.
ZELT_PLATFORM_API void HostCallRenew();
// Marks a change of host files by this process: every open call of every
// thread looks again.
ZELT_PLATFORM_API void HostNoteWrite();

// Fault injection, per process. HostFaultSet(name, n, error) makes the n-th
// next call of the named function (1 = the next one) fail with that last
// error; with always = true every call from the n-th on fails.
ZELT_PLATFORM_API void HostFaultSet(std::string_view name, unsigned nth, DWORD error, bool always = false);
ZELT_PLATFORM_API void HostFaultClear();
// Whether a fault set for the name is still waiting for its call.
ZELT_PLATFORM_API bool HostFaultPending(std::string_view name);
// Called by a host function at its start: true when it must fail now, with
// the error to set in *error.
ZELT_PLATFORM_API bool HostFaultHit(std::string_view name, DWORD* error);
