// An outside program's records at the settings API, ZELTEXC6.DLL loaded
// from the system folder as a program loads it, with one level-16 session
// on the sample printer kept over the run: ZELTDrvSetStatus with any status
// id, mode and record, ZELTDrvGetStatus with any id and version, and
// ZELTDrvGetDevmodeEx with any flags and a caller's devmode. Each record is
// a block of exactly the size its status and version have (32 bytes for
// the plain statuses), the devmode exactly the bytes it claims, and the
// outputs carry guard bytes: the DLL reads and writes only those bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/src/status_engine.h"
#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/spooler.h"
#include "tools/zelt-host/api/api_status_layouts.h"

namespace {

using CheckApiVerFn = int32_t (*)(const char*);
using InitFn = int32_t (*)(int32_t, const void*);
using EnableFn = uint32_t (*)(const char*);
using GetStatusFn = int32_t (*)(uint32_t, uint32_t, void*, uint32_t);
using SetStatusFn = int32_t (*)(uint32_t, uint32_t, void*, uint8_t*, int32_t);
using GetDevmodeExFn = int32_t (*)(uint32_t, int32_t, void*, const void*);

struct InitRecord {
  int32_t size;
  int32_t level;
};

constexpr size_t kDevmodeBytes = 1236;
constexpr size_t kBitmapBytes = 64;
constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuard = 0xA5;
constexpr uint32_t kMostStatus = 160;

struct Api {
  GetStatusFn get = nullptr;
  SetStatusFn set = nullptr;
  GetDevmodeExFn devmode = nullptr;
  uint32_t handle = 0;
};

const Api& Session() {
  static const Api* api = [] {
    fuzz::FreshHost({.settingsApi = true});
    HMODULE dll = fuzz::KeptModule(u"ZELTEXC6.DLL");
    auto* a = new Api();
    a->get = fuzz::Export<GetStatusFn>(dll, "ZELTDrvGetStatus");
    a->set = fuzz::Export<SetStatusFn>(dll, "ZELTDrvSetStatus");
    a->devmode = fuzz::Export<GetDevmodeExFn>(dll, "ZELTDrvGetDevmodeEx");
    const std::string printer = "Zelt Sample Printer";
    fuzz::Export<CheckApiVerFn>(dll, "ZELTDrvCheckAPIVer")(printer.c_str());
    const InitRecord record{static_cast<int32_t>(sizeof(InitRecord)), 16};
    fuzz::Export<InitFn>(dll, "ZELTDrvInit")(1, &record);
    a->handle = fuzz::Export<EnableFn>(dll, "ZELTDrvEnable")(printer.c_str());
    if (a->handle == 0) fuzz::Broken("no settings-API session on the sample printer");
    return a;
  }();
  return *api;
}

// Bytes of a status record of the version (0: the status's newest): the
// size of its version's structure, of the structure with named fields the
// host program's api jobs send (the setting-file record is 824 bytes), else
// the plain 32.
size_t RecordBytes(uint32_t id, uint32_t version) {
  size_t bytes = kStatusPlainSize;
  if (StatusNewestVersion(id) != 0) {
    const StatusSizeRow* row = StatusFindSize(id, version == 0 ? StatusNewestVersion(id) : version);
    bytes = row == nullptr || row->size < sizeof(uint32_t) ? sizeof(uint32_t) : row->size;
  }
  if (const HostStatusLayout* layout = HostFindStatusLayout(id); layout != nullptr && layout->size > bytes)
    bytes = layout->size;
  return bytes;
}

void CheckGuard(const std::vector<uint8_t>& block, size_t used, const char* what) {
  for (size_t i = used; i < block.size(); ++i)
    if (block[i] != kGuard) fuzz::Broken(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Api& api = Session();
  FuzzedDataProvider in(data, size);
  const int calls = in.ConsumeIntegralInRange<int>(1, 4);
  for (int c = 0; c < calls && in.remaining_bytes() > 0; ++c) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: {
        const uint32_t id = in.ConsumeIntegralInRange<uint32_t>(0, kMostStatus);
        const int32_t mode = in.ConsumeIntegralInRange<int32_t>(-1, 3);
        // The version field first, then the rest of the record as given.
        const uint32_t version = in.ConsumeIntegralInRange<uint32_t>(0, 8);
        std::vector<uint8_t> record = in.ConsumeBytes<uint8_t>(RecordBytes(id, version));
        record.resize(RecordBytes(id, version), 0);
        for (size_t i = 0; i < 4 && i < record.size(); ++i) record[i] = static_cast<uint8_t>(version >> (8 * i));
        std::vector<uint8_t> changed(kBitmapBytes + kGuardBytes, kGuard);
        api.set(api.handle, id, record.data(), changed.data(), mode);
        CheckGuard(changed, kBitmapBytes, "a set wrote past the changed-status bitmap");
        break;
      }
      case 1: {
        const uint32_t id = in.ConsumeIntegralInRange<uint32_t>(0, kMostStatus);
        const uint32_t version = in.ConsumeIntegralInRange<uint32_t>(0, 8);
        const size_t bytes = RecordBytes(id, version);
        std::vector<uint8_t> out(bytes + kGuardBytes, kGuard);
        api.get(api.handle, id, out.data(), version);
        CheckGuard(out, bytes, "a get wrote past its record");
        break;
      }
      default: {
        const int32_t flags = in.ConsumeIntegral<int32_t>() & 0x7F;
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 2048));
        std::vector<uint8_t> devmode = fuzz::ClaimedDevmode(bytes.data(), bytes.size());
        std::vector<uint8_t> out(kDevmodeBytes + kGuardBytes, kGuard);
        api.devmode(api.handle, flags, out.data(), devmode.empty() ? nullptr : devmode.data());
        CheckGuard(out, kDevmodeBytes, "a devmode was written past its 1236 bytes");
        break;
      }
    }
  }
  return 0;
}
