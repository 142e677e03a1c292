// Driver, printer and print-log facts in printer data and the registry.
#include "ui/services/environment_values.h"

#include <cstring>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/registry_helpers.h"

namespace {

constexpr WCHAR kDriverKey[] = u"SOFTWARE\\VARKO\\ZeltDrv";
constexpr WCHAR kPrintLogKey[] = u"Software\\VARKO\\PrintLog";
constexpr WCHAR kCustomSetupKey[] = u"Software\\VARKO\\ZeltDrvCustomSetup";
// Printer data holding the name the printer had when PrnWritePrinterName last ran;
// InstallIsRenamedPrinter compares it with the present name.
constexpr WCHAR kStoredName[] = u"ZELTPrinterName";
// 261 characters with the terminator. A buffer passed to PrnReadPrinterName or
// PrnReadStoredPrinterName must have this size, as the whole of it is cleared.
constexpr DWORD kStoredNameBytes = 522;
constexpr DWORD kClientNameBytes = 520;
constexpr DWORD kDefaultLogSize = 64;
constexpr int kEdFileNameChars = 27;

// Closes the key at the end of its scope. After a failed open or create, key must be set back to
// null, or the destructor would close a handle that was never opened.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key != nullptr) RegCloseKey(key);
  }
};

// TooLong is kept apart from Missing because InstallIsRenamedPrinter takes a client name that does
// not fit as a name that exists.
enum class TextRead { Missing, Read, TooLong };

// A printer-data text of at most bytes bytes into out (bytes / 2
// characters), terminated whether it was stored with a terminator or not; a
// text that fills out without one loses its last character.
TextRead ReadText(HANDLE printer, const WCHAR* name, WCHAR* out, DWORD bytes) {
  // An odd byte is dropped. bytes must be at least 2, since chars - 1 is used as an index below.
  const DWORD chars = bytes / sizeof(WCHAR);
  // Cleared first, so that no earlier text is left in the buffer when the value is missing.
  std::memset(out, 0, chars * sizeof(WCHAR));
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(out),
                                      chars * sizeof(WCHAR), &needed);
  if (error == ERROR_MORE_DATA) {
    out[0] = 0;
    return TextRead::TooLong;
  }
  if (error != ERROR_SUCCESS) return TextRead::Missing;
  // needed is the stored size in bytes. "AB" stored without a terminator has 4 bytes, so the zero
  // goes to index 2; with one it has 6, and the zero lands behind the stored terminator. A value
  // that fills the buffer gets its zero in the last place.
  const DWORD end = needed / sizeof(WCHAR);
  out[end < chars ? end : chars - 1] = 0;
  return TextRead::Read;
}

// A text with its terminator as a REG_SZ value.
int WriteString(HANDLE printer, const WCHAR* text, const WCHAR* name) {
  if (text == nullptr) return 0;
  // The terminator is counted, so "abc" is written as 8 bytes and an empty text as 2. An empty
  // text is therefore stored as an empty value and not refused for having no size.
  const size_t length = StrLenW(text, 0x7FFF);
  return PrnWriteText(printer, text, static_cast<DWORD>((length + 1) * sizeof(WCHAR)), name);
}

// The printer's record, or the caller's; the fetched one is freed with the
// holder.
struct PrinterRecord {
  const PRINTER_INFO_2W* info = nullptr;
  PRINTER_INFO_2W* owned = nullptr;
  // owned stays null for a caller's record, so the destructor frees only what was fetched here.
  // info is still null when the fetch fails, and users must test it.
  PrinterRecord(HANDLE printer, const PRINTER_INFO_2W* given) : info(given) {
    if (info == nullptr) info = owned = PrnGetPrinterInfo(printer, 2);
  }
  ~PrinterRecord() {
    if (owned != nullptr) GlobalFree(owned);
  }
};

