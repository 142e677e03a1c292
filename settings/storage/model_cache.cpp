// The image list, the cache file and the loading of a settings instance's
// model image.
#include "settings/storage/model_cache.h"

#include "settings/model/dialog_table.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/shared_lock.h"

struct ModelImageEntry {
  ModelImageEntry* next;
  uint32_t used;
  ModelImage* image;
  WCHAR* path;  // the whole data-file path, the key
  // The data file as it was when the image was made from it: its last-write
  // time and size, and, while that time is too recent to rule out a rewrite
  // within the same file-system clock tick, a digest of its bytes. known: 0
  // nothing recorded (the entry is taken as it is), 1 time, size and digest,
  // 2 time and size alone tell (the file had settled).
  uint64_t written;
  uint64_t size;
  uint64_t digest;
  uint32_t known;
  // A change notification of the data file's folder, made before the facts
  // above were taken (none when the folder cannot be watched): while it is
  // not signaled the data file is as recorded.
  HANDLE watch;
};

namespace {

struct ImageList {
  uint32_t count;
  ModelImageEntry* first;
  ModelImageEntry* last;
};
ImageList g_images = {0, nullptr, nullptr};

WCHAR* CopyText(const WCHAR* text) {
  const size_t n = StrLenW(text, 0x7FFFFFFF);
  auto* copy = static_cast<WCHAR*>(MemAllocZeroed((n + 1) * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

// A file handle closed on every path out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (valid()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE OpenForReading(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LastWriteTime(HANDLE file, uint64_t* time) {
  FILETIME t{};
  if (!GetFileTime(file, nullptr, nullptr, &t)) return false;
  *time = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return true;
}

bool SameVersion(const WCHAR* a, const WCHAR* b) { return a != nullptr && b != nullptr && StrEqualIW(a, b); }

uint64_t TimeOf(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// What one look at a file by name tells: its last-write time and size.
struct FileStamp {
  uint64_t written = 0;
  uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};
bool StampOf(const WCHAR* path, FileStamp* out) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &d)) return false;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  out->written = TimeOf(d.ftLastWriteTime);
  out->size = (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  return true;
}

// Longer than any file-system clock tick, in FILETIME units (100 ns): a file
// last written longer ago than this gets a new time from any later write.
constexpr uint64_t kSettleTime = 50 * 10000;

uint64_t NowTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return TimeOf(now);
}

// A 64-bit FNV-1a digest of the file's bytes; false when it cannot be read.
bool DigestOf(const WCHAR* path, uint64_t* out) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  uint64_t digest = 0xcbf29ce484222325ull;
  std::vector<uint8_t> chunk(64 * 1024);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) digest = (digest ^ chunk[i]) * 0x100000001b3ull;
  }
  CloseHandle(h);
  *out = digest;
  return ok;
}

// What the data file is now, recorded before an image is made from it (a
// change after that makes the entry differ, never hide): its stamp, and a
// digest while the stamp is recent. False when it has no stamp.
bool DataFacts(const WCHAR* path, ModelImageEntry* facts) {
  const uint64_t now = NowTime();
  FileStamp stamp;
  if (!StampOf(path, &stamp)) return false;
  facts->written = stamp.written;
  facts->size = stamp.size;
  facts->digest = 0;
  if (stamp.written + kSettleTime <= now) {
    facts->known = 2;
  } else {
    if (!DigestOf(path, &facts->digest)) return false;
    facts->known = 1;
  }
  return true;
}

