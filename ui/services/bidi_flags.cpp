// The take-over record of the device's default trays and "zeltbidi.ini".
#include "ui/services/bidi_flags.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/security.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"

namespace {

// The record lives in the INI for a printer not in server-client mode whose
// section holds the key.
bool RecordInIni(SettingsInstance* inst) { return InstGetServerClientMode(inst) != 1 && BidiIniHasExFlag(inst); }

// One source decides alone. An INI section that holds the key with value 0 means not taken over,
// even if printer data has the flag set.
bool RecordIsSet(SettingsInstance* inst) {
  return RecordInIni(inst) ? BidiIniExFlagIsSet(inst) != 0 : BidiPrinterExFlagIsSet(inst->printer, inst) != 0;
}

// SIDs made for one access list, freed at the end.
class SidHolder {
 public:
  // The access list holds its own copies of the SIDs, so freeing them here does not touch a list
  // already built.
  ~SidHolder() {
    for (PSID sid : sids_) FreeSid(sid);
  }
  // Only the first count of a and b are used; with count 1, b is ignored. A failed call records
  // nothing, so the destructor frees just the SIDs that were made.
  PSID Make(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a, DWORD b) {
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, count, a, b, 0, 0, 0, 0, 0, 0, &sid)) return nullptr;
    sids_.push_back(sid);
    return sid;
  }

 private:
  std::vector<PSID> sids_;
};

// The descriptor of "zeltbidi.ini": every user reads and writes its
// contents; Administrators and the local system have full control.
struct BidiIniDescriptor {
  SidHolder sids;
  std::vector<uint8_t> acl;
  // Holds a pointer into acl, not a copy. The struct must stay alive, and must not be copied or
  // have acl resized, until the file call that uses sd has returned.
  SECURITY_DESCRIPTOR sd{};
  bool Build() {
    PSID everyone = sids.Make(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0);
    PSID admins = sids.Make(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    PSID system = sids.Make(SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID, 0);
    // One test covers all three; if one is missing, the holder still frees the others.
    if (everyone == nullptr || admins == nullptr || system == nullptr) return false;
    // Room for three entries, each with 8 bytes of header and mask before the largest possible
    // SID: 8 + 3 * (8 + 68) = 236 bytes. Another entry needs a larger factor, or adding it fails.
    const DWORD size = static_cast<DWORD>(sizeof(ACL)) + 3 * (8 + SECURITY_MAX_SID_SIZE);
    acl.assign(size, 0);
    auto* list = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(list, size, ACL_REVISION)) return false;
    if (!AddAccessAllowedAceEx(list, ACL_REVISION, 0, GENERIC_READ | GENERIC_WRITE, everyone) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, 0, GENERIC_ALL, admins) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, 0, GENERIC_ALL, system))
      return false;
    // TRUE marks the list as present. Without it the descriptor would carry no access list, and
    // the entries above would have no effect.
    return InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE);
  }
};

}  // namespace

int BidiReadPrinterFunc(HANDLE printer, uint8_t* out, SettingsInstance*) {
  uint8_t value = 0;
  DWORD got = 0;
  // A value of another length counts as missing. out is written only on success, so a caller must
  // set its own default.
  if (!PrnReadData(printer, &value, 1, u"BidiFunc", &got) || got != 1) return 0;
  if (out != nullptr) *out = value;
  return 1;
}

int BidiReadPrinterExFlag(HANDLE printer, uint32_t* out, SettingsInstance*) {
  uint8_t bytes[4] = {};
  DWORD got = 0;
  // Fewer than four bytes fail as well, so a partly filled buffer never reaches the caller.
  if (!PrnReadData(printer, bytes, sizeof bytes, u"BidiExFlag", &got) || got != sizeof bytes) return 0;
  if (out != nullptr) std::memcpy(out, bytes, sizeof bytes);
  return 1;
}

int BidiWritePrinterExFlag(HANDLE printer, uint32_t value, SettingsInstance*) {
  uint8_t bytes[4];
  // Stored in the machine's byte order, which BidiReadPrinterExFlag reverses with the same copy: 1
  // becomes 01 00 00 00 on a little-endian system.
  std::memcpy(bytes, &value, sizeof bytes);
  return PrnWriteData(printer, bytes, sizeof bytes, u"BidiExFlag");
}

int BidiPrinterExFlagIsSet(HANDLE printer, SettingsInstance* inst) {
  uint32_t flag = 0;
  // Only bit 0 counts: 3 is set, 2 is not. The INI variant accepts any non-zero value.
  return BidiReadPrinterExFlag(printer, &flag, inst) && (flag & 1) != 0 ? 1 : 0;
}

int BidiIniHasExFlag(SettingsInstance* inst) {
  int value = 0;
  // 7 stands for "no key", so a stored 7 also reads as absent, while 0 counts as present and keeps
  // the record in the INI.
  return BidiIniReadInt(inst, u"BidiExFlag", 7, &value) && value != 7 ? 1 : 0;
}