// The driver's record for the instance's printer, freed with the holder.
// The instance's driver record when it was made with one that names the
// driver's paths, else the spooler's.
struct DriverRecord {
  const DRIVER_INFO_3W* info = nullptr;
  explicit DriverRecord(SettingsInstance* inst) {
    if (inst == nullptr) return;
    // Both paths are required because the same holder serves the driver file and the help file. A
    // kept record that lacks either one is passed over as a whole.
    const DRIVER_INFO_3W* kept = inst->state != nullptr ? inst->state->driverInfo : nullptr;
    if (kept != nullptr && kept->pDriverPath != nullptr && kept->pHelpFile != nullptr) {
      info = kept;
      return;
    }
    info = fetched_ = PrnGetDriverInfo(inst->printer, 3);
  }
  ~DriverRecord() {
    if (fetched_ != nullptr) GlobalFree(fetched_);
  }
  // A copy would free the same fetched block a second time.
  DriverRecord(const DriverRecord&) = delete;
  DriverRecord& operator=(const DriverRecord&) = delete;

 private:
  DRIVER_INFO_3W* fetched_ = nullptr;
};

// The text after the last backslash of path into out: 1, or 0 without a
// path or a backslash, or when it does not fit.
int BaseName(const WCHAR* path, WCHAR* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = 0;
  if (path == nullptr) return 0;
  const WCHAR* name = PathGetFileName(path);
  // The same pointer back means that no backslash was found: "C:\d\A.DLL" gives "A.DLL", a bare
  // "A.DLL" gives 0.
  if (name == path) return 0;
  if (!StrCopyW(out, static_cast<size_t>(size), name)) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// The instance's own model comes first; without an instance or a model in it, the record of
// ModelGetRecord serves.
const ModelRecord* RecordOf(SettingsInstance* inst) {
  return inst != nullptr && inst->model != nullptr ? inst->model : ModelGetRecord();
}

// True only for version 5.0, Windows 2000. Callers test this first, since the service pack may be
// read only once version has been filled.
bool WindowsVersion(OSVERSIONINFOEXW* version) {
  return EnvGetVersion(version, true) && version->dwMajorVersion == 5 && version->dwMinorVersion == 0;
}

}  // namespace

// ---- Driver and file names --------------------------------------------------

int PrnWriteDriverNames(HANDLE printer, SettingsInstance* instance) {
  // A name the model does not have is skipped without counting as a failure. A failed write makes
  // the result 0, but the remaining values are still written.
  const ModelRecord* record = RecordOf(instance);
  int result = 1;
  if (record->filterDllName != nullptr && !WriteString(printer, record->filterDllName, u"SPLUserModePrinterDriver")) {
    result = 0;
  }
  if (record->settingsIniName != nullptr && !WriteString(printer, record->settingsIniName, u"DriverIniFileName")) {
    result = 0;
  }
  // The answers of these two are not part of the result; without an instance both return 0 and
  // write nothing.
  PrnWriteDriverFileName(instance);
  PrnWriteEdFileName(instance);
  return result;
}

int PrnWriteDriverFileName(SettingsInstance* instance) {
  DriverRecord driver(instance);
  // A null instance also ends here, because the holder then has no record, so instance is not
  // dereferenced below.
  if (driver.info == nullptr || driver.info->pDriverPath == nullptr) return 0;
  return WriteString(instance->printer, PathGetFileName(driver.info->pDriverPath), u"DriverGRFileName");
}

int PrnWriteEdFileName(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  // Stays empty when the INI is unknown or has no entry. The empty text is written all the same
  // and replaces an older value. At most 26 characters are kept.
  WCHAR name[kEdFileNameChars] = {};
  const WCHAR* ini = PathGetModelInfoIni(instance);
  if (ini != nullptr && ini[0] != 0) {
    IniReadString(u"DriversFileName", u"DriverEDFileName", u"", name, kEdFileNameChars, ini);
  }
  return WriteString(instance->printer, name, u"DriverEDFileName");
}

