/*
 * Carries out a request to save or remove a setting file together with its package, and reports
 * the outcome on the given stream. HostPackageCommand checks the path and hands it to Save or
 * Delete. Both reach the package through its list file, an INI file whose ScenarioInstallData
 * section names the files, so Named feeds the member report of a save and the kept-or-deleted
 * report of a delete. INI contents arrive as blocks of null-ended strings, which Lines and
 * SectionCount walk.
 */
#include "tools/zelt-host/settings/show_package.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/packages.h"
#include "ui/services/shared_root.h"

namespace {

std::string U8(const std::u16string& s) { return HostToUtf8(s); }

// The "key=value" lines of a section.
std::vector<std::u16string> Lines(const WCHAR* section, const std::u16string& file) {
  std::vector<WCHAR> buffer(kPkgSectionChars);
  const DWORD n = GetPrivateProfileSectionW(section, buffer.data(), kPkgSectionChars, file.c_str());
  std::vector<std::u16string> lines;
  // An extra null closes the block, so an empty string means the end. For "a=1" and "b=2" the
  // offset goes 0, 4, 8 and the loop stops there; a missing or empty section gives no lines.
  for (DWORD at = 0; at < n && buffer[at] != 0;) {
    std::u16string line(buffer.data() + at);
    at += static_cast<DWORD>(line.size()) + 1;
    lines.push_back(line);
  }
  return lines;
}

int SectionCount(const std::u16string& file) {
  std::vector<WCHAR> names(kPkgSectionChars);
  const DWORD n = GetPrivateProfileSectionNamesW(names.data(), kPkgSectionChars, file.c_str());
  int count = 0;
  for (DWORD at = 0; at < n && names[at] != 0; ++count) at += static_cast<DWORD>(std::u16string(names.data() + at).size()) + 1;
  return count;
}

std::u16string ListFile(const std::u16string& user) {
  WCHAR list[MAX_PATH] = {};
  PkgListFilePath(user.c_str(), list, MAX_PATH);
  return list;
}

// The files the list names: DefaultYst, then OtherFiles1 onwards.
std::vector<std::u16string> Named(const std::u16string& list) {
  std::vector<std::u16string> files;
  for (const std::u16string& line : Lines(u"ScenarioInstallData", list)) {
    const size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    const std::u16string key = line.substr(0, eq);
    // rfind with position 0 matches only at the start of the key, so OtherFiles1 and OtherFiles12
    // both pass. The value is everything after the first equals sign, so a path may contain
    // further ones.
    if (key == u"DefaultYst" || key.rfind(u"OtherFiles", 0) == 0) files.push_back(line.substr(eq + 1));
  }
  return files;
}

// A package carries the ten free-size slots of the settings INI; a fresh
// host machine has none yet, so the slots are saved first where missing.
void EnsureFreeSizeSlots(SettingsInstance* inst) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini == nullptr || ini[0] == 0) return;
  const std::u16string settings = ini;
  for (int slot = 0; slot < 10; ++slot) {
    WCHAR section[64];
    ListFormatFreeSizeSection(section, 64, slot, inst);
    // A section without lines counts as missing. One that already has a line is left alone, so
    // sizes stored earlier are not overwritten.
    if (section[0] != 0 && Lines(section, settings).empty()) ListSaveFreeSize(inst, slot);
  }
}

int Save(SettingsInstance* inst, const std::u16string& user, FILE* out) {
  EnsureFreeSizeSlots(inst);
  const size_t cut = user.find_last_of(u'\\');
  // For C:\data\office.yst the cut is 7 and C:\data is created. For C:\office.yst it is 2, the
  // drive root, which needs no creating.
  if (cut != std::u16string::npos && cut > 2) PathCreateFolder(user.substr(0, cut).c_str());
  WCHAR main[MAX_PATH] = {};
  int ok = PkgMakePath(user.c_str(), main, inst);
  if (ok) ok = SetFileSave(inst->printer, main, kSetFileLanguage, inst) ? 1 : 0;
  // Each step runs only if the one before succeeded: the export takes the main file just saved
  // under the path PkgMakePath filled in.
  if (ok) ok = PkgExport(user.c_str(), main, inst);
  if (!ok) PkgDeleteFolder(main);
  // The user's own file is written even when the package failed, so its result is always printed;
  // returning 0 takes both.
  const int saved = SetFileSave(inst->printer, user.c_str(), 0, inst);
  std::fprintf(out, "setting file %s: %s\n", U8(user).c_str(), saved ? "saved" : "not saved");
  if (!ok) {
    std::fprintf(out, "package: not exported\n");
    return 1;
  }
  const std::u16string mainFile = main;
  std::fprintf(out, "package folder: %s\n", U8(mainFile.substr(0, mainFile.find_last_of(u'\\'))).c_str());
  const std::u16string list = ListFile(user);
  for (const std::u16string& file : Named(list)) {
    std::fprintf(out, "%s %s: %d sections\n", file == mainFile ? "main file" : "member",
                 U8(file.substr(file.find_last_of(u'\\') + 1)).c_str(), SectionCount(file));
  }
  std::fprintf(out, "list file %s:\n", U8(list).c_str());
  for (const std::u16string& line : Lines(u"ScenarioInstallData", list)) std::fprintf(out, "  %s\n", U8(line).c_str());
  return saved ? 0 : 1;
}

int Delete(SettingsInstance* inst, const std::u16string& user, FILE* out) {
  const std::u16string list = ListFile(user);
  // The names are read before PkgDelete runs, because the report below still needs them once the
  // list file may be gone.
  std::vector<std::u16string> files = Named(list);
  files.push_back(list);
  std::fprintf(out, "setting file %s: %s\n", U8(user).c_str(), PathDeleteFile(user.c_str()) ? "deleted" : "not deleted");
  PkgDelete(user.c_str(), inst);
  for (const std::u16string& file : files)
    std::fprintf(out, "%s: %s\n", U8(file).c_str(), PathFileExists(file.c_str()) ? "kept" : "deleted");
  return 0;
}

}  // namespace

int HostPackageCommand(SettingsInstance* inst, bool remove, const std::string& file, FILE* out) {
  const std::u16string user = HostToUtf16(file);
  // The length test comes first so that indexes 1 and 2 exist. Passing also guarantees a backslash
  // for the folder cut in Save.
  if (user.size() < 3 || user[1] != u':' || user[2] != u'\\') {
    std::fprintf(stderr, "zelt-host: FILE must be a Windows path such as C:\\data\\office.yst\n");
    return 2;
  }
  return remove ? Delete(inst, user, out) : Save(inst, user, out);
}
