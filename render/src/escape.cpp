#include "render/src/escape.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"
#include "render/src/output_stream.h"
#include "render/src/pdev.h"
#include "render/src/text_out.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr ULONG kEscFailed = 0xFFFFFFFF;

// The custom text table of the process and the lock of every copy into it
// (the device contexts of two application threads may send their texts at
// once); both exist before the first escape (constant initialisation).
CustomTextEntry g_customTexts[kCustomTextRows] = {
    {731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
std::mutex g_customTextLock;

// The setting a private string escape writes.
uint32_t StringEscapeItem(ULONG code) {
  switch (code) {
    case kEscUserCode: return Item::zdmUserCode;
    case kEscOwnerName: return Item::zdmOwnerName;
    case kEscJobPassword: return Item::zdmJOBPassword;
    case kEscUserId: return Item::zdmUserID;
    case kEscDocumentName: return Item::zdmDocumentName;
    case kEscTelNo: return Item::zdmTelNo;
    case kEscStoredPassword: return Item::zdmStoredPassword;
    case kEscAuthUserName: return Item::wdmAuthenticationUserName;
    case kEscAuthNetworkKey: return Item::wdmAuthenticationNetworkKey;
    case kEscAuthPassword: return Item::wdmAuthenticationPassword;
    default: return 0;
  }
}

// The item's bytes from the input: at most the input, zeros after it, the
// last byte always zero. The copy may hold a password: wiped afterwards.
ULONG WriteStringItem(SettingsInstance* instance, uint32_t id, ULONG inputBytes, const void* input) {
  SettingItem* item = ItemFind(instance, id);
  if (item == nullptr) return 0;
  const uint32_t length = ItemLength(item);
  if (length == 0) return 0;
  std::vector<uint8_t> value(length, 0);
  const uint32_t take = input == nullptr ? 0 : (inputBytes < length ? inputBytes : length);
  if (take != 0) std::memcpy(value.data(), input, take);
  value[length - 1] = 0;
  ItemWriteCurrent(instance, item, reinterpret_cast<uintptr_t>(value.data()));
  SecureZeroMemory(value.data(), value.size());
  return 1;
}

// Escape 117: the decimal text of the input (no further than its size) as
// the one-byte line number.
ULONG WriteTelLine(SettingsInstance* instance, ULONG inputBytes, const void* input) {
  char digits[16] = {};
  const uint32_t take = input == nullptr ? 0 : (inputBytes < sizeof digits - 1 ? inputBytes : sizeof digits - 1);
  if (take != 0) std::memcpy(digits, input, take);
  ItemSetValue(instance, Item::zdmTelLine, static_cast<uint8_t>(std::atoi(digits)));
  return 1;
}

// Escapes 119, 120, 126: a setting as an unsigned 16-bit value. Without an
// output 1 and nothing written; an output under two bytes 0.
ULONG ReadWordItem(const SettingsInstance* instance, uint32_t id, ULONG outputBytes, void* output) {
  if (output == nullptr || outputBytes == 0) return 1;
  if (outputBytes < sizeof(uint16_t)) return 0;
  const uint16_t value = static_cast<uint16_t>(ItemGetValue(instance, id));
  std::memcpy(output, &value, sizeof value);
  return 1;
}

// Writes bytes and a zero when the output holds both; else 0.
ULONG WriteTextOut(const char* text, size_t length, ULONG outputBytes, void* output) {
  if (output == nullptr || outputBytes < length + 1) return 0;
  std::memcpy(output, text, length);
  static_cast<char*>(output)[length] = 0;
  return 1;
}

ULONG QuerySupport(const Pdev* pdev, ULONG inputBytes, const void* input) {
  if (input == nullptr || inputBytes < sizeof(uint16_t)) return 0;
  uint16_t code = 0;
  std::memcpy(&code, input, sizeof code);
  if (code == kEscSetCopyCount) return kEscMaxCopies;
  return PdevIsEscapeSupported(pdev, code) ? 1 : 0;
}

ULONG SetCopyCount(Pdev* pdev, ULONG inputBytes, const void* input, ULONG outputBytes, void* output) {
  if (input == nullptr || inputBytes < sizeof(uint32_t)) return kEscFailed;
  uint32_t asked = 0;
  std::memcpy(&asked, input, sizeof asked);
  int32_t copies = static_cast<int32_t>(asked < kEscMaxCopies ? asked : kEscMaxCopies);
  if (copies == 0) copies = 1;
  pdev->copies = static_cast<int16_t>(copies);
  ItemSetValue(pdev->instance, Item::dmCopies, static_cast<uint32_t>(copies));
  if (output != nullptr && outputBytes >= sizeof copies) std::memcpy(output, &copies, sizeof copies);
  return 1;
}

// The count, then the bytes; the count must lie within the input.
ULONG Passthrough(Pdev* pdev, ULONG inputBytes, const void* input) {
  if (input == nullptr || inputBytes < sizeof(uint16_t)) return 0;
  uint16_t n = 0;
  std::memcpy(&n, input, sizeof n);
  if (n > inputBytes - sizeof n) return 0;
  if (!StreamWritePassthrough(&pdev->channel, static_cast<const uint8_t*>(input) + sizeof n, n)) return kEscFailed;
  return n;
}

ULONG GetDeviceUnits(const Pdev* pdev, ULONG outputBytes, void* output) {
  float units[4] = {static_cast<float>(pdev->printablePage[0]), static_cast<float>(pdev->printablePage[1]), 0.0f,
                    0.0f};
  if (output == nullptr || outputBytes < sizeof units) return 0;
  if (pdev->flags & kPdevPageOpen) {
    units[2] = static_cast<float>(pdev->printableOffset[0]);
    units[3] = static_cast<float>(pdev->printableOffset[1]);
  }
  std::memcpy(output, units, sizeof units);
  return 1;
}

// An absolute drive path ("X:\...") with no ".." component.
bool IsSafeIniPath(const WCHAR* path, size_t length) {
  if (length < 3 || path[1] != u':' || path[2] != u'\\') return false;
  const WCHAR drive = path[0];
  if (!((drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z'))) return false;
  size_t start = 3;
  for (size_t i = 3; i <= length; ++i) {
    if (i == length || path[i] == u'\\' || path[i] == u'/') {
      if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.') return false;
      start = i + 1;
    }
  }
  return true;
}

// Escape 121: the settings-INI path that the next lookups of the settings
// folder start from. Anything but a safe absolute path of at most 259
// characters is refused and leaves the path as it was.
ULONG SetSettingsIniPath(SettingsInstance* instance, ULONG inputBytes, const void* input) {
  if (instance == nullptr || instance->state == nullptr || input == nullptr) return 0;
  const size_t units = inputBytes / sizeof(WCHAR);
  std::vector<WCHAR> path(units + 1, 0);
  if (units != 0) std::memcpy(path.data(), input, units * sizeof(WCHAR));
  const size_t length = StrLenW(path.data(), units);
  if (length > MAX_PATH - 1 || !IsSafeIniPath(path.data(), length)) return 0;
  WCHAR* kept = instance->state->settingsIniPath;
  std::memcpy(kept, path.data(), length * sizeof(WCHAR));
  kept[length] = 0;
  return 1;
}

// Escape 141: the spool filter's file name in the device code.
ULONG FilterName(const Pdev* pdev, ULONG outputBytes, void* output) {
  const WCHAR* name = pdev->filterFileName != nullptr ? pdev->filterFileName : u"";
  const size_t units = StrLenW(name, MAX_PATH);
  std::vector<char> converted(units * 2 + 1, 0);
  const uint32_t n =
      FontToDeviceCodePage(converted.data(), name, static_cast<int32_t>(units * sizeof(WCHAR)), kFontCodeDevice);
  return WriteTextOut(converted.data(), n, outputBytes, output);
}

}  // namespace

BOOL PdevIsEscapeSupported(const Pdev* pdev, ULONG code) {
  switch (code) {
    case kEscQuerySupport:
    case kEscSetCopyCount:
    case kEscGetTechnology:
    case kEscGetDeviceUnits:
    case kEscVersionText:
    case kEscFilterName:
      return TRUE;
    case kEscPassthrough:
      return pdev != nullptr && pdev->rawFirstPage != 0;
    default:
      return code >= kEscUserCode && code <= kEscGetApiUseFlag;
  }
}

CustomTextEntry* JobCustomTextTable() { return g_customTexts; }

void JobCopyCustomTexts(CustomTextEntry out[kCustomTextRows]) {
  std::lock_guard<std::mutex> hold(g_customTextLock);
  std::memcpy(out, g_customTexts, sizeof g_customTexts);
}

void JobSetCustomTexts(CustomTextEntry* table, const void* rows, uint32_t inputBytes) {
  if (table == nullptr || rows == nullptr) return;
  const uint32_t covered = inputBytes / sizeof(CustomTextEntry);
  const auto* input = static_cast<const uint8_t*>(rows);
  std::lock_guard<std::mutex> hold(g_customTextLock);
  for (uint32_t row = 0; row < covered && table[row].key != 0; ++row) {
    // The input's text at its row position; its key and id are not read.
    const uint8_t* text = input + row * sizeof(CustomTextEntry) + offsetof(CustomTextEntry, text);
    WCHAR* out = table[row].text;
    int n = 0;
    for (; n < kCustomTextChars - 1; ++n) {
      WCHAR c;
      std::memcpy(&c, text + n * sizeof(WCHAR), sizeof c);
      if (c == 0) break;
      out[n] = c;
    }
    out[n] = 0;
  }
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Pdev* pdev = PdevOfSurface(pso);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!PdevIsEscapeSupported(pdev, iEsc)) return 0;
  SettingsInstance* instance = pdev->instance;
  switch (iEsc) {
    case kEscQuerySupport: return QuerySupport(pdev, cjIn, pvIn);
    case kEscSetCopyCount: return SetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscPassthrough: return Passthrough(pdev, cjIn, pvIn);
    case kEscGetTechnology: return WriteTextOut("ZELT", 4, cjOut, pvOut);
    case kEscGetDeviceUnits: return GetDeviceUnits(pdev, cjOut, pvOut);
    case kEscTelLine: return WriteTelLine(instance, cjIn, pvIn);
    case kEscGetDefaultSource: return ReadWordItem(instance, Item::dmDefaultSource, cjOut, pvOut);
    case kEscGetPrnMethod: return ReadWordItem(instance, Item::zdmPrnMethod, cjOut, pvOut);
    case kEscGetApiUseFlag: return ReadWordItem(instance, Item::zdmAPIUseFlag, cjOut, pvOut);
    case kEscSettingsIniPath: return SetSettingsIniPath(instance, cjIn, pvIn);
    case kEscCustomTexts:
      if (pvIn != nullptr && cjIn != 0) JobSetCustomTexts(g_customTexts, pvIn, cjIn);
      return 1;
    case kEscVersionText:
      return WriteTextOut(kGraphicsVersionText, sizeof kGraphicsVersionText - 1, cjOut, pvOut);
    case kEscFilterName: return FilterName(pdev, cjOut, pvOut);
    default: break;
  }
  if (const uint32_t id = StringEscapeItem(iEsc); id != 0) return WriteStringItem(instance, id, cjIn, pvIn);
  return 0;
}
