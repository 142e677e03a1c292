// The cache file beside the model description and the process's image list.
#include "settings/storage/model_cache.h"

#include "settings/model/dialog_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/settings_instance.h"

namespace {

TEST(ModelCachePathTest, ExtensionOfTheLastComponent) {
  struct Case {
    const char16_t* data;
    const char16_t* cache;
  } const cases[] = {
      {u"C:\\d\\MODEL.X", u"C:\\d\\MODEL.BCS"},
      {u"C:\\d\\ZELTC770.ZDF", u"C:\\d\\ZELTC770.BCS"},
      {u"C:\\d.v\\MODEL", u"C:\\d.v\\MODEL.BCS"},  // a dot in a folder is no extension
      {u"C:\\d\\MODEL.", u"C:\\d\\MODEL.BCS"},
      {u"C:\\d\\A.B.C", u"C:\\d\\A.B.BCS"},
  };
  for (const Case& c : cases) {
    WCHAR out[kModelCachePathChars];
    ASSERT_EQ(ModelCachePath(out, c.data), 1);
    EXPECT_EQ(std::u16string(out), c.cache);
  }
  // A path whose cache name does not fit is neither read nor written.
  std::u16string longest = u"C:\\" + std::u16string(257, u'a') + u".Z";  // cache path of 264 characters
  WCHAR out[kModelCachePathChars];
  EXPECT_EQ(ModelCachePath(out, longest.c_str()), 0);
  EXPECT_EQ(out[0], 0);
  std::u16string fits = u"C:\\" + std::u16string(256, u'a') + u".Z";  // cache path of 263 characters
  EXPECT_EQ(ModelCachePath(out, fits.c_str()), 1);
}

class ModelCacheTest : public ImageInstanceTest {
 protected:
  // The stored form the sample model compiles to.
  static std::vector<uint8_t> SampleStored() { return StoredImage(ReadFixture("sample.zmd")); }
  int Features(const ModelImage* image) {
    int n = 0;
    for (ImageRef f = ImageHeader(image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) ++n;
    return n;
  }
  // A data file that compiles to no features but keeps the expected version.
  void ReplaceDataWithBareVersion() {
    std::ofstream(HostPath(DataPath()), std::ios::binary | std::ios::trunc) << "*FileVersion: 7.70\n";
  }
};

TEST_F(ModelCacheTest, FirstLoadWritesTheCacheANewProcessReadsIt) {
  ASSERT_TRUE(LoadSample());
  EXPECT_EQ(Features(inst_.image), 11);
  ASSERT_TRUE(Exists(CachePath()));
  EXPECT_EQ(ReadHostFile(CachePath()), SampleStored());  // the stored form, byte for byte
  EXPECT_EQ(ModelCacheCount(), 1u);

  // Within the process the list answers, before any file is touched.
  std::filesystem::remove(HostPath(DataPath()));
  EXPECT_EQ(ModelLoadImage(&inst_), inst_.image);

  // A new process (empty list) takes the cache instead of compiling: the
  // data file now compiles to nothing, but the cache is newer.
  ModelCacheFreeAll();
  ReplaceDataWithBareVersion();
  SetAge(DataPath(), -100);
  ModelImage* again = ModelLoadImage(&inst_);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Features(again), 11);
}

TEST_F(ModelCacheTest, TouchedDataFileIsCompiledAgain) {
  ASSERT_TRUE(LoadSample());
  ModelCacheFreeAll();
  InstallModel("coverage.zmd");
  SetAge(DataPath(), 100);
  ModelImage* image = ModelLoadImage(&inst_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Features(image), 11);
  EXPECT_EQ(ReadHostFile(CachePath()), StoredImage(ReadFixture("coverage.zmd")));
}

// The file system stamps each write with its clock tick: a data file
// replaced within the tick the cache was written in has the cache's time,
// and only a cache strictly newer than its data file is known to hold it.
TEST_F(ModelCacheTest, ADataFileReplacedWithinTheCachesTickIsCompiledAgain) {
  struct Case {
    const char* what;
    std::chrono::nanoseconds dataAgainstCache;
    int features;  // 11: the cached sample image; 0: the bare data file compiled
  } const cases[] = {
      {"replaced within the same tick", std::chrono::nanoseconds(0), 0},
      {"replaced a tick later", std::chrono::milliseconds(4), 0},
      {"written a tick before the cache", -std::chrono::milliseconds(4), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelCacheFreeAll();
    ASSERT_TRUE(LoadSample());
    SetAge(DataPath(), -100);
    SetAge(CachePath(), -50);
    ModelCacheFreeAll();
    ReplaceDataWithBareVersion();
    const auto t = std::filesystem::last_write_time(HostPath(CachePath()));
    std::filesystem::last_write_time(HostPath(DataPath()),
                                     t + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                                             c.dataAgainstCache));
    ModelImage* image = ModelLoadImage(&inst_);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Features(image), c.features);
  }
}

