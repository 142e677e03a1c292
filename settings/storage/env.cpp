/*
 * Answers questions about the printer, its driver, the Windows version, terminal server and
 * administrator rights. Printer and driver records are fetched from the spooler as one allocated
 * block, and the facts drawn from a printer record are kept in the instance's state so that later
 * questions need no spooler call. Two answers about the system are kept for the whole process
 * instead. Most failures turn into the answer 0 or a null record. Flags that remember an answer
 * use 0 for unknown, so a stored "no" is 2.
 */
#include "settings/storage/env.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

// Process-wide answers: 0 not yet asked, 1 yes, 2 no.
DWORD g_nt5 = 0;
// Holds one answer for the process, not one per printer.
DWORD g_terminalServer = 0;

// A name that does not fit its field is refused (left empty) rather than cut
// into another printer's or driver's name.
void CopyNameOnce(WCHAR* field, const WCHAR* source) {
  // An empty first character means unknown. A refused name leaves the field in that state, so a
  // later record can still fill it.
  if (field[0] != 0 || source == nullptr) return;
  if (!StrCopyW(field, kInstNameChars, source)) field[0] = 0;
}

// A first guess at a printer record's size: most records fit, and are then
// read in one call instead of a size query and a read (every instance
// creation reads one).
constexpr DWORD kRecordGuessBytes = 4096;

