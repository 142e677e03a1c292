// The job-control plug-in glue of the printer-interface DLL. Job values are
// never logged; the one buffer here that could hold one (the user code
// read from printer data) is wiped before it goes.
#include "ui/services/job_glue.h"

#include <array>
#include <cstring>

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "settings/storage/language_codes.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/env.h"
#include "settings/storage/job_control_interface.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/user_codes.h"
#include "ui/engine/languages.h"

namespace {

// Versions above this one know modes and properties.
constexpr uint16_t kJobLastPlainVersion = 516;
// The capability bit of property 9 that asks for the document-start read.
constexpr uint32_t kJobCapabilityStartRead = 0x100;
// The job code the document start asks the size of.
constexpr uint32_t kJobCodeAuthUser = 9;
// The code PluginJobInvoke hands to the Invoke slot.
constexpr uint32_t kJobCodeInvokeButton = 1;
// Versions asked for at document start, in order; 0 ends the list.
constexpr uint16_t kStartDocVersions[] = {kJobControlVersion, 0};
// Characters of the server printer name at document start.
constexpr int kStartDocNameChars = 261;
// "UserCode" of printer data: 9 narrow characters.
constexpr DWORD kServerUserCodeBytes = 9;

// Points into the instance's state, so the caller owns nothing and must not keep it beyond that
// state. A non-null answer does not mean that anything is bound or open.
JobControlSession* SessionOf(SettingsInstance* instance) {
  return (instance != nullptr && instance->state != nullptr) ? &instance->state->jobControl : nullptr;
}

// The session's table while the plug-in handle is open, else none.
JobControlSession* OpenSession(SettingsInstance* instance) {
  // A session can be bound and still have handle 0, so the table alone is not enough to allow a
  // slot call.
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr || session->handle == 0 || session->table == nullptr) return nullptr;
  return session;
}

// An open session whose interface knows modes and properties.
JobControlSession* ModeSession(SettingsInstance* instance) {
  // Version 516 gives none and 517 gives the session; callers need no version check of their own.
  JobControlSession* session = OpenSession(instance);
  return session != nullptr && session->version >= kJobControlVersion ? session : nullptr;
}

// A byte of printer data; 0 when it is missing or longer.
uint8_t ReadDataByte(HANDLE printer, const WCHAR* name) {
  uint8_t value = 0;
  // The buffer is one byte, so a value stored as a four-byte number does not fit and reads as 0.
  // Callers cannot tell a missing value from a stored 0.
  if (!PrnReadData(printer, &value, sizeof value, name)) return 0;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Events

uint32_t PluginJobOpen(SettingsInstance* instance) {
  // The session stays open in the instance's state for the in-session calls below, until
  // PluginJobClose. The mask is 0 because this event moves no items.
  return PluginDispatchJobControl(instance, kJobEventOpen, 0);
}

uint32_t PluginJobClose(SettingsInstance* instance) {
  return PluginDispatchJobControl(instance, kJobEventClose, 0);
}

// Overwrites the masked items with the plug-in's values.
uint32_t PluginJobFetchItems(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventImport, mask);
}

// The items keep their values; compare PluginJobSendItemsEx, which empties them.
uint32_t PluginJobSendItems(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventExport, mask);
}

// Destroys the masked items' values: what reaches the plug-in is the emptied items. Fetch or save
// anything still needed beforehand.
uint32_t PluginJobSendItemsEx(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventClearAndExport, mask);
}

uint32_t PluginJobResetItems(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventClearAndExport, mask);
}

// Needs no PluginJobOpen before it; the event opens and closes by itself.
uint32_t PluginJobFetchOnce(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventImportCycle, mask);
}

uint32_t PluginJobSendOnce(SettingsInstance* instance, uint32_t mask) {
  return PluginDispatchJobControl(instance, kJobEventExportCycle, mask);
}

uint32_t PluginJobClearFlags(SettingsInstance* instance) {
  return PluginDispatchJobControl(instance, kJobEventClearUserCodeFlags, 0);
}

// The instance is not looked at, so null is accepted.
int PluginUserCodeSetFlags(SettingsInstance*) { return 1; }

// ---------------------------------------------------------------------------
// Interface slots

uint32_t PluginJobNotify(SettingsInstance* instance, uint32_t code) {
  // Calls DeleteItem in spite of the name. An answer of 0 can mean that the slot succeeded or that
  // no session was open.
  JobControlSession* session = OpenSession(instance);
  return session != nullptr ? session->table->DeleteItem(session->handle, code) : 0;
}

