// Marks of folder states for the host's own caches, over the same inotify
// watches as FindFirstChangeNotificationW: a mark taken before a file of a
// folder is looked at vouches for what was seen while nothing in the
// folder has changed since (a change in any process counts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hoststore {

struct FolderMark {
  int watch = -1;  // -1: no mark (the folder cannot be watched)
  uint64_t count = 0;
};

// A mark of the folder now; an empty mark when it cannot be watched. A
// fresh mark reads the watches' events first, so that it counts the
// changes this thread has just made.
FolderMark MarkFolder(const std::string& hostFolder, bool fresh = false);
// True while the folder has seen no change since the mark was taken (an
// empty mark never holds).
bool FolderUnchanged(const FolderMark& mark);

// The same for the names a folder holds alone: a mark of its names stays
// while no entry has been made, removed or renamed in it and the folder
// itself is still there (writes to its files do not count). Both read the
// watches' events first, so that they count the changes anyone has made
// up to the call. Neither changes the last error.
FolderMark MarkFolderNames(const std::string& hostFolder);
// True while every folder of the marks holds the names it held when its
// mark was taken (false for an empty mark).
bool FolderNamesUnchanged(const FolderMark* marks, size_t count);

}  // namespace hoststore