int PrnWriteHelpFileName(SettingsInstance* instance) {
  DriverRecord driver(instance);
  if (driver.info == nullptr || driver.info->pHelpFile == nullptr) return 0;
  const WCHAR* name = PathGetFileName(driver.info->pHelpFile);
  // A path that ends in a backslash has no file name, and the stored value is then left alone.
  if (name[0] == 0) return 0;
  return WriteString(instance->printer, name, u"HelpFileName");
}

int PrnWriteLogFileName(int withValue, SettingsInstance* instance) {
  // The log settings are filled in for either value of withValue; with 0 that is the whole job.
  if (!EnsurePrintLogSettings(instance)) return 0;
  if (!withValue) return 1;
  DriverRecord driver(instance);
  if (driver.info == nullptr || driver.info->pDriverPath == nullptr) return 0;
  const WCHAR* file = PathGetFileName(driver.info->pDriverPath);
  if (file[0] == 0) return 0;
  auto* name = static_cast<WCHAR*>(MemAllocZeroed(MAX_PATH * sizeof(WCHAR)));
  if (name == nullptr) return 0;
  int result = 0;
  // "ZELTGR.DLL" is stored as "ZELTGR.log". When the new name cannot be built, nothing is written
  // and the result stays 0.
  if (PathReplaceExt(name, file, u"log", MAX_PATH)) result = WriteString(instance->printer, name, u"LogFileName");
  MemFree(name);
  return result;
}

// Writes defaults only for values that are missing, so settings already made are kept. The answer
// is 0 only when memory runs out; a failed registry write, as for a user without rights to the
// machine key, still gives 1.
int EnsurePrintLogSettings(SettingsInstance*) {
  auto* directory = static_cast<WCHAR*>(MemAllocZeroed(MAX_PATH * sizeof(WCHAR)));
  if (directory == nullptr) return 0;
  bool haveDirectory = false;
  bool haveSize = false;
  {
    // The block closes this read handle before the same key is opened for writing further down.
    KeyHolder key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintLogKey, 0, KEY_READ, &key.key) == ERROR_SUCCESS) {
      DWORD type = 0;
      // One character is held back, so the zeroed buffer ends the text even when it was stored
      // without a terminator.
      DWORD bytes = (MAX_PATH - 1) * sizeof(WCHAR);
      const LSTATUS read =
          RegQueryValueExW(key.key, u"LogFileDirectory", nullptr, &type, reinterpret_cast<LPBYTE>(directory), &bytes);
      // A directory too long for the buffer still exists and must not be replaced by the default;
      // an empty one counts as missing.
      haveDirectory = read == ERROR_MORE_DATA || (read == ERROR_SUCCESS && directory[0] != 0);
      DWORD sizeType = 0;
      DWORD sizeBytes = 0;
      // Without a data buffer the query only tells whether the value exists.
      haveSize = RegQueryValueExW(key.key, u"MaxLogFileSize", nullptr, &sizeType, nullptr, &sizeBytes) == ERROR_SUCCESS;
    } else {
      key.key = nullptr;
    }
  }
  if (!haveDirectory) {
    std::memset(directory, 0, MAX_PATH * sizeof(WCHAR));
    const UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
    // GetWindowsDirectoryW returns the size it needs when the buffer is too small, hence the upper
    // limit. "C:\Windows" gives "C:\Windows\temp\PrintLog"; a path that does not fit is not
    // written.
    if (length > 0 && length < MAX_PATH && StrCatW(directory, MAX_PATH, u"\\temp\\PrintLog")) {
      EnvWriteMachineValue(kPrintLogKey, u"LogFileDirectory", directory,
                           static_cast<DWORD>((StrLenW(directory, MAX_PATH) + 1) * sizeof(WCHAR)), REG_SZ);
    }
  }
  if (!haveSize) {
    const DWORD size = kDefaultLogSize;
    EnvWriteMachineValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size), REG_DWORD);
  }
  MemFree(directory);
  return 1;
}

