// The shared settings root of the printer interface: creating it hidden
// with the Administrators group as owner and an access list that lets every
// user modify what is inside, securing it again, removing the default root,
// an INI writer that keeps the file's last-write time, and the user's
// low-integrity application-data folder.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// The system directory cut after its first three characters ("D:\") +
// "_zelt". The length, 0 (buffer emptied) when it does not fit.
int PathGetDefaultSharedRoot(WCHAR* buffer, int capacity);
// Creates one folder; 1 when it exists afterwards (an existing one counts),
// 0 for a null path or any other failure.
int PathCreateFolder(const WCHAR* path);

// 1 when a root may get this driver's owner and access list: its last
// component is "_zelt" (the default root and every root set-up records).
// A client root named by a print server's printer data is used as it is.
int PathIsOwnSharedRoot(const WCHAR* root);

// Creates the printer's shared root; an own root is then made hidden and
// gets the owner and the access list on the folder alone. The result of the
// creation, 0 when no root is known.
int PathCreateSharedRoot(HANDLE printer);
int PathCreateSharedRootForInstance(SettingsInstance* inst);
// Owner, then access list, on an own root and each file directly in it.
// The result of the access-list step, 0 when no root is known or the root
// is not an own root.
int PathSecureSharedRootForPrinter(HANDLE printer);
// NT 5 and later: PathSecureSharedRootForPrinter; earlier systems: the
// bidirectional-results INI is created or secured instead.
void PathSecureSharedRoot(SettingsInstance* inst);

// Removes the default root with everything in it, but only while the
// machine's "_ZELTDirectory" names another, non-empty folder (otherwise the
// default root is the live root of the local printers). 1 when removed.
int PathRemoveSharedRoot();
// Deletes everything below folder; a symbolic link is removed as a link and
// never followed. 1 when the folder could be listed.
int PathDeleteTree(const WCHAR* folder);

// Descriptors: the owner S-1-5-32-544 alone; a present access list of one
// allowed entry for S-1-1-0 (object and container inheritance, generic
// read, write and execute and delete), revision 2, sized exactly. Null on
// failure, with nothing left allocated. The Free forms accept null.
PSECURITY_DESCRIPTOR MakeAdministratorsOwner();
PSECURITY_DESCRIPTOR MakeAllUsersModifyDacl();
void FreeOwnerDescriptor(PSECURITY_DESCRIPTOR sd);
void FreeDaclDescriptor(PSECURITY_DESCRIPTOR sd);

// Flags of the apply operations: bit 0 set = the path alone; clear = also
// each file directly inside the folder.
constexpr DWORD kSecurePathAlone = 0x1;
// 1 when the descriptor could be built (the set itself is not reported).
int ApplyAdministratorsOwner(const WCHAR* path, DWORD flags);
int ApplySharedAccess(const WCHAR* path, DWORD flags);
// Sets `which` (OWNER_ or DACL_SECURITY_INFORMATION) of sd on every file
// directly in folder; sub-folders and links are not touched.
void ApplySecurityToTree(const WCHAR* folder, PSECURITY_DESCRIPTOR sd, DWORD flags, DWORD which);

// Writes an INI key and puts the file's last-write time back. Mode 0 writes
// whatever happens; mode 1 writes only when the time could be read (the
// file opened for reading and writing with read sharing, created when
// missing). The result of the write, 0 when nothing was written.
int WriteKeyKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file, int mode);

// The user's LocalAppDataLow folder through "shell32.dll" and "ole32.dll"
// loaded by name (both released on every path). 1 when it fit, else 0.
int PathGetLocalAppDataLow(WCHAR* buffer, int capacity);
