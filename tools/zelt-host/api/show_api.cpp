// zelt-host api [LEVEL]: a session of the settings API DLL on the sample
// printer, as an outside program opens one.
#include "tools/zelt-host/api/show_api.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/zelt-host/api/api_names.h"
#include "tools/zelt-host/common/error_names.h"
#include "tools/zelt-host/settings/show_caps.h"

namespace {

using CheckApiVerFn = int32_t (*)(const char*);
using InitFn = int32_t (*)(int32_t, const void*);
using EnableFn = uint32_t (*)(const char*);
using DisableFn = int32_t (*)(uint32_t);
using GetLastErrorFn = int32_t (*)(uint32_t);
using GetCapsFn = int32_t (*)(uint32_t, int32_t, void*);
using GetDevmodeFn = int32_t (*)(uint32_t, int32_t, void*);

// The caller's init record: only the level at byte 4 is read.
struct InitRecord {
  int32_t size;
  int32_t level;
};

std::u16string SystemFolder() {
  WCHAR folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

// The ids of a bitmap as ranges: "1-36 38-43".
std::string Ranges(const uint8_t* bits, int bytes) {
  std::string out;
  int first = 0, last = 0;
  auto flush = [&] {
    if (first == 0) return;
    if (!out.empty()) out += ' ';
    out += std::to_string(first);
    if (last != first) out += "-" + std::to_string(last);
  };
  for (int id = 1; id <= bytes * 8; ++id) {
    if ((bits[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) == 0) continue;
    if (first != 0 && id == last + 1) {
      last = id;
      continue;
    }
    flush();
    first = last = id;
  }
  flush();
  return out;
}

}  // namespace

bool HostInstallSettingsApi(const std::string& buildDir) {
  if (!HostInstallModule(buildDir + "/api/libzeltexc.so", SystemFolder(), u"ZELTEXC6.DLL")) return false;
  if (!HostInstallInterfaceDll(buildDir)) return false;
  for (const char* code : {"US", "GM", "JP"}) {
    const std::string module = std::string("ZELTRS") + code;
    if (!HostInstallModule(buildDir + "/modules/" + module + ".so", HostDriverFolder(),
                           HostToUtf16(module) + u".DLL"))
      return false;
  }
  const std::u16string ini = HostDriverFolder() + u"ZELTINFO.ini";
  if (GetPrivateProfileIntW(u"ZELTAPI", u"ZELTAPIVer", -1, ini.c_str()) == static_cast<UINT>(-1))
    WritePrivateProfileStringW(u"ZELTAPI", u"ZELTAPIVer", u"16", ini.c_str());
  return true;
}

int HostShowApi(int callerLevel, FILE* out) {
  HMODULE dll = LoadLibraryW(u"ZELTEXC6.DLL");
  if (dll == nullptr) {
    std::fprintf(out, "ZELTEXC6.DLL cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  auto checkApiVer = reinterpret_cast<CheckApiVerFn>(GetProcAddress(dll, "ZELTDrvCheckAPIVer"));
  auto init = reinterpret_cast<InitFn>(GetProcAddress(dll, "ZELTDrvInit"));
  auto enable = reinterpret_cast<EnableFn>(GetProcAddress(dll, "ZELTDrvEnable"));
  auto disable = reinterpret_cast<DisableFn>(GetProcAddress(dll, "ZELTDrvDisable"));
  auto lastError = reinterpret_cast<GetLastErrorFn>(GetProcAddress(dll, "ZELTDrvGetLastError"));
  auto getCaps = reinterpret_cast<GetCapsFn>(GetProcAddress(dll, "ZELTDrvGetCaps"));
  if (!checkApiVer || !init || !enable || !disable || !lastError || !getCaps) {
    std::fprintf(out, "ZELTEXC6.DLL lacks a ZELTDrv* export\n");
    FreeLibrary(dll);
    return 1;
  }
  const std::string printer = HostToUtf8(kHostSamplePrinterName);
  const int before = HostOpenPrinterCount();
  std::fprintf(out, "printer: %s\n", printer.c_str());
  const int32_t allowed = checkApiVer(printer.c_str());
  std::fprintf(out, "allowed level: %d\n", allowed);
  const InitRecord record{static_cast<int32_t>(sizeof(InitRecord)), callerLevel};
  const int32_t initAnswer = init(1, &record);
  // ZELTDrvInit takes the lower of the model's level and the caller's.
  const int32_t current = initAnswer == 1 ? (callerLevel < allowed ? (callerLevel < 0 ? 0 : callerLevel) : allowed) : -1;
  std::fprintf(out, "init: %d, levels: requested %d, caller %d, current %d\n", initAnswer, allowed, callerLevel,
               current);
  const uint32_t handle = enable(printer.c_str());
  std::fprintf(out, "handle: 0x%08x\n", handle);
  int rc = 0;
  if (handle == 0) {
    rc = 1;
  } else {
    uint8_t bits[64] = {};
    const int32_t size = getCaps(handle, 0, nullptr);
    const int32_t filled = getCaps(handle, 0, bits);
    std::fprintf(out, "status bitmap: %d bytes\n", size);
    std::fprintf(out, "supported status ids: %s\n", filled > 0 ? Ranges(bits, filled).c_str() : "(none)");
    std::fprintf(out, "last error: %s\n", HostApiErrorLabel(lastError(handle)).c_str());
  }
  const int during = HostOpenPrinterCount();
  const int32_t disabled = disable(handle);
  std::fprintf(out, "open printer handles: before %d, with the session %d, after %d\n", before, during,
               HostOpenPrinterCount());
  std::fprintf(out, "disable: %d\n", disabled);
  FreeLibrary(dll);
  return rc;
}

int HostApiDevmodeFlags(const char* mode) {
  struct Mode {
    const char* word;
    int32_t flags;
  };
  constexpr Mode kModes[] = {{"defaults", 1}, {"stored", 2}, {"current", 4}};
  for (const Mode& m : kModes)
    if (mode != nullptr && std::strcmp(mode, m.word) == 0) return m.flags;
  return 0;
}

int HostApiSessionDevmode(const HostApiSession& session, const char* mode, FILE* out, std::vector<uint8_t>* devmodeOut) {
  const int32_t flags = HostApiDevmodeFlags(mode);
  auto getDevmode =
      reinterpret_cast<GetDevmodeFn>(GetProcAddress(static_cast<HMODULE>(session.dll), "ZELTDrvGetDevmode"));
  if (flags == 0 || getDevmode == nullptr || session.handle == 0) return 1;
  auto lastError = session.lastError;
  const uint32_t handle = session.handle;
  // The size first (no buffer), then the devmode into a buffer of it.
  const int32_t size = getDevmode(handle, flags, nullptr);
  std::vector<uint8_t> devmode(size > 0 ? static_cast<size_t>(size) : 0);
  const int32_t got = size >= static_cast<int32_t>(sizeof(DEVMODEW)) ? getDevmode(handle, flags, devmode.data()) : -1;
  std::fprintf(out, "devmode (%s, flags %d): %d bytes, last error %s\n", mode, flags, got,
               HostApiErrorLabel(lastError(handle)).c_str());
  if (got < static_cast<int32_t>(sizeof(DEVMODEW)) || got != size) return 1;
  DEVMODEW dm;
  std::memcpy(&dm, devmode.data(), sizeof dm);
  std::fprintf(out, "dmSize %u, dmDriverExtra %u, dmFields 0x%08x\n", dm.dmSize, dm.dmDriverExtra, dm.dmFields);
  std::fprintf(out, "paper %d (%d x %d), orientation %d, copies %d, source %d\n", dm.dmPaperSize, dm.dmPaperWidth,
               dm.dmPaperLength, dm.dmOrientation, dm.dmCopies, dm.dmDefaultSource);
  std::fprintf(out, "quality %d x %d, colour %d, duplex %d\n", dm.dmPrintQuality, dm.dmYResolution, dm.dmColor,
               dm.dmDuplex);
  const std::u16string form(dm.dmFormName, StrLenW(dm.dmFormName, CCHFORMNAME));
  std::fprintf(out, "form name: %s\n", HostToUtf8(form).c_str());
  if (devmodeOut != nullptr) *devmodeOut = devmode;
  return 0;
}

int HostShowApiDevmode(const char* mode, FILE* out, std::vector<uint8_t>* devmodeOut) {
  if (HostApiDevmodeFlags(mode) == 0) {
    std::fprintf(out, "unknown devmode mode %s (defaults, stored or current)\n", mode != nullptr ? mode : "(none)");
    return 2;
  }
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvGetDevmode", &exported, &session, out)) return 1;
  const int rc = session.handle != 0 ? HostApiSessionDevmode(session, mode, out, devmodeOut) : 1;
  HostApiCloseSession(&session, out);
  return rc;
}

bool HostApiOpenSession(const char* extra, void** extraFn, HostApiSession* session, FILE* out) {
  HMODULE dll = LoadLibraryW(u"ZELTEXC6.DLL");
  if (dll == nullptr) {
    std::fprintf(out, "ZELTEXC6.DLL cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return false;
  }
  auto checkApiVer = reinterpret_cast<CheckApiVerFn>(GetProcAddress(dll, "ZELTDrvCheckAPIVer"));
  auto init = reinterpret_cast<InitFn>(GetProcAddress(dll, "ZELTDrvInit"));
  auto enable = reinterpret_cast<EnableFn>(GetProcAddress(dll, "ZELTDrvEnable"));
  auto disable = reinterpret_cast<DisableFn>(GetProcAddress(dll, "ZELTDrvDisable"));
  auto lastError = reinterpret_cast<GetLastErrorFn>(GetProcAddress(dll, "ZELTDrvGetLastError"));
  void* exported = reinterpret_cast<void*>(GetProcAddress(dll, extra));
  if (!checkApiVer || !init || !enable || !disable || !lastError || !exported) {
    std::fprintf(out, "ZELTEXC6.DLL lacks a ZELTDrv* export\n");
    FreeLibrary(dll);
    return false;
  }
  const std::string printer = HostToUtf8(kHostSamplePrinterName);
  checkApiVer(printer.c_str());
  const InitRecord record{static_cast<int32_t>(sizeof(InitRecord)), 16};
  init(1, &record);
  session->dll = dll;
  session->disable = disable;
  session->lastError = lastError;
  session->handle = enable(printer.c_str());
  *extraFn = exported;
  std::fprintf(out, "printer: %s\nhandle: 0x%08x\n", printer.c_str(), session->handle);
  return true;
}

void HostApiCloseSession(HostApiSession* session, FILE* out) {
  std::fprintf(out, "disable: %d\n", session->disable(session->handle));
  FreeLibrary(static_cast<HMODULE>(session->dll));
  *session = HostApiSession{};
}