// A change notification of the folder of a file, or none.
HANDLE WatchFolderOf(const WCHAR* filePath) {
  WCHAR folder[kModelCachePathChars] = {};
  const size_t n = StrLenW(filePath, kModelCachePathChars);
  size_t cut = n;
  while (cut > 0 && filePath[cut - 1] != u'\\' && filePath[cut - 1] != u'/') --cut;
  if (cut < 2 || cut >= kModelCachePathChars) return nullptr;
  std::memcpy(folder, filePath, (cut - 1) * sizeof(WCHAR));
  if (cut == 3 && folder[1] == u':') folder[2] = u'\\';  // the drive's root "C:\\"
  HANDLE h = FindFirstChangeNotificationW(folder, FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool WatchQuiet(HANDLE watch) { return watch != nullptr && WaitForSingleObject(watch, 0) == WAIT_TIMEOUT; }

enum class DataFile { kSame, kNewStamp, kNewBytes };

// The data file against what the entry recorded. A file that cannot be
// looked at now leaves the entry as it is: nothing newer can be read.
DataFile CompareData(ModelImageEntry* e) {
  if (e->known == 0) return DataFile::kSame;
  // Nothing changed in the folder since the facts were taken.
  if (WatchQuiet(e->watch)) return DataFile::kSame;
  // Re-armed before the file is looked at: a change from here on shows. A
  // change found below ends the watch, which no longer vouches for facts
  // the file has left.
  if (e->watch != nullptr) FindNextChangeNotification(e->watch);
  auto changed = [e](DataFile result) {
    if (e->watch != nullptr) FindCloseChangeNotification(e->watch);
    e->watch = nullptr;
    return result;
  };
  const uint64_t now = NowTime();
  FileStamp stamp;
  if (!StampOf(e->path, &stamp)) return DataFile::kSame;
  if (stamp.written != e->written || stamp.size != e->size) return changed(DataFile::kNewStamp);
  if (e->known == 2) return DataFile::kSame;
  uint64_t digest = 0;
  if (!DigestOf(e->path, &digest)) return DataFile::kSame;
  if (digest != e->digest) return changed(DataFile::kNewBytes);
  // The same bytes once the time has settled: from now on any write moves it.
  if (stamp.written + kSettleTime <= now) e->known = 2;
  return DataFile::kSame;
}

// A watch over the folder of a file (FindFirstChangeNotificationW), closed
// with its holder; none when the folder cannot be watched.
class FolderWatch {
 public:
  explicit FolderWatch(const WCHAR* filePath) : h_(WatchFolderOf(filePath)) {}
  ~FolderWatch() {
    if (h_ != nullptr) FindCloseChangeNotification(h_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool valid() const { return h_ != nullptr; }
  // True while nothing changed in the folder since the watch was made.
  bool Quiet() const { return WatchQuiet(h_); }

 private:
  HANDLE h_ = nullptr;
};

// The watches over the folders of a data file and of its cache file (one
// when they share a folder), made before either file is looked at: while
// they stay quiet, neither file has changed since.
struct CacheWatches {
  std::unique_ptr<FolderWatch> data;
  std::unique_ptr<FolderWatch> cache;  // none when it is the data file's folder
  static std::shared_ptr<CacheWatches> Make(const WCHAR* dataPath, const WCHAR* cachePath) {
    auto w = std::make_shared<CacheWatches>();
    w->data = std::make_unique<FolderWatch>(dataPath);
    if (!w->data->valid()) return nullptr;
    if (!SameFolder(dataPath, cachePath)) {
      w->cache = std::make_unique<FolderWatch>(cachePath);
      if (!w->cache->valid()) return nullptr;
    }
    return w;
  }
  bool Quiet() const { return data->Quiet() && (cache == nullptr || cache->Quiet()); }

 private:
  static bool SameFolder(const WCHAR* a, const WCHAR* b) {
    const size_t na = StrLenW(a, kModelCachePathChars);
    const size_t nb = StrLenW(b, kModelCachePathChars);
    size_t ca = na, cb = nb;
    while (ca > 0 && a[ca - 1] != u'\\' && a[ca - 1] != u'/') --ca;
    while (cb > 0 && b[cb - 1] != u'\\' && b[cb - 1] != u'/') --cb;
    return ca == cb && std::memcmp(a, b, ca * sizeof(WCHAR)) == 0;
  }
};

// The cache files this process read, with the stamps of both files when
// they were read. A load that finds both files unchanged takes the bytes
// from here: the cache is tested by times and sizes only anyway. Unchanged
// means either that the watches made before the read have stayed quiet
// (nothing is looked at), or that both stamps are as they were; the stamps
// tell only for a read made well after the files' last writes, so that a
// rewrite within the file system's clock tick (same time, same size)
// cannot hide.
class ReadCaches {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  // The bytes while the watches of the entry stayed quiet; an entry whose
  // watches saw a change is dropped.
  // `serial` gets the number of the bytes, which no other bytes get.
  Bytes FindQuiet(const WCHAR* cachePath, uint64_t* serial) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->watches == nullptr || it->path != cachePath) continue;
      if (it->watches->Quiet()) {
        *serial = it->serial;
        return it->bytes;
      }
      // Something changed in a folder: the file is read again (and a new
      // entry with new watches made), so that even bytes rewritten under
      // the old time and size are seen.
      entries_.erase(it);
      return nullptr;
    }
    return nullptr;
  }
  Bytes Find(const WCHAR* cachePath, const FileStamp& data, const FileStamp& cache, uint64_t* serial) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& e : entries_) {
      if (e.settled && e.data == data && e.cache == cache && e.bytes->size() == cache.size && e.path == cachePath) {
        *serial = e.serial;
        return e.bytes;
      }
    }
    return nullptr;
  }
  // Keeps the bytes read of a cache file. With watches made before the read
  // they are kept in any case; without, only when both files had settled.
  void Add(const WCHAR* cachePath, const FileStamp& data, const FileStamp& cache, const uint8_t* bytes, uint32_t size,
           uint64_t readStart, std::shared_ptr<CacheWatches> watches) {
    const bool settled = data.written + kSettleTime <= readStart && cache.written + kSettleTime <= readStart;
    if (!settled && watches == nullptr) return;
    if (size > kMaxBytes / 4) return;
    Forget(cachePath);
    std::lock_guard<std::mutex> hold(lock_);
    entries_.push_back(Entry{cachePath, data, cache, settled,
                             std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size), std::move(watches),
                             ++serials_});
    size_t total = 0;
    for (const Entry& e : entries_) total += e.bytes->size();
    while (entries_.size() > kMaxEntries || (total > kMaxBytes && entries_.size() > 1)) {
      total -= entries_.front().bytes->size();
      entries_.erase(entries_.begin());
    }
  }
  void Forget(const WCHAR* cachePath) {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(entries_, [&](const Entry& e) { return e.path == cachePath; });
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
  }

 private:
  static constexpr size_t kMaxEntries = 8;
  static constexpr size_t kMaxBytes = 64u << 20;
  struct Entry {
    std::u16string path;
    FileStamp data;
    FileStamp cache;
    bool settled;  // the stamps alone can tell a change
    Bytes bytes;
    std::shared_ptr<CacheWatches> watches;
    uint64_t serial;  // the bytes' own number (the bytes never change)
  };
  // Every load of the process looks here, from whichever caller's thread
  // it runs on (spooler threads, an application's, an API caller's).
  std::mutex lock_;
  std::vector<Entry> entries_;
  uint64_t serials_ = 0;
};

