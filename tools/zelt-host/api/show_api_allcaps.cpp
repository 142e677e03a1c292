#include "tools/zelt-host/api/show_api_allcaps.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "api/src/caps_all.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "tools/zelt-host/api/api_names.h"
#include "tools/zelt-host/api/show_api.h"
#include "tools/zelt-host/common/model_swap.h"

namespace {

using GetCapsFn = int32_t (*)(uint32_t, int32_t, void*);

constexpr int32_t kGetAll = static_cast<int32_t>(0x80000001u);
constexpr int32_t kFreeAll = static_cast<int32_t>(0x80000002u);
constexpr uint16_t kPaperSizes = 12;  // a list of width and length pairs

int32_t ReadI32(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
const uint8_t* ReadPointer(const uint8_t* at) {
  const uint8_t* p;
  std::memcpy(&p, at, sizeof p);
  return p;
}

bool BitSet(const uint8_t* bitmap, size_t bytes, uint16_t id) {
  const size_t index = static_cast<size_t>(id - 1u) >> 3;
  return id != 0 && index < bytes && (bitmap[index] & (1u << ((id - 1u) & 7u))) != 0;
}

// The answer the record holds for a needed capability.
int32_t StoredAnswer(const uint8_t* record, const AllCapsField* fields, size_t count, uint16_t id) {
  for (size_t i = 0; i < count; ++i)
    if (fields[i].capsId == id) return ReadI32(record + fields[i].offset);
  return 0;
}

std::string ListText(const AllCapsField& f, const uint8_t* record) {
  const int32_t n = ReadI32(record + f.offset);
  const uint8_t* block = ReadPointer(record + AllCapsListPointerOffset(f.offset));
  std::string line = " (" + std::to_string(n) + "):";
  if (n <= 0 || block == nullptr) return line;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* at = block + static_cast<size_t>(i) * f.elementBytes;
    if (f.elementBytes > 8) {
      const void* end = std::memchr(at, 0, f.elementBytes);
      const size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - at : f.elementBytes;
      line += " \"";
      line.append(reinterpret_cast<const char*>(at), length);
      line += '"';
    } else if (f.capsId == kPaperSizes) {
      line += ' ' + std::to_string(ReadI32(at)) + 'x' + std::to_string(ReadI32(at + 4));
    } else {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      line += ' ' + std::to_string(value);
    }
  }
  return line;
}

void PrintRecord(const uint8_t* record, size_t bitmapBytes, int level, FILE* out) {
  size_t count = 0;
  const AllCapsField* fields = AllCapsFields(&count);
  const uint8_t* bitmap = ReadPointer(record);
  std::fprintf(out, "offset 0: bitmap of %zu bytes\n", bitmap != nullptr ? bitmapBytes : 0);
  if (bitmap == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    const AllCapsField& f = fields[i];
    if (!BitSet(bitmap, bitmapBytes, f.statusId) || level < f.minLevel) continue;
    if (f.needsId != 0 && StoredAnswer(record, fields, count, f.needsId) == 0) continue;
    const uint8_t* at = record + f.offset;
    std::string line = "offset " + std::to_string(f.offset) + " id " + HostCapsLabel(f.capsId);
    switch (f.kind) {
      case AllCapsKind::kAnswer: line += ": " + std::to_string(ReadI32(at)); break;
      case AllCapsKind::kPoint: {
        int16_t point[2];
        std::memcpy(point, at, sizeof point);
        line += ": " + std::to_string(point[0]) + ',' + std::to_string(point[1]);
        break;
      }
      case AllCapsKind::kPair: line += ": " + std::to_string(ReadI32(at)) + ' ' + std::to_string(ReadI32(at + 4)); break;
      case AllCapsKind::kList: line += ListText(f, record); break;
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace

int HostShowApiAllCaps(const char* modelFile, FILE* out) {
  ModelSwap swap(modelFile != nullptr ? modelFile : "");
  if (!swap.ok()) {
    std::fprintf(out, "the model description %s cannot be put in place\n", modelFile);
    return 1;
  }
  constexpr int kLevel = 16;
  HostApiSession session;
  void* exported = nullptr;
  int rc = 1;
  if (HostApiOpenSession("ZELTDrvGetCaps", &exported, &session, out)) {
    auto getCaps = reinterpret_cast<GetCapsFn>(exported);
    const uint32_t handle = session.handle;
    if (handle != 0) {
      const int32_t value = getCaps(handle, kGetAll, nullptr);
      if (value == 0) {
        std::fprintf(out, "record: none, last error %s\n", HostApiErrorLabel(session.lastError(handle)).c_str());
      } else {
        const auto* record = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
        std::fprintf(out, "record: 0x%08x (%zu bytes)\n", static_cast<uint32_t>(value), kAllCapsRecordBytes);
        PrintRecord(record, static_cast<size_t>(getCaps(handle, 0, nullptr)), kLevel, out);
        std::fprintf(out, "free: %d\n",
                     getCaps(handle, kFreeAll, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(value)))));
        rc = 0;
      }
    }
    HostApiCloseSession(&session, out);
  }
  return rc;
}