uint32_t PluginJobInvokeCode(SettingsInstance* instance, uint32_t code) {
  JobControlSession* session = OpenSession(instance);
  if (session == nullptr) return 0;
  const auto language = static_cast<uint32_t>(ItemGetCodeById(instance, Item::zdmLanguageID));
  // Bytes 4 and 5 are the primary language and a zero byte, bytes 6 and 7
  // the Windows language id.
  JobLanguageRecord record{};
  // The record starts zeroed and carries its own size, 8 bytes.
  record.size = sizeof record;
  // The mask keeps byte 5 at zero. German gives 7 and Japanese 17.
  record.primaryLanguage = static_cast<uint16_t>(ResPrimaryLangOfLanguage(language) & 0xFF);
  record.subLanguage = LangToWindowsLangId(language, nullptr);
  return session->table->Invoke(session->handle, code, &record);
}

uint32_t PluginJobInvoke(SettingsInstance* instance) { return PluginJobInvokeCode(instance, kJobCodeInvokeButton); }

uint32_t PluginJobSetMode(SettingsInstance* instance, uint32_t mode1, uint32_t mode2) {
  JobControlSession* session = ModeSession(instance);
  return session != nullptr ? PluginSetJobMode(session->table, session->handle, mode1, mode2) : 0;
}

uint32_t PluginJobGetProperty(SettingsInstance* instance, uint32_t id, uint32_t* out) {
  JobControlSession* session = ModeSession(instance);
  if (session == nullptr) return 0;
  uint32_t needed = 0;
  // The slot's result is passed on and the needed size is dropped. Without a usable session *out
  // is left as it was and the answer is still 0, so callers should set *out before the call.
  return session->table->GetProperty(session->handle, id, 1, 4, out, sizeof(uint32_t), &needed);
}

// ---------------------------------------------------------------------------
// Probes and set-up

int PluginJobHasCapability(SettingsInstance* instance) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr) return 0;
  // The result is not checked here; the handle test below covers a failed binding as well as a
  // refused open, and property then stays 0.
  PluginJobOpen(instance);
  uint32_t property = 0;
  if (session->handle != 0 && session->table != nullptr && session->version > kJobLastPlainVersion) {
    property = PluginGetJobProperty(session->table, session->handle);
  }
  PluginJobClose(instance);
  // 0x1FF contains the bit and gives 1; 0xFEFF has the other low bits but not this one and gives
  // 0.
  return (property & kJobCapabilityStartRead) != 0 ? 1 : 0;
}

int PluginJobCanOpen(SettingsInstance* instance) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr) return 0;
  // A session that is open already can be; binding again here would hand
  // its interface back and drop its handle under its owner.
  if (session->handle != 0) return 1;
  // A failed binding leaves nothing to release, so this path returns without the close below.
  if (PluginOpenJobControl(session, instance) != 0) return 0;
  int answer = 0;
  const WCHAR* name = PrnGetServerPrinterName(instance);
  // The probe's handle stays local. The session's own handle remains 0, so the slot functions do
  // not take the probe for an open session.
  uint64_t handle = 0;
  // The slot gets an empty name instead of a null pointer when the server printer name is not
  // available.
  if (session->table->Open(name != nullptr ? name : u"", &handle) == 0) {
    answer = 1;
    // Only after a successful Open; a refused one gave no handle to close.
    session->table->Close(handle);
  }
  PluginCloseJobControl(session, instance);
  return answer;
}

void PluginJobEnsureSession(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  if (PluginJobCanOpen(instance) == 0) {
    PluginJobClearFlags(instance);
    // The order matters: the load fills zdmLogCodeUse, which the second half then reads. Swapped,
    // the test would use the flag from before the load.
    if (UserCodeLoadForPrinter(instance) == 1 && ItemGetValue(instance, Item::zdmLogCodeUse) != 0) {
      SettingItem* logCode = ItemFind(instance, Item::zdmLogCode);
      SettingItem* userCode = ItemFind(instance, Item::zdmUserCode);
      if (logCode != nullptr && userCode != nullptr) {
        std::array<WCHAR, 64> code{};
        ItemGetString(instance, logCode, code.data());
        // An empty log code leaves the user code alone instead of erasing it.
        if (code[0] != 0) {
          ItemSetString(instance, userCode, code.data());
          // Opens the plug-in again on its own. Where the plug-in refuses the printer this send
          // fails too, but the item keeps the seeded code.
          PluginJobSendOnce(instance, kJobMaskUserCode);
        }
        // Wiped whether or not the code was used. SecureZeroMemory is not optimised away as a
        // plain fill of a dying buffer may be.
        SecureZeroMemory(code.data(), code.size() * sizeof(WCHAR));
      }
    }
  }
  // Runs whichever way the probe went, and its result is dropped.
  PluginJobSendOnce(instance, kJobMaskDriverFacts);
}