// Destroyed with the module (a DLL unloaded leaves nothing behind); a static
// destructor that loads or frees afterwards finds none and does without.
bool g_readCachesGone = false;
struct ReadCachesHolder {
  ReadCaches caches;
  ~ReadCachesHolder() { g_readCachesGone = true; }
};
ReadCaches* Read() {
  if (g_readCachesGone) return nullptr;
  static ReadCachesHolder holder;
  return &holder.caches;
}

}  // namespace

// ---------------------------------------------------------------------------
// Image list

ModelImageEntry* ModelCacheNewEntry(ModelImage* image, const WCHAR* path) {
  if (image == nullptr || path == nullptr) return nullptr;
  auto* entry = static_cast<ModelImageEntry*>(MemAllocZeroed(sizeof(ModelImageEntry)));
  if (entry == nullptr) return nullptr;
  entry->path = CopyText(path);
  if (entry->path == nullptr) {
    MemFree(entry);
    return nullptr;
  }
  entry->used = 1;
  entry->image = image;
  return entry;
}

namespace {

// The entry listed last for the path: an image made again after its data
// file changed is listed after the one it replaces, which stays listed for
// the instances that still use it.
ModelImageEntry* NewestEntry(const WCHAR* path) {
  ModelImageEntry* found = nullptr;
  if (path == nullptr) return nullptr;
  // Most often the entry listed last is the one asked for: the images of
  // one data file made one after the other all name the same path.
  if (g_images.last != nullptr && StrEqualIW(g_images.last->path, path)) return g_images.last;
  for (ModelImageEntry* e = g_images.first; e != nullptr; e = e->next) {
    if (StrEqualIW(e->path, path)) found = e;
  }
  return found;
}

ModelImageEntry* EntryOfImage(const ModelImage* image) {
  for (ModelImageEntry* e = g_images.first; e != nullptr; e = e->next) {
    if (e->image == image) return e;
  }
  return nullptr;
}

ModelImageEntry* AddEntry(ModelImage* image, const WCHAR* path) {
  ModelImageEntry* entry = ModelCacheNewEntry(image, path);
  if (entry == nullptr) return nullptr;
  if (g_images.first == nullptr) {
    g_images.first = entry;
    g_images.count = 1;
  } else {
    g_images.last->next = entry;
    ++g_images.count;
  }
  g_images.last = entry;
  return entry;
}

}  // namespace

