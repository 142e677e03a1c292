/*
 * Finds, loads and drives the spool filter that takes a document's bytes. FilterStartDocument
 * works out the model filter's path, rebuilds the chain of names when filters are registered,
 * loads one module and leaves its write function in pdev->channel. The page and end calls then
 * choose by pdev->filterInterface: when it is set they go through the table, when it is null they
 * look an export up by name. They belong between a successful start and FilterEndDocument, which
 * frees the module but leaves the registered list and the chain in the device state for the next
 * document.
 */
#include "render/src/filter_binding.h"

#include <cstring>

#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/src/pdev_pool.h"
#include "render/src/text_out.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_registry.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
// A path of 240 characters and its terminator fit the 260-character buffer, so ReadDriverPath's
// copy is never cut.
constexpr size_t kMaxDriverPath = 240;
// Counted in characters, so the stack buffer takes 8 KiB. A longer PATH is read into a pool block
// instead.
constexpr DWORD kPathBufferChars = 4096;
constexpr WCHAR kPathVariable[] = u"PATH";

// True when one of the ';'-separated entries of value names dir, compared
// without case and without trailing backslashes.
bool PathListHolds(const WCHAR* value, const WCHAR* dir, size_t dirLength) {
  while (dirLength > 0 && dir[dirLength - 1] == u'\\') --dirLength;
  const WCHAR* entry = value;
  while (true) {
    const WCHAR* stop = entry;
    while (*stop != 0 && *stop != u';') ++stop;
    size_t length = static_cast<size_t>(stop - entry);
    while (length > 0 && entry[length - 1] == u'\\') --length;
    // Empty entries, as between the semicolons of "a;;b", have length 0 and match nothing.
    if (length == dirLength && length > 0) {
      size_t i = 0;
      while (i < length && StrFoldW(entry[i]) == StrFoldW(dir[i])) ++i;
      if (i == length) return true;
    }
    if (*stop == 0) return false;
    entry = stop + 1;
  }
}

// Adds the driver directory to the process's PATH once. FALSE only when the
// memory for a long PATH cannot be had.
BOOL EnsureDirectoryOnPath(Pdev* pdev, const WCHAR* dir) {
  const size_t dirLength = StrLenW(dir, kPathChars);
  WCHAR local[kPathBufferChars];
  WCHAR* value = local;
  size_t capacity = kPathBufferChars;
  WCHAR* block = nullptr;
  // The answer is the length without the terminator when PATH fits, but the size needed including
  // the terminator when it does not.
  DWORD length = GetEnvironmentVariableW(kPathVariable, local, kPathBufferChars);
  if (length == 0) local[0] = 0;  // no PATH counts as an empty one
  // The 1 is for the semicolon, and >= keeps room for the terminator. With a directory of 39
  // characters, a PATH of 4055 gives 4095 and stays local; one of 4056 gives 4096 and needs a
  // block of 4097.
  if (length + dirLength + 1 >= kPathBufferChars) {
    capacity = length + dirLength + 2;
    block = static_cast<WCHAR*>(PdevPoolAlloc(pdev->pool, static_cast<uint32_t>(capacity * sizeof(WCHAR))));
    if (block == nullptr) return FALSE;
    value = block;
    // PATH is read again because the local buffer holds no usable text when it was too small.
    length = GetEnvironmentVariableW(kPathVariable, block, static_cast<DWORD>(capacity));
    // PATH grew again in between: it is left as it is.
    if (length == 0 || length + dirLength + 1 >= capacity) {
      PdevPoolFree(pdev->pool, block);
      return TRUE;
    }
  }
  if (!PathListHolds(value, dir, dirLength)) {
    // The semicolon goes in front even when PATH was empty, which then becomes ";" and the
    // directory.
    StrCatW(value, capacity, u";");
    StrCatW(value, capacity, dir);
    SetEnvironmentVariableW(kPathVariable, value);
  }
  if (block != nullptr) PdevPoolFree(pdev->pool, block);
  return TRUE;
}

