// Stand-in for the bidirectional-communication library installed beside the
// driver. It answers from a device description file, "C:\zeltlink.ini" (or
// the Windows path in the host fact "zeltlink.file"), section [Device]:
//   Model=<name>               GetModelName
//   Trays=3,4,5                GetInfo 1, device tray codes
//   Papers=, Media=, TrayFlags=  GetInfo 20, 21, 23 (one number per tray)
//   Options=3,303              GetInfo 2
//   Memory=8192                GetInfo 11 (absent: no answer)
//   SystemVersion=<text>       GetInfo 8
//   MemoryType=2               GetExtInfo 258 (absent: answered with size 0)
//   EmulationVersion=<text>, Other=<text>   GetExtInfo 2 and 259
// and the faults a test can ask for:
//   OpenError=<e> (Open fails with last error e), OpenOk=0,
//   ModelNameError=<e>, BeginQueryError=<e>, BeginExtendedError=<e>,
//   Count<type>=<n> (GetInfo's result), Bytes<type>=<n> (its size answer),
//   ExtSizeDenied=1 (size queries of GetExtInfo fail with last error 5).
// Numbers are decimal or 0x hex. Every call leaves a trace in host facts:
// zeltlink.printer (name given to Open), zeltlink.open (handles open now),
// zeltlink.beginflags (flags of the last BeginQuery).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/profile.h"
#include "platform/types.h"
#include "settings/storage/bidi_table.h"

