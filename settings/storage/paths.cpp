/*
 * Works out the folders and file paths of a printer driver's settings library and writes them into
 * fixed character buffers. The helpers in the unnamed namespace do the work: some fetch a folder,
 * others join a name to it, and the public functions choose among them by what the caller holds,
 * be it an instance, a printer handle or a fetched spooler record. A length of 0 with an emptied
 * buffer is the usual failure signal between these layers. The instance's state is shared: its
 * settings INI path is both a result and the first source of the per-user folder, and its
 * driver-directory buffer is rewritten by several calls, so the order of calls matters.
 */
#include "settings/storage/paths.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/security.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/path_text.h"
#include "settings/storage/registry_helpers.h"

namespace {

// Carries no backslash of its own: SharedRoot appends it to "C:\", which already ends in one,
// while UserFolderFromProfile adds the separator first.
constexpr char16_t kRootFolderName[] = u"_zelt";
constexpr char16_t kFallbackDriverFolder[] = u"\\spool\\drivers\\x64\\3\\";

// The count stops at max, so a result equal to max means that no terminator was found in that
// range. Callers use this to reject unterminated or overlong text.
int Length(const WCHAR* s, int max = MAX_PATH + 1) { return static_cast<int>(StrLenW(s, static_cast<size_t>(max))); }

// Empties buffer and answers 0.
int Fail(WCHAR* buffer) {
  buffer[0] = 0;
  return 0;
}

// Copies text into buffer when it fits whole; else empties it. The length, or 0.
int Put(WCHAR* buffer, int size, const WCHAR* text) {
  // A result of 0 also comes from copying an empty text, so a caller for whom an empty text is
  // valid must tell the two apart, as PathClimbFromSystemDir does.
  if (size <= 0) return 0;
  if (!StrCopyW(buffer, static_cast<size_t>(size), text)) return Fail(buffer);
  return Length(buffer, size);
}

// Appends text when it fits whole; else empties the buffer. The length, or 0.
int Append(WCHAR* buffer, int size, const WCHAR* text) {
  if (!StrCatW(buffer, static_cast<size_t>(size), text)) return Fail(buffer);
  return Length(buffer, size);
}

// On a match *rest points into text just behind the prefix, so it lives only as long as text does;
// without a match it is left alone. The test for the end of text comes first, which keeps a short
// text from being read past its terminator.
bool StartsWithI(const WCHAR* text, const char16_t* prefix, const WCHAR** rest) {
  int i = 0;
  for (; prefix[i] != 0; ++i)
    if (text[i] == 0 || StrFoldW(text[i]) != StrFoldW(prefix[i])) return false;
  *rest = text + i;
  return true;
}

// The model family's file names: the instance's record, else the compiled-in one.
const ModelRecord* RecordOf(const SettingsInstance* inst) {
  return (inst != nullptr && inst->model != nullptr) ? inst->model : ModelGetRecord();
}

// The copies of the caller's records that instance creation keeps, or none.
const PRINTER_INFO_2W* CachedPrinterInfo(const SettingsInstance* inst) {
  return (inst != nullptr && inst->state != nullptr) ? inst->state->printerInfo : nullptr;
}
const DRIVER_INFO_3W* CachedDriverInfo(const SettingsInstance* inst) {
  return (inst != nullptr && inst->state != nullptr) ? inst->state->driverInfo : nullptr;
}

// Without a state the answer is 0, which has no set-up bit and so counts as an ordinary caller.
uint32_t CallerKind(const SettingsInstance* inst) {
  return (inst != nullptr && inst->state != nullptr) ? inst->state->callerKind : 0;
}

int SystemDir(WCHAR* buffer, int size) {
  UINT n = GetSystemDirectoryW(buffer, static_cast<UINT>(size));
  // On success the system call returns the length without the terminator; when the buffer is too
  // small it returns the size needed. "C:\Windows\system32" has 19 characters, so a size of 19
  // gives n = 20 and fails, while a size of 20 gives n = 19 and passes.
  if (n == 0 || static_cast<int>(n) >= size) return Fail(buffer);
  return static_cast<int>(n);
}

int WindowsDir(WCHAR* buffer, int size) {
  UINT n = GetWindowsDirectoryW(buffer, static_cast<UINT>(size));
  // The same return rule as in SystemDir: a value not below size means that nothing usable was
  // written.
  if (n == 0 || static_cast<int>(n) >= size) return Fail(buffer);
  return static_cast<int>(n);
}

// The folder of a driver file path, ending in its last backslash.
int DriverDirFromPath(WCHAR* buffer, int size, const WCHAR* driverPath) {
  int len = Length(driverPath);
  int cut = -1;
  for (int i = 0; i < len; ++i)
    if (driverPath[i] == u'\\') cut = i;
  // The backslash stays in the result, unlike in UserFolderFromSettingsIni. For
  // "E:\drv\ZELTGR.DLL" cut is 6, the result is "E:\drv\" with length 7, and the buffer needs 8
  // characters with the terminator. A path without any backslash has no folder and fails.
  if (cut < 0 || cut + 1 >= size) return Fail(buffer);
  for (int i = 0; i <= cut; ++i) buffer[i] = driverPath[i];
  buffer[cut + 1] = 0;
  return cut + 1;
}

int DefaultDriverDir(WCHAR* buffer) {
  if (!SystemDir(buffer, MAX_PATH)) return 0;
  return Append(buffer, MAX_PATH, kFallbackDriverFolder);
}

// Folder + a backslash + name into buffer, under the builders' size rule.
WCHAR* JoinInto(WCHAR* buffer, int size, int folderLength, const WCHAR* fileName) {
  // The folder must already stand in the first folderLength characters of buffer, and fileName
  // must not lie in the same buffer, since the folder has overwritten it by now. The separator is
  // added without looking at the folder's end, so this suits folders without a closing backslash;
  // the driver directory has one and goes through Append instead.
  int nameLength = Length(fileName, size + 1);
  // The last term counts folder, separator, name and terminator: "C:\Windows" and "a.ini" need 10
  // + 1 + 5 + 1 = 17. The length of the name is counted up to size + 1, enough to make any longer
  // name fail here. A folder length of 0, the failure value of the folder functions, also ends
  // here with an empty buffer.
  if (folderLength <= 0 || folderLength >= size || size < folderLength + 1 + nameLength + 1) {
    buffer[0] = 0;
    return buffer;
  }
  buffer[folderLength] = u'\\';
  // Running to nameLength inclusive copies the terminator along with the name.
  for (int i = 0; i <= nameLength; ++i) buffer[folderLength + 1 + i] = fileName[i];
  return buffer;
}

// The shared root in its order of sources.
int SharedRoot(HANDLE printer, WCHAR* buffer, int size, bool remote, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  // Only an answer of exactly 1 is accepted. Anything else falls through to the registry value,
  // and the buffer is emptied again because the attempt may have left text in it.
  if (remote && PrnResolveFolderValueWithInfo(printer, u"_ZELTDirectoryClient", buffer, size, info) == 1)
    return Length(buffer, size);
  buffer[0] = 0;
  // The size is passed in bytes, two for each character. An empty value counts as absent and leads
  // on to the default.
  if (PrnReadDriverKey(u"_ZELTDirectory", buffer, static_cast<DWORD>(size) * 2) && buffer[0] != 0) {
    int n = Length(buffer, size);
    if (n < size) return n;  // a value without its terminator is not used
  }
  WCHAR system[MAX_PATH];
  // The first three characters of the system directory are the drive root: "C:\Windows\system32"
  // becomes "C:\", and with the folder name "C:\_zelt", 8 characters. A shorter answer has no such
  // root to cut.
  if (!SystemDir(system, MAX_PATH) || Length(system) < 3) return Fail(buffer);
  system[3] = 0;
  if (!Put(buffer, size, system)) return 0;
  return Append(buffer, size, kRootFolderName);
}

// A record at hand decides the question by itself; only without one is the printer handle used.
bool RemoteWithInfo(HANDLE printer, const PRINTER_INFO_2W* info) {
  return info != nullptr ? PrnIsRemoteWithInfo(info) != 0 : PrnIsRemoteForPrinter(printer) != 0;
}

int SettingsFolder(WCHAR* buffer, int size, HANDLE printer, bool remote, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || size <= 0) return 0;
  if (EnvIsNt5OrLater()) return SharedRoot(printer, buffer, size, remote, info);
  return SystemDir(buffer, size);
}

