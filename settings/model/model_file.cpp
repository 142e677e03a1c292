// The model description as a file: the read-only mapping, the reader over
// it, the compile of a data file and the FileVersion probe.
#include <cstring>

#include "platform/files.h"
#include "settings/model/model_compiler.h"
#include "settings/model/text_convert.h"

namespace {

// Closes a handle when it goes out of scope.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and CreateFileMappingW with null, so
    // both are left alone.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle twice.
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

// Both handles are closed on return; the mapped view stays valid without them until it is
// unmapped. A zero-length file fails at CreateFileMappingW and gives 0. The out pointers are
// written only on success, except size, which is set before the mapping.
int FileMapReadOnly(const char16_t* path, const void** view, const uint8_t** data, uint32_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  HandleCloser fileCloser(file);
  if (size != nullptr) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // 0xFFFFFFFF can also be a real low half of a size, so the last error decides.
    if (low == 0xFFFFFFFF && GetLastError() != NO_ERROR) return 0;
    if (high != 0) return 0;  // the reader counts bytes in 32 bits
    *size = low;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return 0;
  HandleCloser mappingCloser(mapping);
  void* address = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (address == nullptr) return 0;
  *view = address;
  *data = static_cast<const uint8_t*>(address);
  return 1;
}

ModelReader* ModelOpenReader(const char16_t* path) {
  const void* view = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (path == nullptr || !FileMapReadOnly(path, &view, &data, &size)) return nullptr;
  ModelReader* reader = ModelOpenMemoryReader({data, size}, TextAnsiLeadBytes());
  // No reader took the view over, so it is released here.
  if (reader == nullptr) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  reader->view = view;
  return reader;
}

CompileContext* ModelCompile(const char16_t* path, const ModelCompileObserver* observer) {
  ModelReader* reader = ModelOpenReader(path);
  if (reader == nullptr) return nullptr;
  CompileContext* context =
      ModelCompileMemory({reader->cursor, reader->left}, reader->leadBytes, ModelDefaultVocabulary(), observer);
  // The compile reads straight from the mapped bytes, so the reader may be closed only after it.
  ModelCloseReader(reader);
  return context;
}

// Refused statements are passed over; the loop ends at the first FileVersion, at the end of the
// text or when memory runs out.
int ModelProbeFileVersion(const char16_t* path, char16_t out[16]) {
  ModelReader* reader = ModelOpenReader(path);
  if (reader == nullptr) return 1;
  if (Statement* statement = ModelNewStatement()) {
    for (;;) {
      const int32_t status = ModelReadStatement(statement, reader);
      if (status == kReadOk && std::strcmp(statement->keyword.text, "FileVersion") == 0) {
        char16_t version[16] = {};
        StrAnsiToWide(version, statement->value.text, 15);
        // Copies all 16 units, so out needs that much room.
        std::memcpy(out, version, sizeof version);
        break;
      }
      if (status == kReadEnd || status == kReadNoMemory) break;
    }
    ModelFreeStatement(statement);
  }
  ModelCloseReader(reader);
  return 1;
}
