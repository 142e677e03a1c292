// How the printer-interface DLL uses the job-control plug-in: the event
// wrappers over the settings library's client, the interface slots this DLL
// calls itself on the instance's session, the capability and open probes,
// the set-up step that makes the plug-in know the printer, and the call at
// every document start.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Item masks of the job-item table in use.
constexpr uint32_t kJobMaskAll = 14495;       // codes 1-5, 8, 9-11
constexpr uint32_t kJobMaskNoUserCode = 14494;
constexpr uint32_t kJobMaskSheet = 6302;
constexpr uint32_t kJobMaskDriverFacts = 0x700;  // codes 256-258: PDL name, driver version, language
constexpr uint32_t kJobMaskUserCode = 0x1;

// ---- Events of the library's client (PluginDispatchJobControl) ----------
// Each answers the dispatch's result: 0, or the failure of binding or
// opening the plug-in.
uint32_t PluginJobOpen(SettingsInstance* instance);
uint32_t PluginJobClose(SettingsInstance* instance);
// In session: the masked job codes from the plug-in into their items, and
// from the items to the plug-in (Ex: the items are cleared first).
uint32_t PluginJobFetchItems(SettingsInstance* instance, uint32_t mask);
uint32_t PluginJobSendItems(SettingsInstance* instance, uint32_t mask);
uint32_t PluginJobSendItemsEx(SettingsInstance* instance, uint32_t mask);
// The set-up's reset of the plug-in's items: the same event as SendItemsEx.
uint32_t PluginJobResetItems(SettingsInstance* instance, uint32_t mask);
// Open, transfer, close.
uint32_t PluginJobFetchOnce(SettingsInstance* instance, uint32_t mask);
uint32_t PluginJobSendOnce(SettingsInstance* instance, uint32_t mask);
// No plug-in call: clears the user-code flags (items 716 and 719).
uint32_t PluginJobClearFlags(SettingsInstance* instance);
// The user-code provider's flags: this build has no provider, so nothing
// is set. 1.
int PluginUserCodeSetFlags(SettingsInstance* instance);

// ---- Interface slots on the instance's session ---------------------------
// Each answers 0 and calls nothing while the session has no plug-in handle.
// Slot 4 (DeleteItem): removes the plug-in's value of the job code.
uint32_t PluginJobNotify(SettingsInstance* instance, uint32_t code);
// Slot 5 (Invoke) with the language record of item 169.
uint32_t PluginJobInvokeCode(SettingsInstance* instance, uint32_t code);
// Invoke with code 1 (the job page's button).
uint32_t PluginJobInvoke(SettingsInstance* instance);
// Slot 6 (SetMode); also 0 below interface version 0x205.
uint32_t PluginJobSetMode(SettingsInstance* instance, uint32_t mode1, uint32_t mode2);
// Slot 7 (GetProperty) of a 4-byte property into *out; also 0 below
// interface version 0x205.
uint32_t PluginJobGetProperty(SettingsInstance* instance, uint32_t id, uint32_t* out);

// ---- Probes and set-up ----------------------------------------------------
// 1 when the plug-in reports capability bit 0x100 in property 9 (it is
// opened and closed again for the question).
int PluginJobHasCapability(SettingsInstance* instance);
// 1 when the plug-in can be opened for the printer: a session that is open
// already, or an Open that answers 0 (closed again at once). The binding
// made for the question is released on every path.
int PluginJobCanOpen(SettingsInstance* instance);
// Set-up and conversion: when the plug-in cannot be opened, the user-code
// flags are reset and the user code seeded from the printer's log code;
// then the PDL name, driver version and language are sent.
void PluginJobEnsureSession(SettingsInstance* instance);
// The user code from the printer's server values ("ServerUse",
// "UserCodeUse", "UserCode") into items 10002 and 10003: 1; otherwise the
// user's defaults (IniLoadUserCodeDefaults). 0 for a remote printer.
int UserCodeLoadForPrinter(SettingsInstance* instance);

// ---- Document start -------------------------------------------------------
// Binds the plug-in on its own for the printer, asks property 9 and, with
// bit 0x100, the size of job code 9 between modes (3, 0) and (0, 3). Every
// failure ends the chain; what was obtained is released.
void PluginJobQueryAtStartDoc(HANDLE printer);
