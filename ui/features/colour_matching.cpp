// The colour-matching row's profile check. The file is opened by its wide
// name, so that a name with characters outside the ANSI code page is the
// file that was chosen, not another one.
#include "ui/features/colour_matching.h"

#include <cstring>

#include "platform/files.h"

namespace {

constexpr CmmHeaderField kFields[kCmmHeaderFieldCount] = {
    {4, "VCMS", "colour-management module"},
    {12, "prtr", "device class"},
    {20, "RGB ", "colour space"},
    {36, "acsp", "file signature"},
    {48, "VARK", "device manufacturer"},
};

}  // namespace

const CmmHeaderField* CmmHeaderFields() { return kFields; }

int CmmProfileHeaderFault(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return kCmmHeaderNoFile;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kCmmHeaderNoFile;
  int fault = kCmmHeaderPasses;
  for (int i = 0; i < kCmmHeaderFieldCount && fault == kCmmHeaderPasses; ++i) {
    char bytes[4] = {};
    DWORD read = 0;
    if (SetFilePointer(file, static_cast<LONG>(kFields[i].offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, bytes, sizeof bytes, &read, nullptr) || read != sizeof bytes ||
        std::memcmp(bytes, kFields[i].bytes, sizeof bytes) != 0) {
      fault = i;
    }
  }
  CloseHandle(file);
  return fault;
}

int CmmCheckProfileHeader(const WCHAR* path) { return CmmProfileHeaderFault(path) == kCmmHeaderPasses ? 1 : 0; }
