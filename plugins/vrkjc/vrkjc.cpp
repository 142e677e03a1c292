// Stand-in for the job-control plug-in installed beside the driver as
// "VRKJC64.DLL". It keeps its job items in a file of the host root (see
// vrkjc_store.h) and logs every operation it is called with. Host facts let
// a test choose its answers:
//   vrkjc.version            the interface version it grants (517)
//   vrkjc.interface_result   JCGetInterface's answer for other versions (87)
//   vrkjc.open_result        Open's answer (0)
//   vrkjc.get_result         a forced GetItem answer (none)
//   vrkjc.query_flags.<n>    QueryItem's flags for job item n (bit 0 when a
//                            value is stored)
//   vrkjc.property.<n>       the value of property n (0x100 for 9)
//   vrkjc.property_result    GetProperty's answer (0)
//   vrkjc.setmode_result     SetMode's answer (0)
//   vrkjc.convert_refused    JCGetInterface's answer for the conversion
//                            version 642 (granted when not set)
//   vrkjc.create_result      the conversion's Create answer (0)
//   vrkjc.set_result         its SetParameter answer (0)
//   vrkjc.convert_result     its Convert answer (0)
//   vrkjc.convert_pad        bytes of 'x' each conversion adds (0)
// A conversion of kind k writes "[k" k "]" before its input, followed by
// the padding, so the kinds of a chain can be told apart; kind 2 adds
// "+" when the parameter 256 was set.
// It is test equipment: the host program never hands it real values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/types.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/storage/job_control_interface.h"

namespace {

constexpr uint64_t kHandle = 0x1234ABCD5678ull;
constexpr uint32_t kBadHandle = 6;  // ERROR_INVALID_HANDLE

std::string Num(uint64_t v) { return std::to_string(v); }

// A fact as a number; the fallback when it is not set or empty.
uint32_t FactResult(const std::string& key, uint32_t fallback) {
  std::string value = HostGetFact(key);
  if (value.empty()) return fallback;
  return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
}

uint32_t Open(const WCHAR* printerName, uint64_t* handle) {
  std::u16string name;
  if (printerName != nullptr) {
    for (size_t i = 0; i < 1024 && printerName[i] != 0; ++i) name.push_back(printerName[i]);
  }
  vrkjc::AppendLog("Open " + HostToUtf8(name));
  uint32_t result = FactResult("vrkjc.open_result", 0);
  if (handle != nullptr) *handle = result == 0 ? kHandle : 0;
  return result;
}

uint32_t Close(uint64_t handle) {
  vrkjc::AppendLog("Close");
  return handle == kHandle ? 0 : kBadHandle;
}

uint32_t GetItem(uint64_t handle, uint32_t item, uint32_t type, void* buffer, uint32_t size, uint32_t* needed) {
  vrkjc::AppendLog("GetItem " + Num(item) + " " + Num(type) + " " + Num(size) + (buffer ? " buf" : " null"));
  if (handle != kHandle) return kBadHandle;
  if (!HostGetFact("vrkjc.get_result").empty()) return FactResult("vrkjc.get_result", 0);
  vrkjc::Store store = vrkjc::ReadStore();
  auto it = store.find(item);
  if (it == store.end()) return kJobResultNotSupported;
  const auto& bytes = it->second.bytes;
  if (needed != nullptr) *needed = static_cast<uint32_t>(bytes.size());
  if (buffer == nullptr || size < bytes.size()) return kJobResultMoreData;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return kJobResultOk;
}

uint32_t SetItem(uint64_t handle, uint32_t item, uint32_t type, const void* buffer, uint32_t size) {
  vrkjc::AppendLog("SetItem " + Num(item) + " " + Num(type) + " " + Num(size));
  if (handle != kHandle) return kBadHandle;
  vrkjc::Store store = vrkjc::ReadStore();
  vrkjc::StoredValue value;
  value.type = type;
  if (buffer != nullptr && size > 0) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    value.bytes.assign(bytes, bytes + size);
  }
  store[item] = std::move(value);
  vrkjc::WriteStore(store);
  return kJobResultOk;
}

uint32_t DeleteItem(uint64_t handle, uint32_t item) {
  vrkjc::AppendLog("DeleteItem " + Num(item));
  if (handle != kHandle) return kBadHandle;
  vrkjc::Store store = vrkjc::ReadStore();
  store.erase(item);
  vrkjc::WriteStore(store);
  return kJobResultOk;
}

uint32_t Invoke(uint64_t handle, uint32_t request, const JobLanguageRecord* language) {
  std::string line = "Invoke " + Num(request);
  if (language != nullptr) {
    line += " " + Num(language->size) + " " + Num(language->primaryLanguage) + " " + Num(language->subLanguage);
  }
  vrkjc::AppendLog(line);
  return handle == kHandle ? 0 : kBadHandle;
}

uint32_t SetMode(uint64_t handle, uint32_t mode1, uint32_t mode2) {
  vrkjc::AppendLog("SetMode " + Num(mode1) + " " + Num(mode2));
  if (handle != kHandle) return kBadHandle;
  return FactResult("vrkjc.setmode_result", 0);
}