int UserCodeLoadForPrinter(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return 0;
  // Checked before any value is read, so a remote printer's items stay unchanged.
  if (PrnIsRemote(instance)) return 0;
  HANDLE printer = instance->printer;
  // Missing or 0 hands over to the user's defaults, whose result becomes the answer.
  if (ReadDataByte(printer, u"ServerUse") == 0) return IniLoadUserCodeDefaults(instance);
  ItemSetValue(instance, Item::zdmLogCodeUse, ReadDataByte(printer, u"UserCodeUse"));
  // One place more than the value may have, kept at zero, so that nine characters stored without a
  // terminator still end.
  std::array<char, kServerUserCodeBytes + 1> narrow{};
  // A missing or longer value counts as an empty code; ten characters are not cut to nine.
  if (!PrnReadData(printer, narrow.data(), kServerUserCodeBytes, u"UserCode")) narrow[0] = 0;
  std::array<WCHAR, kServerUserCodeBytes + 1> wide{};
  StrAnsiToWide(wide.data(), narrow.data(), static_cast<int>(wide.size()));
  // Written even when empty, so that an earlier code does not survive. The item holds eight
  // characters and a terminator: 123456789 becomes 12345678.
  if (SettingItem* item = ItemFind(instance, Item::zdmLogCode)) ItemSetString(instance, item, wide.data());
  SecureZeroMemory(narrow.data(), narrow.size());
  SecureZeroMemory(wide.data(), wide.size() * sizeof(WCHAR));
  return 1;
}

// ---------------------------------------------------------------------------
// Document start

void PluginJobQueryAtStartDoc(HANDLE printer) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return;
  std::array<WCHAR, MAX_PATH> path{};
  std::array<WCHAR, kStartDocNameChars> name{};
  // The file name is appended only when the driver folder was found, and both must succeed before
  // anything is loaded.
  const bool havePath = PathGetDriverDirForPrinter(printer, path.data()) > 0 &&
                        StrCatW(path.data(), path.size(), kJobControlDllName) != 0;
  // Reads from info, so it has to come before the GlobalFree below, which serves both outcomes.
  if (havePath) PrnGetServerPrinterNameWithInfo(printer, name.data(), kStartDocNameChars, info);
  GlobalFree(info);
  if (!havePath) return;

  HMODULE library = LoadLibraryW(path.data());
  if (library == nullptr) return;
  auto getInterface = reinterpret_cast<JobGetInterfaceFn>(GetProcAddress(library, "JCGetInterface"));
  auto dispose = reinterpret_cast<JobDisposeInterfaceFn>(GetProcAddress(library, "JCDisposeInterface"));
  JobControlInterface* table = nullptr;
  uint16_t version = 0;
  // Both entry points are required before a table is asked for, because a table that cannot be
  // disposed of could not be handed back.
  if (getInterface != nullptr && dispose != nullptr) {
    uint32_t answer = ERROR_INVALID_FUNCTION;
    // Starts from a nonzero answer so that the loop is entered, and stops at the first accepted
    // version or at the closing 0. version then holds the one last asked for.
    for (const uint16_t* v = kStartDocVersions; *v != 0 && answer != 0; ++v) {
      table = nullptr;
      version = *v;
      answer = getInterface(*v, &table);
    }
    // A pointer written along with a refusal is dropped, so dispose is not called for it.
    if (answer != 0) table = nullptr;
  }
  // A table without the slots used here counts as refused; it is still
  // handed back.
  const bool usable = table != nullptr && table->Open != nullptr && table->Close != nullptr &&
                      table->GetItem != nullptr && table->SetMode != nullptr && table->GetProperty != nullptr;
  // Every version now in the list passes the second test; it matters once one of 516 or below is
  // added.
  if (usable && version > kJobLastPlainVersion) {
    uint64_t handle = 0;
    if (table->Open(name.data(), &handle) == 0) {
      if ((PluginGetJobProperty(table, handle) & kJobCapabilityStartRead) != 0) {
        PluginSetJobMode(table, handle, 3, 0);
        uint32_t needed = 0;
        // A null buffer of size 0 asks only for the size. Neither the answer nor needed is used
        // here.
        table->GetItem(handle, kJobCodeAuthUser, kJobValueText, nullptr, 0, &needed);
        // Undoes the mode set above and has to come before Close, while the handle is still valid.
        PluginSetJobMode(table, handle, 0, 3);
      }
      table->Close(handle);
    }
  }
  // The table goes back before the library is freed, since dispose is code inside that library.
  // This also covers a table found unusable above.
  if (table != nullptr) dispose(table);
  FreeLibrary(library);
}
