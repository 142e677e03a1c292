/*
 * Loads the job-control plug-in from the printer's driver folder, reads a job's account values
 * through it and stores them as settings. JobReadPluginValues drives the work: it obtains an item
 * table and a conversion table, finds a user name, opens a plug-in handle and walks kJobCodes.
 * Plain items go through JobGetPluginItem to StoreItem, while the authentication password is read
 * again by JobConvertAuthValue and passed through two conversions. PluginSession owns what was
 * acquired and releases it on each return. No setting is written before Open has succeeded; after
 * that, items succeed or fail one by one.
 */
#include "render/src/job_plugin.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/env.h"
#include "settings/storage/job_control_interface.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

constexpr WCHAR kPluginFileName[] = u"VRKJC64.DLL";
constexpr WCHAR kUnknownOwner[] = u"UNKNOWN";
constexpr int kServerNameChars = 261;
constexpr DWORD kUserNameChars = 256;
constexpr uint32_t kWorkBytes = 512;
constexpr int32_t kFailed = -1;

constexpr uint32_t kCodeTelLine = 7;
constexpr uint32_t kCodeAuthUserName = 9;
constexpr uint32_t kCodeAuthPassword = 10;
constexpr uint32_t kCodeAuthNetworkKey = 11;
constexpr uint32_t kAuthTextBytes = 258;

// The job codes with their mask bits, the setting each fills and the bytes
// read (UTF-16, zero included); rows without an item are never read.
struct JobCodeRow {
  uint32_t code;
  uint32_t bit;
  uint32_t item;
  uint32_t readBytes;
};
// The rows are read in this order. A bit is not derived from its code: code 9 has bit 0x800, so a
// mask must be built from this table. A readBytes of 18 means 8 characters and a zero.
constexpr JobCodeRow kJobCodes[] = {
    {1, 0x1, Item::zdmUserCode, 18},
    {2, 0x2, Item::zdmOwnerName, 34},
    {3, 0x4, Item::zdmJOBPassword, 18},
    {4, 0x8, Item::zdmUserID, 18},
    {5, 0x10, Item::zdmDocumentName, 34},
    {6, 0x20, Item::zdmTelNo, 130},
    {kCodeTelLine, 0x40, Item::zdmTelLine, 18},
    {8, 0x80, Item::zdmStoredPassword, 18},
    {256, 0x100, 0, 0},
    {257, 0x200, 0, 0},
    {258, 0x400, 0, 0},
    {kCodeAuthUserName, 0x800, Item::wdmAuthenticationUserName, 258},
    {kCodeAuthPassword, 0x1000, Item::wdmAuthenticationPassword, 386},
    {kCodeAuthNetworkKey, 0x2000, Item::wdmAuthenticationNetworkKey, 66},
};

