#include "api/src/status_setfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/drv_session.h"
#include "api/src/status_text.h"
#include "platform/text.h"
#include "platform/types.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"

namespace {

constexpr int32_t kErrorBadPath = 10;
constexpr int32_t kErrorFileRefused = 1001;
constexpr uint32_t kLoadStatusUnreadable = 1;
constexpr uint32_t kNameChars = 36;
constexpr uint32_t kCommentChars = 512;

int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}

// The record's path as UTF-16, when it ends inside its field, converts, is
// absolute and names an existing file; else 10 is recorded.
bool RecordPath(SettingsInstance* s, const void* data, WCHAR (&path)[MAX_PATH + 1]) {
  const char* text = static_cast<const char*>(data) + kStatusSetFilePathAt;
  const bool ended = std::memchr(text, 0, kStatusSetFilePathWidth) != nullptr;
  const int chars = ended ? MultiByteToWideChar(CP_ACP, 0, text, -1, path, MAX_PATH + 1) : 0;
  if (chars <= 1 || PathIsAbsolute(path) != 1 || PathFileExists(path) != 1) {
    ApiSetLastError(s, kErrorBadPath);
    return false;
  }
  return true;
}

// A key of the file's printer section as ANSI, cut to chars characters.
std::string ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* file, uint32_t chars) {
  std::vector<WCHAR> wide(chars + 1, 0);
  IniReadString(section, key, u"", wide.data(), chars + 1, file);
  wide[chars] = 0;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string ansi(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, nullptr) != bytes) return {};
  ansi.resize(static_cast<size_t>(bytes) - 1);
  return ansi;
}

// The text into a field of width bytes, ended inside it; a cut never splits
// a double-byte character.
void PutText(void* out, uint32_t offset, uint32_t width, const std::string& text) {
  char* field = static_cast<char*>(out) + offset;
  std::memset(field, 0, width);
  const uint32_t n = ItemAnsiCutLength(text.c_str(), width - 1);
  std::memcpy(field, text.data(), n);
}

}  // namespace

int StatusSetFileSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr || statusId != 1) return -1;
  // Stored, merged and overlay jobs keep their own settings.
  const uint64_t method = ItemGetValue(session, Item::zdmPrnMethod);
  if (method == 3 || method == 5 || method == 7) return -1;
  WCHAR path[MAX_PATH + 1] = {};
  if (!RecordPath(session, data, path)) return -1;
  if (LockIsAnyActive(session)) {
    const WCHAR* name = IniGetPrinterSection(session);
    if (name == nullptr) return Fail(session, kApiErrorInternal);
    const std::u16string section(name);
    if (SetFileMatchesLocks(session, path, section.c_str(), 0) != 1) return -1;
  }
  // The file brings its own chapter list: the list is not loaded again
  // from the printer over it.
  if (session->state != nullptr) session->state->chapterListFlag = 1;
  SetFileLoad(session->printer, path, 0, session);
  if (ItemGetValue(session, Item::zdmFuncSelectMargin) == 0) ApiResetMarginItems(session);
  ApiReadJobValues(session, kJobValueUserCode);
  for (uint32_t bit : {kJobValueOwnerName, kJobValueJobPassword, kJobValueUserId, kJobValueDocumentName,
                       kJobValueStoredPassword, kJobValueAuthUserName})
    ApiWriteJobValue(session, bit);
  if (InstGetFileLoadStatus(session) == kLoadStatusUnreadable) return Fail(session, kErrorFileRefused);
  PrnSaveSettings(session->printer, session);
  return 1;
}

int StatusSetFileVerify(SettingsInstance*, uint32_t, void*, uint8_t*, int32_t) { return 1; }

int32_t StatusSetFileGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  if (session == nullptr || statusId != 1) return -1;
  if (out == nullptr) return kStatusSetFileSize;
  WCHAR path[MAX_PATH + 1] = {};
  if (!RecordPath(session, out, path)) return -1;
  // A trial load tells whether the file is one of this model's; the
  // session's settings are put back whatever it did.
  InstPushUndo(session);
  SetFileLoad(session->printer, path, kSetFileNotPlain, session);
  const uint32_t status = InstGetFileLoadStatus(session);
  InstPopUndo(session, 1);
  if (status == kLoadStatusUnreadable) return Fail(session, kErrorFileRefused);
  const WCHAR* name = IniGetPrinterSection(session);
  if (name == nullptr) return Fail(session, kApiErrorInternal);
  const std::u16string section(name);
  PutText(out, kStatusSetFileNameAt, kStatusSetFileNameWidth, ReadKey(section.c_str(), u"wdmPresetName", path, kNameChars));
  PutText(out, kStatusSetFileCommentAt, kStatusSetFileCommentWidth,
          StatusExpandLineBreaks(ReadKey(section.c_str(), u"wdmPresetComment", path, kCommentChars)));
  return kStatusSetFileSize;
}