using GetUserProfileDirectoryFn = BOOL (*)(HANDLE, LPWSTR, LPDWORD);

// The user's profile directory; 1 when found.
bool UserProfileDir(WCHAR* buffer, int size) {
  bool ok = false;
  // The library is loaded for this one call, and the function pointer is valid only until
  // FreeLibrary below, so it must not be kept.
  if (HMODULE lib = LoadLibraryW(u"UserEnv.dll")) {
    HANDLE token = nullptr;
    // The thread's token comes first so that a thread that impersonates a client gets the client's
    // profile. Passing TRUE has the access check made against the process's own identity, as the
    // client may lack the right to open the token.
    BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    // The process token is used only when the thread has no token at all. After any other error
    // the lookup fails, since the process's account could be a different user from the one
    // impersonated.
    if (!opened && GetLastError() == ERROR_NO_TOKEN)
      opened = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    if (opened) {
      auto get = reinterpret_cast<GetUserProfileDirectoryFn>(GetProcAddress(lib, "GetUserProfileDirectoryW"));
      DWORD chars = static_cast<DWORD>(size);
      // Success needs more than the call's own result: the text must be non-empty and end within
      // size.
      ok = get != nullptr && get(token, buffer, &chars) && buffer[0] != 0 && Length(buffer, size) < size;
      CloseHandle(token);
    }
    FreeLibrary(lib);
  }
  // A failed call may have left part of a path in the buffer, and callers judge by its first
  // character.
  if (!ok) buffer[0] = 0;
  return ok;
}

