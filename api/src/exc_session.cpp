// The exclusive-session exports of the settings API.
#include "api/src/exc_session.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

#include "api/src/drv_devmode.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Serves settings sessions on a printer to outside programs. Opening a session builds a settings
// instance and enters the handle in a table of live handles, where the other session exports look
// it up before they use it. A base text is applied line by line to a fresh instance, single lines
// then update it, and after both ExcUpdateCommandText may leave a change list that the caller
// fetches once. Data goes out by one protocol: the needed size is reported, and a buffer that is
// too small gives 1 and stays unwritten.
constexpr int kPrinterNameChars = 261;  // 260 characters and the terminator
constexpr int kPathChars = 260;
constexpr uint32_t kJobItemUserCode = 1;
constexpr uint32_t kJobValueText = 1;
constexpr uint32_t kUserCodeBytes = 9;
constexpr int64_t kWatermarkKindText = 1;
constexpr int64_t kWatermarkKindImage = 2;

// The live handles: a pointer that is not among them acts as null.
struct HandleTable {
  // Outside callers may use the sessions from several threads at once.
  std::mutex lock;
  // Holds bare addresses, so a pointer from outside is compared with them and not read before it
  // is known to be live.
  std::set<const void*> live;
};
HandleTable& Handles() {
  static HandleTable table;
  return table;
}
void AddLive(ExcHandle* handle) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  t.live.insert(handle);
}
bool TakeLive(ExcHandle* handle) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  // The erase tells whether the handle was still there, so of two calls that free the same session
  // just one gets true.
  return t.live.erase(handle) != 0;
}

// The ANSI printer name as UTF-16 (precomposed, at most 260 characters).
bool WidePrinterName(const char* name, WCHAR* out) {
  if (name == nullptr) return false;
  // With length -1 the count includes the terminator: 0 is a failure, 1 an empty name, and 261 the
  // longest name accepted.
  const int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, nullptr, 0);
  if (needed <= 1 || needed > kPrinterNameChars) return false;
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, out, kPrinterNameChars) == needed;
}

// Copies size bytes of data in the buffer protocol: 1 when the buffer (null
// counts as 0 bytes) is smaller, else 0.
int CopyOut(const void* data, int32_t size, int32_t cbBuf, char* buf, int32_t* pcbNeeded) {
  // The size is reported before any test, so a call with a null buffer works as a size query. For
  // 23 bytes of data and a buffer of 10, it stores 23, returns 1 and copies nothing; without data
  // it returns 0 even for a null buffer.
  if (pcbNeeded != nullptr) *pcbNeeded = size;
  if (buf == nullptr) cbBuf = 0;
  if (size <= 0) return 0;
  if (cbBuf < size) return 1;
  std::memcpy(buf, data, static_cast<size_t>(size));
  return 0;
}

void ReleaseInstance(ExcHandle* handle) {
  // There may be no instance yet, or none any more, when opening the printer or InstCreate failed
  // and FreeHandle cleans up.
  if (handle->instance == nullptr) return;
  InstRelease(handle->instance);
  handle->instance = nullptr;
  InstCachePurge(1);
}

// The user code of the job-control plug-in into item 203; no answer leaves
// the item as it is.
void TakeUserCode(ExcHandle* handle) {
  WCHAR wide[kUserCodeBytes * 2 + 2] = {};
  if (!PluginQueryJobItem(handle->printer, kJobItemUserCode, kJobValueText, wide,
                          static_cast<uint32_t>(std::size(wide)))) {
    return;
  }
  char ansi[64] = {};
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, static_cast<int>(sizeof ansi), nullptr, nullptr) <= 0) return;
  char code[kUserCodeBytes] = {};
  // At most 8 bytes are copied, so the last of the 9 zeroed bytes ends the text.
  std::memcpy(code, ansi, ItemAnsiCutLength(ansi, kUserCodeBytes - 1));
  SettingItem* item = ItemFind(handle->instance, Item::zdmUserCode);
  if (item != nullptr) ItemWriteCurrent(handle->instance, item, reinterpret_cast<uintptr_t>(code));
}