// Reads a variable-sized spooler record into a zero-filled block that the caller owns. Without a
// guess it asks for the size with an empty buffer, where the expected result is a failure with
// ERROR_INSUFFICIENT_BUFFER. With a guess, one call may be enough, and a too small guess supplies
// the size for the second read.
template <class Record>
Record* FetchRecord(BOOL (*get)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD), HANDLE printer, DWORD level,
                    DWORD* blockSize = nullptr, bool guessFirst = false) {
  DWORD needed = 0;
  if (guessFirst) {
    auto* guess = static_cast<BYTE*>(GlobalAlloc(GPTR, kRecordGuessBytes));
    if (guess == nullptr) return nullptr;
    if (get(printer, level, guess, kRecordGuessBytes, &needed)) {
      // The reported size must never exceed the allocation, because the devmode check measures
      // against it. A needed size of 0 or above 4096 is replaced by the full 4096.
      if (blockSize != nullptr) *blockSize = needed != 0 && needed <= kRecordGuessBytes ? needed : kRecordGuessBytes;
      return reinterpret_cast<Record*>(guess);
    }
    // Saved before GlobalFree, which may change the thread's last error; it is put back for the
    // caller below.
    const DWORD error = GetLastError();
    GlobalFree(guess);
    if (error != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
      SetLastError(error);
      return nullptr;
    }
  } else if (get(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
             needed == 0) {
    return nullptr;
  }
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (block == nullptr) return nullptr;
  DWORD got = 0;
  // If the record has grown since its size was reported, this read fails and the result is null;
  // there is no further try.
  if (!get(printer, level, block, needed, &got)) {
    GlobalFree(block);
    return nullptr;
  }
  if (blockSize != nullptr) *blockSize = needed;
  return reinterpret_cast<Record*>(block);
}

// Whether the devmode of a PRINTER_INFO_2 block lies inside the block with
// the sizes its own header claims; every reader of the copy trusts them.
bool DevmodeInsideBlock(const BYTE* block, DWORD blockSize, const DEVMODEW* devmode) {
  const auto* at = reinterpret_cast<const BYTE*>(devmode);
  // A pointer exactly at the end passes here but leaves no room, so the header test below refuses
  // it.
  if (at < block || at > block + blockSize) return false;
  const size_t room = static_cast<size_t>(block + blockSize - at);
  // The sizes may be read only if the block reaches past dmDriverExtra: offset 70 plus 2 bytes, so
  // at least 72 bytes.
  constexpr size_t header = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  if (room < header) return false;
  WORD size = 0, extra = 0;
  // Copied out rather than read through the pointer, which is not known to be aligned.
  std::memcpy(&size, at + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, at + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // Added as size_t, so two large WORD values cannot wrap. Sizes of 220 and 1016 need 1236 bytes
  // of room.
  return static_cast<size_t>(size) + extra <= room;
}

BOOL GetPrinterLevel(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return GetPrinterW(printer, level, buffer, size, needed);
}

// Gives the driver query the same signature as the printer query, so FetchRecord can call either.
// The null environment means that of the caller.
BOOL GetDriverLevel(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
}

int SuiteHasTerminalServer() {
  OSVERSIONINFOEXW want = {};
  want.dwOSVersionInfoSize = sizeof(want);
  want.wSuiteMask = VER_SUITE_TERMINAL;
  // VER_AND requires every suite bit set in want to be present in the system; other suites do not
  // matter.
  ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&want, VER_SUITENAME, mask) ? 1 : 0;
}

// Asks the terminal-server library in the driver folder.
int AskTerminalServerLibrary(HANDLE printer, const DRIVER_INFO_3W* driver) {
  // Looks for the library's path through the driver record if the caller has one, which saves
  // fetching it here. A missing folder, an overlong path, a missing library or a missing export
  // all give 0.
  WCHAR path[MAX_PATH] = {};
  if (driver != nullptr && driver->pDriverPath != nullptr)
    PathGetDriverDirForPrinterWithInfo(printer, path, driver);
  else
    PathGetDriverDirForPrinter(printer, path);
  if (path[0] == 0 || !StrCatW(path, MAX_PATH, u"zeltts.dll")) return 0;
  HMODULE lib = LoadLibraryW(path);
  if (lib == nullptr) return 0;
  int answer = 0;
  using QueryFn = int (*)();
  if (auto query = reinterpret_cast<QueryFn>(GetProcAddress(lib, "_IsTSE_VARIVA_ZELT_Printer_Driver")))
    answer = query() == 1 ? 1 : 0;
  // The answer is already a plain int, so nothing refers to the library once it is released.
  FreeLibrary(lib);
  return answer;
}

// Whether the token holds the Administrators group, by an access check
// against a descriptor that only that group is allowed.
int TokenIsAdministrator(HANDLE token) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return 0;
  int answer = 0;
  // The 16 extra bytes are the 8-byte ACL header plus the 8 bytes of an access-allowed entry that
  // precede its SID. This group's SID has two subauthorities and takes 16 bytes, so the list needs
  // 32.
  DWORD aclSize = GetLengthSid(admins) + 16;
  auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  // Each step relies on the one before it. Owner and group must be set as well, because
  // AccessCheck refuses a descriptor without them.
  if (descriptor != nullptr && acl != nullptr &&
      InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      InitializeAcl(acl, aclSize, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
      SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) &&
      SetSecurityDescriptorOwner(descriptor, admins, FALSE) &&
      SetSecurityDescriptorGroup(descriptor, admins, FALSE) && IsValidSecurityDescriptor(descriptor)) {
    // Private access bits: read is 1, write is 2, execute is none and all is 3. The entry grants 3
    // and the check asks for 1.
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    BYTE privileges[20] = {};
    DWORD privilegeSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    // The return value says whether the check could run, and status whether access was granted;
    // both must be true. The token has to be an impersonation token.
    if (AccessCheck(descriptor, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegeSize,
                    &granted, &status))
      answer = status ? 1 : 0;
  }
  // The descriptor only points to the list and the SID, so they are released after the check.
  if (acl) LocalFree(acl);
  if (descriptor) LocalFree(descriptor);
  FreeSid(admins);
  return answer;
}

}  // namespace

// The block may hold another record type if the level is not 2, so the devmode field is looked at
// for level 2 only.
PRINTER_INFO_2W* PrnGetPrinterInfo(HANDLE printer, DWORD level) {
  DWORD size = 0;
  PRINTER_INFO_2W* info = FetchRecord<PRINTER_INFO_2W>(GetPrinterLevel, printer, level, &size, true);
  // A devmode that does not fit the block it came in is not read at all.
  if (info != nullptr && level == 2 && info->pDevMode != nullptr &&
      !DevmodeInsideBlock(reinterpret_cast<const BYTE*>(info), size, info->pDevMode))
    info->pDevMode = nullptr;
  return info;
}

// Asks for the size first and then reads, without a guessed block.
DRIVER_INFO_3W* PrnGetDriverInfo(HANDLE printer, DWORD level) {
  return FetchRecord<DRIVER_INFO_3W>(GetDriverLevel, printer, level);
}