int BidiIniExFlagIsSet(SettingsInstance* inst) {
  int value = 0;
  return BidiIniReadInt(inst, u"BidiExFlag", 0, &value) && value != 0 ? 1 : 0;
}

int BidiExFlagSet(SettingsInstance* inst) {
  // Without state the answer is "done", which makes the take-over stop early.
  if (inst == nullptr || inst->state == nullptr) return 1;
  if (RecordIsSet(inst)) return 1;
  // A caller who cannot change printer data takes no trays over.
  return BidiCanWritePrinterFlag(inst) ? 0 : 1;
}

void BidiSetExFlagDone(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  // Same test as in RecordIsSet, so the next read finds what is written here. A section without
  // the key sends the record to printer data.
  if (RecordInIni(inst)) {
    BidiWriteIniExFlag(inst, TRUE);
  } else {
    BidiWritePrinterExFlag(inst->printer, 1, inst);
  }
}

// Checks the record again on each call but does not write it, so several trays can be set in a row
// before BidiSetExFlagDone.
void BidiSetTrayUnlessDone(uint32_t target, uint16_t value, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || RecordIsSet(inst)) return;
  ItemSetValue(inst, target, value);
}

void BidiApplyDefaultTraysUi(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  // Nothing here sets the record. Until BidiSetExFlagDone runs, a later call copies the trays
  // again and overwrites the user's choice.
  if (BidiExFlagSet(inst) == 1 || ListHasBatchInstallFile(inst)) return;
  // The tray items take 16 bits, so higher bits are dropped: 0x00010003 gives 3.
  const auto low16 = [inst](uint32_t id) { return static_cast<uint16_t>(ItemGetValue(inst, id) & 0xFFFF); };
  BidiSetTrayUnlessDone(Item::zdmCoverInputTray, low16(Item::zdmCoverDefTray), inst);
  BidiSetTrayUnlessDone(Item::zdmBackCoverInputTray, low16(Item::zdmCoverDefTray), inst);
  BidiSetTrayUnlessDone(Item::zdmMPInputTray, low16(Item::zdmMPDefTray), inst);
  BidiSetTrayUnlessDone(Item::zdmReverseCoverInputTray, low16(Item::zdmReverseCoverDefTray), inst);
  // Copied at full width and without a further look at the record. This is also the one tray
  // written to the settings INI below.
  ItemSetValue(inst, Item::wdmChapterTray, ItemGetValue(inst, Item::zdmChapterDefTray1));
  const WCHAR* key = ItemKeyName(inst, Item::wdmChapterTray);
  if (key == nullptr || key[0] == 0) return;
  std::array<WCHAR, MAX_PATH> ini{};
  std::array<WCHAR, kInstNameChars> language{};
  const WCHAR* path = PathGetSettingsIni(inst);
  const WCHAR* code = IniCopyLanguageCode(inst);
  // The null tests come before the copies that read the pointers. Only a drive path such as
  // C:\x.ini passes; a \\server path has no colon at index 1 and ends the call with the item
  // already set.
  if (path == nullptr || code == nullptr || !StrCopyW(ini.data(), ini.size(), path) ||
      !StrCopyW(language.data(), language.size(), code) || ini[1] != u':')
    return;
  // The longest int, -2147483648, needs 11 characters and a terminator, so 16 are enough.
  std::array<WCHAR, 16> text{};
  StrFormatW(text.data(), text.size(), u"%d", static_cast<int>(ItemGetValue(inst, Item::wdmChapterTray)));
  IniWriteString(language.data(), key, text.data(), ini.data());
}

void BidiIniCreateSecured(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  std::array<WCHAR, MAX_PATH> path{};
  if (PathBuildSettingsFile(path.data(), MAX_PATH, kBidiIniName, inst) == nullptr || path[1] != u':') return;
  BidiIniDescriptor descriptor;
  if (!descriptor.Build()) return;
  // An existing file keeps its contents and gets only the new access list; CREATE_ALWAYS below
  // would empty it.
  if (GetFileAttributesW(path.data()) != INVALID_FILE_ATTRIBUTES) {
    SetFileSecurityW(path.data(), DACL_SECURITY_INFORMATION, &descriptor.sd);
    return;
  }
  // The system applies this descriptor only when it creates the file, hence the separate call for
  // an existing one.
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor.sd, FALSE};
  HANDLE file = CreateFileW(path.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // An array without a terminator, so sizeof gives exactly the 2 bytes to write.
  static constexpr char kLineEnd[2] = {'\r', '\n'};
  DWORD written = 0;
  WriteFile(file, kLineEnd, sizeof kLineEnd, &written, nullptr);
  CloseHandle(file);
}