// The sample model without its watermark feature, at the sample's length:
// the five lines of the feature become comments.
std::string SampleWithoutWatermark() {
  std::string text = ReadFixture("sample.zmd");
  for (const char* line : {"*OpenUI *KVD_StampKind", "*KVD_StampKind ZDMWATER_OFF", "*KVD_StampKind ZDMWATER_TXT",
                           "*DefaultKVD_StampKind", "*CloseUI: *KVD_StampKind"}) {
    const size_t at = text.find(line);
    if (at != std::string::npos) text[at + 1] = '%';
  }
  return text;
}

// A data file replaced within one process is read again at the next load,
// also when the file system gave the new file the old one's time (a write
// within the same clock tick): then its size or, at the same size, its bytes
// tell. The same bytes written again keep the listed image.
TEST_F(ModelCacheTest, ADataFileReplacedInTheProcessIsReadAgainWithinOneTick) {
  const std::string sample = ReadFixture("sample.zmd");
  ASSERT_EQ(SampleWithoutWatermark().size(), sample.size());
  struct Case {
    const char* what;
    std::string bytes;
    bool sameTime;
    int features;  // 11: the sample; 10: without its watermark; 0: the bare version
  } const cases[] = {
      {"another model at a later time", "*FileVersion: 7.70\n", false, 0},
      {"another size at the same time", "*FileVersion: 7.70\n", true, 0},
      {"the same size and time, other bytes", SampleWithoutWatermark(), true, 10},
      {"the same bytes at the same time", sample, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelCacheFreeAll();
    // A time ahead of the clock: the stamp never settles while the test runs.
    InstallModel("sample.zmd");
    SetAge(DataPath(), 100);
    ModelImage* first = ModelLoadImage(&inst_);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Features(first), 11);
    ASSERT_EQ(ModelLoadImage(&inst_), first);  // unchanged: the listed image

    const auto written = std::filesystem::last_write_time(HostPath(DataPath()));
    WriteHostFile(DataPath(), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    std::filesystem::last_write_time(HostPath(DataPath()), c.sameTime ? written : written + std::chrono::seconds(1));
    // The cache file written at the first load has the data file's time or
    // a later one; as written within the same tick it has the same.
    std::filesystem::last_write_time(HostPath(CachePath()), written);
    ModelImage* again = ModelLoadImage(&inst_);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Features(again), c.features);
    if (c.features == 11) {
      EXPECT_EQ(again, first);
      EXPECT_EQ(ModelCacheCount(), 1u);
    } else {
      // The first image stays listed for the instances that hold it.
      EXPECT_EQ(ModelCacheCount(), 2u);
      EXPECT_EQ(ModelLoadImage(&inst_), again);
    }
  }
}