// Also cleans up a session that was only partly opened. The order matters: ExcClearSession still
// writes to the record arrays, so they are freed after it, and the instance was created with the
// printer handle, so it is released before that handle is closed.
void FreeHandle(ExcHandle* handle) {
  ExcClearSession(handle, 0);
  MemFree(handle->recorded);
  MemFree(handle->recordedValues);
  ReleaseInstance(handle);
  if (handle->printer != nullptr) ClosePrinter(handle->printer);
  MemFree(handle);
}

}  // namespace

ExcHandle* ExcLiveHandle(const void* handle) {
  if (handle == nullptr) return nullptr;
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.live.count(handle) != 0 ? static_cast<ExcHandle*>(const_cast<void*>(handle)) : nullptr;
}

int ExcResetInstance(ExcHandle* handle, int allowDeviceQuery) {
  if (handle == nullptr) return -1;
  // The old instance goes first, so after a failed InstCreate the session has none. The exports
  // that read values therefore test handle->instance too.
  ReleaseInstance(handle);
  handle->instance = InstCreate(handle->printer, handle->printer, nullptr, kInstKindApiExclusive);
  if (handle->instance == nullptr) return -1;
  BidiEnsureQueried(handle->instance, allowDeviceQuery ? TRUE : FALSE);
  // Every fresh instance needs the user code again, otherwise it would be lost with each new base
  // text. Neither this step nor the device query makes the reset fail.
  TakeUserCode(handle);
  return 0;
}

void ExcClearChangeList(ExcHandle* handle) {
  MemFree(handle->changeList);
  handle->changeList = nullptr;
  handle->changeSize = 0;
}

int ExcClearSession(ExcHandle* handle, int reset) {
  if (handle == nullptr) return -1;
  // The arrays are still null when ExcGetExclusive fails before allocating them and calls
  // FreeHandle.
  if (handle->recorded != nullptr) std::memset(handle->recorded, 0, kExcPositions);
  if (handle->recordedValues != nullptr) std::memset(handle->recordedValues, 0, sizeof(int32_t) * kExcPositions);
  ExcClearChangeList(handle);
  MemFree(handle->baseText);
  handle->baseText = nullptr;
  handle->baseSize = 0;
  return reset ? ExcResetInstance(handle, 0) : 0;
}

// ---- Without a session ----------------------------------------------------------

ZELT_EXPORT int ExcGetIniFileName(const char* printerName, int32_t cbBuf, char* buf, int32_t* pcbNeeded) {
  WCHAR wide[kPrinterNameChars];
  if (!WidePrinterName(printerName, wide)) return -1;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(wide, &printer, nullptr)) return -1;
  WCHAR path[kPathChars] = {};
  const int which = EnvIsTerminalServerCached(printer) ? 1 : 0;
  if (!PathGetExcIniFile(path, which, printer)) {
    ClosePrinter(printer);
    return -1;
  }
  // The conversion below reads up to a NUL, so the last character is forced to be one.
  path[kPathChars - 1] = 0;
  char ansi[kPathChars] = {};
  // An empty path counts as its terminator alone and ends as size 0 with result 0, not as a
  // failure. A path whose ANSI form does not fit in 260 bytes gives -1.
  const int bytes = path[0] == 0 ? 1 : WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kPathChars, nullptr, nullptr);
  ClosePrinter(printer);
  if (bytes <= 0) return -1;
  const int32_t size = ansi[0] == '\0' ? 0 : static_cast<int32_t>(std::strlen(ansi) + 1);
  return CopyOut(ansi, size, cbBuf, buf, pcbNeeded);
}

