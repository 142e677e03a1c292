/*
 * Finds the names under which an instance's settings are filed and keeps most of them in the
 * instance state. An empty buffer there means "not known yet": the caching getters then fetch a
 * printer record, fill the buffer and free the record, and later calls return the buffer at once.
 * The returned pointers lead into the instance state and must not be freed. Printer names that
 * point to a server can be rebuilt from the server and printer names under the "DsSpooler" key. A
 * printer or driver name too long for its buffer is dropped, not cut, since a cut name would
 * select another section.
 */
#include "settings/storage/printer_names.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/kernel.h"
#include "settings/devmode/language_codes.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"

namespace {

// Reads a text value of the "DsSpooler" key into a 130-character buffer
// (260 bytes); 1 when it was read, is not empty and is at most 129
// characters long. The stored value need not be terminated: one that fills
// all 130 characters is too long and is not used, never cut.
int ReadDsSpoolerText(HANDLE printer, const WCHAR* value, WCHAR (&text)[130]) {
  DWORD type = 0;
  DWORD needed = 0;
  // Zeroes the whole buffer, so that a short value stored without a terminator still ends at the
  // zeros behind it.
  for (WCHAR& c : text) c = 0;
  DWORD rc = GetPrinterDataExW(printer, u"DsSpooler", value, &type, reinterpret_cast<LPBYTE>(text), sizeof(text),
                               &needed);
  if (rc != ERROR_SUCCESS || text[0] == 0 || StrLenW(text, 130) >= 130) {
    text[0] = 0;
    return 0;
  }
  return 1;
}

}  // namespace

// Replaces a name that starts with two backslashes by \\server\printer, in place. The name stays
// as it was on systems before NT 6, when either DsSpooler value cannot be used, or when the result
// would not fit.
void IniRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size) {
  if (name == nullptr || size <= 0 || !EnvIsNt6OrLater()) return;
  if (name[0] != u'\\' || name[1] != u'\\') return;
  WCHAR server[130];
  WCHAR printerName[130];
  if (!ReadDsSpoolerText(printer, u"shortServerName", server) ||
      !ReadDsSpoolerText(printer, u"printerName", printerName))
    return;
  int serverLen = StrLenW(server, 130);
  int printerLen = StrLenW(printerName, 130);
  // The 3 counts the backslashes, and >= keeps room for the terminator: a server of 6 and a
  // printer of 5 characters make 14, which needs a size of at least 15.
  if (serverLen + printerLen + 3 >= size) return;
  constexpr int kMaxRebuiltName = 2 * 130 + 4;
  // The new name is put together here first, so that name is overwritten only once the result is
  // complete.
  WCHAR rebuilt[kMaxRebuiltName];
  rebuilt[0] = 0;
  StrCopyW(rebuilt, kMaxRebuiltName, u"\\\\");
  StrCatW(rebuilt, kMaxRebuiltName, server);
  StrCatW(rebuilt, kMaxRebuiltName, u"\\");
  StrCatW(rebuilt, kMaxRebuiltName, printerName);
  StrCopyW(name, size, rebuilt);
}

// ---- Names of an instance -----------------------------------------------

namespace {

bool StateReady(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

// Copies a name whole into an instance buffer; a name that does not fit
// leaves the buffer empty.
void PutName(WCHAR* field, const WCHAR* name) {
  if (name == nullptr || !StrCopyW(field, kInstNameChars, name)) field[0] = 0;
}

// Compares without regard to case and fails when the name ends early. The prefix is six characters
// long, which PrnRebuildCsrName relies on when it skips it.
bool StartsWithCsr(const WCHAR* name) {
  static constexpr char16_t kCsr[] = u"\\\\CSR|";
  for (int i = 0; kCsr[i] != 0; ++i)
    if (name[i] == 0 || StrFoldW(name[i]) != StrFoldW(kCsr[i])) return false;
  return true;
}

bool Fits(const WCHAR* name) { return name != nullptr && StrLenW(name, kInstNameChars) < kInstNameChars; }

// Takes the printer facts of a record; names that do not fit their buffers
// are dropped again (the fact cache would keep them cut).
void CacheFacts(SettingsInstance* inst, const PRINTER_INFO_2W* info) {
  PrnCachePrinterInfo(info, inst);
  InstanceState& st = *inst->state;
  // Both buffers are cleared because both derive from this one name. Being empty, they are looked
  // up again at the next call.
  if (!Fits(info->pPrinterName)) {
    st.printerName[0] = 0;
    st.plainPrinterName[0] = 0;
  }
  if (!Fits(info->pDriverName)) st.driverName[0] = 0;
}

// Takes the record's printer name, swaps in the DsSpooler form where there is one, and then caches
// the record's other facts. A record without a printer name changes nothing, so a later call can
// try again.
void PrinterSectionFrom(SettingsInstance* inst, const PRINTER_INFO_2W* info) {
  InstanceState& st = *inst->state;
  if (info->pPrinterName == nullptr) return;
  PutName(st.printerName, info->pPrinterName);
  if (st.printerName[0] != 0) IniRebuildServerPrinterName(inst->printer, st.printerName, kInstNameChars);
  CacheFacts(inst, info);
}

}  // namespace

// Null means that there is no instance or state; an empty string means that the name could not be
// found or did not fit. The next call then asks the printer again.
WCHAR* IniGetPrinterSection(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  InstanceState& st = *inst->state;
  if (st.printerName[0] == 0) {
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
    if (info != nullptr) {
      PrinterSectionFrom(inst, info);
      GlobalFree(info);
    }
  }
  return st.printerName;
}

WCHAR* IniGetPrinterSectionWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info) {
  if (!StateReady(inst)) return nullptr;
  if (info == nullptr) return IniGetPrinterSection(inst);
  // The caller's record is used only while no name is cached, so a record with a different name
  // does not replace a known one. The record stays the caller's to free.
  if (inst->state->printerName[0] == 0) PrinterSectionFrom(inst, info);
  return inst->state->printerName;
}

