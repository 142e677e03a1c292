/*
 * Creates and secures the shared settings root of an instance, then prints the resulting state and
 * the user's lists. The root's owner and access list are decoded from the raw bytes of its
 * security descriptor, with offsets checked against the buffer before entries are read. Preset,
 * quality and stamp lines take their text from the settings INI through Value, while the free
 * sizes come from the instance's state, which has to be loaded first.
 */
#include "tools/zelt-host/setup/show_shared_root.h"

#include <string>
#include <vector>

#include "platform/security.h"
#include "platform/files.h"
#include "platform/host.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

namespace {

// Reads four bytes, lowest first; the caller makes sure that they lie within b. The top byte is
// widened before the shift so that a value such as 0xE0010000 does not overflow a signed int.
uint32_t Dword(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// "S-1-5-32-544" of the SID at at; "?" when it does not lie within b.
std::string SidText(const std::vector<uint8_t>& b, size_t at) {
  // A SID is eight bytes followed by four for each sub-authority, whose number is in its second
  // byte: two of them need 16 bytes. The first test makes that second byte readable for the second
  // test.
  if (at + 8 > b.size() || at + 8 + 4 * static_cast<size_t>(b[at + 1]) > b.size()) return "?";
  uint64_t authority = 0;
  // The authority is stored highest byte first, unlike the sub-authorities: 00 00 00 00 00 05
  // gives 5.
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | b[at + i];
  std::string text = "S-" + std::to_string(b[at]) + "-" + std::to_string(authority);
  for (int i = 0; i < b[at + 1]; ++i) text += "-" + std::to_string(Dword(b, at + 8 + 4 * static_cast<size_t>(i)));
  return text;
}

void PrintSecurity(const WCHAR* root, FILE* out) {
  const DWORD which = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  // Called with no room just to learn the size; needed stays 0 if no size is given, and the test
  // below then refuses it.
  GetFileSecurityW(root, which, nullptr, 0, &needed);
  std::vector<uint8_t> b(needed);
  // The descriptor's fixed header takes 20 bytes, and the offsets read below lie within it.
  if (needed < 20 || !GetFileSecurityW(root, which, b.data(), needed, &needed)) {
    std::fprintf(out, "security: not readable\n");
    return;
  }
  // Both are offsets from the start of the descriptor, with zero meaning that the part is absent.
  const uint32_t owner = Dword(b, 4), dacl = Dword(b, 16);
  std::fprintf(out, "owner: %s\n", owner != 0 ? SidText(b, owner).c_str() : "none");
  if (dacl == 0 || dacl + 8 > b.size()) {
    std::fprintf(out, "access list: none\n");
    return;
  }
  const unsigned count = b[dacl + 4] | (b[dacl + 5] << 8);
  std::fprintf(out, "access list: revision %u, %u entr%s\n", b[dacl], count, count == 1 ? "y" : "ies");
  size_t at = dacl + 8;
  // The entry count comes from the data, so the loop also stops when no full entry header and mask
  // are left in the buffer.
  for (unsigned i = 0; i < count && at + 8 <= b.size(); ++i) {
    const unsigned size = b[at + 2] | (b[at + 3] << 8);
    // An entry holds its type, flags, two-byte size, mask at 4 and SID at 8. One for S-1-1-0 takes
    // 8 + 12 = 20 bytes, so the next starts 20 further on.
    std::fprintf(out, "  %s %s flags 0x%02X mask 0x%08X\n", b[at] == 0 ? "allow" : "deny", SidText(b, at + 8).c_str(),
                 b[at + 1], Dword(b, at + 4));
    // A size of zero would leave the position where it is and print the same entry again until the
    // count ran out.
    if (size == 0) break;
    at += size;
  }
}

std::string Text(const WCHAR* text) { return HostToUtf8(text != nullptr ? text : u""); }

// The printer section's value of key in the settings INI.
std::string Value(SettingsInstance* inst, const std::u16string& section, const std::u16string& key) {
  WCHAR buffer[1025] = {};
  const WCHAR* ini = PathGetSettingsIni(inst);
  // Without an INI path the buffer stays empty, and the list line is still printed with an empty
  // value.
  if (ini != nullptr && ini[0] != 0) IniReadString(section.c_str(), key.c_str(), u"", buffer, 1025, ini);
  return Text(buffer);
}

}  // namespace

int HostShowSharedRoot(SettingsInstance* inst, FILE* out) {
  WCHAR root[MAX_PATH] = {};
  if (inst == nullptr || PathGetSharedRoot(inst, root, MAX_PATH) <= 0) {
    std::fprintf(out, "shared root: unknown\n");
    return 1;
  }
  // Creation comes before securing, and both come before the attributes and security are read, so
  // the output describes the finished root.
  const int created = PathCreateSharedRootForInstance(inst);
  PathSecureSharedRoot(inst);
  std::fprintf(out, "shared root: %s (%s)\n", Text(root).c_str(), created ? "in place" : "not created");
  const DWORD a = GetFileAttributesW(root);
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass for a hidden folder without the extra
  // tests.
  std::fprintf(out, "attributes: 0x%08X%s%s\n", a, (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? " folder" : "",
               (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN)) ? " hidden" : "");
  PrintSecurity(root, out);

  const WCHAR* printerSection = IniGetPrinterSectionCached(inst);
  const std::u16string section = printerSection != nullptr ? printerSection : u"";
  std::fprintf(out, "settings INI: %s\n", Text(PathGetSettingsIni(inst)).c_str());
  const uint32_t presets = ListGetPresetCount(inst);
  std::fprintf(out, "presets: %u\n", presets);
  // The line above gives the full count, while at most 16 entries are listed.
  for (uint32_t i = 0; i < presets && i < 16; ++i) {
    WCHAR key[48], name[48];
    // The last argument selects the key: 0 for the entry's path, such as PresetList0, and 1 for
    // the one holding its name.
    ListFormatPresetKey(key, 48, i, 0);
    ListFormatPresetKey(name, 48, i, 1);
    std::fprintf(out, "  %s \"%s\" %s\n", Text(key).c_str(), Value(inst, section, name).c_str(),
                 Value(inst, section, key).c_str());
  }
  const uint32_t qualities = ListGetQualityCount(inst);
  std::fprintf(out, "quality sets: %u\n", qualities);
  for (uint32_t i = 0; i < qualities && i < 64; ++i) {
    WCHAR key[kQualityKeyChars], name[kQualityKeyChars];
    ListFormatQualityKeyUi(key, static_cast<int>(i), 0);
    ListFormatQualityKeyUi(name, static_cast<int>(i), 1);
    std::fprintf(out, "  %s \"%s\" %s\n", Text(key).c_str(), Value(inst, section, name).c_str(),
                 Value(inst, section, key).c_str());
  }
  const uint32_t stamps = ListGetStampCount(inst);
  std::fprintf(out, "stamps: %u\n", stamps);
  for (uint32_t i = 0; i < stamps && i < 64; ++i) {
    WCHAR stamp[kInstNameChars] = {};
    ListFormatStampSection(stamp, kInstNameChars, static_cast<int>(i), inst);
    // A stamp has a section of its own, so its name is looked up there and not in the printer's
    // section; the path shown is the settings INI itself.
    std::fprintf(out, "  %s \"%s\" %s\n", Text(stamp).c_str(), Value(inst, stamp, u"wdmWmCharName").c_str(),
                 Text(PathGetSettingsIni(inst)).c_str());
  }
  // Fills the slots in the instance's state that the loop below reads.
  ListLoadFreeSizes(inst);
  std::fprintf(out, "free sizes: %d\n", kFreeSizeUserSlots);
  // The number of slots is fixed, so unused ones are printed too.
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    WCHAR size[kInstNameChars] = {};
    ListFormatFreeSizeSection(size, kInstNameChars, i, inst);
    const FreeSizeSlot& slot = inst->state->freeSizeSlots[i];
    std::fprintf(out, "  %s \"%s\" %d x %d\n", Text(size).c_str(), slot.userName, slot.width, slot.length);
  }
  return 0;
}