// Both name fields shrink from 64 to 32 bytes, so the parts move: printer name at 0, fixed fields
// at 32, form name at 70, and everything from dmLogPixels on at 102. The output is zeroed first
// and may be partly filled when the result is 0.
int ExcDevmodeToAnsi(const char* printerName, const uint8_t* wide, uint8_t* out) {
  constexpr size_t kNameBytes = 32;
  constexpr size_t kWideFixedStart = offsetof(DEVMODEW, dmSpecVersion);  // 64
  constexpr size_t kFixedBytes = offsetof(DEVMODEW, dmFormName) - kWideFixedStart;  // 38, to dmCollate
  constexpr size_t kWideRestStart = offsetof(DEVMODEW, dmLogPixels);  // 166
  constexpr size_t kAnsiFormName = kNameBytes + kFixedBytes;  // 70
  constexpr size_t kAnsiRestStart = kAnsiFormName + kNameBytes;  // 102
  // Both names lose half their bytes: 220 becomes 156.
  constexpr size_t kDevmodeSizeLoss = 2 * (kWideFixedStart - kNameBytes);
  static_assert(kFixedBytes == 38 && kWideRestStart == 166 && kAnsiRestStart == 102 && kDevmodeSizeLoss == 64);

  std::memset(out, 0, kExcDevmodeBytes);
  if (printerName != nullptr) std::memcpy(out, printerName, ItemAnsiCutLength(printerName, kNameBytes - 1));
  std::memcpy(out + kNameBytes, wide + kWideFixedStart, kFixedBytes);
  WORD size = 0;
  WORD extra = 0;
  std::memcpy(&size, wide + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, wide + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // 166 is the smallest size that works: less 64 it gives 102, which is kAnsiRestStart, so the
  // unsigned subtraction for the rest cannot wrap below zero.
  if (size < kWideRestStart) return 0;
  const WORD ansiSize = static_cast<WORD>(size - kDevmodeSizeLoss);
  // The block copied above brought the wide dmSize along, so it is replaced at 32 + 68 - 64 = 36.
  // dmDriverExtra stays, because the private part keeps its length.
  std::memcpy(out + kNameBytes + (offsetof(DEVMODEW, dmSize) - kWideFixedStart), &ansiSize, sizeof ansiSize);

  // The form name: 32 bytes with the terminator inside and no double-byte
  // character cut in two.
  WCHAR form[kNameBytes + 1] = {};
  std::memcpy(form, wide + offsetof(DEVMODEW, dmFormName), kNameBytes * sizeof(WCHAR));
  // Room for two bytes for each of 32 characters and a terminator.
  char ansi[kNameBytes * 2 + 2] = {};
  if (form[0] != 0 &&
      WideCharToMultiByte(CP_ACP, 0, form, -1, ansi, static_cast<int>(sizeof ansi), nullptr, nullptr) <= 0) {
    return 0;
  }
  std::memcpy(out + kAnsiFormName, ansi, ItemAnsiCutLength(ansi, kNameBytes - 1));

  // With dmSize 220 and 1016 private bytes, the ANSI size is 156 and the rest 156 + 1016 - 102 =
  // 1070 bytes. It then ends at 1172 in the output and at 1236 in the source; the test below
  // checks both ends before copying.
  const size_t rest = static_cast<size_t>(ansiSize) + extra - kAnsiRestStart;
  if (kAnsiRestStart + rest > static_cast<size_t>(kExcDevmodeBytes) ||
      kWideRestStart + rest > static_cast<size_t>(DevmodeTotalSize())) {
    return 0;
  }
  std::memcpy(out + kAnsiRestStart, wide + kWideRestStart, rest);
  return 1;
}

ZELT_EXPORT int ExcGetDriverDevmode(const char* printerName, int32_t flags, int32_t cbBuf, void* out,
                                    int32_t* pcbNeeded) {
  if (pcbNeeded != nullptr) *pcbNeeded = kExcDevmodeBytes;
  // Comes before the checks of flags and name, so a size query gets its answer whatever these
  // hold.
  if (out == nullptr || cbBuf < kExcDevmodeBytes) return 1;
  if (flags != 1) return -1;
  WCHAR wide[kPrinterNameChars];
  if (!WidePrinterName(printerName, wide)) return -1;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(wide, &printer, nullptr)) return -1;
  int result = -1;
  SettingsInstance* instance = InstCreate(printer, printer, nullptr, kInstKindApiExclusive);
  if (instance != nullptr) {
    // The converter reads the finished devmode from the instance's buffer, so the default must be
    // built first. The result stays -1 unless both steps succeed.
    if (ApiBuildDefaultDevmode(instance, printer, 1) && instance->buffer != nullptr &&
        ExcDevmodeToAnsi(printerName, instance->buffer, static_cast<uint8_t*>(out))) {
      result = 0;
    }
    InstRelease(instance);
    InstCachePurge(1);
  }
  ClosePrinter(printer);
  return result;
}