// A parked settings instance was made from its model image: it serves a
// creation within its 500 ms only while the printer's data file is still
// what that image was made from.
TEST_F(ModelCacheTest, AParkedInstanceOfAReplacedModelIsNotReused) {
  HostSetTickCount(100000);
  struct Case {
    const char* what;
    std::string bytes;
    int features;
    bool reused;
  } const cases[] = {
      {"unchanged", ReadFixture("sample.zmd"), 11, true},
      {"another size", "*FileVersion: 7.70\n", 0, false},
      {"the same size, other bytes", SampleWithoutWatermark(), 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelCacheFreeAll();
    InstallModel("sample.zmd");
    SetAge(DataPath(), 100);
    SettingsInstance* first = InstCreate(printer_, printer_, nullptr, kInstKindApiHandle);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->image, nullptr);
    ASSERT_EQ(Features(first->image), 11);
    InstRelease(first);
    ASSERT_EQ(InstCacheHalf(2)[0].instance, first);

    const auto written = std::filesystem::last_write_time(HostPath(DataPath()));
    WriteHostFile(DataPath(), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    std::filesystem::last_write_time(HostPath(DataPath()), written);
    std::filesystem::last_write_time(HostPath(CachePath()), written);
    SettingsInstance* again = InstCreate(printer_, printer_, nullptr, kInstKindApiHandle);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(InstCacheHalf(2)[0].instance, nullptr);
    ASSERT_NE(again->image, nullptr);
    EXPECT_EQ(Features(again->image), c.features);
    EXPECT_EQ(ModelCacheCount(), c.reused ? 1u : 2u);
    if (c.reused) EXPECT_EQ(again, first);
    InstDestroy(again, kInstReleaseDestroy);
  }
  InstCachePurge(1);
  HostResumeTickCount();
}

// Caches that fail the size tests are not used: the model is compiled.
TEST_F(ModelCacheTest, CachesOfTheWrongSizeAreNotUsed) {
  const std::vector<uint8_t> good = StoredImage(ReadFixture("coverage.zmd"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> sizeField = good;
  sizeField[ImgHeader::kSize] ^= 8;
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + kModelHeaderSize);
  const uint32_t headerSize = kModelHeaderSize;
  std::memcpy(headerOnly.data() + ImgHeader::kSize, &headerSize, 4);
  std::vector<uint8_t> cut(good.begin(), good.end() - 8);
  const Case cases[] = {{"size field", sizeField}, {"header only", headerOnly}, {"cut short", cut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelCacheFreeAll();
    InstallModel("sample.zmd");
    SetAge(DataPath(), -100);
    WriteHostFile(CachePath(), c.bytes);
    uint32_t size = 0;
    EXPECT_EQ(ModelLoadCache(DataPath().c_str(), &size), nullptr);
    ModelImage* image = ModelLoadImage(&inst_);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Features(image), 11);  // compiled from the data file
    EXPECT_EQ(ReadHostFile(CachePath()), SampleStored());
  }
}

// The image keeps control ids: a cache written under other ids (an older
// numbering, or none recorded) is dropped and the model compiled again.
TEST_F(ModelCacheTest, ACacheOfOtherControlIdsIsCompiledAgain) {
  const std::vector<uint8_t> good = SampleStored();
  uint32_t digest = 0;
  std::memcpy(&digest, good.data() + ImgHeader::kControlIds, sizeof digest);
  ASSERT_EQ(digest, DialogControlIdDigest());
  struct Case {
    uint32_t digest;
    bool taken;
  } const cases[] = {{digest, true}, {0, false}, {digest ^ 0x10u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digest);
    ModelCacheFreeAll();
    std::vector<uint8_t> cached = good;
    std::memcpy(cached.data() + ImgHeader::kControlIds, &c.digest, sizeof c.digest);
    InstallModel("sample.zmd");
    ReplaceDataWithBareVersion();  // compiles to no features
    SetAge(DataPath(), -100);
    WriteHostFile(CachePath(), cached);
    ModelImage* image = ModelLoadImage(&inst_);
    ASSERT_NE(image, nullptr);
    // Taken: the cached sample; refused: the bare data file compiled again.
    EXPECT_EQ(Features(image), c.taken ? 11 : 0);
  }
}

TEST_F(ModelCacheTest, DamagedCacheIsRejectedDeletedAndRebuilt) {
  std::vector<uint8_t> damaged = StoredImage(ReadFixture("coverage.zmd"));
  PutU64(damaged, ImgHeader::kFeatures, damaged.size() + 64);  // beyond the block
  InstallModel("sample.zmd");
  SetAge(DataPath(), -100);
  WriteHostFile(CachePath(), damaged);
  uint32_t size = 0;
  uint8_t* loaded = ModelLoadCache(DataPath().c_str(), &size);
  ASSERT_NE(loaded, nullptr);  // passes the time and size tests
  EXPECT_EQ(size, damaged.size());
  MemFree(loaded);
  ModelImage* image = ModelLoadImage(&inst_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Features(image), 11);
  EXPECT_EQ(ReadHostFile(CachePath()), SampleStored());
}

// A load of bytes read before hands the fix-up the fix-ups found for them;
// a fix-up of any other block (another copy, a damaged one in the place of
// a freed load) still walks it in full.
TEST_F(ModelCacheTest, RepeatedLoadsFixUpTheirOwnBlockAndOtherBlocksAreCheckedInFull) {
  InstallModel("sample.zmd");
  SetAge(DataPath(), -100);
  const std::vector<uint8_t> good = SampleStored();
  WriteHostFile(CachePath(), good);
  SetAge(CachePath(), -50);
  std::vector<uint8_t> damaged = good;
  PutU64(damaged, ImgHeader::kFeatures, damaged.size() + 64);  // beyond the block
  auto load = [&](uint32_t* size) { return ModelLoadCache(DataPath().c_str(), size); };
  // Each load, the first read from the file and later ones from memory,
  // fixes up to its own block.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    uint32_t size = 0;
    uint8_t* block = load(&size);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(size, good.size());
    ASSERT_EQ(ModelFixupImage(block, size), 1);
    const auto* image = reinterpret_cast<const ModelImage*>(block);
    EXPECT_EQ(Features(image), 11);
    uint64_t first = 0;
    std::memcpy(&first, block + ImgHeader::kFeatures, 8);
    EXPECT_GE(first, reinterpret_cast<uintptr_t>(block));
    EXPECT_LT(first, reinterpret_cast<uintptr_t>(block) + size);
    MemFree(block);
  }
  struct Case {
    const char* what;
    bool inFreedLoadsPlace;  // the load freed first, then checked as a compile does
  };
  const Case cases[] = {{"beside the load", false}, {"after the load was freed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t size = 0;
    uint8_t* loaded = load(&size);
    ASSERT_NE(loaded, nullptr);
    if (c.inFreedLoadsPlace) {
      MemFree(loaded);
      loaded = nullptr;
    }
    auto* other = static_cast<uint8_t*>(MemAllocUnfilled(size));
    ASSERT_NE(other, nullptr);
    std::memcpy(other, damaged.data(), size);
    if (c.inFreedLoadsPlace) EXPECT_EQ(ModelCheckImage(other, size), 0);
    EXPECT_EQ(ModelFixupImage(other, size), 0);
    EXPECT_EQ(std::memcmp(other, damaged.data(), size), 0);  // a refused block is unchanged
    MemFree(other);
    MemFree(loaded);
  }
}

TEST_F(ModelCacheTest, OtherVersionWritesNoCacheAndDeletesAnExistingOne) {
  // A valid cache that passes the time and size tests, beside a data file of
  // version 7.71.
  WriteHostFile(CachePath(), StoredImage(ReadFixture("coverage.zmd")));
  std::ofstream(HostPath(DataPath()), std::ios::binary | std::ios::trunc) << ReadFixture("sample.zmd") << "\n";
  {
    std::string text = ReadFixture("sample.zmd");
    text.replace(text.find("7.70"), 4, "7.71");
    std::ofstream(HostPath(DataPath()), std::ios::binary | std::ios::trunc) << text;
  }
  SetAge(DataPath(), -100);
  ModelImage* image = ModelLoadImage(&inst_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Features(image), 11);
  EXPECT_EQ(std::u16string(ImageFileVersion(image)), u"7.71");
  EXPECT_FALSE(Exists(CachePath()));
  ModelCacheFreeAll();
  ASSERT_NE(ModelLoadImage(&inst_), nullptr);
  EXPECT_FALSE(Exists(CachePath()));
}

TEST_F(ModelCacheTest, TwoFileVersionsNeverCache) {
  InstallModel("two_fileversions.zmd");  // first 7.70, last 7.71
  ModelImage* image = ModelLoadImage(&inst_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::u16string(ImageFileVersion(image)), u"7.71");
  EXPECT_FALSE(Exists(CachePath()));
}

TEST_F(ModelCacheTest, ListIsKeyedByTheWholePath) {
  ASSERT_TRUE(LoadSample());
  std::u16string upper = DataPath();
  for (char16_t& c : upper) c = StrFoldW(c) == c && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  EXPECT_EQ(ModelCacheFind(upper.c_str()), inst_.image);  // case does not matter
  EXPECT_EQ(ModelCacheFind(u"C:\\other\\ZELTC770.ZDF"), nullptr);  // same name elsewhere
  EXPECT_EQ(ModelCacheFind(u"C:\\a.b"), nullptr);
  EXPECT_EQ(ModelCacheNewEntry(nullptr, DataPath().c_str()), nullptr);
  EXPECT_EQ(ModelCacheNewEntry(inst_.image, nullptr), nullptr);
}

TEST_F(ModelCacheTest, NoMutexNoImage) {
  InstallModel("sample.zmd");
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(ModelLoadImage(&inst_), nullptr);
  EXPECT_FALSE(Exists(CachePath()));
  EXPECT_EQ(ModelCacheCount(), 0u);
  // An instance whose creator holds the mutex does not take it.
  state_->useMutex = 0;
  EXPECT_NE(ModelLoadImage(&inst_), nullptr);
  HostFaultClear();
}

TEST_F(ModelCacheTest, PrinterWithoutDriverHasNoImage) {
  inst_.printer = inst_.printer2 = nullptr;
  EXPECT_EQ(ModelDataFilePath(nullptr), nullptr);
  EXPECT_EQ(ModelLoadImage(&inst_), nullptr);
  WCHAR* path = ModelDataFilePath(printer_);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(StrEqualIW(path, DataPath().c_str()));
  MemFree(path);
}

TEST_F(ModelCacheTest, FailedCompileIsNotListed) {
  // The data file cannot be read: nothing is listed, and the next load
  // tries again.
  std::filesystem::remove(HostPath(DataPath()));
  EXPECT_EQ(ModelLoadImage(&inst_), nullptr);
  EXPECT_EQ(ModelCacheCount(), 0u);
  InstallModel("sample.zmd");
  EXPECT_NE(ModelLoadImage(&inst_), nullptr);
  EXPECT_EQ(ModelCacheCount(), 1u);
}

// A model description whose Identity feature is opened before the feature
// it names still loads, and the cache written for it is taken by the next
// process.
TEST_F(ModelCacheTest, IdentityBeforeItsSourceStillLoadsAndCaches) {
  const std::string text =
      "*FileVersion: 7.70\n"
      "*OpenUI *KVD_IDC_BASIC_CHOICE_COLOR: Identity *KVD_IDC_PRESET_CHOICE_COLOR\n"
      "*CloseUI: *KVD_IDC_BASIC_CHOICE_COLOR\n"
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KVD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n";
  WriteHostFile(DataPath(), std::vector<uint8_t>(text.begin(), text.end()));
  SetAge(DataPath(), -100);
  inst_.image = ModelLoadImage(&inst_);
  ASSERT_NE(inst_.image, nullptr);
  EXPECT_EQ(Features(inst_.image), 1);
  ASSERT_TRUE(Exists(CachePath()));
  std::vector<uint8_t> cached = ReadHostFile(CachePath());
  EXPECT_EQ(ModelCheckImage(cached.data(), static_cast<uint32_t>(cached.size())), 1);
  ModelCacheFreeAll();
  SetAge(CachePath(), 0);
  EXPECT_NE(ModelLoadImage(&inst_), nullptr);
  EXPECT_EQ(ReadHostFile(CachePath()), cached);
}

// Instance creation of modes 0 to 3 loads the image through the creation
// step; detach frees the list.
TEST_F(ModelCacheTest, CreationStepLoadsTheImage) {
  InstallModel("sample.zmd");
  SettingsInstance* made = InstCreateEx(printer_, printer_, nullptr, 4, kInstKindInterface, 0, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->image, nullptr);  // mode 4 loads no image
  made->image = ModelLoadImage(made);
  ASSERT_NE(made->image, nullptr);
  EXPECT_EQ(Features(made->image), 11);
  InstDestroy(made, kInstReleaseDestroy);
  EXPECT_EQ(ModelCacheCount(), 1u);
}

}  // namespace

namespace {

// A cache file read once is answered from memory while both files keep
// their times and sizes; any change of either is read from the file again.
TEST_F(ModelCacheTest, ARepeatedLoadSeesEveryChangeOfEitherFile) {
  const std::vector<uint8_t> coverage = StoredImage(ReadFixture("coverage.zmd"));
  ASSERT_FALSE(coverage.empty());
  InstallModel("sample.zmd");
  SetAge(DataPath(), -100);
  WriteHostFile(CachePath(), coverage);
  SetAge(CachePath(), -50);
  auto load = [&]() {
    uint32_t size = 0;
    uint8_t* block = ModelLoadCache(DataPath().c_str(), &size);
    std::vector<uint8_t> bytes;
    if (block != nullptr) bytes.assign(block, block + size);
    MemFree(block);
    return bytes;
  };
  EXPECT_EQ(load(), coverage);
  EXPECT_EQ(load(), coverage);  // from memory

  // The same size, other bytes, another time.
  std::vector<uint8_t> other = coverage;
  other[kModelHeaderSize + 1] ^= 0x5A;
  WriteHostFile(CachePath(), other);
  SetAge(CachePath(), -40);
  EXPECT_EQ(load(), other);
  EXPECT_EQ(load(), other);

  // A data file newer than the cache, a cache that is gone.
  SetAge(DataPath(), -10);
  EXPECT_TRUE(load().empty());
  SetAge(DataPath(), -100);
  EXPECT_EQ(load(), other);
  std::filesystem::remove(HostPath(CachePath()));
  EXPECT_TRUE(load().empty());

  // Written just now: read from the file, and again after the next change.
  WriteHostFile(CachePath(), coverage);
  EXPECT_EQ(load(), coverage);
  WriteHostFile(CachePath(), other);
  EXPECT_EQ(load(), other);
}

// A load served from what the process read before must see a change that
// another process made right before it: the same size and other bytes, a
// cache made older than its data file, a data file made newer, a cache
// removed. Each change is made by a child process just after this process
// loaded the cache from memory.
TEST_F(ModelCacheTest, ARepeatedLoadSeesAChangeAnotherProcessMadeJustBefore) {
  const std::vector<uint8_t> coverage = StoredImage(ReadFixture("coverage.zmd"));
  ASSERT_FALSE(coverage.empty());
  std::vector<uint8_t> other = coverage;
  other[kModelHeaderSize + 1] ^= 0x5A;
  auto load = [&]() {
    uint32_t size = 0;
    uint8_t* block = ModelLoadCache(DataPath().c_str(), &size);
    std::vector<uint8_t> bytes;
    if (block != nullptr) bytes.assign(block, block + size);
    MemFree(block);
    return bytes;
  };
  auto inChild = [](const std::function<void()>& change) {
    const pid_t child = fork();
    if (child == 0) {
      change();
      _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  struct Case {
    const char* change;
    std::function<void()> act;
    const std::vector<uint8_t>* expected;  // none: the cache is not taken
  } cases[] = {
      {"other bytes, same size, newer", [&] { WriteHostFile(CachePath(), other); SetAge(CachePath(), -40); }, &other},
      {"other bytes, same size, same time", [&] {
         const auto written = std::filesystem::last_write_time(HostPath(CachePath()));
         WriteHostFile(CachePath(), other);
         std::filesystem::last_write_time(HostPath(CachePath()), written);
       }, &other},
      {"cache older than the data file", [&] { SetAge(CachePath(), -200); }, nullptr},
      {"data file newer than the cache", [&] { SetAge(DataPath(), -10); }, nullptr},
      {"cache removed", [&] { std::filesystem::remove(HostPath(CachePath())); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ModelCacheFreeAll();
    InstallModel("sample.zmd");
    SetAge(DataPath(), -100);
    WriteHostFile(CachePath(), coverage);
    SetAge(CachePath(), -50);
    ASSERT_EQ(load(), coverage);
    ASSERT_EQ(load(), coverage);  // from memory
    ASSERT_TRUE(inChild(c.act));
    if (c.expected != nullptr) {
      EXPECT_EQ(load(), *c.expected);
    } else {
      EXPECT_TRUE(load().empty());
    }
  }
}

}  // namespace