ModelImage* ModelCacheFind(const WCHAR* path) {
  ModelImageEntry* e = NewestEntry(path);
  return e != nullptr ? e->image : nullptr;
}

void ModelCacheAdd(ModelImage* image, const WCHAR* path) { AddEntry(image, path); }

void ModelCacheFreeAll() {
  ModelImageEntry* e = g_images.first;
  while (e != nullptr) {
    ModelImageEntry* next = e->next;
    if (e->watch != nullptr) FindCloseChangeNotification(e->watch);
    MemFree(e->image);
    MemFree(e->path);
    MemFree(e);
    e = next;
  }
  g_images = {0, nullptr, nullptr};
  // What this process remembers of cache files and checked images goes too.
  if (ReadCaches* read = Read()) read->Clear();
  ModelForgetCheckedImages();
}

uint32_t ModelCacheCount() { return g_images.count; }

// ---------------------------------------------------------------------------
// Cache file

WCHAR* ModelDataFilePath(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W)) {
    return nullptr;
  }
  auto* info = static_cast<uint8_t*>(MemAllocZeroed(needed));
  if (info == nullptr) return nullptr;
  WCHAR* path = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info);
    if (driver->pDataFile != nullptr) path = CopyText(driver->pDataFile);
  }
  MemFree(info);
  return path;
}

int ModelCachePath(WCHAR out[kModelCachePathChars], const WCHAR* dataPath) {
  out[0] = 0;
  if (dataPath == nullptr) return 0;
  const size_t n = StrLenW(dataPath, kModelCachePathChars);
  if (n >= kModelCachePathChars) return 0;
  // Only a dot in the last path component starts the extension.
  size_t stem = n;
  for (size_t i = n; i > 0; --i) {
    const WCHAR c = dataPath[i - 1];
    if (c == u'\\' || c == u'/' || c == u':') break;
    if (c == u'.') {
      stem = i - 1;
      break;
    }
  }
  if (stem + 4 >= kModelCachePathChars) return 0;
  std::memcpy(out, dataPath, stem * sizeof(WCHAR));
  std::memcpy(out + stem, u".BCS", 5 * sizeof(WCHAR));
  return 1;
}