// ---- Session lifetime ----------------------------------------------------------

ZELT_EXPORT ExcHandle* ExcGetExclusive(const char* printerName) {
  WCHAR wide[kPrinterNameChars];
  if (!WidePrinterName(printerName, wide)) return nullptr;
  auto* handle = static_cast<ExcHandle*>(MemAllocZeroed(sizeof(ExcHandle)));
  if (handle == nullptr) return nullptr;
  if (!OpenPrinterW(wide, &handle->printer, nullptr)) {
    // FreeHandle closes any printer handle that is not null, so a failed open must leave null
    // here.
    handle->printer = nullptr;
    FreeHandle(handle);
    return nullptr;
  }
  if (ExcResetInstance(handle, 1) != 0) {
    FreeHandle(handle);
    return nullptr;
  }
  handle->recordedCount = kExcPositions;
  handle->recorded = static_cast<uint8_t*>(MemAllocZeroed(kExcPositions));
  handle->recordedValues = static_cast<int32_t*>(MemAllocZeroed(sizeof(int32_t) * kExcPositions));
  if (handle->recorded == nullptr || handle->recordedValues == nullptr) {
    FreeHandle(handle);
    return nullptr;
  }
  // The handle is entered last, when it is complete; the failure paths above can thus free it
  // without removing it from the table.
  AddLive(handle);
  return handle;
}

ZELT_EXPORT void ExcFreeExclusive(ExcHandle* handle) {
  // Only a pointer taken out of the table is freed, so freeing a session a second time does
  // nothing.
  if (handle == nullptr || !TakeLive(handle)) return;
  FreeHandle(handle);
}

// ---- Base text and updates ---------------------------------------------------

ZELT_EXPORT int ExcSetCommandBase(ExcHandle* handle, const char* commands, int32_t* pcbChange) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr) return -1;
  if (pcbChange != nullptr) *pcbChange = 0;
  // Starts from a fresh instance, so that no value of the former base text remains. This happens
  // before the text is looked at: even a null text empties the session.
  if (ExcClearSession(handle, 1) != 0) return -1;
  if (commands == nullptr) return -2;
  char name[kExcTokenBytes];
  char value[kExcTokenBytes];
  for (const char* p = commands;;) {
    const int used = ExcParseSetLine(p, name, value);
    if (used < 0) return -1;
    if (used == 0) break;
    p += used;
    // A base text may name job commands and printer options, while ExcUpdateCommand accepts job
    // commands only. Unknown names are passed over and are no error.
    const CommandRow* row = ExcFindCommand(handle, name, static_cast<int32_t>(kLookupJob | kLookupPrinterOption));
    if (row != nullptr) ExcApplyLine(handle, row, value, 0);
  }
  // The lines are already applied when the required commands are checked, so a refused text has to
  // be cleared out of the session again.
  if (commands[0] == '\0' || ExcCheckRequired(handle) != 0) {
    ExcClearSession(handle, 1);
    return -2;
  }
  const size_t length = std::strlen(commands);
  // The size with its NUL is kept in an int32_t.
  if (length + 1 > static_cast<size_t>(INT32_MAX)) return -1;
  handle->baseText = static_cast<char*>(MemAllocZeroed(length + 1));
  if (handle->baseText == nullptr) return -1;
  std::memcpy(handle->baseText, commands, length + 1);
  handle->baseSize = static_cast<int32_t>(length + 1);
  // The text must be stored before this call, which compares the resulting settings with it and
  // then rewrites it. No single line was asked for, hence the null.
  const int result = ExcUpdateCommandText(handle, nullptr, 0);
  if (pcbChange != nullptr) *pcbChange = handle->changeSize;
  return result;
}

