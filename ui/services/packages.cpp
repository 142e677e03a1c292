/*
 * Writes exported printer settings as a folder of INI files, checks and deletes such folders, and
 * copies a default package's sections into preset and quality files. PkgMakePath picks and creates
 * the folder; PkgExport then fills it in a fixed order (header, lists, presets, qualities, list
 * file) and stops at the first step that fails. Member names are always derived from the main
 * file's name by PkgMemberPath, so the lists and the members agree without shared state. Whole
 * sections pass through one buffer that the next read overwrites. PkgDelete goes the other way,
 * from the list file back to the folder.
 */
#include "ui/services/packages.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/driver_paths.h"
#include "ui/services/file_helpers.h"
#include "ui/services/shared_root.h"

namespace {

constexpr const WCHAR* kHeaderSection = u"ScenarioInstallData";
constexpr int kFreeSizeSlots = 10;
// The sections of the default package copied at set-up are read with this
// many characters at most.
constexpr DWORD kDefaultSectionChars = 30720;
// One base-36 digit numbers the members, so a package holds at most 36 presets and 36 quality
// sets; a longer list makes the export fail in PkgMemberPath.
constexpr int kMemberDigits = 36;

// The value must be below 36; 9 gives "9", 10 gives "A" and 35 gives "Z".
WCHAR DigitOf(uint32_t d) { return static_cast<WCHAR>(d < 10 ? u'0' + d : u'A' + (d - 10)); }

// Both letter cases count as digits, and -1 marks any other character, which IsPackageName relies
// on.
int ValueOf(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

// The position just after the last backslash (0 without one).
size_t NameStart(const WCHAR* path, size_t length) {
  size_t at = length;
  while (at > 0 && path[at - 1] != u'\\') --at;
  return at;
}

// A section name as every INI call of the library sees it; false when it is
// longer than a section name may be.
bool SectionName(WCHAR (&out)[kIniSectionMaxChars + 1], const WCHAR* a, const WCHAR* b = nullptr) {
  if (!StrCopyW(out, kIniSectionMaxChars + 1, a)) return false;
  if (b != nullptr && !StrCatW(out, kIniSectionMaxChars + 1, b)) return false;
  IniNormalizeSection(out);
  return true;
}

// Reads a whole section into buffer. The characters read (0: empty or
// missing), or -1 when it does not fit capacity.
int ReadSection(const WCHAR* section, const WCHAR* file, WCHAR* buffer, DWORD capacity) {
  WCHAR name[kIniSectionMaxChars + 1];
  if (!SectionName(name, section)) return -1;
  buffer[0] = 0;
  const DWORD read = GetPrivateProfileSectionW(name, buffer, capacity, file);
  // The profile call reports a cut section by returning capacity - 2. A section of exactly that
  // length looks the same and is refused too, so with 32767 characters the longest one accepted is
  // 32764.
  if (read >= capacity - 2) return -1;
  return static_cast<int>(read);
}

// The profile call replaces the section's whole content, so single keys meant to stay in it have
// to be written afterwards.
bool WriteSection(const WCHAR* section, const WCHAR* entries, const WCHAR* file) {
  WCHAR name[kIniSectionMaxChars + 1];
  return SectionName(name, section) && WritePrivateProfileSectionW(name, entries, file) != FALSE;
}

// Moves a section whole from one file to another under a (possibly other)
// name. 0 when it is missing, empty, too long or cannot be written.
bool CopySection(const WCHAR* from, const WCHAR* source, const WCHAR* to, const WCHAR* target, WCHAR* buffer) {
  const int read = ReadSection(from, source, buffer, kPkgSectionChars);
  return read > 0 && WriteSection(to, buffer, target);
}

bool WriteNumber(const WCHAR* file, const WCHAR* section, const WCHAR* key, uint32_t value) {
  return IniWriteInt(file, section, static_cast<int32_t>(value), key) != 0;
}

// The list path under key in the printer section of the settings INI, when
// loading would accept it.
bool ReadListPath(SettingsInstance* inst, const WCHAR* key, WCHAR (&path)[MAX_PATH]) {
  path[0] = 0;
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (ini == nullptr || ini[0] == 0 || section == nullptr || section[0] == 0) return false;
  IniReadString(section, key, u"", path, MAX_PATH, ini);
  // The path stays in the buffer even when it is refused, so callers may use it only after a true
  // result.
  return ListIsSafeSettingPath(path) != 0;
}

void ReadListValue(SettingsInstance* inst, const WCHAR* key, WCHAR* out, DWORD size) {
  out[0] = 0;
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (ini == nullptr || ini[0] == 0 || section == nullptr || section[0] == 0) return;
  IniReadString(section, key, u"", out, size, ini);
}

bool Language(SettingsInstance* inst, WCHAR (&out)[kIniSectionMaxChars + 1]) {
  const WCHAR* code = InstGetLanguageSection(inst);
  return code != nullptr && code[0] != 0 && StrCopyW(out, kIniSectionMaxChars + 1, code);
}

// The file-name part of a package member ("YSSRB7X0.ysd").
const WCHAR* FileName(const WCHAR* path) { return path + NameStart(path, StrLenW(path, MAX_PATH)); }

// Checks the shape "Y", six base-36 digits, one more character, "." and a three-character
// extension. The character at index 7 and the extension are left to the caller: PkgMemberPath
// replaces both, PkgIsPackageMainFile tests them. Capping the length at 16 is enough to tell 12
// from anything longer.
bool IsPackageName(const WCHAR* name) {
  if (StrLenW(name, 16) != 12 || (name[0] != u'Y' && name[0] != u'y') || name[8] != u'.') return false;
  for (int i = 1; i <= 6; ++i)
    if (ValueOf(name[i]) < 0) return false;
  return true;
}

}  // namespace

uint32_t PkgTimeCount(const SYSTEMTIME& time) {
  // 744 is 31 days of 24 hours and 8928 is twelve such months. The subtracted number is 1970 *
  // 8928 + 744 + 24, which makes the first hour of 1970 zero; 1 February 1970 gives 744 hours.
  // Short months leave gaps in the count, but a later time does not get a smaller count until 32
  // bits overflow.
  const uint32_t hours = static_cast<uint32_t>(time.wMonth) * 744u + static_cast<uint32_t>(time.wYear) * 8928u +
                         static_cast<uint32_t>(time.wDay) * 24u + time.wHour - 17588928u;
  return (hours * 60u + time.wMinute) * 60u + time.wSecond;
}

void PkgBase36(uint32_t value, WCHAR* out) {
  if (out == nullptr) return;
  // Filled from the right, the lowest digit first: 37 gives "000011". What remains above six
  // digits is dropped.
  for (int i = 5; i >= 0; --i) {
    out[i] = DigitOf(value % 36u);
    value /= 36u;
  }
  out[6] = 0;
}

// Only "Z" carries to the left, as in "00000Z" to "000010"; "9" steps to "A" because the two are
// not neighbours in the character set. Other characters are simply raised by one, so the caller
// must have checked that these are digits.
void PkgIncrementName(WCHAR* digits) {
  if (digits == nullptr) return;
  for (int i = 5; i >= 0; --i) {
    WCHAR& c = digits[i];
    if (c == u'9') {
      c = u'A';
      return;
    }
    if (c == u'Z' || c == u'z') {
      c = u'0';
      continue;
    }
    ++c;
    return;
  }
}

// The mirror of PkgIncrementName: "000010" becomes "00000Z", and "A" steps down to "9". Lower-case
// letters keep their case, except that "a" becomes "9".
void DecrementBase36Name(WCHAR* digits) {
  if (digits == nullptr) return;
  for (int i = 5; i >= 0; --i) {
    WCHAR& c = digits[i];
    if (c == u'A' || c == u'a') {
      c = u'9';
      return;
    }
    if (c == u'0') {
      c = u'Z';
      continue;
    }
    --c;
    return;
  }
}

int PkgMakePath(const WCHAR* userFile, WCHAR* out, SettingsInstance* inst) {
  if (userFile == nullptr || out == nullptr) return 0;
  const size_t length = StrLenW(userFile, MAX_PATH);
  if (length >= MAX_PATH) return 0;
  const size_t start = NameStart(userFile, length);
  // After the scan, end is the position just behind the last dot of the file name, so end - 1 -
  // start is the stem's length. For "C:\a\b.c" start is 5 and end 7, which leaves the one
  // character "b". A dot in a folder name does not count, because the scan stops at start.
  size_t end = length;
  while (end > start && userFile[end - 1] != u'.') --end;
  if (end == start) end = length + 1;  // no extension: the whole name
  WCHAR stem[MAX_PATH] = {};
  size_t stemLength = end - 1 - start;
  for (size_t i = 0; i < stemLength; ++i) stem[i] = userFile[start + i];

  WCHAR root[MAX_PATH];
  const int rootLength = PathGetSharedRoot(inst, root, MAX_PATH);
  if (rootLength <= 0) return 0;
  // The fixed parts ("\zelt\", 14 digits, "\" and the 12-character name)
  // take 33 characters; with the terminator the path keeps to 260.
  const int room = MAX_PATH - 34 - rootLength;
  if (room < 0) return 0;
  if (stemLength > static_cast<size_t>(room)) stemLength = static_cast<size_t>(room);
  stem[stemLength] = 0;

  SYSTEMTIME now{};
  // The clock is read once, so the folder's time stamp and the digits of the file name describe
  // the same second.
  GetLocalTime(&now);
  WCHAR zelt[MAX_PATH], folder[MAX_PATH];
  StrFormatW(zelt, MAX_PATH, u"%s\\zelt", root);
  StrFormatW(folder, MAX_PATH, u"%s\\%04d%02d%02d%02d%02d%02d%s", zelt, now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, stem);
  int created = PathCreateSharedRootForInstance(inst);
  // Each folder needs its parent, so the first failure skips the rest; the path is still formed
  // below for the caller.
  if (created) created = PathCreateFolder(zelt);
  if (created) created = PathCreateFolder(folder);

  for (int i = 0; i < MAX_PATH; ++i) out[i] = 0;
  WCHAR digits[7];
  // Six digits hold 2176782336 values, which the count passes during 2037. From then on the digits
  // start over, while the folder name still carries the full date.
  PkgBase36(PkgTimeCount(now), digits);
  StrFormatW(out, MAX_PATH, u"%s\\Y%s1.ysb", folder, digits);
  return created;
}

int PkgMemberPath(const WCHAR* mainFile, int index, int quality, WCHAR* out) {
  if (mainFile == nullptr || out == nullptr || index < 0 || index >= kMemberDigits) return 0;
  if (!StrCopyW(out, MAX_PATH, mainFile)) return 0;
  const size_t length = StrLenW(out, MAX_PATH);
  // For a main file "Y00000Z1.ysb", preset 0 becomes "Y00000Z0.ysd" and quality set 10 becomes
  // "Y000010A.ysq". The increment covers the six digits only and never carries into or out of the
  // member digit. The name is known to have 12 characters, so the new extension fits exactly over
  // the old one.
  WCHAR* name = out + NameStart(out, length);
  if (!IsPackageName(name)) return 0;
  name[7] = DigitOf(static_cast<uint32_t>(index));
  if (quality) PkgIncrementName(name + 1);
  StrCopyW(name + 9, 4, quality ? u"ysq" : u"ysd");
  return 1;
}

// "C:\v1.2\job" gives "C:\v1.2\job.lst", since the dot of the folder is not taken for an
// extension. PkgWriteListFile and PkgDelete both come here, so the same user file leads them to
// the same list.
int PkgListFilePath(const WCHAR* userFile, WCHAR* out, int capacity) {
  if (userFile == nullptr || out == nullptr || capacity <= 0) return 0;
  if (!StrCopyW(out, static_cast<size_t>(capacity), userFile)) return 0;
  const size_t length = StrLenW(out, static_cast<size_t>(capacity));
  const size_t start = NameStart(out, length);
  size_t dot = length;
  while (dot > start && out[dot - 1] != u'.') --dot;
  if (dot == start) return StrCatW(out, static_cast<size_t>(capacity), u".lst");
  out[dot] = 0;
  return StrCatW(out, static_cast<size_t>(capacity), u"lst");
}

// A missing instance, model description or driver section is written as an empty value. The
// results of the writes are not looked at, so a caller cannot learn from this return value whether
// the file was writable.
int PkgWriteHeader(const WCHAR* file, SettingsInstance* inst) {
  const WCHAR* version = inst != nullptr && inst->model != nullptr ? inst->model->modelDescVersion : nullptr;
  IniWriteString(kHeaderSection, u"DriverType", u"ZELT", file);
  IniWriteString(kHeaderSection, u"YstFileOSVersion", u"1", file);
  IniWriteString(kHeaderSection, u"DriverVersion", version != nullptr ? version : u"", file);
  const WCHAR* section = inst != nullptr ? IniGetDriverSection(inst) : nullptr;
  IniWriteString(kHeaderSection, u"DrvInst", section != nullptr ? section : u"", file);
  return 1;
}

// Expects the main file's name to be a package name already. The first failure ends the work and
// leaves what was written so far, so the caller has to discard the package.
int PkgWriteLists(const WCHAR* mainFile, WCHAR* buffer, const WCHAR* userFile, SettingsInstance* inst) {
  WCHAR language[kIniSectionMaxChars + 1];
  if (mainFile == nullptr || buffer == nullptr || !Language(inst, language)) return 0;
  const WCHAR* iniPath = PathGetSettingsIni(inst);
  WCHAR ini[MAX_PATH];
  if (iniPath == nullptr || iniPath[0] == 0 || !StrCopyW(ini, MAX_PATH, iniPath)) return 0;

  bool ok = true;
  const uint32_t counts[2] = {ListGetPresetRows(inst), ListGetQualityRows(inst)};
  static constexpr const WCHAR* kCountKeys[2] = {u"NumDeficonfiles", u"NumDefqualityfiles"};
  static constexpr const WCHAR* kEntryKeys[2] = {u"Deficonfiles%u", u"Defqualityfiles%u"};
  // The kind serves both as index into the tables and as the quality flag of PkgMemberPath: 0 for
  // presets, 1 for quality sets.
  for (int kind = 0; kind < 2; ++kind) {
    ok = ok && WriteNumber(mainFile, language, kCountKeys[kind], counts[kind]);
    for (uint32_t i = 0; ok && i < counts[kind]; ++i) {
      WCHAR member[MAX_PATH], key[32], value[MAX_PATH];
      ok = PkgMemberPath(mainFile, static_cast<int>(i), kind, member) != 0;
      // Keys count from 1 but member digits from 0, so "Deficonfiles1" names the member with digit
      // 0. The value is "%sysdir%" directly followed by the bare file name, unlike the full paths
      // in the list file.
      StrFormatW(key, 32, kEntryKeys[kind], i + 1);
      ok = ok && StrFormatW(value, MAX_PATH, u"%%sysdir%%%s", FileName(member)) > 0 &&
           IniWriteString(language, key, value, mainFile) != 0;
    }
  }
  if (!ok) return 0;
  SetFileWriteHeader(mainFile, nullptr, inst, language, 0);
  if (!SetFileTransferItemRange(mainFile, kSetFileWrite | kSetFileModel, inst, language, 10001, 10434)) return 0;
  if (!SetFileTransferItemRange(mainFile, kSetFileWrite | kSetFileModel, inst, language, 1453, 1543)) return 0;

  if (!WriteNumber(mainFile, language, u"FreeSizeCount", kFreeSizeSlots)) return 0;
  // All ten slots must have a non-empty section in the settings INI; a single missing one fails
  // the export. The stamp sections below are held to the same rule, but their number comes from
  // the list.
  for (int slot = 0; slot < kFreeSizeSlots; ++slot) {
    WCHAR section[kIniSectionMaxChars + 1];
    ListFormatFreeSizeSection(section, kIniSectionMaxChars + 1, slot, inst);
    if (section[0] == 0 || !CopySection(section, ini, section, mainFile, buffer)) return 0;
  }
  const uint32_t stamps = ListGetStampRows(inst);
  if (!WriteNumber(mainFile, language, u"StampCount", stamps)) return 0;
  for (uint32_t n = 0; n < stamps; ++n) {
    WCHAR section[kIniSectionMaxChars + 1];
    ListFormatStampSection(section, kIniSectionMaxChars + 1, static_cast<int>(n), inst);
    if (section[0] == 0 || !CopySection(section, ini, section, mainFile, buffer)) return 0;
  }
  PkgWriteHeader(mainFile, inst);
  // Ties the main file back to the user's file, as "DefaultYst" in the list file ties the other
  // direction.
  return IniWriteString(kHeaderSection, u"DefaultYstName", userFile, mainFile) != 0 ? 1 : 0;
}

int PkgWritePresets(WCHAR* mainFile, WCHAR* buffer, SettingsInstance* inst) {
  WCHAR language[kIniSectionMaxChars + 1];
  if (mainFile == nullptr || buffer == nullptr || !Language(inst, language)) return 0;
  const uint32_t count = ListGetPresetRows(inst);
  for (uint32_t i = 0; i < count; ++i) {
    WCHAR member[MAX_PATH], key[40], path[MAX_PATH];
    if (!PkgMemberPath(mainFile, static_cast<int>(i), 0, member)) return 0;
    ListFormatPresetKey(key, 40, i, 0);
    // The section copy has to come before "setname" and "setcomment": it replaces the whole
    // language section of the member and would wipe them out. A preset file without that section
    // fails the export.
    if (!ReadListPath(inst, key, path) || !CopySection(language, path, language, member, buffer)) return 0;
    WCHAR text[MAX_PATH];
    // The last argument picks the value that belongs to the row: 0 was the path, 1 is the name and
    // 2 the comment. A missing value is written as an empty one.
    ListFormatPresetKey(key, 40, i, 1);
    ReadListValue(inst, key, text, MAX_PATH);
    if (!IniWriteString(language, u"setname", text, member)) return 0;
    ListFormatPresetKey(key, 40, i, 2);
    ReadListValue(inst, key, text, MAX_PATH);
    if (!IniWriteString(language, u"setcomment", text, member)) return 0;
    // These two sections are optional, so an empty read (0) is passed over. One too long for the
    // buffer (-1) fails the export instead of being left out silently.
    for (const WCHAR* extra : {u"condition", u"disable"}) {
      const int read = ReadSection(extra, path, buffer, kPkgSectionChars);
      if (read < 0 || (read > 0 && !WriteSection(extra, buffer, member))) return 0;
    }
    PkgWriteHeader(member, inst);
  }
  return 1;
}

int PkgWriteQualities(WCHAR* mainFile, WCHAR* buffer, SettingsInstance* inst) {
  WCHAR language[kIniSectionMaxChars + 1];
  if (mainFile == nullptr || buffer == nullptr || !Language(inst, language)) return 0;
  const uint32_t count = ListGetQualityRows(inst);
  for (uint32_t i = 0; i < count; ++i) {
    WCHAR member[MAX_PATH], key[40], path[MAX_PATH];
    if (!PkgMemberPath(mainFile, static_cast<int>(i), 1, member)) return 0;
    ListFormatQualityKey(key, 40, static_cast<int>(i));
    // As with the presets, the section is copied first and "qualityname" added after it, since the
    // copy replaces the section.
    if (!ReadListPath(inst, key, path) || !CopySection(language, path, language, member, buffer)) return 0;
    // The display name lies under the path's key with "Name" appended.
    WCHAR nameKey[48], name[MAX_PATH];
    StrFormatW(nameKey, 48, u"%sName", key);
    ReadListValue(inst, nameKey, name, MAX_PATH);
    if (!IniWriteString(language, u"qualityname", name, member)) return 0;
    PkgWriteHeader(member, inst);
  }
  return 1;
}

int PkgWriteListFile(const WCHAR* mainFile, const WCHAR* userFile, SettingsInstance* inst) {
  WCHAR list[MAX_PATH];
  if (mainFile == nullptr || !PkgListFilePath(userFile, list, MAX_PATH)) return 0;
  // A new export replaces the old list whole.
  if (PathFileExists(list)) PathDeleteFile(list);
  if (!IniWriteString(kHeaderSection, u"VARKOZELTDriverFileList", u"1", list)) return 0;
  if (!IniWriteString(kHeaderSection, u"DefaultYst", mainFile, list)) return 0;
  // The number runs on across both kinds: two presets and one quality set give "OtherFiles1" to
  // "OtherFiles3", the last being the quality set.
  uint32_t n = 0;
  const uint32_t counts[2] = {ListGetPresetRows(inst), ListGetQualityRows(inst)};
  for (int kind = 0; kind < 2; ++kind) {
    for (uint32_t i = 0; i < counts[kind]; ++i) {
      WCHAR member[MAX_PATH], key[32];
      if (!PkgMemberPath(mainFile, static_cast<int>(i), kind, member)) return 0;
      StrFormatW(key, 32, u"OtherFiles%u", ++n);
      if (!IniWriteString(kHeaderSection, key, member, list)) return 0;
    }
  }
  PkgWriteHeader(list, inst);
  return 1;
}

int PkgExport(const WCHAR* userFile, WCHAR* mainFile, SettingsInstance* inst) {
  // 65534 bytes, shared by the steps below in turn. None of them may expect content from the step
  // before.
  auto* buffer = static_cast<WCHAR*>(MemAllocZeroed(kPkgSectionChars * sizeof(WCHAR)));
  // Without the buffer no member can be written: the export fails, so that
  // the dialog removes the package instead of keeping one without members.
  if (buffer == nullptr) return 0;
  int result = PkgWriteHeader(userFile, inst);
  if (result) result = PkgWriteLists(mainFile, buffer, userFile, inst);
  if (result) result = PkgWritePresets(mainFile, buffer, inst);
  // The feature modules are told after the presets are written and before the quality members
  // exist. A failed step sends no further event.
  if (result && LockIsAnyActive(inst)) UcfSendEvent(inst, kUcfEventPackagePresets, mainFile);
  if (result) result = PkgWriteQualities(mainFile, buffer, inst);
  if (result && LockIsAnyActive(inst)) UcfSendEvent(inst, kUcfEventPackageQualities, mainFile);
  if (result) result = PkgWriteListFile(mainFile, userFile, inst);
  MemFree(buffer);
  return result;
}

int PkgDeleteFolder(const WCHAR* filePath) {
  if (filePath == nullptr) return 0;
  WCHAR folder[MAX_PATH], pattern[MAX_PATH];
  if (!StrCopyW(folder, MAX_PATH, filePath)) return 0;
  const size_t start = NameStart(folder, StrLenW(folder, MAX_PATH));
  // Without a folder part before the last backslash there is nothing to delete, and cutting at
  // start - 1 would leave an empty name.
  if (start < 2) return 0;
  folder[start - 1] = 0;
  if (StrFormatW(pattern, MAX_PATH, u"%s\\*.*", folder) <= 0) return 0;
  if (!PathDeleteMatching(pattern)) return 0;
  // Windows removes empty folders only, so a subfolder or a file that could not be deleted makes
  // this return 0.
  return RemoveDirectoryW(folder) ? 1 : 0;
}

// Guards the deletion in PkgDelete, so it has to accept exactly the paths that PkgMakePath can
// form. A change to the folder or file name there must be repeated here, or packages are left
// behind.
int PkgIsPackageMainFile(const WCHAR* mainFile, SettingsInstance* inst) {
  WCHAR root[MAX_PATH], prefix[MAX_PATH];
  if (mainFile == nullptr || PathGetSharedRoot(inst, root, MAX_PATH) <= 0) return 0;
  if (StrFormatW(prefix, MAX_PATH, u"%s\\zelt\\", root) <= 0) return 0;
  const size_t prefixLength = StrLenW(prefix, MAX_PATH);
  const size_t length = StrLenW(mainFile, MAX_PATH);
  if (length >= MAX_PATH || length <= prefixLength) return 0;
  WCHAR head[MAX_PATH];
  // The path is longer than the prefix, so the copy is cut on purpose to the prefix's length. The
  // comparison relies on the cut text being left in head, and it ignores case.
  StrCopyW(head, prefixLength + 1, mainFile);
  if (!StrEqualIW(head, prefix)) return 0;
  const WCHAR* folder = mainFile + prefixLength;
  const WCHAR* name = nullptr;
  // Exactly one backslash may follow the prefix, the one between package folder and file. Slashes
  // are refused because Windows takes them as separators too, and colons because they can
  // introduce a stream name.
  for (const WCHAR* p = folder; *p != 0; ++p) {
    if (*p == u'/' || *p == u':') return 0;
    if (*p == u'\\') {
      if (name != nullptr) return 0;  // deeper than one folder
      name = p + 1;
    }
  }
  // Fifteen is the 14 digits and the backslash, the case of an empty stem; whatever stands between
  // the digits and the backslash is the stem and is not checked.
  if (name == nullptr || name - folder < 15) return 0;
  for (int i = 0; i < 14; ++i)
    if (folder[i] < u'0' || folder[i] > u'9') return 0;
  if (!IsPackageName(name) || name[7] != u'1' || !StrEqualIW(name + 8, u".ysb")) return 0;
  return 1;
}

int PkgDelete(const WCHAR* userFile, SettingsInstance* inst) {
  auto* work = static_cast<WCHAR*>(MemAllocZeroed(2 * MAX_PATH * sizeof(WCHAR)));
  if (work == nullptr) return 0;
  // One allocation holds two paths of MAX_PATH characters, the list file first and the main file
  // behind it.
  WCHAR* list = work;
  WCHAR* main = work + MAX_PATH;
  if (PkgListFilePath(userFile, list, MAX_PATH) && PathFileExists(list)) {
    // The main file's path is known from the list file alone, so it is read before the list is
    // deleted. The list goes even when the path is refused or the folder could not be removed.
    IniReadString(kHeaderSection, u"DefaultYst", u"", main, MAX_PATH, list);
    // The list file lies beside the user's file, where others may write:
    // only a folder shaped as this driver's package folder is deleted.
    if (PkgIsPackageMainFile(main, inst)) PkgDeleteFolder(main);
    PathDeleteFile(list);
  }
  MemFree(work);
  return 1;
}

namespace {

// Resolves an entry of the default package into path; false when it is
// missing or does not resolve.
bool ReadEntry(const WCHAR* section, const WCHAR* format, uint32_t n, const WCHAR* package, bool source,
               SettingsInstance* inst, WCHAR (&path)[MAX_PATH]) {
  WCHAR key[32];
  StrFormatW(key, 32, format, n);
  path[0] = 0;
  IniReadString(section, key, u"", path, MAX_PATH, package);
  if (path[0] == 0) return false;
  // Source files are looked up as driver files, while targets go through the file reference
  // resolver, because they name the installed files to be written.
  if (source) {
    PathMakeDriverFileAbsolute(path, MAX_PATH, inst);
    return path[0] != 0;
  }
  return PathResolveFileRef(path, MAX_PATH, inst) != 0;
}

void CopyDefaultKind(const WCHAR* language, const WCHAR* package, const WCHAR* countKey, const WCHAR* format,
                     bool allSections, WCHAR* buffer, SettingsInstance* inst) {
  WCHAR source[MAX_PATH];
  // Entry 0 names the source file with the shipped sections; entries 1 to count are the targets.
  // Without a source there is nothing to copy.
  if (!ReadEntry(language, format, 0, package, true, inst, source)) return;
  const uint32_t count = IniReadInt(language, countKey, 0, package);
  for (uint32_t i = 1; i <= count; ++i) {
    WCHAR target[MAX_PATH];
    // A missing or unresolvable entry is skipped, so a gap in the numbering does not keep later
    // files from being filled.
    if (!ReadEntry(language, format, i, package, false, inst, target)) continue;
    const WCHAR* name = FileName(target);
    const WCHAR* const all[] = {u"condition", u"disable", language};
    const WCHAR* const languageOnly[] = {language};
    const WCHAR* const* names = allSections ? all : languageOnly;
    const int n = allSections ? 3 : 1;
    for (int k = 0; k < n; ++k) {
      WCHAR section[kIniSectionMaxChars + 1];
      // In the source the target's file name is part of the section name: "conditionY00000A0.ysd"
      // there becomes plain "condition" in the file Y00000A0.ysd. One source file can so serve
      // many targets.
      if (!SectionName(section, names[k], name)) continue;
      // A section that does not fit is not written cut.
      const int read = ReadSection(section, source, buffer, kDefaultSectionChars);
      if (read > 0) WriteSection(names[k], buffer, target);
    }
  }
}

}  // namespace

// Follows a chain: the model-info INI names the default package under the current language, and
// the package names its sources and targets. A break in the chain ends the work quietly with 1,
// since a missing default package is not treated as an error.
int PkgCopyDefaultSections(SettingsInstance* inst) {
  auto* buffer = static_cast<WCHAR*>(MemAllocZeroed(kPkgSectionChars * sizeof(WCHAR)));
  if (buffer == nullptr) return 0;
  WCHAR language[kIniSectionMaxChars + 1];
  const WCHAR* info = PathGetModelInfoIni(inst);
  WCHAR modelInfo[MAX_PATH], package[MAX_PATH];
  // Only a path with a drive letter passes; a network path starting with two backslashes is left
  // alone.
  if (info != nullptr && info[0] != 0 && info[1] == u':' && StrCopyW(modelInfo, MAX_PATH, info) &&
      Language(inst, language)) {
    package[0] = 0;
    IniReadString(language, u"DefaultYst", u"", package, MAX_PATH, modelInfo);
    if (package[0] != 0) PathMakeDriverFileAbsolute(package, MAX_PATH, inst);
    if (package[0] != 0) {
      CopyDefaultKind(language, package, u"NumDeficonfiles", u"Deficonfiles%u", true, buffer, inst);
      CopyDefaultKind(language, package, u"NumDefqualityfiles", u"Defqualityfiles%u", false, buffer, inst);
    }
  }
  MemFree(buffer);
  return 1;
}