int ProfileDir(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info, bool withInfo) {
  if (buffer == nullptr || size <= 0) return 0;
  // The shared root stands in when there is no profile. The result is 1 even if that fails too, so
  // callers must look at buffer[0] and not at the return value. The withInfo flag, not a null test
  // on info, picks the form that is called.
  if (!UserProfileDir(buffer, size)) {
    if (withInfo)
      PathGetSharedRootForPrinterWithInfo(printer, buffer, size, info);
    else
      PathGetSharedRootForPrinter(printer, buffer, size);
  }
  return 1;
}

int UserFolderFromProfile(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info, bool withInfo) {
  if (buffer == nullptr || size <= 0) return 0;
  if (EnvIsNt5OrLater()) {
    ProfileDir(printer, buffer, size, info, withInfo);
    // ProfileDir gives 1 even with nothing found, so an empty buffer is the only sign of failure.
    if (buffer[0] == 0) return 0;
    // Two steps, since the profile has no closing backslash: "C:\Users\User" with 13 characters
    // becomes "C:\Users\User\_zelt" with 19.
    if (!Append(buffer, size, u"\\")) return 0;
    return Append(buffer, size, kRootFolderName);
  }
  // Before NT 5 the folder lies under the system directory, and the profile serves only for its
  // last part, which names the user's subfolder. It goes into a local buffer because the output
  // buffer is needed for the system directory.
  WCHAR profile[MAX_PATH];
  ProfileDir(printer, profile, MAX_PATH, info, withInfo);
  if (!SystemDir(buffer, size)) return 0;
  if (!Append(buffer, size, u"\\varko\\_zelt\\")) return 0;
  return Append(buffer, size, PathGetFileName(profile));
}

// Step one of the instance forms: the folder of an already built settings INI.
int UserFolderFromSettingsIni(const SettingsInstance* inst, WCHAR* buffer, int size) {
  // The three kinds of answer differ: -1 means no INI path has been built and the caller should
  // try the profile, a positive value is the folder's length, and 0 means that a path exists but
  // its folder could not be delivered. Callers stop at 0 and do not go on to the profile.
  if (inst == nullptr || inst->state == nullptr) return -1;
  const WCHAR* ini = inst->state->settingsIniPath;
  if (!PathHasDrive(ini)) return -1;
  int cut = -1;
  for (int i = 0; ini[i] != 0 && i < MAX_PATH; ++i)
    if (ini[i] == u'\\') cut = i;
  if (cut < 0 || cut >= size) return Fail(buffer);
  for (int i = 0; i < cut; ++i) buffer[i] = ini[i];
  buffer[cut] = 0;
  return cut;
}

