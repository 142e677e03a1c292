// WinHelpW's journal, FormatMessageW over the host's system messages and
// the shell's folders.
#include "platform/shell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

// Stops the scan of a caller's id list in WinHelpW when no zero id ends it; with two DWORDs to a
// pair, at most 2048 values are copied.
constexpr size_t kMaxHelpPairs = 1024;
constexpr size_t kMaxHelpFile = 1024;

struct HelpState {
  std::mutex lock;
  std::vector<HostHelpCall> calls;
};
// The state is created on first use and deliberately not freed, so the journal stays usable while
// other static objects are being destroyed at exit.
HelpState& Help() {
  static auto* s = new HelpState();
  return *s;
}

struct SystemMessage {
  DWORD code;
  const char16_t* text;
};
// The texts of the system messages the driver may show.
constexpr SystemMessage kSystemMessages[] = {
    {0, u"The operation completed successfully.\r\n"},
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {8, u"Not enough memory resources are available to process this command.\r\n"},
    {13, u"The data is invalid.\r\n"},
    {14, u"Not enough memory resources are available to complete this operation.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
    {122, u"The data area passed to a system call is too small.\r\n"},
    {1801, u"The printer name is invalid.\r\n"},
};

// The profile folder of the token's user (null: the caller's).
bool ProfileFolder(HANDLE token, std::u16string* out) {
  WCHAR buf[MAX_PATH] = {};
  if (token) {
    // The size goes in and out in characters, the terminator included.
    DWORD size = MAX_PATH;
    if (!GetUserProfileDirectoryW(token, buf, &size)) return false;
  } else {
    // On success the result is the length without the terminator; when the buffer is too small it
    // is the size needed. Zero and anything from MAX_PATH up therefore both mean that buf holds no
    // usable path.
    DWORD n = GetEnvironmentVariableW(u"USERPROFILE", buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
  }
  *out = buf;
  return true;
}

}  // namespace

extern "C" {

// No help window is opened: the call is copied into the journal, which HostHelpJournal hands out.
// A null file name is accepted for HELP_QUIT alone.
BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  if (!lpszHelp && uCommand != HELP_QUIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HostHelpCall call;
  call.window = hWndMain;
  if (lpszHelp) call.file.assign(lpszHelp, StrLenW(lpszHelp, kMaxHelpFile));
  call.command = uCommand;
  call.data = dwData;
  // For these two commands dwData points at pairs of control id and help id, ended by a zero
  // control id. The pairs are copied now because the caller's array need not outlive the call:
  // {10, 100, 11, 101, 0} is journalled as 10, 100, 11, 101.
  if ((uCommand == HELP_WM_HELP || uCommand == HELP_CONTEXTMENU) && dwData) {
    const auto* ids = reinterpret_cast<const DWORD*>(dwData);
    for (size_t i = 0; i < kMaxHelpPairs && ids[2 * i] != 0; ++i) {
      call.pairs.push_back(ids[2 * i]);
      call.pairs.push_back(ids[2 * i + 1]);
    }
  }
  std::lock_guard<std::mutex> hold(Help().lock);
  Help().calls.push_back(std::move(call));
  return TRUE;
}

// Returns the text's length without its terminator, or 0 with the last error set. Code 5 gives 19
// characters, line end included, so a caller's own buffer needs an nSize of at least 20.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) {
  (void)lpSource;
  (void)dwLanguageId;
  (void)Arguments;
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  for (const SystemMessage& m : kSystemMessages)
    if (m.code == dwMessageId) text = m.text;
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const size_t n = std::char_traits<char16_t>::length(text);
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // nSize is then the least the buffer is to hold.
    const size_t chars = std::max<size_t>(n + 1, nSize);
    auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_ZEROINIT, chars * sizeof(WCHAR)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really the address of a pointer, so the
    // block's address is stored there rather than text. The caller owns the block and releases it
    // with LocalFree.
    std::memcpy(lpBuffer, &out, sizeof out);
    return static_cast<DWORD>(n);
  }
  if (nSize < n + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, text, (n + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(n);
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  (void)hwnd;
  (void)dwFlags;
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::u16string path;
  std::u16string profile;
  // The create flag is masked out so that the switch sees the bare folder number; it is tested
  // again once the path is known.
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL:
      if (!ProfileFolder(hToken, &profile)) return E_FAIL;
      path = profile + u"\\Documents";
      break;
    case CSIDL_APPDATA:
      if (!ProfileFolder(hToken, &profile)) return E_FAIL;
      path = profile + u"\\AppData\\Roaming";
      break;
    case CSIDL_LOCAL_APPDATA:
      if (!ProfileFolder(hToken, &profile)) return E_FAIL;
      path = profile + u"\\AppData\\Local";
      break;
    case CSIDL_COMMON_APPDATA: path = u"C:\\ProgramData"; break;
    default: return E_INVALIDARG;
  }
  // The caller's buffer is taken to hold MAX_PATH characters, so the path may have at most
  // MAX_PATH - 1 before its terminator.
  if (path.size() >= static_cast<size_t>(MAX_PATH)) return E_FAIL;
  if (csidl & CSIDL_FLAG_CREATE) {
    // Each folder down the path, as SHCreateDirectory would.
    for (size_t at = path.find(u'\\', 3); ; at = path.find(u'\\', at + 1)) {
      std::u16string part = path.substr(0, at);
      CreateDirectoryW(part.c_str(), nullptr);
      if (at == std::u16string::npos) break;
    }
  }
  std::memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

// Answers for LocalAppDataLow alone, and the host fact can make even that folder absent. On
// success the caller owns the string and frees it with CoTaskMemFree.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, LPWSTR* ppszPath) {
  (void)dwFlags;
  (void)hToken;
  if (!ppszPath) return E_FAIL;
  *ppszPath = nullptr;
  if (std::memcmp(&rfid, &FOLDERID_LocalAppDataLow, sizeof(GUID)) != 0) return E_FAIL;
  if (HostGetFactInt("shell.localLowAbsent", 0) == 1) return E_FAIL;
  std::u16string profile;
  if (!ProfileFolder(nullptr, &profile)) return E_FAIL;
  const std::u16string path = profile + u"\\AppData\\LocalLow";
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_FAIL;
  std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *ppszPath = out;
  return S_OK;
}

// malloc(0) may return null, so one byte is asked for instead and null keeps meaning out of
// memory.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

}  // extern "C"

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding
// calls.
std::vector<HostHelpCall> HostHelpJournal() {
  std::lock_guard<std::mutex> hold(Help().lock);
  return Help().calls;
}

void HostHelpReset() {
  std::lock_guard<std::mutex> hold(Help().lock);
  Help().calls.clear();
}
