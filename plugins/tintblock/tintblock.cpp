// Stand-in for the tint-block plug-in. It records what it is called with in
// host facts, so that a test (or another process) can read them:
//   tintblock.calls       the calls in order, each followed by ';'
//   tintblock.params      the 40 bytes of the page record CreatePage got, in hex
//   tintblock.name        the text the record's name pointer points to
// and lets host facts choose its answers:
//   tintblock.interface_result   TBUIGetInterface's answer (0)
//   tintblock.create_handle      the page object Create gives (0x51; 0 fails)
//   tintblock.createpage_result  CreatePage's answer (0)
// The page it hands out is a token, not a window: the sheet only passes it on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/types.h"
#include "ui/services/tint_block_interface.h"

namespace {

// The page token CreatePage hands out.
constexpr uintptr_t kPageToken = 0x7B10C;

uint32_t FactNumber(const char* key, uint32_t fallback) {
  std::string value = HostGetFact(key);
  if (value.empty()) return fallback;
  return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
}

void Log(const std::string& call) { HostSetFact("tintblock.calls", HostGetFact("tintblock.calls") + call + ";"); }

uint32_t Create(uint64_t* handle) {
  const uint64_t value = FactNumber("tintblock.create_handle", 0x51);
  Log("Create");
  if (handle != nullptr) *handle = value;
  return value != 0 ? 0 : 1;
}

uint32_t Destroy(uint64_t handle) {
  Log("Destroy " + std::to_string(handle));
  return 0;
}

uint32_t CreatePage(const TintBlockPageParams* params, HPROPSHEETPAGE* page, uint64_t handle) {
  Log("CreatePage " + std::to_string(handle));
  if (params != nullptr) {
    unsigned char bytes[sizeof(TintBlockPageParams)];
    std::memcpy(bytes, params, sizeof bytes);
    std::string hex;
    char two[3];
    for (unsigned char b : bytes) {
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    HostSetFact("tintblock.params", hex);
    std::u16string name;
    for (size_t i = 0; params->printerName != nullptr && i < 260 && params->printerName[i] != 0; ++i) {
      name.push_back(params->printerName[i]);
    }
    HostSetFact("tintblock.name", HostToUtf8(name));
  }
  const uint32_t result = FactNumber("tintblock.createpage_result", 0);
  if (page != nullptr) *page = result == 0 ? reinterpret_cast<HPROPSHEETPAGE>(kPageToken) : nullptr;
  return result;
}

TintBlockInterface g_table = {nullptr, &Create, &Destroy, &CreatePage};

}  // namespace

ZELT_EXPORT uint32_t TBUIGetInterface(uint32_t version, TintBlockInterface** out) {
  Log("TBUIGetInterface " + std::to_string(version));
  if (out == nullptr) return 87;
  const uint32_t result = FactNumber("tintblock.interface_result", 0);
  if (result == 0) *out = &g_table;
  return result;
}

#ifndef TINTBLOCK_WITHOUT_DISPOSE
ZELT_EXPORT void TBUIDisposeInterface(TintBlockInterface* table) {
  Log(table == &g_table ? "TBUIDisposeInterface" : "TBUIDisposeInterface foreign");
}
#endif