// Per-user folders apply on a terminal server, except for an instance made during set-up, which
// keeps to the common folder. The instance must not be null here; the callers check that first.
bool UsesUserFolder(SettingsInstance* inst, const DRIVER_INFO_3W* driver) {
  int ts = driver != nullptr ? EnvIsTerminalServerCachedWithInfo(inst->printer, driver)
                             : EnvIsTerminalServerCached(inst->printer);
  return ts != 0 && (CallerKind(inst) & kCallerKindSetup) == 0;
}

WCHAR* SettingsIni(SettingsInstance* inst, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  // This buffer is also an input: the per-user folder functions read the path of the previous call
  // from it. It must therefore stay untouched until the folder is known. Emptying it earlier would
  // make each rebuild ask for the profile again, and the path could change during the instance's
  // life.
  WCHAR* out = inst->state->settingsIniPath;
  const WCHAR* name = RecordOf(inst)->settingsIniName;
  if (name == nullptr) return Fail(out), out;
  if (PathHasDrive(name)) {
    Put(out, MAX_PATH, name);
    return out;
  }
  WCHAR folder[MAX_PATH];
  int n = 0;
  if (UsesUserFolder(inst, driver))
    n = info != nullptr ? PathGetUserFolderWithInfo(inst, folder, MAX_PATH, info)
                        : PathGetUserFolder(inst, folder, MAX_PATH);
  // A per-user folder that cannot be found is no failure yet; the settings folder takes its place.
  if (n == 0)
    n = info != nullptr ? PathGetSettingsFolderWithInfo(inst, folder, MAX_PATH, info)
                        : PathGetSettingsFolder(inst, folder, MAX_PATH);
  if (n == 0) return Fail(out), out;
  // The join is done in the local buffer. If it does not fit, that buffer is empty, and copying it
  // empties the instance's path as well, so no stale path survives.
  JoinInto(folder, MAX_PATH, n, name);
  Put(out, MAX_PATH, folder);
  return out;
}

// The file-name part of source with a new extension, after folder + '\'.
int BuildRenamedFile(WCHAR* destination, int size, int folderLength, const WCHAR* source, const WCHAR* ext) {
  // The folder already stands in destination, so source must be a different buffer. Only the last
  // extension changes: "D:\in\My.Preset.yst" with "ysr" gives "My.Preset.ysr".
  WCHAR name[MAX_PATH];
  if (!PathReplaceExt(name, PathGetFileName(source), ext, MAX_PATH)) return Fail(destination);
  JoinInto(destination, size, folderLength, name);
  return destination[0] != 0 ? 1 : 0;
}

// A reference without its leading "..\" groups; their count in *groups.
const WCHAR* SkipClimbGroups(const WCHAR* relative, int* groups) {
  int n = 0;
  // The tests run from left to right and stop at the first mismatch, so the end of the text is
  // never passed. "..\..\a.ini" gives 2 groups and leaves "a.ini".
  while (relative[0] == u'.' && relative[1] == u'.' && relative[2] == u'\\') {
    relative += 3;
    ++n;
  }
  *groups = n;
  return relative;
}

}  // namespace

// ---- Shared root --------------------------------------------------------

int PathGetSharedRoot(SettingsInstance* inst, WCHAR* buffer, int size) {
  if (inst == nullptr) return 0;
  return SharedRoot(inst->printer, buffer, size, PrnIsRemote(inst) != 0, CachedPrinterInfo(inst));
}

int PathGetSharedRootWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  if (inst == nullptr) return 0;
  // Without a record the instance form takes over, which works with the record cached in the
  // instance.
  if (info == nullptr) return PathGetSharedRoot(inst, buffer, size);
  return SharedRoot(inst->printer, buffer, size, PrnIsRemoteWithInfo(info) != 0, info);
}