uint8_t* ModelLoadCache(const WCHAR* dataPath, uint32_t* size) {
  if (size != nullptr) *size = 0;
  // A block of an earlier load no longer vouches for anything.
  ModelNoteCopiedBlock(nullptr, 0, 0);
  WCHAR cachePath[kModelCachePathChars];
  if (!ModelCachePath(cachePath, dataPath)) return nullptr;
  ReadCaches* read = Read();
  // A copy of bytes read before; the fix-up is told which bytes it holds,
  // so that bytes that passed its check once are not compared again.
  auto copyOf = [&](const std::vector<uint8_t>& known, uint64_t serial) -> uint8_t* {
    const auto bytes = static_cast<uint32_t>(known.size());
    auto* copy = static_cast<uint8_t*>(MemAllocUnfilled(bytes));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, known.data(), bytes);
    ModelNoteCopiedBlock(copy, bytes, serial);
    if (size != nullptr) *size = bytes;
    return copy;
  };
  // Neither folder changed since this process read the files: the bytes it
  // read (the tests they passed then still hold).
  uint64_t serial = 0;
  if (read != nullptr) {
    if (const auto known = read->FindQuiet(cachePath, &serial)) return copyOf(*known, serial);
  }
  // Watches made before anything is looked at see every later change.
  std::shared_ptr<CacheWatches> watches = read != nullptr ? CacheWatches::Make(dataPath, cachePath) : nullptr;
  // Both files unchanged since this process read them: the bytes it read.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t readStart = TimeOf(now);
  FileStamp dataStamp;
  FileStamp cacheStamp;
  const bool stamped = StampOf(dataPath, &dataStamp) && StampOf(cachePath, &cacheStamp);
  if (stamped && cacheStamp.written > dataStamp.written && cacheStamp.size > kModelHeaderSize &&
      cacheStamp.size <= 0xFFFFFFFFu) {
    if (const auto known = read != nullptr ? read->Find(cachePath, dataStamp, cacheStamp, &serial) : nullptr) {
      // Known bytes: watch the files from here on.
      uint8_t* copy = copyOf(*known, serial);
      if (copy != nullptr && watches != nullptr)
        read->Add(cachePath, dataStamp, cacheStamp, copy, static_cast<uint32_t>(known->size()), readStart, watches);
      return copy;
    }
  }
  FileHandle data(OpenForReading(dataPath));
  if (!data.valid()) return nullptr;
  FileHandle cache(OpenForReading(cachePath));
  if (!cache.valid()) return nullptr;
  uint64_t dataTime = 0;
  uint64_t cacheTime = 0;
  // The cache must be newer than the data file. A file system stamps a
  // write with its clock tick, so a cache of the same time may have been
  // written before a data file replaced within that tick: it is not taken.
  if (!LastWriteTime(data.get(), &dataTime) || !LastWriteTime(cache.get(), &cacheTime) || cacheTime <= dataTime) {
    return nullptr;
  }
  DWORD high = 0;
  const DWORD bytes = GetFileSize(cache.get(), &high);
  if (bytes == INVALID_FILE_SIZE || high != 0 || bytes <= kModelHeaderSize) return nullptr;
  // The whole file in one read, straight into the new block: the size field
  // is checked on the copy, and a file that changed size meanwhile fails.
  auto* copy = static_cast<uint8_t*>(MemAllocZeroed(bytes));
  if (copy == nullptr) return nullptr;
  DWORD got = 0;
  uint32_t stored = 0;
  if (ReadFile(cache.get(), copy, bytes, &got, nullptr) && got == bytes) {
    std::memcpy(&stored, copy + ImgHeader::kSize, sizeof stored);
  }
  if (stored != bytes) {
    MemFree(copy);
    return nullptr;
  }
  if (stamped && cacheStamp.size == bytes && cacheStamp.written == cacheTime && dataStamp.written == dataTime &&
      read != nullptr)
    read->Add(cachePath, dataStamp, cacheStamp, copy, bytes, readStart, std::move(watches));
  if (size != nullptr) *size = bytes;
  return copy;
}

void ModelDeleteCache(const WCHAR* dataPath) {
  WCHAR cachePath[kModelCachePathChars];
  if (!ModelCachePath(cachePath, dataPath)) return;
  if (ReadCaches* read = Read()) read->Forget(cachePath);
  DeleteFileW(cachePath);
}

