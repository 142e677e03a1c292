/*
 * Registers a driver's models in the machine's model database and compares that registration with
 * the installer's values. Each public entry point that handles both cases tries the numbered model
 * list first and falls back to the single model only when the list functions return 0. Values flow
 * from the installer INI, the model-info INI or the model record into the database, and both
 * comparing routes rewrite through InstallWriteModelDatabase. An empty resource DLL name turns off
 * reading and writing of values there but still counts as success.
 */
#include "ui/services/model_database.h"

#include "platform/text.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/services/driver_paths.h"

namespace {

constexpr const WCHAR* kDatabaseName = u"vrkdb.ini";
// Model names are read with at most this many characters.
constexpr DWORD kModelNameChars = 33;

// The files every registration step reads, copied out of the instance's
// buffers, and the resource DLL name that gates the registration.
struct Files {
  // The arrays start empty, so a path that cannot be had remains an empty string.
  WCHAR modelInfo[MAX_PATH] = {};
  WCHAR installer[MAX_PATH] = {};
  WCHAR database[MAX_PATH] = {};
  WCHAR driverSection[MAX_PATH] = {};
  const WCHAR* resDll = nullptr;

  explicit Files(SettingsInstance* inst) {
    const WCHAR* info = PathGetModelInfoIni(inst);
    if (info != nullptr) StrCopyW(modelInfo, MAX_PATH, info);
    const WCHAR* setup = PathGetInstallerIni(inst);
    if (setup != nullptr) StrCopyW(installer, MAX_PATH, setup);
    PathBuildSystemFile(database, MAX_PATH, kDatabaseName);
    const WCHAR* section = IniGetDriverSection(inst);
    if (section != nullptr) StrCopyW(driverSection, MAX_PATH, section);
    // Borrowed from the model record, not copied: a Files object must not be used after the
    // instance's model changes or goes.
    resDll = inst->model != nullptr ? inst->model->resourceDllName : nullptr;
  }
  // True when registration may go ahead; a null or empty resource DLL name means that nothing is
  // compared or written.
  bool Gated() const { return resDll != nullptr && resDll[0] != 0; }
};

// One side of a comparison, either what should be registered or what is. Fields that are not read
// stay empty.
struct Values {
  WCHAR loadDll[MAX_PATH] = {};
  WCHAR version[MAX_PATH] = {};
  WCHAR resDll[MAX_PATH] = {};
};

// Leaves resDll alone because its source depends on the case: the model's section of the
// model-info INI for a list, the model record for a single model.
void ReadInstaller(const Files& f, const WCHAR* model, Values& v) {
  IniReadString(model, u"LoadDll32", u"", v.loadDll, MAX_PATH, f.installer);
  IniReadString(model, u"Version32", u"", v.version, MAX_PATH, f.installer);
}

// Missing keys read as empty strings, so a model not yet registered differs from any installer
// value that is set.
void ReadRegistered(const Files& f, const WCHAR* model, Values& v) {
  IniReadString(model, u"LoadDll", u"", v.loadDll, MAX_PATH, f.database);
  IniReadString(model, u"ResDll", u"", v.resDll, MAX_PATH, f.database);
  IniReadString(model, u"Version", u"", v.version, MAX_PATH, f.database);
}

// An empty value is skipped, not written as an empty key, so a key already in the database keeps
// its value.
void WriteIfSet(const WCHAR* model, const WCHAR* key, const WCHAR* value, const WCHAR* database) {
  if (value != nullptr && value[0] != 0) IniWriteString(model, key, value, database);
}

// Walks "Models1", "Models2", ... until an empty key; false when the first
// one is empty. Each name is passed with its leading blanks skipped.
template <typename Visit>
bool WalkList(const Files& f, Visit visit) {
  // The result tells whether a list exists, not whether the walk finished. With "Models1" and
  // "Models3" set it visits one model, stops at the empty "Models2" and returns true because i is
  // 2.
  for (int i = 1;; ++i) {
    WCHAR key[32], name[kModelNameChars] = {};
    StrFormatW(key, 32, u"Models%d", i);
    IniReadString(f.driverSection, key, u"", name, kModelNameChars, f.modelInfo);
    if (name[0] == 0) return i > 1;
    // A visitor ends the walk early by returning false; the list exists all the same, so the
    // result stays true.
    if (!visit(StrSkipBlanks(name))) return true;
  }
}

// The single model: "Models" of the driver section, blanks skipped; none
// when it is not configured.
bool SingleModel(SettingsInstance* inst, WCHAR (&name)[kModelNameChars]) {
  // On this early return the caller's buffer is not written, so name may be read only after a true
  // result.
  const WCHAR* read = IniReadDriverModelName(inst);
  if (read == nullptr || read[0] == 0) return false;
  StrCopyW(name, kModelNameChars, StrSkipBlanks(read));
  // A name made of blanks alone counts as not configured.
  return name[0] != 0;
}

bool Differ(const WCHAR* a, const WCHAR* b) { return !StrEqualIW(a, b); }

}  // namespace

// The result points into the given text, so it is valid only as long as that text is.
const WCHAR* StrSkipBlanks(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  while (*text == u' ') ++text;
  return text;
}

