// The per-user settings copy against the common one.
#include "ui/services/install_state.h"

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"

namespace {

constexpr WCHAR kInstTime[] = u"DrvInstTime";
constexpr WCHAR kFirstTime[] = u"DrvFirstInstTime";
// "%04d%02d%02d%02d%02d%02d" and its end.
constexpr DWORD kStampChars = 15;

// Stamps of one form compare as text; an empty stamp is older than any.
bool Older(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) < 0; }

}  // namespace

BOOL InstallCompareInstallTimes(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info) {
  if (result != nullptr) *result = kUserCopyCurrent;
  WCHAR user[MAX_PATH] = {};
  if (!PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer, info) || user[0] == 0) return FALSE;
  if (!PathFileExists(user)) {
    if (result != nullptr) *result = kUserCopyMissing;
    return TRUE;
  }
  WCHAR common[MAX_PATH] = {};
  if (!PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, info) || common[0] == 0) return FALSE;
  WCHAR section[MAX_PATH] = {};
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info);
  if (section[0] == 0) IniGetPrinterSectionByHandle(printer, section, MAX_PATH);

  uint16_t answer = kUserCopyMissing;
  {
    SharedLockHold hold(nullptr);
    WCHAR userTime[kStampChars] = {}, firstTime[kStampChars] = {};
    IniReadString(section, kInstTime, u"", userTime, kStampChars, user);
    IniReadString(section, kFirstTime, u"", firstTime, kStampChars, common);
    if (userTime[0] != 0 && !Older(userTime, firstTime)) {
      WCHAR commonTime[kStampChars] = {};
      IniReadString(section, kInstTime, u"", commonTime, kStampChars, common);
      answer = kUserCopyCurrent;
      if (commonTime[0] != 0 && Older(userTime, commonTime)) {
        uint32_t change = 0;
        answer = PrnReadAdminChange(printer, &change) && change != 0 ? kUserCopyAdminChange : kUserCopyOlder;
      }
    }
  }
  if (result != nullptr) *result = answer;
  return TRUE;
}

BOOL InstallCheckUserCopy(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info) {
  return InstallCompareInstallTimes(printer, result, info);
}