int PathGetSharedRootForPrinter(HANDLE printer, WCHAR* buffer, int size) {
  return SharedRoot(printer, buffer, size, PrnIsRemoteForPrinter(printer) != 0, nullptr);
}

int PathGetSharedRootForPrinterWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  return SharedRoot(printer, buffer, size, RemoteWithInfo(printer, info), info);
}

// ---- Settings, profile and per-user folders -------------------------------

int PathGetSettingsFolder(SettingsInstance* inst, WCHAR* buffer, int size) {
  if (inst == nullptr || buffer == nullptr || size <= 0) return 0;
  if (EnvIsNt5OrLater()) return PathGetSharedRoot(inst, buffer, size);
  return SystemDir(buffer, size);
}

int PathGetSettingsFolderWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  if (inst == nullptr || buffer == nullptr || size <= 0) return 0;
  if (EnvIsNt5OrLater()) return PathGetSharedRootWithInfo(inst, buffer, size, info);
  return SystemDir(buffer, size);
}

int PathGetSettingsFolderForPrinter(HANDLE printer, WCHAR* buffer, int size) {
  return SettingsFolder(buffer, size, printer, PrnIsRemoteForPrinter(printer) != 0, nullptr);
}

int PathGetProfileDir(HANDLE printer, WCHAR* buffer, int size) {
  return ProfileDir(printer, buffer, size, nullptr, false);
}

int PathGetProfileDirWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  return ProfileDir(printer, buffer, size, info, true);
}

// Takes the same parameters as PathGetProfileDirWithInfo but reads neither printer nor record, as
// both matter only to the fallback that is left out here.
int PathGetProfileDirNoFallback(HANDLE, WCHAR* buffer, int size, const PRINTER_INFO_2W*) {
  if (buffer == nullptr || size <= 0) return 0;
  return UserProfileDir(buffer, size) ? 1 : 0;
}

int PathGetUserFolder(SettingsInstance* inst, WCHAR* buffer, int size) {
  if (inst == nullptr || buffer == nullptr || size <= 0) return 0;
  int n = UserFolderFromSettingsIni(inst, buffer, size);
  // An answer of 0 is returned too: the INI path exists but its folder does not fit, and the
  // buffer is already empty.
  if (n >= 0) return n;
  const PRINTER_INFO_2W* info = CachedPrinterInfo(inst);
  return UserFolderFromProfile(inst->printer, buffer, size, info, info != nullptr);
}

int PathGetUserFolderWithInfo(SettingsInstance* inst, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  if (inst == nullptr || buffer == nullptr || size <= 0) return 0;
  int n = UserFolderFromSettingsIni(inst, buffer, size);
  if (n >= 0) return n;
  // The cached record is a second choice. If that is missing as well, the form that works from the
  // printer handle is used.
  if (info == nullptr) info = CachedPrinterInfo(inst);
  return UserFolderFromProfile(inst->printer, buffer, size, info, info != nullptr);
}

int PathGetUserFolderForPrinter(HANDLE printer, WCHAR* buffer, int size) {
  return UserFolderFromProfile(printer, buffer, size, nullptr, false);
}

int PathGetUserFolderForPrinterWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  return UserFolderFromProfile(printer, buffer, size, info, true);
}

// ---- Settings INI -------------------------------------------------------

WCHAR* PathGetSettingsIni(SettingsInstance* inst) {
  // A null instance is allowed, since the record lookups answer null for it and SettingsIni then
  // returns null. Otherwise the pointer is the instance's own buffer, which the next call
  // overwrites.
  return SettingsIni(inst, CachedPrinterInfo(inst), CachedDriverInfo(inst));
}

WCHAR* PathGetSettingsIniWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  return SettingsIni(inst, info, driver);
}