// Returns the base text as the last update rewrote it, which can differ from what the caller
// passed in. Unlike the change list it stays after reading.
ZELT_EXPORT int ExcGetCommandBase(ExcHandle* handle, int32_t cbBuf, char* buf, int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr) return -1;
  return CopyOut(handle->baseText, handle->baseSize, cbBuf, buf, pcbNeeded);
}

ZELT_EXPORT int ExcUpdateCommand(ExcHandle* handle, const char* line, int32_t* pcbChange) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr) return -1;
  // A null line returns before anything is cleared, so a waiting change list survives.
  if (line == nullptr) return 0;
  if (pcbChange != nullptr) *pcbChange = 0;
  // A change list that was not fetched is dropped here, so the reported size belongs to this
  // update alone.
  ExcClearChangeList(handle);
  char name[kExcTokenBytes];
  char value[kExcTokenBytes];
  if (ExcParseSetLine(line, name, value) < 0) return -1;
  const CommandRow* row = ExcFindCommand(handle, name, static_cast<int32_t>(kLookupJob));
  if (row == nullptr || !ExcIsCommandEnabled(handle, row)) return 0;
  ExcApplyLine(handle, row, value, 1);
  // The line goes along so that the value asked for can be compared with the one that holds: a
  // refused TRAY2 is reported as the TRAY1 still in force.
  const int result = ExcUpdateCommandText(handle, line, 0);
  if (pcbChange != nullptr) *pcbChange = handle->changeSize;
  return result;
}

ZELT_EXPORT int ExcGetCommandChange(ExcHandle* handle, int32_t cbBuf, char* buf, int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr) return -1;
  const int result = CopyOut(handle->changeList, handle->changeSize, cbBuf, buf, pcbNeeded);
  // The list is handed out once. With result 1 it is kept, so the caller can come back with a
  // larger buffer.
  if (result == 0) ExcClearChangeList(handle);
  return result;
}

// ---- Value lists and printer values ------------------------------------------

ZELT_EXPORT int ExcGetCommandValue(ExcHandle* handle, const char* command, int32_t onlyIfEnabled, int32_t cbBuf,
                                   char* buf, int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr || handle->instance == nullptr) return -1;
  if (pcbNeeded != nullptr) *pcbNeeded = 0;
  const CommandRow* row = ExcFindCommand(handle, command, static_cast<int32_t>(kLookupJob));
  if (row == nullptr || (onlyIfEnabled && !ExcIsCommandEnabled(handle, row))) return 0;
  ExcText list;
  if (!ExcTextInit(&list)) return -1;
  // For other option types the list stays empty, and the call ends with size 0 and result 0.
  if (row->optionType == kOptionPickOne) {
    ExcListPickOneValues(handle, row, onlyIfEnabled, &list);
  } else if (row->optionType == kOptionNumeric) {
    ExcListNumericValues(handle, row, onlyIfEnabled, &list);
  }
  int result = -1;
  // A failed append sets a flag in the text, so this one test covers the whole listing and the
  // single results need no check.
  if (!list.failed) result = CopyOut(list.bytes, static_cast<int32_t>(list.length), cbBuf, buf, pcbNeeded);
  ExcTextFree(&list);
  return result;
}