// Each fact has its own unknown mark, so a record fills gaps but does not overwrite what is known.
// The remote flag becomes 1 for a non-empty server name and 2 otherwise.
void PrnCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsInstance* inst) {
  if (info == nullptr || inst == nullptr || inst->state == nullptr) return;
  InstanceState& st = *inst->state;
  if (st.remoteFlag == 0) st.remoteFlag = (info->pServerName && info->pServerName[0]) ? 1 : 2;
  if (st.printerName[0] == 0 && info->pPrinterName != nullptr) {
    // printerName goes through the server-name rebuild, while plainPrinterName below keeps the
    // name as the record gives it.
    if (StrCopyW(st.printerName, kInstNameChars, info->pPrinterName))
      IniRebuildServerPrinterName(inst->printer, st.printerName, kInstNameChars);
    else
      st.printerName[0] = 0;
  }
  CopyNameOnce(st.driverName, info->pDriverName);
  // A separate flag is needed because 0 is a valid set of attributes.
  if (st.attributesKnown == 0) {
    st.attributes = info->Attributes;
    st.attributesKnown = 1;
  }
  CopyNameOnce(st.plainPrinterName, info->pPrinterName);
}

// Answers 1 if at least one bit of the mask is set. The first call reads the record and also fills
// the other cached facts; a failed read stores nothing, so the next call asks again.
int PrnHasAttribute(DWORD mask, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  InstanceState& st = *inst->state;
  if (st.attributesKnown == 0) {
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
    if (info == nullptr) return 0;
    st.attributes = info->Attributes;
    st.attributesKnown = 1;
    PrnCachePrinterInfo(info, inst);
    GlobalFree(info);
  }
  return (st.attributes & mask) ? 1 : 0;
}

int PrnIsBidiEnabled(SettingsInstance* inst) { return PrnHasAttribute(PRINTER_ATTRIBUTE_ENABLE_BIDI, inst); }

int PrnIsRemote(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  InstanceState& st = *inst->state;
  // The query usually sets the flag itself through PrnCachePrinterInfo. If no record can be read,
  // the 0 is stored as 2, and later calls answer "not remote" without asking again.
  if (st.remoteFlag == 0) st.remoteFlag = PrnQueryRemote(inst) ? 1 : 2;
  return st.remoteFlag == 1 ? 1 : 0;
}

// Asks the spooler on each call and answers from the fresh record, not from the cached flag. An
// instance without state still gets an answer, because the caching step then does nothing.
int PrnQueryRemote(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
  if (info == nullptr) return 0;
  PrnCachePrinterInfo(info, inst);
  int answer = PrnInfoHasServer(info);
  GlobalFree(info);
  return answer;
}

// For callers with only a handle: nothing is cached.
int PrnQueryRemoteForPrinter(HANDLE printer) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return 0;
  int answer = PrnInfoHasServer(info);
  GlobalFree(info);
  return answer;
}

int PrnIsRemoteForPrinter(HANDLE printer) { return PrnQueryRemoteForPrinter(printer); }

int PrnInfoHasServer(const PRINTER_INFO_2W* info) {
  return (info != nullptr && info->pServerName != nullptr && info->pServerName[0] != 0) ? 1 : 0;
}

int PrnIsRemoteWithInfo(const PRINTER_INFO_2W* info) { return PrnInfoHasServer(info); }

int EnvGetVersion(OSVERSIONINFOEXW* version, bool extended) {
  std::memset(version, 0, sizeof(*version));
  // The size tells Windows which structure to fill. The short form leaves the product type and
  // suite fields at the zeros set above, so callers that need them must pass extended.
  version->dwOSVersionInfoSize = extended ? sizeof(OSVERSIONINFOEXW) : sizeof(OSVERSIONINFOW);
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(version)) ? 1 : 0;
}

int EnvIsNt5OrLater() {
  if (g_nt5 == 0) {
    OSVERSIONINFOEXW v;
    // A failed version query is remembered as "no", too.
    g_nt5 = (EnvGetVersion(&v, false) && v.dwMajorVersion >= 5) ? 1 : 2;
  }
  return g_nt5 == 1 ? 1 : 0;
}