// ---- Printer name, driver name, permission, flags ---------------------------

int PrnWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info) {
  // A record from the caller saves the spooler query. A record without a printer name gives 0 and
  // leaves the stored name as it was.
  PrinterRecord record(printer, info);
  if (record.info == nullptr) return 0;
  return WriteString(printer, record.info->pPrinterName, kStoredName);
}

int PrnReadPrinterName(HANDLE printer, WCHAR* out, SettingsInstance* instance) {
  // Without a buffer the name goes into the instance state's text, which replaces whatever was
  // there.
  if (out == nullptr) {
    if (instance == nullptr || instance->state == nullptr) return 0;
    out = instance->state->text;
  }
  return ReadText(printer, kStoredName, out, kStoredNameBytes) == TextRead::Read ? 1 : 0;
}

int PrnReadStoredPrinterName(HANDLE printer, WCHAR* out) {
  if (out == nullptr) return 0;
  return ReadText(printer, kStoredName, out, kStoredNameBytes) == TextRead::Read ? 1 : 0;
}

int PrnWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info) {
  PrinterRecord record(printer, info);
  if (record.info == nullptr) return 0;
  return WriteString(printer, record.info->pDriverName, u"DriverName");
}

int PrnWritePermission(HANDLE printer, const void* data, DWORD size) {
  if (data == nullptr) return 0;
  return PrnWriteDataTyped(printer, data, size, REG_DWORD, u"Permission");
}

int PrnReadAdminChange(HANDLE printer, uint32_t* out) {
  uint8_t bytes[4] = {};
  if (!PrnReadData(printer, bytes, sizeof(bytes), u"AdminChange")) return 0;
  // Put together from the lowest byte up, so the bytes 01 00 00 00 give 1.
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  // out receives a stored 0 as well, while a failed read leaves it untouched. The return value
  // alone does not tell a missing value from a zero one.
  if (out != nullptr) *out = value;
  return value != 0 ? 1 : 0;
}

int PrnWriteVCapability(HANDLE printer, const uint32_t* value, SettingsInstance*) {
  if (value == nullptr) return 0;
  return PrnWriteDataTyped(printer, value, sizeof(*value), REG_DWORD, u"VCapability");
}

int PrnWriteText(HANDLE printer, const WCHAR* text, DWORD byteSize, const WCHAR* valueName) {
  // byteSize counts bytes including the terminator, so 0 is refused while an empty text of 2 bytes
  // passes.
  if (text == nullptr || byteSize == 0 || valueName == nullptr) return 0;
  return PrnWriteDataTyped(printer, text, byteSize, REG_SZ, valueName);
}

int PrnReadHelpFileNameForPrinter(WCHAR* out, DWORD byteSize, HANDLE printer) {
  if (out == nullptr || byteSize < sizeof(WCHAR)) return 0;
  const DWORD chars = byteSize / sizeof(WCHAR);
  out[0] = 0;
  DWORD got = 0;
  if (!PrnReadData(printer, out, chars * sizeof(WCHAR), u"HelpFileName", &got)) {
    out[0] = 0;
    return 0;
  }
  // The stored text may lack its terminator: "a.chm" in 10 bytes gets its zero at index 5. A text
  // that fills the buffer loses its last character.
  const DWORD end = got / sizeof(WCHAR);
  out[end < chars ? end : chars - 1] = 0;
  out[chars - 1] = 0;
  return 1;
}

int PrnGetDriverFileBaseName(WCHAR* out, int size, SettingsInstance* instance) {
  DriverRecord driver(instance);
  // Without an instance or a driver record the path is null, and BaseName then empties out and
  // answers 0.
  return BaseName(driver.info != nullptr ? driver.info->pDriverPath : nullptr, out, size);
}

