// The host program playing an outside program of the settings API: it
// installs the built settings API DLL as ZELTEXC6.DLL in the system folder,
// loads it with LoadLibraryW and calls its ZELTDrv* exports as an
// application does, printing what each answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>
#include <string>

// Installs, from a build folder, api/libzeltexc.so as ZELTEXC6.DLL in the
// system folder and, as the sample printer's configuration module, the
// printer-interface DLL (ui/libzeltui.so as ZELTUI.DLL) with the resource
// modules; writes "ZELTAPIVer" = 16 into the model-information INI beside
// the driver when it has none. False when a file is missing.
bool HostInstallSettingsApi(const std::string& buildDir);
// Negotiates the level (the caller's level given), opens a session on the
// sample printer and prints the allowed level, the levels after the init,
// the handle, the supported status ids as ranges, the last error, the
// printer handles open before, during and after, and the disable result.
// 0, or 1 when the DLL or an export cannot be had or the enable fails.
int HostShowApi(int callerLevel, FILE* out);
// zelt-host api devmode defaults|stored|current: a session at level 16
// hands out its devmode by ZELTDrvGetDevmode with flag 1 (the model's
// defaults), 2 (the printer's stored settings) or 4 (the current settings
// re-validated); prints the answer, the last error and the public fields
// (paper, orientation, copies, source, quality, colour, duplex, form name).
// 0, 1 when the DLL, the session or the devmode cannot be had, 2 for an
// unknown mode word. With devmode, the bytes the session handed out.
int HostShowApiDevmode(const char* mode, FILE* out, std::vector<uint8_t>* devmode = nullptr);

// A level-16 session of the loaded settings API DLL on the sample printer,
// for the host jobs that ask one export of it.
struct HostApiSession {
  void* dll = nullptr;
  int32_t (*disable)(uint32_t) = nullptr;
  int32_t (*lastError)(uint32_t) = nullptr;
  uint32_t handle = 0;  // 0 when the enable failed
};
// Loads ZELTEXC6.DLL, resolves the session exports and the export named
// extra (its address into *extraFn), checks the version, asks level 16 and
// enables a session on the sample printer, printing the printer and the
// handle. False, after printing why and freeing the DLL, when the DLL or an
// export cannot be had.
bool HostApiOpenSession(const char* extra, void** extraFn, HostApiSession* session, FILE* out);
// Disables the session (printing the answer) and frees the DLL.
void HostApiCloseSession(HostApiSession* session, FILE* out);
// The ZELTDrvGetDevmode flag of a mode word (defaults 1, stored 2, current
// 4), 0 for any other word.
int HostApiDevmodeFlags(const char* mode);
// The open session hands out its devmode in that mode; prints what
// HostShowApiDevmode prints between the session's lines. 0, or 1 when no
// devmode comes.
int HostApiSessionDevmode(const HostApiSession& session, const char* mode, FILE* out,
                          std::vector<uint8_t>* devmode = nullptr);
