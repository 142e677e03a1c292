// Helpers for the model image, cache, query and evaluator tests: the project's
// model descriptions, their stored images, and a hand-made instance of the
// sample printer with its own item table and buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_table.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/shared_lock.h"
#include "testsupport/sample_printer.h"

inline std::filesystem::path ModelsDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
}

inline std::string ReadFixture(const char* name) {
  std::ifstream in(ModelsDir() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stored form (before the fix-up) of a model description's text.
inline std::vector<uint8_t> StoredImage(const std::string& text) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  CompileContext* context = ModelCompileMemory(bytes, ModelLeadBytes{}, ModelDefaultVocabulary());
  if (context == nullptr) return {};
  const uint32_t size = ModelSizeImage(context);
  std::vector<uint8_t> block(size);
  std::memcpy(block.data() + ImgHeader::kSize, &size, 4);
  if (!ModelSerializeImage(block.data(), context)) return {};
  return block;
}

inline uint64_t StoredU64(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}
inline void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }
inline uint16_t StoredU16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// A fixed-up copy of a stored image that frees itself.
struct FixedImage {
  explicit FixedImage(std::vector<uint8_t> stored) : bytes(std::move(stored)) {
    ok = !bytes.empty() && ModelFixupImage(bytes.data(), static_cast<uint32_t>(bytes.size())) == 1;
  }
  ModelImage* image() { return ok ? reinterpret_cast<ModelImage*>(bytes.data()) : nullptr; }
  std::vector<uint8_t> bytes;
  bool ok = false;
};

// The sample printer with a hand-made instance: own item table, current,
// snapshot and lock-default buffers, state with a condition stack, and the
// printer's handle. The image list is emptied around every test.
class ImageInstanceTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ModelCacheFreeAll();
    LockTerminate();
    LockInitialize();
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    state_->useMutex = 1;
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    state_->snapshot = snapshot_.data();
    state_->lockDefault = lockDefault_.data();
    state_->condStack = stack_.data();
    std::u16string name(kHostSamplePrinterName);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    inst_.printer = inst_.printer2 = printer_;
  }
  void TearDown() override {
    ModelCacheFreeAll();
    if (printer_ != nullptr) ClosePrinter(printer_);
    LockTerminate();
  }
  // Windows path of the sample printer's data file.
  static std::u16string DataPath() { return HostDriverFolder() + u"ZELTC770.ZDF"; }
  static std::u16string CachePath() { return HostDriverFolder() + u"ZELTC770.BCS"; }
  std::filesystem::path HostPath(const std::u16string& winPath) const { return root_.Host(winPath); }
  // Replaces the data file with a fixture.
  void InstallModel(const char* name) {
    std::filesystem::copy_file(ModelsDir() / name, HostPath(DataPath()),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void WriteHostFile(const std::u16string& winPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(HostPath(winPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadHostFile(const std::u16string& winPath) const {
    std::ifstream in(HostPath(winPath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::u16string& winPath) const { return std::filesystem::exists(HostPath(winPath)); }
  // Moves a file's last-write time by seconds from now.
  void SetAge(const std::u16string& winPath, int seconds) {
    std::filesystem::last_write_time(HostPath(winPath),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  // Loads a model description of testdata/models into the instance; its
  // data file is made newer than any cached image of another model.
  bool LoadModel(const char* name) {
    InstallModel(name);
    SetAge(DataPath(), 100);
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  // Loads the sample model into the instance.
  bool LoadSample() {
    InstallModel("sample.zmd");
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }

  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> snapshot_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> lockDefault_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<int32_t> stack_ = std::vector<int32_t>(kInstCondStackSlots);
  ModelRecord model_ = *ModelGetRecord();
  SettingsInstance inst_;
  HANDLE printer_ = nullptr;
};
