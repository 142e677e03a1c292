/*
 * Reads numbered program names from the model-info INI and runs them from the driver directory,
 * one at a time. InstallRunExpandFiles settles the counts and folders, RunList turns a count into
 * keys and names, and Start checks, launches and waits for one program. Failures are not reported:
 * a name that cannot be run is passed over and the next one gets its turn. The wait bound is a
 * global that all runs share.
 */
#include "ui/services/setup_programs.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"

namespace {

// Set only by tests, before set-up runs.
DWORD g_waitMs = kSetupProgramWaitMs;

void Start(const WCHAR* driverDir, const WCHAR* name, const WCHAR* workingFolder) {
  WCHAR program[MAX_PATH];
  // Folder and name are joined with nothing between them, so driverDir must end in a backslash.
  if (!InstallIsPlainProgramName(name) || StrFormatW(program, MAX_PATH, u"%s%s", driverDir, name) <= 0) return;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = 0;  // SW_HIDE
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, workingFolder, &startup, &started))
    return;
  // Set-up holds the settings mutex while it waits: the wait is bounded so
  // that a program that never ends cannot stop every user of the driver.
  WaitForSingleObject(started.hProcess, g_waitMs);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
}

void RunList(const WCHAR* modelInfo, const WCHAR* format, uint32_t count, const WCHAR* driverDir,
             const WCHAR* workingFolder) {
  // Keys count from 1: a count of 2 reads "SystemDir1" and "SystemDir2". An empty or missing key
  // skips that number and does not end the list.
  for (uint32_t i = 1; i <= count; ++i) {
    WCHAR key[64], name[MAX_PATH] = {};
    StrFormatW(key, 64, format, i);
    IniReadString(u"Expand File", key, u"", name, MAX_PATH, modelInfo);
    if (name[0] != 0) Start(driverDir, name, workingFolder);
  }
}

}  // namespace

int InstallIsPlainProgramName(const WCHAR* name) {
  if (name == nullptr || name[0] == 0) return 0;
  for (const WCHAR* p = name; *p != 0; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == u':') return 0;
    if (p[0] == u'.' && p[1] == u'.') return 0;
  }
  return 1;
}

void InstallSetProgramWaitForTest(DWORD milliseconds) { g_waitMs = milliseconds; }

void InstallRunExpandFiles(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  const WCHAR* info = PathGetModelInfoIni(inst);
  WCHAR modelInfo[MAX_PATH];
  if (info == nullptr || !StrCopyW(modelInfo, MAX_PATH, info)) return;
  const uint32_t systemCount = IniReadInt(u"Expand File", u"SystemDirfiles", 0, modelInfo);
  const uint32_t driverCount = IniReadInt(u"Expand File", u"DriverDirfiles", 0, modelInfo);
  // Compared as signed numbers: a count of -1 would otherwise be 4294967295 rounds.
  const bool system = static_cast<int32_t>(systemCount) > 0, driver = static_cast<int32_t>(driverCount) > 0;
  if (!system && !driver) return;
  WCHAR driverDir[MAX_PATH];
  if (PathGetDriverDir(inst) <= 0) return;
  const WCHAR* dir = PathBuildDriverDirFile(inst, nullptr);
  if (dir == nullptr || !StrCopyW(driverDir, MAX_PATH, dir)) return;
  if (system) {
    WCHAR systemDir[MAX_PATH];
    const UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
    // GetSystemDirectoryW gives 0 on failure and the needed size when the buffer is too small.
    // Either way this list alone is dropped.
    if (length > 0 && length < MAX_PATH) RunList(modelInfo, u"SystemDir%d", systemCount, driverDir, systemDir);
  }
  if (driver) RunList(modelInfo, u"DriverDir%d", driverCount, driverDir, driverDir);
}