// The driver path of the printer's driver into buffer; FALSE when it cannot
// be read or is longer than 240 characters.
BOOL ReadDriverPath(Pdev* pdev, HANDLE printer, WCHAR* buffer) {
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed. Its failure is expected, so
  // needed is tested instead of the result.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return FALSE;
  auto* block = static_cast<BYTE*>(PdevPoolAlloc(pdev->pool, needed));
  if (block == nullptr) return FALSE;
  BOOL ok = GetPrinterDriverW(printer, nullptr, 2, block, needed, &needed);
  DRIVER_INFO_2W info{};
  // The strings of the structure lie in the same block. The copied pDriverPath still points into
  // it, so the path must be copied out before the block is freed.
  if (ok) std::memcpy(&info, block, sizeof info);
  // Counting stops at 241, which is enough to tell an accepted 240 from anything longer.
  ok = ok && info.pDriverPath != nullptr && StrLenW(info.pDriverPath, kMaxDriverPath + 1) <= kMaxDriverPath;
  if (ok) StrCopyW(buffer, kPathChars, info.pDriverPath);
  PdevPoolFree(pdev->pool, block);
  return ok;
}

// Frees the filter list and the chain and forgets the registered filters.
void DropRegisteredFilters(Pdev* pdev) {
  // With filtersRegistered at 0, later document starts on this device state go straight to the
  // model's filter.
  PluginFreeList(pdev->filterList);
  pdev->filterList = nullptr;
  PluginFreeNameList(pdev->filterChain);
  pdev->filterChain = nullptr;
  pdev->filtersRegistered = 0;
}

// A null module gives null like a missing export, so callers need one test for both. Fn must match
// the export's real signature, since the cast checks nothing.
template <class Fn>
Fn FilterExport(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// A document start that failed gives its module back.
BOOL FailDocumentStart(Pdev* pdev, DWORD error) {
  OutputChannel& channel = pdev->channel;
  // The module handle is kept when FreeLibrary fails. The pointers below lead into the module, so
  // they are cleared either way.
  if (channel.filterModule != nullptr && FreeLibrary(channel.filterModule)) channel.filterModule = nullptr;
  channel.write = nullptr;
  pdev->filterInterface = nullptr;
  pdev->getInterface = nullptr;
  pdev->disposeInterface = nullptr;
  // Set last, so that FreeLibrary cannot overwrite it. An error of 0 leaves the thread's last
  // error alone.
  if (error != 0) SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL FilterGetPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, BOOL withFile) {
  if (pdev == nullptr || buffer == nullptr) return FALSE;
  buffer[0] = 0;
  if (!ReadDriverPath(pdev, printer, buffer)) {
    buffer[0] = 0;
    return FALSE;
  }
  // Cutting at the last backslash turns "C:\drv\X.DLL" into "C:\drv", without a trailing
  // backslash.
  WCHAR* lastBackslash = nullptr;
  for (WCHAR* p = buffer; *p != 0; ++p) {
    if (*p == u'\\') lastBackslash = p;
  }
  if (lastBackslash == nullptr) {
    buffer[0] = 0;
    return FALSE;
  }
  *lastBackslash = 0;
  if (!EnsureDirectoryOnPath(pdev, buffer)) return FALSE;
  if (!withFile) return TRUE;
  if (pdev->filterFileName == nullptr || pdev->filterFileName[0] == 0) return FALSE;
  // Directory, backslash and name must fit the 260-character buffer whole.
  if (!StrCatW(buffer, kPathChars, u"\\") || !StrCatW(buffer, kPathChars, pdev->filterFileName)) {
    buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
}

FilterChain* FilterBuildChain(const PluginList* list, const char* filterPath) {
  if (filterPath == nullptr) return nullptr;
  // The first pass counts the paths so that the array can be allocated at its full size.
  uint32_t paths = 0;
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    if (list->entries[i] != nullptr && list->entries[i]->installPath != nullptr) ++paths;
  }
  auto* chain = static_cast<FilterChain*>(MemAllocZeroed(sizeof(FilterChain)));
  if (chain == nullptr) return nullptr;
  // Two entries more than there are paths: one for filterPath and one for the closing null, which
  // the zeroed memory already provides.
  chain->names = static_cast<char**>(MemAllocZeroed((size_t{paths} + 2) * sizeof(char*)));
  if (chain->names == nullptr) {
    MemFree(chain);
    return nullptr;
  }
  // The count includes the closing null, so two paths give 4. It is set before the copies, because
  // a failed copy hands the chain to PluginFreeNameList.
  chain->count = paths + 2;
  auto copy = [](const char* text) {
    const size_t length = std::strlen(text);
    auto* out = static_cast<char*>(MemAllocZeroed(length + 1));
    if (out != nullptr) std::memcpy(out, text, length);
    return out;
  };
  uint32_t at = 0;
  // This must skip exactly the entries the counting pass skipped, or at would run past the array.
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    const PluginEntry* entry = list->entries[i];
    if (entry == nullptr || entry->installPath == nullptr) continue;
    if ((chain->names[at++] = copy(entry->installPath)) == nullptr) {
      PluginFreeNameList(chain);
      return nullptr;
    }
  }
  if ((chain->names[at] = copy(filterPath)) == nullptr) {
    PluginFreeNameList(chain);
    return nullptr;
  }
  return chain;
}

