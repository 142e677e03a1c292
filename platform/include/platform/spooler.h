// The print spooler of the host: printers, their drivers and printer data,
// kept as files under <root>/printers so that every process sees them.
// The Windows-named calls are what the driver uses; the Host* calls below
// them set the machine up (tests, the host program).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
static_assert(sizeof(PRINTER_INFO_1W) == 32);

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
static_assert(sizeof(PRINTER_INFO_4W) == 24);

struct DRIVER_INFO_1W {
  LPWSTR pName;
};
static_assert(sizeof(DRIVER_INFO_1W) == 8);

constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr ACCESS_MASK SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_WRITE = STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_EXECUTE = STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE;

constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;

// A print job as GetJobW reports it (levels 1 and 2).
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(offsetof(JOB_INFO_1W, pUserName) == 24);
static_assert(offsetof(JOB_INFO_1W, Submitted) == 76);

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
static_assert(sizeof(JOB_INFO_2W) == 160);
static_assert(offsetof(JOB_INFO_2W, pDocument) == 32);
static_assert(offsetof(JOB_INFO_2W, Status) == 104);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 132);

extern "C" {
ZELT_PLATFORM_API BOOL OpenPrinterW(LPWSTR pPrinterName, PHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault);
ZELT_PLATFORM_API BOOL ClosePrinter(HANDLE hPrinter);
// Levels 1, 2 and 4. One block: the record, then the devmode, then the strings.
ZELT_PLATFORM_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 1, 2 and 3; a null environment is the host's ("Windows x64").
ZELT_PLATFORM_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded);
ZELT_PLATFORM_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
// Printer data. GetPrinterDataW and friends work on the key "PrinterDriverData".
ZELT_PLATFORM_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded);
ZELT_PLATFORM_API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
ZELT_PLATFORM_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
ZELT_PLATFORM_API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData);
ZELT_PLATFORM_API DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                         LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                         LPDWORD pcbData);
ZELT_PLATFORM_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
ZELT_PLATFORM_API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// A job of the printer the handle names, levels 1 and 2. FALSE with
// ERROR_INVALID_HANDLE for a handle that is no printer, ERROR_INVALID_LEVEL
// for another level, ERROR_INVALID_PARAMETER for a job the printer does not
// hold, and ERROR_INSUFFICIENT_BUFFER (the size in *pcbNeeded) for a
// missing or short buffer.
ZELT_PLATFORM_API BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded);
// As the spooler does: loads the printer driver's configuration module
// (pConfigFile) for the call and asks its DrvDocumentPropertySheets, with no
// sheet record, through a DOCUMENTPROPERTYHEADER (platform/winddiui.h).
// fMode 0 (or no output devmode) answers the size the module reports;
// DM_OUT_BUFFER fills pDevModeOutput and answers 1 (IDOK). -1 on failure:
// ERROR_INVALID_HANDLE for a handle that is no printer, the load error
// (ERROR_MOD_NOT_FOUND ...), ERROR_PROC_NOT_FOUND without the entry, or the
// module's own error.
ZELT_PLATFORM_API LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode);
}

// Printer handles open in this process (OpenPrinterW less ClosePrinter).
ZELT_PLATFORM_API int HostOpenPrinterCount();

// ---- Host-side administration ------------------------------------------

// A print job of a printer as the engine's StartDoc makes it: an id of its
// own (never 0, never reused in the process), the owner and the document.
// 0 when there is no such printer. Jobs live in this process.
ZELT_PLATFORM_API DWORD HostAddJob(std::u16string_view printerName, std::u16string_view owner,
                                   std::u16string_view document);
// Removes the job; false when there is none.
ZELT_PLATFORM_API bool HostRemoveJob(DWORD jobId);

// The host's driver folder, with its trailing backslash:
// "C:\Windows\System32\spool\drivers\x64\3\".
ZELT_PLATFORM_API std::u16string HostDriverFolder();

// A printer driver. File names without a backslash are taken as names in
// the driver folder; GetPrinterDriverW reports every file as a full path.
struct HostDriverSpec {
  std::u16string name;
  std::u16string environment = u"Windows x64";
  DWORD version = 3;
  std::u16string driverPath;
  std::u16string configFile;
  std::u16string dataFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName;
  std::u16string defaultDatatype;
};
// Adds or replaces a driver (by name and environment).
ZELT_PLATFORM_API bool HostAddPrinterDriver(const HostDriverSpec& driver);

// A printer queue. serverName is empty for a local printer and "\\SERVER"
// for a connection (the printer name is then usually "\\SERVER\share").
struct HostPrinterSpec {
  std::u16string name;
  std::u16string serverName;
  std::u16string shareName;
  std::u16string portName = u"LPT1:";
  std::u16string driverName;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD status = 0;
};
// Adds or replaces a printer; its printer data starts with the "DsSpooler"
// values the spooler publishes (printerName, serverName, shortServerName,
// driverName, portName, uNCName). False when the name is empty or the
// printer's files cannot be written.
ZELT_PLATFORM_API bool HostAddPrinter(const HostPrinterSpec& printer);
ZELT_PLATFORM_API bool HostDeletePrinter(std::u16string_view name);
ZELT_PLATFORM_API bool HostPrinterExists(std::u16string_view name);
ZELT_PLATFORM_API bool HostSetPrinterAttributes(std::u16string_view name, DWORD attributes);
ZELT_PLATFORM_API bool HostSetPrinterStatus(std::u16string_view name, DWORD status);
// "\\SERVER" for a connection, empty for a local printer.
ZELT_PLATFORM_API bool HostSetPrinterServer(std::u16string_view name, std::u16string_view serverName);
// The devmode GetPrinterW level 2 reports; empty bytes remove it.
ZELT_PLATFORM_API bool HostSetStoredDevmode(std::u16string_view name, std::span<const BYTE> devmode);
ZELT_PLATFORM_API bool HostGetStoredDevmode(std::u16string_view name, std::vector<BYTE>& devmode);
// Whether OpenPrinterW may grant PRINTER_ACCESS_ADMINISTER (default yes);
// when not, such a request fails with ERROR_ACCESS_DENIED.
ZELT_PLATFORM_API bool HostSetPrinterAdministerAllowed(std::u16string_view name, bool allowed);
// Printer data without a handle or an access check.
ZELT_PLATFORM_API bool HostSetPrinterData(std::u16string_view name, std::u16string_view key,
                                          std::u16string_view value, DWORD type, std::span<const BYTE> data);
ZELT_PLATFORM_API bool HostGetPrinterData(std::u16string_view name, std::u16string_view key,
                                          std::u16string_view value, DWORD* type, std::vector<BYTE>& data);
ZELT_PLATFORM_API bool HostDeletePrinterData(std::u16string_view name, std::u16string_view key,
                                             std::u16string_view value);

// The sample machine's printer.
inline constexpr char16_t kHostSamplePrinterName[] = u"Zelt Sample Printer";
inline constexpr char16_t kHostSampleDriverName[] = u"ZELT Universal Driver";
// Installs the driver "ZELT Universal Driver" (ZELTGR.DLL, ZELTUI.DLL,
// ZELTC770.ZDF, ZELTHPEN.CHM in the driver folder), the printer
// "Zelt Sample Printer" on "LPT1:" (local, bidirectional) and an empty
// settings folder C:\_zelt\ (the shared settings root of a machine whose
// registry names none). The placeholder data and help files
// are written only when missing; the DLLs are installed by whoever builds
// them (HostInstallModule).
ZELT_PLATFORM_API bool HostInstallSamplePrinter();
