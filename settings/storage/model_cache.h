// Where a settings instance gets its compiled model image: the process's
// image list, the cache file beside the model description (same name,
// extension "BCS") and the compile, all under the shared settings mutex.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct ModelImage;
struct ModelImageEntry;

// Characters of the buffer a cache path is built in, terminator included.
constexpr int kModelCachePathChars = 264;

// ---- The process's image list ------------------------------------------
// Entries are keyed by the whole data-file path, compared without regard to
// case. The list owns its images; each DLL's copy of the library has its own.
// An image made again after its data file changed is listed after the old
// one, which stays for the instances that use it: a lookup finds the newest.

// A new entry (not yet listed), or none for no image or no path.
ModelImageEntry* ModelCacheNewEntry(ModelImage* image, const WCHAR* path);
// The image listed for the path, or none.
ModelImage* ModelCacheFind(const WCHAR* path);
// Lists the image under the path (nothing for no image or no path).
void ModelCacheAdd(ModelImage* image, const WCHAR* path);
// Frees every listed image and entry and empties the list, and forgets the
// cache files read and the images checked (process detach).
void ModelCacheFreeAll();
// Number of listed images.
uint32_t ModelCacheCount();

// ---- Cache file ----------------------------------------------------------

// A new copy (MemFree) of the data-file path of the printer's driver, or none.
WCHAR* ModelDataFilePath(HANDLE printer);
// The cache path of a data-file path: the extension of the last path
// component replaced by "BCS", or ".BCS" appended when it has none. 1, or 0
// (out emptied) when it does not fit in kModelCachePathChars characters.
int ModelCachePath(WCHAR out[kModelCachePathChars], const WCHAR* dataPath);
// A new zero-filled copy (MemFree) of the cache file's image, not fixed up,
// with its size; none when either file cannot be opened, the cache is older
// than the data file, 15952 bytes or shorter, or its size field differs from
// its size.
uint8_t* ModelLoadCache(const WCHAR* dataPath, uint32_t* size);
// Deletes the cache file; the result is not reported.
void ModelDeleteCache(const WCHAR* dataPath);
// Creates or replaces the cache file with the image's size-field bytes (the
// stored form, before the fix-up). Failures are not reported.
void ModelWriteCache(const uint8_t* image, const WCHAR* dataPath);

// ---- Loading -------------------------------------------------------------

// Compiles the data file into a fixed-up image (MemFree), writing the cache
// when allowed and the image's FileVersion is the expected one; none when
// the compile fails.
ModelImage* ModelCompileImage(SettingsInstance* instance, const WCHAR* dataPath, int mayWrite);
// The instance's image: from the image list while the data file is as the
// listed image was made from it, else the cache file, else the compile. Runs under the shared settings mutex (not taken for instances
// made with flag 0x100); none when the mutex cannot be had, the printer has
// no data file or the compile fails.
ModelImage* ModelLoadImage(SettingsInstance* instance);
// 1 when the instance's image is still the one its data file gives (the
// newest listed for the path, made from the file as it is now: same time and
// size, and while that time is recent the same bytes), or the instance has
// none or one not from the list; 0 when the data file changed since or the
// mutex cannot be had. A parked instance is reused only while it holds.
int ModelImageIsCurrent(SettingsInstance* instance);
// The model-description version the instance's model record expects.
const WCHAR* ModelExpectedVersion(const SettingsInstance* instance);