BOOL FilterBindInterface(Pdev* pdev) {
  // Cleared first, so that a failed binding cannot leave pointers into an earlier document's
  // module.
  pdev->filterInterface = nullptr;
  pdev->getInterface = nullptr;
  pdev->disposeInterface = nullptr;
  HMODULE module = pdev->channel.filterModule;
  if (module == nullptr) return FALSE;
  auto getInterface = FilterExport<FilterGetInterfaceFn>(module, "IZELTGetInterface");
  if (getInterface == nullptr) return FALSE;
  pdev->getInterface = getInterface;
  pdev->disposeInterface = FilterExport<FilterDisposeInterfaceFn>(module, "IZELTDisposeInterface");
  FilterInterface* table = nullptr;
  if (getInterface(kFilterInterfaceVersion, &table) == 0 || table == nullptr) return FALSE;
  // A table with a hole would be called through null.
  for (size_t offset : kFilterEntryOffsets) {
    if (FilterInterfaceEntry<void (*)()>(table, offset) == nullptr) return FALSE;
  }
  pdev->filterInterface = table;
  return TRUE;
}

BOOL FilterStartDocument(Pdev* pdev, DWORD jobId) {
  OutputChannel& channel = pdev->channel;
  WCHAR path[kPathChars] = {};
  const BOOL havePath = FilterGetPath(pdev, pdev->printer, path, TRUE);
  HMODULE module = nullptr;
  // Without a path nothing is loaded, not even a registered filter, because the chain has to end
  // with the model filter's name.
  if (havePath) {
    if (pdev->filtersRegistered) {
      // Twice the characters plus one leaves room for two bytes per character and a terminator,
      // which the zeroed array supplies. The source length is passed in bytes.
      char converted[kPathChars * 2 + 1] = {};
      FontToDeviceCodePage(converted, path, static_cast<int32_t>(StrLenW(path, kPathChars) * sizeof(WCHAR)),
                           kFontCodeDevice);
      // The chain of the previous document is still here and is replaced, so at most one exists
      // per device state.
      PluginFreeNameList(pdev->filterChain);
      pdev->filterChain = FilterBuildChain(pdev->filterList, converted);
      if (pdev->filterChain == nullptr) {
        PluginFreeList(pdev->filterList);
        pdev->filterList = nullptr;
        pdev->filtersRegistered = 0;
      }
    }
    // Tested again because a chain that could not be built has just cleared it.
    if (pdev->filtersRegistered) {
      // Only the first name is loaded here; the filter gets the others through open. If no entry
      // has an install path, the first name is the model filter itself.
      module = LoadLibraryA(pdev->filterChain->names[0]);
      if (module == nullptr) {
        // The first registered filter is not there: the model's own filter
        // serves this device state.
        DropRegisteredFilters(pdev);
        module = LoadLibraryW(path);
      }
    } else {
      module = LoadLibraryW(path);
    }
  }
  channel.filterModule = module;
  channel.write = nullptr;

  if (pdev->filtersRegistered) {
    // A module that loads but cannot be bound fails this document. Since the list is dropped, the
    // next start tries the model's filter.
    if (!FilterBindInterface(pdev)) {
      DropRegisteredFilters(pdev);
      return FailDocumentStart(pdev, 0);
    }
    channel.write = FilterInterfaceEntry<FilterWriteFn>(pdev->filterInterface, kFilterEntryWrite);
    auto open = FilterInterfaceEntry<FilterOpenFn>(pdev->filterInterface, kFilterEntryOpen);
    // A refusal by open keeps the registered list, unlike a failed binding, so the next document
    // tries the same filter again.
    if (!open(&channel.filterHandle, pdev->filterChain->names)) return FailDocumentStart(pdev, 0);
    auto startDoc = FilterInterfaceEntry<FilterStartDocEntryFn>(pdev->filterInterface, kFilterEntryStartDoc);
    startDoc(channel.filterHandle, pdev->printer, jobId);
    return TRUE;
  }

  if (module == nullptr) return FALSE;
  channel.write = FilterExport<FilterWriteFn>(module, "DrvSplWritePrinter");
  // A filter that cannot take the bytes would lose the whole job unseen.
  if (channel.write == nullptr) return FailDocumentStart(pdev, ERROR_PROC_NOT_FOUND);
  // The Ex form is preferred; the plain one is looked up only when it is missing. Having neither
  // is no failure.
  auto startDoc = FilterExport<FilterStartDocFn>(module, "DrvSplStartDocEx");
  if (startDoc == nullptr) startDoc = FilterExport<FilterStartDocFn>(module, "DrvSplStartDoc");
  if (startDoc != nullptr) channel.filterHandle = startDoc(pdev->printer, jobId);
  return TRUE;
}