int PathGetExcIniFile(WCHAR* buffer, int which, HANDLE printer) {
  if (buffer == nullptr) return 0;
  // There is no instance to supply a model here, so the compiled-in record gives the name.
  const WCHAR* name = ModelGetRecord()->settingsIniName;
  if (name == nullptr) return Fail(buffer);
  // An absolute name is already the file.
  if (PathHasDrive(name)) return Put(buffer, MAX_PATH, name) > 0 ? 1 : 0;
  // Unlike SettingsIni, this does not turn to the settings folder when the per-user folder is
  // missing; the call then fails.
  int n = which == 1 ? PathGetUserFolderForPrinter(printer, buffer, MAX_PATH)
                     : PathGetSettingsFolderForPrinter(printer, buffer, MAX_PATH);
  if (n == 0) return Fail(buffer);
  JoinInto(buffer, MAX_PATH, n, name);
  return buffer[0] != 0 ? 1 : 0;
}

// ---- Driver directory -----------------------------------------------------

int PathGetDriverDirForPrinterWithInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driver) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  // A given path without a backslash fails here with 0. The default directory is used only when
  // there is no driver path at all.
  if (driver != nullptr && driver->pDriverPath != nullptr) return DriverDirFromPath(buffer, MAX_PATH, driver->pDriverPath);
  DRIVER_INFO_3W* info = PrnGetDriverInfo(printer, 3);
  if (info == nullptr) return DefaultDriverDir(buffer);
  int n = info->pDriverPath ? DriverDirFromPath(buffer, MAX_PATH, info->pDriverPath) : DefaultDriverDir(buffer);
  // The record belongs to this function, and its path is read above, so it is released only after
  // the folder has been copied.
  GlobalFree(info);
  return n;
}

int PathGetDriverDirForPrinter(HANDLE printer, WCHAR* buffer) {
  return PathGetDriverDirForPrinterWithInfo(printer, buffer, nullptr);
}

int PathGetDriverDir(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  // The driver record the instance was made with names the same driver the
  // spooler would answer for its printer.
  return PathGetDriverDirForPrinterWithInfo(inst->printer, inst->state->driverDir, CachedDriverInfo(inst));
}

WCHAR* PathBuildDriverDirFile(SettingsInstance* inst, const WCHAR* fileName) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  WCHAR* out = inst->state->driverDir;
  if (fileName == nullptr) return out;
  // The file name is added to the directory in place, so afterwards driverDir holds a file path
  // and not a directory. Code that needs the directory must call PathGetDriverDir again.
  if (PathGetDriverDir(inst) > 0) Append(out, MAX_PATH, fileName);
  return out;
}

WCHAR* PathGetModelInfoIni(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  WCHAR* out = inst->state->modelInfoIniPath;
  const WCHAR* name = RecordOf(inst)->modelInfoIniName;
  if (name == nullptr) return Fail(out), out;
  if (PathHasDrive(name)) {
    Put(out, MAX_PATH, name);
    return out;
  }
  // This rebuilds driverDir, so a pointer returned earlier by PathBuildDriverDirFile then shows
  // the bare directory.
  if (PathGetDriverDir(inst) == 0 || !Put(out, MAX_PATH, inst->state->driverDir)) return Fail(out), out;
  Append(out, MAX_PATH, name);
  return out;
}

// ---- Path builders ----------------------------------------------------------

WCHAR* PathBuildSettingsFile(WCHAR* buffer, int size, const WCHAR* fileName, SettingsInstance* inst) {
  if (buffer == nullptr || fileName == nullptr || size <= 0) return buffer;
  // The folder is written straight into the caller's buffer, so fileName must not point into it. A
  // null instance gives length 0, and JoinInto then empties the buffer.
  int n = PathGetSettingsFolder(inst, buffer, size);
  return JoinInto(buffer, size, n, fileName);
}

WCHAR* PathBuildSettingsFileWithInfo(WCHAR* buffer, int size, const WCHAR* fileName, SettingsInstance* inst,
                                     const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || fileName == nullptr || size <= 0) return buffer;
  int n = PathGetSettingsFolderWithInfo(inst, buffer, size, info);
  return JoinInto(buffer, size, n, fileName);
}

WCHAR* PathBuildWindowsFile(WCHAR* buffer, int size, const WCHAR* fileName) {
  if (buffer == nullptr || fileName == nullptr || size <= 0) return buffer;
  // The folder call runs as an argument, so the buffer is filled and its length known before
  // JoinInto starts.
  return JoinInto(buffer, size, WindowsDir(buffer, size), fileName);
}