uint32_t GetProperty(uint64_t handle, uint32_t property, uint32_t arg3, uint32_t arg4, void* buffer, uint32_t size,
                     uint32_t* needed) {
  vrkjc::AppendLog("GetProperty " + Num(property) + " " + Num(arg3) + " " + Num(arg4) + " " + Num(size));
  if (handle != kHandle) return kBadHandle;
  uint32_t result = FactResult("vrkjc.property_result", 0);
  if (result != 0) return result;
  uint32_t value = FactResult("vrkjc.property." + Num(property), property == 9 ? 0x100 : 0);
  if (needed != nullptr) *needed = sizeof value;
  if (buffer == nullptr || size < sizeof value) return kJobResultMoreData;
  std::memcpy(buffer, &value, sizeof value);
  return 0;
}

uint32_t QueryItem(uint64_t handle, uint32_t item, uint32_t* flags) {
  vrkjc::AppendLog("QueryItem " + Num(item));
  if (handle != kHandle) return kBadHandle;
  uint32_t held = vrkjc::ReadStore().count(item) != 0 ? kJobQueryHasValue : 0;
  if (flags != nullptr) *flags = FactResult("vrkjc.query_flags." + Num(item), held);
  return 0;
}

// ---- Conversion interface ----
struct ConvertContext {
  uint32_t kind = 0;
  bool credentials = false;
};

size_t WideLength(const WCHAR* text) {
  size_t n = 0;
  while (text != nullptr && n < 4096 && text[n] != 0) ++n;
  return n;
}

uint32_t ConvertCreate(uint32_t kind, void** context) {
  vrkjc::AppendLog("Create " + Num(kind));
  if (context == nullptr) return 87;
  const uint32_t result = FactResult("vrkjc.create_result", 0);
  if (result != 0) return result;
  *context = new ConvertContext{kind, false};
  return 0;
}

uint32_t ConvertFree(void* context) {
  vrkjc::AppendLog("Free");
  delete static_cast<ConvertContext*>(context);
  return 0;
}

uint32_t ConvertSet(void* context, uint32_t id, const void* data, uint32_t bytes) {
  std::string line = "SetParameter " + Num(id) + " " + Num(bytes);
  if (id == kJobConvertParamCredentials && data != nullptr && bytes == 2 * sizeof(void*)) {
    const WCHAR* texts[2];
    std::memcpy(texts, data, sizeof texts);
    line += " " + Num(WideLength(texts[0])) + " " + Num(WideLength(texts[1]));
  }
  vrkjc::AppendLog(line);
  if (context == nullptr) return 87;
  const uint32_t result = FactResult("vrkjc.set_result", 0);
  if (result == 0 && id == kJobConvertParamCredentials) static_cast<ConvertContext*>(context)->credentials = true;
  return result;
}

uint32_t ConvertRun(void* context, const void* input, uint32_t inputBytes, void* output, uint32_t outputBytes,
                    uint32_t* outputLength) {
  vrkjc::AppendLog("Convert " + Num(inputBytes) + " " + Num(outputBytes) + (output ? " buf" : " null"));
  if (context == nullptr || outputLength == nullptr) return 87;
  const uint32_t result = FactResult("vrkjc.convert_result", 0);
  if (result != 0) return result;
  const auto* ctx = static_cast<const ConvertContext*>(context);
  std::string produced = "[k" + Num(ctx->kind) + (ctx->credentials ? "+" : "") + "]";
  if (input != nullptr) produced.append(static_cast<const char*>(input), inputBytes);
  produced.append(FactResult("vrkjc.convert_pad", 0), 'x');
  *outputLength = static_cast<uint32_t>(produced.size());
  if (output == nullptr) return 0;
  if (outputBytes < produced.size()) return kJobResultMoreData;
  std::memcpy(output, produced.data(), produced.size());
  return 0;
}

JobConvertInterface g_convert = {&ConvertCreate, &ConvertFree, &ConvertSet, &ConvertRun};

JobControlInterface g_table = {&Open, &Close, &GetItem, &SetItem, &DeleteItem, &Invoke, &SetMode, &GetProperty,
                               &QueryItem};

}  // namespace

ZELT_EXPORT uint32_t JCGetInterface(uint32_t version, JobControlInterface** out) {
  vrkjc::AppendLog("JCGetInterface " + Num(version));
  if (out == nullptr) return 87;
  if (version == kJobConvertVersion) {
    const uint32_t refused = FactResult("vrkjc.convert_refused", 0);
    if (refused != 0) return refused;
    *reinterpret_cast<JobConvertInterface**>(out) = &g_convert;
    return 0;
  }
  if (version != FactResult("vrkjc.version", kJobControlVersion)) return FactResult("vrkjc.interface_result", 87);
  *out = &g_table;
  return 0;
}

#ifndef VRKJC_WITHOUT_DISPOSE
ZELT_EXPORT void JCDisposeInterface(JobControlInterface* table) {
  const void* given = table;
  vrkjc::AppendLog(given == &g_table     ? "JCDisposeInterface"
                   : given == &g_convert ? "JCDisposeInterface convert"
                                         : "JCDisposeInterface foreign");
}
#endif