int ModelDbWriteList(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  const Files f(inst);
  return WalkList(f, [&](const WCHAR* model) {
           // Goes on without writing. The walk must still report that a list exists, or the caller
           // would fall back to the single model.
           if (!f.Gated()) return true;
           Values v;
           ReadInstaller(f, model, v);
           // Each listed model has its own resource DLL in its section of the model-info INI; the
           // record's name serves only as the gate here.
           IniReadString(model, u"ResDll", u"", v.resDll, MAX_PATH, f.modelInfo);
           WriteIfSet(model, u"LoadDll", v.loadDll, f.database);
           WriteIfSet(model, u"ResDll", v.resDll, f.database);
           WriteIfSet(model, u"Version", v.version, f.database);
           return true;
         })
             ? 1
             : 0;
}

int InstallWriteModelDatabase(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  // A list takes precedence: once it exists, the single "Models" entry is not looked at.
  if (ModelDbWriteList(inst)) return 1;
  WCHAR model[kModelNameChars];
  if (!SingleModel(inst, model)) return 0;
  const Files f(inst);
  // The model is configured, so this is success although nothing is written.
  if (!f.Gated()) return 1;
  Values v;
  ReadInstaller(f, model, v);
  WriteIfSet(model, u"LoadDll", v.loadDll, f.database);
  // Needs no test for empty, as the gate above has already ruled that out.
  IniWriteString(model, u"ResDll", f.resDll, f.database);
  WriteIfSet(model, u"Version", v.version, f.database);
  return 1;
}

int ModelDbCheckList(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  const Files f(inst);
  // Set inside the visitor and read after the walk, because the walk's own result says only
  // whether a list exists.
  bool differs = false;
  const bool listed = WalkList(f, [&](const WCHAR* model) {
    if (!f.Gated()) return true;
    Values installer, registered;
    ReadInstaller(f, model, installer);
    IniReadString(model, u"ResDll", u"", installer.resDll, MAX_PATH, f.modelInfo);
    ReadRegistered(f, model, registered);
    // Case is ignored, so "zeltui.dll" equals "ZELTUI.DLL", while version "1.10" against "1.00"
    // counts as a difference.
    differs = Differ(installer.loadDll, registered.loadDll) || Differ(installer.resDll, registered.resDll) ||
              Differ(installer.version, registered.version);
    // One difference is enough, since the rewrite covers the whole list; the remaining models need
    // no comparison.
    return !differs;
  });
  // 0 means that there is no list, which sends InstallUpdateModelDatabase on to the single model.
  if (!listed) return 0;
  if (differs) InstallWriteModelDatabase(inst);
  return 1;
}

// Sizes count characters. When the result is 0 the output buffers have not been touched. The
// resource DLL gate is not applied here, so callers check it themselves.
int ModelDbReadInstallerValues(WCHAR* loadDll, int loadDllSize, WCHAR* version, int versionSize,
                               SettingsInstance* inst) {
  WCHAR model[kModelNameChars];
  if (inst == nullptr || loadDll == nullptr || version == nullptr || !SingleModel(inst, model)) return 0;
  const Files f(inst);
  IniReadString(model, u"LoadDll32", u"", loadDll, static_cast<DWORD>(loadDllSize), f.installer);
  IniReadString(model, u"Version32", u"", version, static_cast<DWORD>(versionSize), f.installer);
  return 1;
}

int ModelDbReadRegistered(WCHAR* loadDll, int loadDllSize, WCHAR* resDll, int resDllSize, WCHAR* version,
                          int versionSize, WCHAR* database, int databaseSize, SettingsInstance* inst) {
  WCHAR model[kModelNameChars];
  if (inst == nullptr || loadDll == nullptr || resDll == nullptr || version == nullptr || database == nullptr ||
      !SingleModel(inst, model))
    return 0;
  const Files f(inst);
  // The path is handed out along with the values, so a caller can name the database it read.
  StrCopyW(database, static_cast<size_t>(databaseSize), f.database);
  IniReadString(model, u"LoadDll", u"", loadDll, static_cast<DWORD>(loadDllSize), f.database);
  IniReadString(model, u"ResDll", u"", resDll, static_cast<DWORD>(resDllSize), f.database);
  IniReadString(model, u"Version", u"", version, static_cast<DWORD>(versionSize), f.database);
  return 1;
}

int InstallUpdateModelDatabase(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  if (ModelDbCheckList(inst)) return 1;
  WCHAR model[kModelNameChars];
  if (!SingleModel(inst, model)) return 0;
  const Files f(inst);
  if (!f.Gated()) return 1;
  Values installer, registered;
  WCHAR database[MAX_PATH];
  ModelDbReadInstallerValues(installer.loadDll, MAX_PATH, installer.version, MAX_PATH, inst);
  // The path buffer is not used afterwards, but it has to be passed: with a null one the function
  // returns 0 and reads nothing.
  ModelDbReadRegistered(registered.loadDll, MAX_PATH, registered.resDll, MAX_PATH, registered.version, MAX_PATH,
                        database, MAX_PATH, inst);
  // The resource DLL is compared with the model record's name, the same one the single-model write
  // stores; installer.resDll stays empty on this route.
  if (Differ(installer.loadDll, registered.loadDll) || Differ(f.resDll, registered.resDll) ||
      Differ(installer.version, registered.version))
    InstallWriteModelDatabase(inst);
  return 1;
}