WCHAR* PathBuildSystemFile(WCHAR* buffer, int size, const WCHAR* fileName) {
  if (buffer == nullptr || fileName == nullptr || size <= 0) return buffer;
  return JoinInto(buffer, size, SystemDir(buffer, size), fileName);
}

WCHAR* PathBuildDriverFileWithInfo(WCHAR* buffer, int size, const WCHAR* fileName, HANDLE printer,
                                   const DRIVER_INFO_3W* driver) {
  if (buffer == nullptr || fileName == nullptr || size <= 0) return buffer;
  // Marks ownership: it is set only for a record fetched here, and only that one is freed. The
  // caller's record is never released.
  DRIVER_INFO_3W* fetched = nullptr;
  if (driver == nullptr || driver->pDriverPath == nullptr) driver = fetched = PrnGetDriverInfo(printer, 3);
  // Without the driver information there is no driver directory to build in.
  if (driver == nullptr || driver->pDriverPath == nullptr) {
    // The fetched record can exist and still lack a driver path, so it has to be freed on this way
    // out too.
    if (fetched) GlobalFree(fetched);
    return Fail(buffer), buffer;
  }
  WCHAR folder[MAX_PATH];
  int n = DriverDirFromPath(folder, MAX_PATH, driver->pDriverPath);
  if (fetched) GlobalFree(fetched);
  if (n == 0 || !Put(buffer, size, folder)) return Fail(buffer), buffer;
  // The folder ends in a backslash already, so the name follows without a separator.
  Append(buffer, size, fileName);
  return buffer;
}

WCHAR* PathBuildDriverFile(WCHAR* buffer, int size, const WCHAR* fileName, HANDLE printer) {
  return PathBuildDriverFileWithInfo(buffer, size, fileName, printer, nullptr);
}

int PathBuildLocalSettingFile(WCHAR* destination, const WCHAR* source, int size, SettingsInstance* inst) {
  if (destination == nullptr || source == nullptr || size <= 0 || inst == nullptr) return 0;
  const PRINTER_INFO_2W* info = CachedPrinterInfo(inst);
  // The same choice of folder as for the settings INI, but a missing per-user folder ends the call
  // with 0 instead of leading to the settings folder.
  int n = UsesUserFolder(inst, CachedDriverInfo(inst)) ? PathGetUserFolderWithInfo(inst, destination, size, info)
                                                       : PathGetSettingsFolderWithInfo(inst, destination, size, info);
  if (n == 0) return Fail(destination);
  return BuildRenamedFile(destination, size, n, source, u"ysr");
}

int PathBuildSharedQualityFile(WCHAR* destination, const WCHAR* source, int size, SettingsInstance* inst) {
  if (destination == nullptr || source == nullptr || size <= 0 || inst == nullptr) return 0;
  int n = PathGetSharedRoot(inst, destination, size);
  if (n == 0) return Fail(destination);
  return BuildRenamedFile(destination, size, n, source, u"ysq");
}

// ---- File references ----------------------------------------------------------

WCHAR* PathClimbFromSystemDir(WCHAR* buffer, int size, const WCHAR* relative) {
  if (buffer == nullptr || size <= 0) return buffer;
  if (relative == nullptr) return Fail(buffer), buffer;
  int groups = 0;
  const WCHAR* rest = SkipClimbGroups(relative, &groups);
  WCHAR system[MAX_PATH];
  int n = SystemDir(system, MAX_PATH);
  if (n == 0) return Fail(buffer), buffer;
  // Each group moves cut back to the previous backslash. In "C:\Windows\system32" these are at 10
  // and 2: one group leaves "C:\Windows", two leave "C:", and a third runs below 0 and fails. With
  // no group the whole directory stays.
  int cut = n;
  for (int found = 0; found < groups;) {
    --cut;
    if (cut < 0) return Fail(buffer), buffer;
    if (system[cut] == u'\\') ++found;
  }
  system[cut] = 0;
  WCHAR tail[MAX_PATH];
  // The rest is saved before the buffer is written, because relative may be that same buffer.
  if (!StrCopyW(tail, MAX_PATH, rest)) return Fail(buffer), buffer;
  // Put also returns 0 for an empty text. With cut at 0 the folder part is rightly empty, so only
  // a positive cut makes this a failure.
  if (Put(buffer, size, system) == 0 && cut > 0) return buffer;
  if (!Append(buffer, size, u"\\")) return buffer;
  Append(buffer, size, tail);
  return buffer;
}

