/*
 * Starts host programs behind the Win32 process calls and reports their end. CreateProcessW checks
 * the paths and the file first, then forks, and gives both returned handles one shared
 * ProcessRecord. Waiting and asking for the exit code both go through its Poll, which collects the
 * child and keeps the result, because waitpid hands out a child's status only once.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/host.h"
#include "platform/kernel.h"
#include "handles.h"
#include "waitable.h"

extern char** environ;

namespace {

// One started program; both its process and its thread handle refer to it.
struct ProcessRecord {
  std::mutex lock;
  pid_t pid = 0;
  bool ended = false;
  // STILL_ACTIVE is 259, above the 255 that WEXITSTATUS can give, so a program's own exit code
  // cannot be mistaken for it.
  DWORD exitCode = STILL_ACTIVE;

  // Collects the program's end when it came; true once it has ended.
  bool Poll(bool block) {
    // Without the lock two threads could both call waitpid, and only one would get the status.
    std::lock_guard<std::mutex> hold(lock);
    if (ended) return true;
    int status = 0;
    // With WNOHANG a running child gives 0, which matches neither branch below and leaves ended
    // false.
    const pid_t got = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (got == pid) {
      ended = true;
      // A program ended by a signal has no exit status and is reported as 1.
      exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1u;
    } else if (got < 0) {
      ended = true;  // no longer a child of ours
    }
    return ended;
  }
};

struct ProcessHandle : HostWaitable {
  std::shared_ptr<ProcessRecord> record;
  DWORD Wait(DWORD milliseconds) override {
    if (milliseconds == INFINITE) {
      record->Poll(true);
      return WAIT_OBJECT_0;
    }
    timespec start;
    // The monotonic clock keeps the timeout right when the system time is changed.
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      // Polling comes before the time check, so a timeout of 0 still tests once.
      if (record->Poll(false)) return WAIT_OBJECT_0;
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms.
      const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
      if (spent >= static_cast<long long>(milliseconds)) return WAIT_TIMEOUT;
      // waitpid takes no timeout, hence the short sleeps; an end may be noticed about 5 ms late.
      timespec pause{0, 5 * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
};

struct ThreadHandle : HostObject {
  std::shared_ptr<ProcessRecord> record;
};

// Tested before the fork, so that a wrong file type is an error of CreateProcessW and not just a
// child that exits with 127.
bool IsProgram(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[4] = {};
  const ssize_t got = read(fd, head, sizeof(head));
  close(fd);
  // Two bytes are enough for "#!"; the ELF mark needs all four.
  if (got < 2) return false;
  const bool elf = got == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = head[0] == '#' && head[1] == '!';
  return (elf || script) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

extern "C" {

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                    LPVOID, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (applicationName == nullptr || applicationName[0] == 0 || startupInfo == nullptr ||
      processInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string program, folder;
  struct stat info{};
  if (!HostMapPath(applicationName, program) || stat(program.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!IsProgram(program)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
  }
  const std::u16string current = currentDirectory != nullptr ? currentDirectory : u"C:\\";
  if (!HostMapPath(current, folder) || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // Built before the fork: in a threaded process the child should not allocate, as another thread
  // may have held the heap lock. argv points into name.
  const std::string name = HostToUtf8(applicationName);
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (pid == 0) {
    // The parent returns TRUE regardless, so a failure here shows only as exit code 127. _exit
    // skips the exit handlers and stream buffers copied from the parent.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv, environ);
    _exit(127);
  }
  auto record = std::make_shared<ProcessRecord>();
  record->pid = pid;
  auto process = std::make_shared<ProcessHandle>();
  process->record = record;
  auto thread = std::make_shared<ThreadHandle>();
  thread->record = record;
  processInformation->hProcess = HostHandleInsert(process);
  processInformation->hThread = HostHandleInsert(thread);
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  // On Linux a process's main thread has the process id as its thread id.
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto handle = HostHandleAs<ProcessHandle>(process);
  if (!handle || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = handle->record->Poll(false) ? handle->record->exitCode : STILL_ACTIVE;
  return TRUE;
}

}  // extern "C"