int PrnGetHelpFileBaseName(WCHAR* out, int size, SettingsInstance* instance) {
  DriverRecord driver(instance);
  return BaseName(driver.info != nullptr ? driver.info->pHelpFile : nullptr, out, size);
}

// ---- Registry values ----------------------------------------------------------

int EnvWriteDriverKey(const WCHAR* valueName, const WCHAR* text, DWORD byteSize) {
  if (text == nullptr) return 0;
  return EnvWriteMachineValue(kDriverKey, valueName, text, byteSize, REG_SZ);
}

int EnvWriteMachineValue(const WCHAR* subkey, const WCHAR* valueName, const void* data, DWORD size, DWORD type) {
  // Null data is allowed only with size 0, which stores a value without content.
  if (subkey == nullptr || (data == nullptr && size != 0)) return 0;
  KeyHolder key;
  DWORD disposition = 0;
  // Opens the key or creates it when it is missing. Writing below the machine root needs the
  // rights for it; without them the result is 0.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key.key,
                      &disposition) != ERROR_SUCCESS) {
    key.key = nullptr;
    return 0;
  }
  return RegSetValueExW(key.key, valueName, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS ? 1 : 0;
}

int EnvSaveDeviceSetupEnabled(SettingsInstance*) {
  uint8_t bytes[4] = {};
  if (!PrnReadMachineValue(kCustomSetupKey, u"SaveDeviceSetup", bytes, sizeof(bytes))) return 0;
  // Only the low 16 bits count: 0x00010001 is taken as enabled, 2 is not.
  return (bytes[0] | (bytes[1] << 8)) == 1 ? 1 : 0;
}

// ---- Printer kind and system version ------------------------------------------

int InstallIsRenamedPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  // Without a record, or for a printer on a server, the answer is 0 before any printer data is
  // read.
  if (info == nullptr || PrnInfoHasServer(info)) return 0;
  // Sized for the larger of the two reads; the client name is limited to one character less.
  WCHAR text[kStoredNameBytes / sizeof(WCHAR)] = {};
  // A shared printer's clients keep its name; a name too long to read is
  // still a name.
  const TextRead client = ReadText(printer, u"ClientName", text, kClientNameBytes);
  if (client == TextRead::TooLong || (client == TextRead::Read && text[0] != 0)) return 0;
  // A printer whose name was never stored, or whose stored name is too long to read, counts as
  // renamed.
  if (ReadText(printer, kStoredName, text, kStoredNameBytes) != TextRead::Read) return 1;
  const WCHAR* name = info->pPrinterName != nullptr ? info->pPrinterName : u"";
  // Case makes no difference, so "Office" stored and "OFFICE" now is no rename. A missing present
  // name is compared as an empty text.
  return StrEqualIW(text, name) ? 0 : 1;
}

int PrnIsLocalForPrinter(HANDLE printer) { return PrnQueryRemoteForPrinter(printer) ? 0 : 1; }

int PrnIsLocalWithInfo(const PRINTER_INFO_2W* info) { return PrnInfoHasServer(info) ? 0 : 1; }

int EnvIsWin2000PreSp4() {
  OSVERSIONINFOEXW version;
  // Service packs 0 to 3 give 1. Anything above 4 gives 0 here and in EnvIsWin2000Sp4.
  return WindowsVersion(&version) && version.wServicePackMajor < 4 ? 1 : 0;
}

int EnvIsWin2000Sp4() {
  OSVERSIONINFOEXW version;
  return WindowsVersion(&version) && version.wServicePackMajor == 4 ? 1 : 0;
}

// Brackets mark a section header in an INI file, so a printer name containing them could not be
// used as a section name. Each becomes a comma in place, which keeps the length: "[A] B" turns
// into ",A, B".
WCHAR* IniNormalizeSectionUi(WCHAR* text) {
  if (text == nullptr) return nullptr;
  for (WCHAR* c = text; *c != 0; ++c) {
    if (*c == u'[' || *c == u']') *c = u',';
  }
  return text;
}