int PathExpandFileRef(WCHAR* path, int size, int mode, SettingsInstance* inst) {
  if (path == nullptr || size <= 0) return 0;
  if (PathHasDrive(path)) return 1;
  int length = Length(path, MAX_PATH + 1);
  // The only failure after the argument checks that leaves the text as it was. The limit ensures
  // that the copy into ref fits with its terminator.
  if (length >= MAX_PATH) return 0;
  // The reference is rewritten in place: work from a copy.
  WCHAR ref[MAX_PATH];
  StrCopyW(ref, MAX_PATH, path);
  bool driverMode = mode == 1 && EnvIsNt5OrLater();
  HANDLE printer = inst != nullptr ? inst->printer : nullptr;
  const DRIVER_INFO_3W* driver = CachedDriverInfo(inst);
  const WCHAR* rest = nullptr;
  // What follows the prefix is taken as the file name, and the builder supplies the separator: in
  // mode 0 "%windir%x.ysd" gives "C:\Windows\x.ysd".
  if (StartsWithI(ref, u"%windir%", &rest)) {
    if (driverMode)
      PathBuildDriverFileWithInfo(path, size, rest, printer, driver);
    else
      PathBuildWindowsFile(path, size, rest);
  } else if (StartsWithI(ref, u"%sysdir%", &rest)) {
    if (driverMode)
      PathBuildSettingsFileWithInfo(path, size, rest, inst, CachedPrinterInfo(inst));
    else
      PathBuildSystemFile(path, size, rest);
  } else if (ref[0] == u'.' && ref[1] == u'.' && ref[2] == u'\\') {
    // Must be tested before the last branch, which would treat the climb as a plain name. The mode
    // plays no part here.
    PathClimbFromSystemDir(path, size, ref);
  } else {
    rest = (ref[0] == u'.' && ref[1] == u'\\') ? ref + 2 : ref;
    if (driverMode)
      PathBuildDriverFileWithInfo(path, size, rest, printer, driver);
    else
      PathBuildSystemFile(path, size, rest);
  }
  // The builders empty the buffer when they fail, so its first character tells the outcome for
  // every branch.
  return path[0] != 0 ? 1 : 0;
}

int PathResolveFileRef(WCHAR* path, int size, SettingsInstance* inst) {
  // If the name check below refuses the result, path still holds the expanded form, not the
  // original reference.
  if (!PathExpandFileRef(path, size, 1, inst)) return 0;
  return PathHasShortExtension(path);
}

int PathExpandSystemRef(WCHAR* path, int size, SettingsInstance* inst) {
  if (path == nullptr || size <= 0) return 0;
  if (PathHasDrive(path)) return 1;
  int length = Length(path, MAX_PATH + 1);
  if (length >= MAX_PATH) return 0;
  WCHAR ref[MAX_PATH];
  StrCopyW(ref, MAX_PATH, path);
  const WCHAR* rest = nullptr;
  if (StartsWithI(ref, u"%SYSTEMDRIVE%", &rest)) {
    WCHAR system[MAX_PATH];
    if (SystemDir(system, MAX_PATH) < 3 || Length(rest) + 4 > size) return Fail(path);
    system[3] = 0;
    if (!Put(path, size, system)) return 0;
    Append(path, size, rest);
  } else if (StartsWithI(ref, u"%SYSTEMROOT%", &rest)) {
    PathBuildWindowsFile(path, size, rest);
  } else {
    // Refused text stays in the buffer unchanged, whereas a failed expansion empties it.
    return 0;
  }
  return path[0] != 0 ? 1 : 0;
}
