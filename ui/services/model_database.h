// The machine's model database ("vrkdb.ini" in the system directory): each
// model of the driver registered with its DLLs and version at set-up, and
// re-checked by the devmode conversion, which rewrites it only when a value
// differs.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Registers the models of "Models%d" (from 1), or else the single "Models".
// 1; 0 when no model name is configured or a buffer cannot be had.
int InstallWriteModelDatabase(SettingsInstance* inst);
// The list case: 0 when "Models1" is empty or a buffer cannot be had, else 1.
int ModelDbWriteList(SettingsInstance* inst);
// Compares the registration with the installer's and model-info INI's
// values (ignoring case) and rewrites the whole database on the first
// difference, never otherwise. Results as InstallWriteModelDatabase.
int InstallUpdateModelDatabase(SettingsInstance* inst);
int ModelDbCheckList(SettingsInstance* inst);
// "LoadDll32" and "Version32" of the single model's section of the
// installer INI (empty by default); 0 when no single model is configured.
int ModelDbReadInstallerValues(WCHAR* loadDll, int loadDllSize, WCHAR* version, int versionSize,
                               SettingsInstance* inst);
// "LoadDll", "ResDll" and "Version" of the single model's section of the
// model database, whose path goes into database; 0 without a single model.
int ModelDbReadRegistered(WCHAR* loadDll, int loadDllSize, WCHAR* resDll, int resDllSize, WCHAR* version,
                          int versionSize, WCHAR* database, int databaseSize, SettingsInstance* inst);
// The first character that is not a space (the terminator when there is
// none); null for null.
const WCHAR* StrSkipBlanks(const WCHAR* text);