namespace {

struct Context {
  int kind;
};
Context g_query{1};
Context g_extended{2};
int g_handleTag = 0;

std::string File() {
  std::string f = HostGetFact("zeltlink.file");
  return f.empty() ? std::string("C:\\zeltlink.ini") : f;
}

bool Read(const char* key, std::string& out) {
  std::string file = File();
  char buf[1024] = {};
  GetPrivateProfileStringA("Device", key, "\x01", buf, sizeof buf, file.c_str());
  if (std::strcmp(buf, "\x01") == 0) return false;
  out = buf;
  return true;
}

bool ReadNumber(const char* key, long long& out) {
  std::string text;
  if (!Read(key, text) || text.empty()) return false;
  out = std::strtoll(text.c_str(), nullptr, 0);
  return true;
}

long long Number(const char* key, long long fallback) {
  long long v = 0;
  return ReadNumber(key, v) ? v : fallback;
}

std::vector<uint32_t> List(const char* key) {
  std::vector<uint32_t> out;
  std::string text;
  if (!Read(key, text)) return out;
  const char* p = text.c_str();
  while (*p != 0) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(p, &end, 0);
    if (end == p) break;
    out.push_back(static_cast<uint32_t>(v));
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return out;
}

void AdjustOpen(int delta) {
  long n = HostGetFactInt("zeltlink.open", 0) + delta;
  HostSetFact("zeltlink.open", std::to_string(n));
}

// Copies bytes into the caller's buffer and sets the size answer.
void Deliver(const std::vector<uint8_t>& bytes, void* buffer, uint32_t size, uint32_t* needed, const char* bytesKey) {
  uint32_t answer = static_cast<uint32_t>(Number(bytesKey, static_cast<long long>(bytes.size())));
  if (needed != nullptr) *needed = answer;
  // An empty answer has no bytes to copy (and no data pointer to copy from).
  size_t n = bytes.size() < size ? bytes.size() : size;
  if (buffer != nullptr && n != 0) std::memcpy(buffer, bytes.data(), n);
}

std::vector<uint8_t> Words(const std::vector<uint32_t>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

BOOL Fail(const char* key) {
  long long e = 0;
  if (!ReadNumber(key, e)) return TRUE;
  SetLastError(static_cast<DWORD>(e));
  return FALSE;
}

BOOL Open(const WCHAR* printerName, HANDLE* handle, BOOL* ok) {
  HostSetFact("zeltlink.printer", printerName != nullptr ? HostToUtf8(printerName) : std::string());
  if (!Fail("OpenError")) return FALSE;
  if (handle != nullptr) *handle = &g_handleTag;
  if (ok != nullptr) *ok = Number("OpenOk", 1) != 0 ? TRUE : FALSE;
  AdjustOpen(1);
  return TRUE;
}

BOOL Close(HANDLE handle) {
  if (handle == &g_handleTag) AdjustOpen(-1);
  return TRUE;
}

BOOL BeginQuery(HANDLE, void** context, uint32_t flags, uint32_t* value) {
  HostSetFact("zeltlink.beginflags", std::to_string(flags));
  if (value != nullptr) *value = 0;
  if (context != nullptr) *context = &g_query;
  return Fail("BeginQueryError");
}

BOOL BeginExtended(HANDLE, void** context, uint16_t category, uint32_t) {
  if (category != kBidiExtCategory) return FALSE;
  if (!Fail("BeginExtendedError")) return FALSE;
  if (context != nullptr) *context = &g_extended;
  return TRUE;
}

BOOL GetModelName(HANDLE, uint32_t, WCHAR* buffer, uint32_t capacity) {
  if (!Fail("ModelNameError")) return FALSE;
  std::string model;
  if (buffer == nullptr || capacity == 0 || !Read("Model", model)) return FALSE;
  std::u16string wide = HostToUtf16(model);
  uint32_t n = 0;
  for (; n < wide.size() && n < capacity; ++n) buffer[n] = wide[n];  // may fill without a terminator
  if (n < capacity) buffer[n] = 0;
  return TRUE;
}

int GetInfo(void* context, uint32_t type, void* buffer, uint32_t size, uint32_t* needed) {
  if (context != &g_query && context != &g_extended) return 0;
  std::string bytesKey = "Bytes" + std::to_string(type);
  std::string countKey = "Count" + std::to_string(type);
  const char* listKey = nullptr;
  switch (type) {
    case kBidiInfoTrays: listKey = "Trays"; break;
    case kBidiInfoOptions: listKey = "Options"; break;
    case kBidiInfoTrayPapers: listKey = "Papers"; break;
    case kBidiInfoTrayMedia: listKey = "Media"; break;
    case kBidiInfoTrayFlags: listKey = "TrayFlags"; break;
    default: break;
  }
  if (listKey != nullptr) {
    std::vector<uint32_t> values = List(listKey);
    Deliver(Words(values), buffer, size, needed, bytesKey.c_str());
    return static_cast<int>(Number(countKey.c_str(), static_cast<long long>(values.size())));
  }
  if (type == kBidiInfoMemory) {
    long long memory = 0;
    if (!ReadNumber("Memory", memory)) {
      Deliver({}, buffer, size, needed, bytesKey.c_str());
      return 0;
    }
    Deliver(Words({static_cast<uint32_t>(memory)}), buffer, size, needed, bytesKey.c_str());
    return static_cast<int>(Number(countKey.c_str(), 1));
  }
  if (type == kBidiInfoSystemVersion) {
    std::string text;
    Deliver(Read("SystemVersion", text) ? Text(text) : std::vector<uint8_t>{}, buffer, size, needed,
            bytesKey.c_str());
    return static_cast<int>(Number(countKey.c_str(), 1));
  }
  if (needed != nullptr) *needed = 0;
  return 0;
}

BOOL GetExtInfo(void* context, uint16_t category, uint32_t id, void* buffer, uint32_t size, uint32_t* needed) {
  if (context != &g_extended || category != kBidiExtCategory) return FALSE;
  if (needed != nullptr) *needed = 0;
  if (id == kBidiExtMemoryType) {
    long long type = 0;
    if (!ReadNumber("MemoryType", type)) return TRUE;
    Deliver(Words({static_cast<uint32_t>(type)}), buffer, size, needed, "ExtBytes258");
    return TRUE;
  }
  const char* key = id == kBidiExtEmulationVersion ? "EmulationVersion" : id == kBidiExtOther ? "Other" : nullptr;
  if (key == nullptr) return FALSE;
  std::string text;
  if (!Read(key, text)) return TRUE;
  std::string bytesKey = "ExtBytes" + std::to_string(id);
  Deliver(Text(text), buffer, size, needed, bytesKey.c_str());
  if (buffer == nullptr && Number("ExtSizeDenied", 0) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

ZELT_EXPORT BOOL VarkoInitializeBidiApiV2W(BidiFunctionTable* table) {
  if (table == nullptr) return FALSE;
  table->reserved = 0x5A454C54;
  table->Open = &Open;
  table->Close = &Close;
  table->BeginQuery = &BeginQuery;
  table->BeginExtended = &BeginExtended;
  table->GetModelName = &GetModelName;
  table->unused5 = nullptr;
  table->GetInfo = &GetInfo;
  table->GetExtInfo = &GetExtInfo;
  return TRUE;
}