int EnvIsNt6OrLater() {
  OSVERSIONINFOEXW v;
  return (EnvGetVersion(&v, false) && v.dwMajorVersion >= 6) ? 1 : 0;
}

int EnvIsServer2003OrLater() {
  OSVERSIONINFOEXW v;
  if (!EnvGetVersion(&v, false)) return 0;
  // From version 6 on the product type is not looked at. Only version 5.2 needs it: 5.1 gives 0,
  // 5.2 gives 1 unless it is a workstation, and 6.0 gives 1 in each case.
  if (v.dwMajorVersion >= 6) return 1;
  if (v.dwMajorVersion != 5 || v.dwMinorVersion < 2) return 0;
  OSVERSIONINFOEXW ex;
  if (!EnvGetVersion(&ex, true)) return 0;
  return ex.wProductType != VER_NT_WORKSTATION ? 1 : 0;
}

int EnvIsWin9x() {
  OSVERSIONINFOEXW v;
  return (EnvGetVersion(&v, false) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) ? 1 : 0;
}

// The minor version separates these from Windows 95, which is 4.0, while 98 is 4.10 and Me is
// 4.90.
int EnvIsWin98OrMe() {
  OSVERSIONINFOEXW v;
  return (EnvGetVersion(&v, false) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion != 0) ? 1
                                                                                                             : 0;
}

int EnvIsTerminalServer(HANDLE printer) { return EnvIsTerminalServerWithInfo(printer, nullptr); }

int EnvIsTerminalServerWithInfo(HANDLE printer, const DRIVER_INFO_3W* driver) {
  // The driver's library is asked only on the newer systems and with a printer at hand; otherwise
  // the system's suite flags decide.
  if (EnvIsServer2003OrLater() != 1 || printer == nullptr) return SuiteHasTerminalServer();
  return AskTerminalServerLibrary(printer, driver);
}

int EnvIsTerminalServerCached(HANDLE printer) { return EnvIsTerminalServerCachedWithInfo(printer, nullptr); }

int EnvIsTerminalServerCachedWithInfo(HANDLE printer, const DRIVER_INFO_3W* driver) {
  // The first call decides for the process; later calls ignore both arguments.
  if (g_terminalServer == 0) g_terminalServer = EnvIsTerminalServerWithInfo(printer, driver) ? 1 : 2;
  return g_terminalServer == 1 ? 1 : 0;
}

int EnvIsAdministrator() {
  // A thread that impersonates a client is tested as that client: inside the
  // spooler the process itself would pass every caller. The impersonation is
  // left as it was.
  HANDLE token = nullptr;
  // TRUE opens the token with the process's rights, since the impersonated client may not be
  // allowed to open it.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    int answer = TokenIsAdministrator(token);
    CloseHandle(token);
    return answer;
  }
  // Only a missing token proves that the thread is not impersonating. After another error, testing
  // the process could pass a client wrongly, so the answer is 0.
  if (GetLastError() != ERROR_NO_TOKEN) return 0;

  // Not impersonating: test the process's own identity through a
  // self-impersonation that is ended afterwards.
  bool impersonating = ImpersonateSelf(SecurityImpersonation) != FALSE;
  int answer = 0;
  if (impersonating && OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    answer = TokenIsAdministrator(token);
    CloseHandle(token);
  } else {
    HANDLE process = nullptr;
    // DuplicateToken needs TOKEN_DUPLICATE on the source; the check itself needs only TOKEN_QUERY.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
      // The access check needs an impersonation token.
      HANDLE copy = nullptr;
      if (DuplicateToken(process, SecurityImpersonation, &copy)) {
        answer = TokenIsAdministrator(copy);
        CloseHandle(copy);
      }
      CloseHandle(process);
    }
  }
  // Ends only the impersonation begun here; without it the thread would keep the extra token.
  if (impersonating) RevertToSelf();
  return answer;
}

int EnvCheckAdministrator(SettingsInstance* inst) {
  // An adminTest of 0 turns the test off and answers 1 without looking at a token. Without an
  // instance or its state the real test runs.
  if (inst != nullptr && inst->state != nullptr && inst->state->adminTest == 0) return 1;
  return EnvIsAdministrator();
}

void EnvResetProcessAnswersForTest() {
  g_nt5 = 0;
  g_terminalServer = 0;
}