ZELT_EXPORT int ExcGetPrinterOption(ExcHandle* handle, const char* option, int32_t cbBuf, char* buf,
                                    int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr || handle->instance == nullptr) return -1;
  if (pcbNeeded != nullptr) *pcbNeeded = 0;
  const CommandRow* row = ExcFindCommand(handle, option, static_cast<int32_t>(kLookupPrinterOption));
  if (row == nullptr || row->options == nullptr || row->options->count <= 0) return 0;
  const OptionList& list = *row->options;
  // One size for each option, filled in the first pass and used in the second. 0 marks an
  // unavailable option, which is unambiguous because an available one counts at least its NUL.
  auto* sizes = static_cast<int32_t*>(MemAllocZeroed(sizeof(int32_t) * static_cast<size_t>(list.count)));
  if (sizes == nullptr) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    if (!ExcIsOptionAvailable(handle->instance, row, &list.rows[i])) continue;
    sizes[i] = static_cast<int32_t>(std::strlen(list.rows[i].text) + 1);
    total += sizes[i];
  }
  int result = 0;
  if (total != 0) {
    // The extra byte is the NUL that closes the list: the texts ON and OFF take 3 + 4 + 1 = 8
    // bytes. With no option available the size stays 0 and the buffer is not touched.
    const int32_t size = static_cast<int32_t>(total + 1);
    if (pcbNeeded != nullptr) *pcbNeeded = size;
    if (buf == nullptr || cbBuf < size) {
      result = 1;
    } else {
      char* out = buf;
      for (int32_t i = 0; i < list.count; ++i) {
        if (sizes[i] == 0) continue;
        std::memcpy(out, list.rows[i].text, static_cast<size_t>(sizes[i]));
        out += sizes[i];
      }
      *out = '\0';
    }
  }
  MemFree(sizes);
  return result;
}

ZELT_EXPORT int ExcGetPrinterValue(ExcHandle* handle, const char* name, int32_t cbBuf, char* buf,
                                   int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr || handle->instance == nullptr) return -1;
  if (pcbNeeded != nullptr) *pcbNeeded = 0;
  const CommandRow* row = ExcFindCommand(handle, name, static_cast<int32_t>(kLookupPrinterValue));
  if (row == nullptr) return 0;
  return ExcGetPrinterValueText(handle->instance, row, cbBuf, buf, pcbNeeded);
}

ZELT_EXPORT int ExcGetWaterMarkList(ExcHandle* handle, int32_t kind, int32_t cbBuf, char* buf, int32_t* pcbNeeded) {
  handle = ExcLiveHandle(handle);
  if (handle == nullptr || handle->instance == nullptr) return -1;
  SettingsInstance* instance = handle->instance;
  ExcText list;
  if (!ExcTextInit(&list)) return -1;
  // The whole settings buffer comes back afterwards: a list changes nothing.
  InstPushUndo(instance);
  const uint32_t count = ListGetStampRows(instance);
  for (uint32_t i = 0; i < count; ++i) {
    // Each stored stamp is loaded over the current settings, because the block is written from the
    // current watermark. The row index becomes its ID before the kind is read.
    ListLoadStamp(instance, static_cast<int>(i));
    ItemSetValue(instance, Item::zdmWmID, i);
    const int64_t stampKind = static_cast<int64_t>(ItemGetValue(instance, Item::zdmWmKind));
    // Kind 0 asks for text watermarks and any other number for image ones; stamps of a different
    // kind are left out.
    if ((stampKind == kWatermarkKindText && kind == 0) || (stampKind == kWatermarkKindImage && kind != 0)) {
      ExcAppendWatermarkBlock(&list, instance, kind);
    }
  }
  // Failures are looked at only after this line, so the settings come back on every path that
  // follows the push.
  InstPopUndo(instance, 1);
  // Closes the list with a NUL of its own after those of the blocks; an empty list stays at 0
  // bytes.
  if (list.length != 0) ExcTextAppendNul(&list);
  int result = -1;
  if (!list.failed) result = CopyOut(list.bytes, static_cast<int32_t>(list.length), cbBuf, buf, pcbNeeded);
  ExcTextFree(&list);
  return result;
}