// Gives the printer name as the record has it, without the DsSpooler rebuild that
// IniGetPrinterSection applies.
WCHAR* PrnGetPlainPrinterName(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  InstanceState& st = *inst->state;
  if (st.plainPrinterName[0] == 0) {
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
    if (info != nullptr) {
      PutName(st.plainPrinterName, info->pPrinterName);
      CacheFacts(inst, info);
      GlobalFree(info);
    }
  }
  return st.plainPrinterName;
}

// Turns \\CSR|HOST\x into \\HOST\Laser when DsSpooler gives Laser as the printer name. Null means
// that there was no usable buffer, record or name. Otherwise the buffer is returned, even when
// nothing was written to it, so callers must empty it beforehand and test it afterwards.
WCHAR* PrnRebuildCsrName(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || size <= 0) return nullptr;
  PRINTER_INFO_2W* fetched = nullptr;
  // fetched is set only for a record obtained here, so that the end of the function frees that one
  // and never the caller's.
  if (info == nullptr) info = fetched = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return nullptr;
  WCHAR* result = nullptr;
  const WCHAR* name = info->pPrinterName;
  if (name != nullptr) {
    result = buffer;
    if (EnvIsNt6OrLater() && PrnIsRemoteWithInfo(info) && StartsWithCsr(name)) {
      const WCHAR* server = name + 6;
      int serverLength = 0;
      while (server[serverLength] != 0 && server[serverLength] != u'\\') ++serverLength;
      WCHAR printerName[130];
      if (server[serverLength] == u'\\' && ReadDsSpoolerText(printer, u"printerName", printerName)) {
        int printerLength = static_cast<int>(StrLenW(printerName, 130));
        // Checked before the first character is written, so the buffer is never left half filled:
        // HOST and Laser make 4 + 5 + 3 = 12 characters and need a size of 13.
        if (serverLength + printerLength + 3 < size) {
          int at = 0;
          buffer[at++] = u'\\';
          buffer[at++] = u'\\';
          for (int i = 0; i < serverLength; ++i) buffer[at++] = server[i];
          buffer[at++] = u'\\';
          for (int i = 0; i < printerLength; ++i) buffer[at++] = printerName[i];
          buffer[at] = 0;
        }
      }
    }
  }
  if (fetched != nullptr) GlobalFree(fetched);
  return result;
}

// Returns the rebuilt name when there is one, otherwise the plain printer name. The plain name is
// not copied into serverPrinterName, so for such printers the rebuild is tried again at each call.
WCHAR* PrnGetServerPrinterName(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  InstanceState& st = *inst->state;
  if (st.serverPrinterName[0] == 0) {
    if (PrnRebuildCsrName(inst->printer, st.serverPrinterName, kInstNameChars, nullptr) == nullptr)
      return st.serverPrinterName;
    if (st.serverPrinterName[0] == 0) return PrnGetPlainPrinterName(inst);
  }
  return st.serverPrinterName;
}

WCHAR* PrnGetServerPrinterNameWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || size <= 0) return nullptr;
  buffer[0] = 0;
  if (PrnRebuildCsrName(printer, buffer, size, info) == nullptr) return buffer;
  // The fallback needs the caller's own record. With info null, a name that is not rebuilt leaves
  // the buffer empty, even though PrnRebuildCsrName fetched a record for itself.
  if (buffer[0] == 0 && info != nullptr && info->pPrinterName != nullptr &&
      !StrCopyW(buffer, static_cast<size_t>(size), info->pPrinterName))
    buffer[0] = 0;
  return buffer;
}

WCHAR* IniGetDriverSection(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  InstanceState& st = *inst->state;
  if (st.driverName[0] == 0) {
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
    if (info != nullptr) {
      PutName(st.driverName, info->pDriverName);
      CacheFacts(inst, info);
      GlobalFree(info);
    }
  }
  // Without a driver name from the printer, the region code of the instance's model, or else of
  // the general model record, serves as section. It is cached like a real name, so the printer is
  // not asked again.
  if (st.driverName[0] == 0) {
    const ModelRecord* record = inst->model != nullptr ? inst->model : ModelGetRecord();
    PutName(st.driverName, record->regionCode);
  }
  return st.driverName;
}

// Shares its buffer with IniGetHelpLanguageCode: a call to either overwrites what the other
// returned, so copy the text if both are needed. The code is worked out afresh at each call.
WCHAR* IniCopyLanguageCode(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  PutName(inst->state->languageCode, LangCodeOfSetting(inst));
  return inst->state->languageCode;
}

WCHAR* IniGetHelpLanguageCode(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  PutName(inst->state->languageCode, LangCodeFromHelpFile(inst));
  return inst->state->languageCode;
}

// Looks up "Models" in the driver's section of the model INI at each call. Unlike the section
// getters it answers null, not an empty string, when there is no name.
WCHAR* IniReadDriverModelName(SettingsInstance* inst) {
  if (!StateReady(inst)) return nullptr;
  InstanceState& st = *inst->state;
  const WCHAR* section = IniGetDriverSection(inst);
  const WCHAR* file = PathGetModelInfoIni(inst);
  // Cleared before the checks, so that a failed call does not leave the name from an earlier one.
  st.driverModelName[0] = 0;
  if (section == nullptr || file == nullptr || file[0] == 0) return nullptr;
  IniReadString(section, u"Models", u"", st.driverModelName, 33, file);
  return st.driverModelName[0] != 0 ? st.driverModelName : nullptr;
}