void ModelWriteCache(const uint8_t* image, const WCHAR* dataPath) {
  if (image == nullptr) return;
  WCHAR cachePath[kModelCachePathChars];
  if (!ModelCachePath(cachePath, dataPath)) return;
  if (ReadCaches* read = Read()) read->Forget(cachePath);
  uint32_t bytes = 0;
  std::memcpy(&bytes, image + ImgHeader::kSize, sizeof bytes);
  FileHandle file(CreateFileW(cachePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return;
  DWORD written = 0;
  WriteFile(file.get(), image, bytes, &written, nullptr);
}

// ---------------------------------------------------------------------------
// Loading

const WCHAR* ModelExpectedVersion(const SettingsInstance* instance) {
  const ModelRecord* record = instance != nullptr && instance->model != nullptr ? instance->model : ModelGetRecord();
  return record->modelDescVersion;
}

ModelImage* ModelCompileImage(SettingsInstance* instance, const WCHAR* dataPath, int mayWrite) {
  CompileContext* context = ModelCompile(dataPath);
  if (context == nullptr) return nullptr;
  // A description that hands an item a value of a kind it cannot hold is
  // no model of this driver: no image, so no settings instance and no
  // set-up is made of it (and no cache file is written).
  if (context->misfits != 0) {
    ModelFreeCompileContext(context);
    return nullptr;
  }
  const uint32_t size = ModelSizeImage(context);
  auto* block = size != 0 ? static_cast<uint8_t*>(MemAllocZeroed(size)) : nullptr;
  if (block == nullptr) {
    ModelFreeCompileContext(context);
    return nullptr;
  }
  std::memcpy(block + ImgHeader::kSize, &size, sizeof size);
  if (!ModelSerializeImage(block, context)) {
    MemFree(block);
    return nullptr;
  }
  auto* image = reinterpret_cast<ModelImage*>(block);
  // Only an image that passes the check reaches the cache file: a refused
  // one would be read, refused and compiled again by every process.
  if (!ModelCheckImage(block, size)) {
    MemFree(block);
    return nullptr;
  }
  if (mayWrite && SameVersion(ImageFileVersion(image), ModelExpectedVersion(instance))) {
    ModelWriteCache(block, dataPath);
  }
  if (!ModelFixupImage(block, size)) {
    MemFree(block);
    return nullptr;
  }
  return image;
}

int ModelImageIsCurrent(SettingsInstance* instance) {
  if (instance == nullptr || instance->image == nullptr) return 1;
  SharedLockHold lock(instance);
  if (!lock.held()) return 0;
  ModelImageEntry* owner = EntryOfImage(instance->image);
  if (owner == nullptr) return 1;
  return NewestEntry(owner->path) == owner && CompareData(owner) == DataFile::kSame ? 1 : 0;
}

ModelImage* ModelLoadImage(SettingsInstance* instance) {
  SharedLockHold lock(instance);
  if (!lock.held()) return nullptr;
  HANDLE printer = instance != nullptr ? (instance->printer2 != nullptr ? instance->printer2 : instance->printer)
                                       : nullptr;
  WCHAR* path = ModelDataFilePath(printer);
  if (path == nullptr) return nullptr;
  // The listed image serves while its data file is what it was made from.
  // A data file replaced since (even within the same clock tick, where only
  // its bytes tell) is read again, and its new image listed after the old.
  ModelImageEntry* listed = NewestEntry(path);
  const DataFile data = listed != nullptr ? CompareData(listed) : DataFile::kNewStamp;
  ModelImage* image = data == DataFile::kSame ? listed->image : nullptr;
  if (image == nullptr) {
    ModelImageEntry facts{};
    HANDLE watch = WatchFolderOf(path);
    if (!DataFacts(path, &facts)) facts.known = 0;
    int mayWrite = 1;
    uint32_t size = 0;
    // New bytes under the old time and size: the cache file's time test
    // cannot tell them either, so the model is compiled (and cached) anew.
    uint8_t* cached = data != DataFile::kNewBytes ? ModelLoadCache(path, &size) : nullptr;
    if (cached != nullptr) {
      char16_t version[16] = {};
      ModelProbeFileVersion(path, version);
      if (!SameVersion(version, ModelExpectedVersion(instance))) mayWrite = 0;
      auto* candidate = reinterpret_cast<ModelImage*>(cached);
      // A cache compiled under other control ids would bind rules to the
      // wrong controls: it is dropped like one of another version.
      if (mayWrite && SameVersion(ImageFileVersion(candidate), version) &&
          ImageControlIdDigest(candidate) == DialogControlIdDigest() && ModelFixupImage(cached, size)) {
        image = candidate;
      } else {
        // Another version, or a damaged file: it goes, and the model is
        // compiled again.
        MemFree(cached);
        ModelDeleteCache(path);
      }
    }
    if (image == nullptr) image = ModelCompileImage(instance, path, mayWrite);
    if (image != nullptr) {
      ModelImageEntry* entry = AddEntry(image, path);
      if (entry == nullptr) {
        // Not listed (out of memory): the image would have no owner.
        MemFree(image);
        image = nullptr;
      } else {
        entry->written = facts.written;
        entry->size = facts.size;
        entry->digest = facts.digest;
        entry->known = facts.known;
        entry->watch = watch;
        watch = nullptr;
      }
    }
    if (watch != nullptr) FindCloseChangeNotification(watch);
  }
  MemFree(path);
  return image;
}