void FilterStartPage(Pdev* pdev) {
  const OutputChannel& channel = pdev->channel;
  // A bound table decides the route; the module's exports are not looked at then.
  if (pdev->filterInterface != nullptr) {
    FilterInterfaceEntry<FilterHandleCallFn>(pdev->filterInterface, kFilterEntryStartPage)(channel.filterHandle);
  } else if (auto startPage = FilterExport<FilterHandleCallFn>(channel.filterModule, "DrvSplStartPage")) {
    startPage(channel.filterHandle);
  }
}

BOOL FilterEndPage(Pdev* pdev) {
  const OutputChannel& channel = pdev->channel;
  if (pdev->filterInterface != nullptr) {
    return FilterInterfaceEntry<FilterHandleCallFn>(pdev->filterInterface, kFilterEntryEndPage)(
        channel.filterHandle);
  }
  if (auto endPage = FilterExport<FilterHandleCallFn>(channel.filterModule, "DrvSplEndPage")) {
    endPage(channel.filterHandle);
  }
  return TRUE;
}

void FilterEndDocument(Pdev* pdev) {
  OutputChannel& channel = pdev->channel;
  // The order matters: endDoc comes before close, and the table is disposed of while its module is
  // still loaded.
  if (pdev->filterInterface != nullptr) {
    FilterInterfaceEntry<FilterHandleCallFn>(pdev->filterInterface, kFilterEntryEndDoc)(channel.filterHandle);
    FilterInterfaceEntry<FilterHandleCallFn>(pdev->filterInterface, kFilterEntryClose)(channel.filterHandle);
    if (pdev->disposeInterface != nullptr) pdev->disposeInterface(pdev->filterInterface);
    // The table is gone with its disposal.
    pdev->filterInterface = nullptr;
  } else {
    if (auto endDoc = FilterExport<FilterHandleCallFn>(channel.filterModule, "DrvSplEndDoc")) {
      endDoc(channel.filterHandle);
    }
    if (auto close = FilterExport<FilterHandleCallFn>(channel.filterModule, "DrvSplClose")) {
      close(channel.filterHandle);
    }
  }
  // If FreeLibrary fails, the module and its pointers stay set.
  if (channel.filterModule != nullptr && FreeLibrary(channel.filterModule)) {
    channel.filterModule = nullptr;
    channel.write = nullptr;
    pdev->getInterface = nullptr;
    pdev->disposeInterface = nullptr;
  }
}