// A zero-filled byte buffer that is wiped before it goes: every buffer here
// may hold a password or a network key.
class Wiped {
 public:
  // The size is fixed here for the object's lifetime, so no reallocation can leave an unwiped old
  // block behind; copying is deleted for the same reason.
  explicit Wiped(size_t bytes) : bytes_(bytes, 0) {}
  ~Wiped() { SecureZeroMemory(bytes_.data(), bytes_.size()); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  uint8_t* data() { return bytes_.data(); }
  char* chars() { return reinterpret_cast<char*>(bytes_.data()); }
  WCHAR* wide() { return reinterpret_cast<WCHAR*>(bytes_.data()); }
  size_t size() const { return bytes_.size(); }
  void Clear() { SecureZeroMemory(bytes_.data(), bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// The callers use Open, QueryItem and Close without testing the pointers, so a table with a gap
// has to be refused here.
bool ItemTableComplete(const JobControlInterface* t) {
  return t != nullptr && t->Open && t->Close && t->GetItem && t->SetItem && t->DeleteItem && t->Invoke &&
         t->SetMode && t->GetProperty && t->QueryItem;
}

bool ConvertTableComplete(const JobConvertInterface* t) {
  return t != nullptr && t->Create && t->Free && t->SetParameter && t->Convert;
}

// Everything one read holds, released on every path.
struct PluginSession {
  PRINTER_INFO_2W* info = nullptr;
  HMODULE library = nullptr;
  // Points into library, so it is callable only while the library stays loaded.
  JobDisposeInterfaceFn dispose = nullptr;
  // This and convert are set only after the plug-in reported success, so the destructor returns
  // just what was handed out.
  JobControlInterface* items = nullptr;
  JobConvertInterface* convert = nullptr;
  std::vector<WCHAR> user;

  // The order matters: both tables go back through dispose, whose code lives in the library, so
  // FreeLibrary has to follow. The conversion table is returned first, by the same function as the
  // item table, hence the cast.
  ~PluginSession() {
    if (dispose != nullptr) {
      if (convert != nullptr) dispose(reinterpret_cast<JobControlInterface*>(convert));
      if (items != nullptr) dispose(items);
    }
    if (!user.empty()) SecureZeroMemory(user.data(), user.size() * sizeof(WCHAR));
    if (library != nullptr) FreeLibrary(library);
    if (info != nullptr) GlobalFree(info);
  }
};

bool FindLoggedOnUser(std::vector<WCHAR>& user);

// The job's owner unless it is missing or "UNKNOWN", else the logged-on user.
bool FindUserName(HANDLE printer, uint32_t jobId, std::vector<WCHAR>& user) {
  DWORD needed = 0;
  // A call without a buffer, made for the size; its result is ignored because needed tells enough
  // and stays 0 when nothing was reported.
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  // Below the structure's size the fields could not be read, and the upper limit bounds the
  // allocation. Outside the range the logged-on user is taken.
  if (needed >= sizeof(JOB_INFO_1W) && needed <= kJobMaxNeededBytes) {
    // 64-bit elements align the structure's pointers. The size is rounded up: 100 bytes give 13
    // elements, or 104 bytes.
    std::vector<uint64_t> block((needed + 7) / 8, 0);
    auto* job = reinterpret_cast<JOB_INFO_1W*>(block.data());
    if (GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(block.data()), needed, &needed) &&
        job->pUserName != nullptr && job->pUserName[0] != 0) {
      const size_t n = StrLenW(job->pUserName, kUserNameChars);
      // The comparison is exact and respects case, so only this spelling counts as a missing
      // owner.
      if (std::u16string_view(job->pUserName, n) == kUnknownOwner) return FindLoggedOnUser(user);
      user.assign(job->pUserName, job->pUserName + n);
      user.push_back(0);
      return true;
    }
  }
  return FindLoggedOnUser(user);
}

bool FindLoggedOnUser(std::vector<WCHAR>& user) {
  std::vector<WCHAR> name(kUserNameChars + 1, 0);
  // GetUserNameW counts the zero, so this allows 256 characters and a terminator.
  DWORD chars = kUserNameChars + 1;
  if (!GetUserNameW(name.data(), &chars) || name[0] == 0) return false;
  name[kUserNameChars] = 0;
  // The caller's vector is replaced only on success and keeps the full 257 elements.
  user = std::move(name);
  return true;
}

// Writes an ANSI value into a text item (cut to leave its zero), or a
// number item from its digits.
void StoreItem(SettingsInstance* instance, uint32_t id, const char* text) {
  SettingItem* item = ItemFind(instance, id);
  if (item == nullptr) return;
  const uint32_t length = ItemLength(item);
  if (ItemNumericWidth(ItemType(item)) != 0) {
    // Text that does not begin with a number stores 0, and "12ab" stores 12.
    ItemSetValue(instance, id, static_cast<uint32_t>(std::atoi(text)));
    return;
  }
  if (length == 0) return;
  // The buffer spans the item's whole length, not just the text, so the bytes behind the text are
  // zeros.
  Wiped value(length);
  // The limit of length - 1 keeps the last byte zero even when the text fills the item.
  const uint32_t n = ItemAnsiCutLength(text, length - 1);
  std::memcpy(value.data(), text, n);
  ItemSetValue(instance, id, reinterpret_cast<uintptr_t>(value.data()));
}

}  // namespace

uint32_t JobRunPlugin(SettingsInstance* instance, HANDLE printer, uint32_t jobId) {
  // The result is dropped on purpose of the contract: a missing or refusing plug-in must not stop
  // the document, so the caller gets 1 either way.
  JobReadPluginValues(instance, printer, jobId, kJobPluginMask);
  return 1;
}

uint32_t JobReadPluginValues(SettingsInstance* instance, HANDLE printer, uint32_t jobId, uint32_t mask) {
  if (instance == nullptr || instance->buffer == nullptr) return 0;
  PluginSession s;
  s.info = PrnGetPrinterInfo(printer, 2);
  if (s.info == nullptr) return 0;

  WCHAR path[MAX_PATH] = {};
  // The full path makes LoadLibraryW take the file from this printer's driver folder instead of
  // searching for the bare name.
  if (PathGetDriverDirForPrinter(printer, path) <= 0 || !StrCatW(path, MAX_PATH, kPluginFileName)) return 0;
  s.library = LoadLibraryW(path);
  if (s.library == nullptr) return 0;

  auto getInterface = reinterpret_cast<JobGetInterfaceFn>(GetProcAddress(s.library, "JCGetInterface"));
  s.dispose = reinterpret_cast<JobDisposeInterfaceFn>(GetProcAddress(s.library, "JCDisposeInterface"));
  // Both exports are required before the first table is requested, as a table could not be given
  // back without the second.
  if (getInterface == nullptr || s.dispose == nullptr) return 0;

  JobControlInterface* items = nullptr;
  const uint32_t itemsResult = getInterface(kJobControlVersion, &items);
  // Recorded before the completeness check, so that an incomplete table is still disposed of.
  if (itemsResult == 0) s.items = items;
  if (itemsResult != 0 || !ItemTableComplete(items)) return 0;
  // The same export hands out the conversion table through its out pointer.
  JobConvertInterface* convert = nullptr;
  const uint32_t convertResult = getInterface(kJobConvertVersion, reinterpret_cast<JobControlInterface**>(&convert));
  // If this table is refused, the session still returns the item table obtained above.
  if (convertResult == 0) s.convert = convert;
  if (convertResult != 0 || !ConvertTableComplete(convert)) return 0;

  // Without an owner or a logged-on user the read ends here, before a handle is opened.
  if (!FindUserName(printer, jobId, s.user)) return 0;

  WCHAR server[kServerNameChars] = {};
  const WCHAR* name = PrnGetServerPrinterNameWithInfo(printer, server, kServerNameChars, s.info);
  uint64_t handle = 0;
  // Nothing has to be closed when Open fails; the two tables and the library go with the session.
  if (name == nullptr || s.items->Open(name, &handle) != 0) return 0;

  for (const JobCodeRow& row : kJobCodes) {
    if ((row.bit & mask) == 0 || row.item == 0) continue;
    // One ANSI byte per UTF-16 unit: 18 bytes read give a 9-byte buffer, 8 characters and the
    // zero.
    Wiped text(row.readBytes / 2);
    uint32_t length = 0;
    if (!JobGetPluginItem(kJobControlVersion, s.items, handle, row.code, kJobValueText, row.readBytes,
                          s.user.data(), text.chars(), &length)) {
      // An item that cannot be read keeps the setting's earlier value, and the loop goes on with
      // the next code.
      continue;
    }
    // For the password the text just read only shows that a value exists; the conversion fetches
    // the item itself.
    if (row.code == kCodeAuthPassword) {
      // Large enough for both the converted value and the raw one; here both come to 193 bytes
      // (192 + 1 and 386 / 2).
      Wiped converted(kJobConvertedBytes + 1 > row.readBytes / 2 ? kJobConvertedBytes + 1 : row.readBytes / 2);
      // The result is not needed: a failed conversion leaves the zero-filled buffer alone, so the
      // setting becomes empty and never receives the unconverted password.
      JobConvertAuthValue(printer, converted.chars(), s.convert, s.items, handle);
      StoreItem(instance, row.item, converted.chars());
      continue;
    }
    StoreItem(instance, row.item, text.chars());
  }
  // The handle belongs to the table and the library, so it is closed before the session releases
  // them.
  s.items->Close(handle);
  return 1;
}

uint32_t JobCallGetItem(uint32_t version, JobControlInterface* table, uint64_t handle, uint32_t item, uint32_t type,
                        void* buffer, uint32_t size, uint32_t* needed) {
  // With a wrong version or table, needed is left as the caller set it; JobGetPluginItem starts it
  // at 0 and so returns FALSE.
  if (version != kJobControlVersion || table == nullptr || table->GetItem == nullptr) return ERROR_INVALID_FUNCTION;
  return table->GetItem(handle, item, type, buffer, size, needed);
}

BOOL JobGetPluginItem(uint32_t version, JobControlInterface* table, uint64_t handle, uint32_t code, uint32_t type,
                      uint32_t size, const WCHAR* user, char* out, uint32_t* length) {
  (void)user;  // the plug-in is not told who prints
  if (out == nullptr || size < sizeof(WCHAR)) return FALSE;
  uint32_t needed = 0;
  const uint32_t probe = JobCallGetItem(version, table, handle, code, type, nullptr, 0, &needed);
  // Apart from "not supported", the probe's result is not judged; the announced size decides.
  if (probe == kJobResultNotSupported || needed == 0 || needed > kJobMaxNeededBytes) return FALSE;
  const uint32_t chars = size / 2;
  Wiped local(size_t{chars} * sizeof(WCHAR));
  uint32_t result;
  // The plug-in gets a buffer for the whole value, which is cut afterwards. With size 18 and a
  // 42-byte value, 18 bytes are copied and the ninth character becomes the zero, leaving 8.
  if (needed > size) {
    Wiped block(needed);
    result = JobCallGetItem(version, table, handle, code, type, block.data(), needed, &needed);
    std::memcpy(local.data(), block.data(), size_t{chars} * sizeof(WCHAR));
  } else {
    result = JobCallGetItem(version, table, handle, code, type, local.data(), needed, &needed);
  }
  // Tested before the conversion to ANSI, so out is not written after a failed read.
  if (result != kJobResultOk) return FALSE;
  // The item holds chars - 1 characters and its zero.
  local.wide()[chars - 1] = 0;
  StrWideToAnsi(out, local.wide(), static_cast<int>(chars));
  if (length != nullptr) *length = needed;
  return TRUE;
}

// Asks QueryItem whether a value exists, probes its size, then fetches it. Unlike JobGetPluginItem
// it keeps UTF-16 and passes on the plug-in's error code.
int32_t JobReadPluginString(JobControlInterface* table, uint32_t item, uint32_t size, WCHAR* out, uint64_t handle) {
  if (out == nullptr || size < sizeof(WCHAR) || table == nullptr) return kFailed;
  // Makes out an empty string for the early returns below, which JobSetConvertParams depends on.
  out[0] = 0;
  uint32_t flags = 0;
  const uint32_t query = table->QueryItem(handle, item, &flags);
  if (query != 0) return static_cast<int32_t>(query);
  if ((flags & kJobQueryHasValue) == 0) return kFailed;
  uint32_t needed = 0;
  const uint32_t probe = table->GetItem(handle, item, kJobValueText, nullptr, 0, &needed);
  if ((probe != kJobResultOk && probe != kJobResultMoreData) || needed == 0 || needed > kJobMaxNeededBytes) {
    return kFailed;
  }
  const uint32_t chars = size / 2;
  uint32_t result;
  if (needed <= size) {
    result = table->GetItem(handle, item, kJobValueText, out, needed, &needed);
  } else {
    Wiped block(needed);
    result = table->GetItem(handle, item, kJobValueText, block.data(), needed, &needed);
    std::memcpy(out, block.data(), size_t{chars} * sizeof(WCHAR));
  }
  // Terminates out whatever the result, since a value may arrive without a zero or cut; the caller
  // judges success by the return value.
  out[chars - 1] = 0;
  return static_cast<int32_t>(result);
}

BOOL JobIsSecureAuthMode(HANDLE printer) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD needed = 0;
  const DWORD result = GetPrinterDataW(printer, const_cast<LPWSTR>(u"AuthenticationSecureMode"), &type,
                                       reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  // Unreadable data or data of another size counts as not secure. Of the values only bit 0
  // matters: 1 and 3 are secure, 2 is not.
  return result == ERROR_SUCCESS && needed == sizeof value && (value & 1u) != 0 ? TRUE : FALSE;
}

uint32_t JobSetConvertParams(uint32_t kind, JobConvertInterface* convert, JobControlInterface* table, void* context,
                             uint64_t handle) {
  if (kind != kJobConvertSecure) return 0;
  Wiped user(kAuthTextBytes);
  Wiped key(kAuthTextBytes);
  // The results are not checked: an item without a value is passed on as an empty string.
  JobReadPluginString(table, kCodeAuthUserName, kAuthTextBytes, user.wide(), handle);
  JobReadPluginString(table, kCodeAuthNetworkKey, kAuthTextBytes, key.wide(), handle);
  // The parameter is an array of two pointers, user name first. They are valid only until this
  // function returns, when both buffers are wiped and freed.
  const WCHAR* texts[2] = {user.wide(), key.wide()};
  static_assert(sizeof texts == 16);
  return convert->SetParameter(context, kJobConvertParamCredentials, texts, sizeof texts);
}

int32_t JobConvertBytes(const void* input, uint32_t length, void* output, uint32_t size,
                        JobConvertInterface* convert, void* context) {
  if (output == nullptr || size == 0 || convert == nullptr) return kFailed;
  uint32_t needed = 0;
  // The sizing call; only needed is looked at.
  convert->Convert(context, input, length, nullptr, 0, &needed);
  if (needed == 0 || needed >= kJobMaxNeededBytes) return kFailed;
  Wiped block(size_t{needed} + 1);
  uint32_t produced = 0;
  const uint32_t result = convert->Convert(context, input, length, block.data(), needed + 1, &produced);
  // The reported count is limited to the block's size so that the copy below cannot read past it.
  if (produced > needed + 1) produced = needed + 1;
  // Leaves room for the zero: 600 bytes produced for a size of 512 are cut to 511.
  const uint32_t copied = produced < size - 1 ? produced : size - 1;
  std::memcpy(output, block.data(), copied);
  static_cast<uint8_t*>(output)[copied] = 0;
  return result == 0 ? static_cast<int32_t>(copied) : kFailed;
}

int32_t JobConvertAuthValue(HANDLE printer, char* out, JobConvertInterface* convert, JobControlInterface* table,
                            uint64_t handle) {
  if (out == nullptr || convert == nullptr || table == nullptr) return kFailed;
  Wiped bytes(kWorkBytes);
  Wiped wide(kWorkBytes);
  // The secure mode picks the first conversion; the second one, further down, is the same for both
  // modes.
  const uint32_t kind = JobIsSecureAuthMode(printer) ? kJobConvertSecure : kJobConvertPlain;
  void* context = nullptr;
  if (const uint32_t created = convert->Create(kind, &context); created != 0) return static_cast<int32_t>(created);
  if (const uint32_t set = JobSetConvertParams(kind, convert, table, context, handle); set != 0) {
    convert->Free(context);
    return static_cast<int32_t>(set);
  }
  if (const int32_t read = JobReadPluginString(table, kCodeAuthPassword, kWorkBytes, wide.wide(), handle);
      read != 0) {
    convert->Free(context);
    return read;
  }
  StrWideToAnsi(bytes.chars(), wide.wide(), static_cast<int>(kWorkBytes));
  // This buffer receives the first conversion's output next, so the UTF-16 password is cleared
  // from it first.
  wide.Clear();
  const int32_t first = JobConvertBytes(bytes.data(), static_cast<uint32_t>(std::strlen(bytes.chars())), wide.data(),
                                        kWorkBytes, convert, context);
  // Freed before the result is examined, so the return below has no context to release.
  convert->Free(context);
  // An empty result counts as success with length 0, and out stays as it was.
  if (first <= 0) return first < 0 ? kFailed : 0;

  context = nullptr;
  if (const uint32_t created = convert->Create(kJobConvertFinal, &context); created != 0) {
    return static_cast<int32_t>(created);
  }
  bytes.Clear();
  // The length comes from the first conversion, not from strlen, so zero bytes inside its output
  // are kept.
  const int32_t last = JobConvertBytes(wide.data(), static_cast<uint32_t>(first), bytes.data(), kWorkBytes, convert,
                                       context);
  convert->Free(context);
  if (last < 0) return kFailed;
  // A result of 311 bytes is cut to 192, with the zero at index 192.
  const uint32_t kept = static_cast<uint32_t>(last) < kJobConvertedBytes ? static_cast<uint32_t>(last)
                                                                         : kJobConvertedBytes;
  std::memcpy(out, bytes.data(), kept);
  out[kept] = 0;
  return static_cast<int32_t>(kept);
}
