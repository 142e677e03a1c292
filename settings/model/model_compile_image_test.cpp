// The compiled image of the generated large models, byte for byte: the
// lookups the compiler uses to find features and keywords may change, the
// image they lead to may not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/large_model.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"

namespace {

uint64_t Fnv1a(const uint8_t* bytes, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

// The serialized (not yet fixed-up) image of a text, empty when it fails.
std::vector<uint8_t> ImageOf(const std::string& text) {
  CompileContext* context = ModelCompileMemory({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                               ModelLeadBytes{}, ModelDefaultVocabulary());
  if (context == nullptr) return {};
  const uint32_t size = ModelSizeImage(context);
  std::vector<uint8_t> block(size);
  if (size == 0) {
    ModelFreeCompileContext(context);
    return {};
  }
  std::memcpy(block.data() + ImgHeader::kSize, &size, sizeof size);
  if (!ModelSerializeImage(block.data(), context)) return {};  // frees the context
  return block;
}

TEST(ModelCompileImage, LargeModelImagesKeepTheirBytes) {
  struct Case {
    int scale;
    uint32_t size;
    uint64_t digest;
  };
  const Case cases[] = {
      {1, 432752, 0x94c6dfad8d4ec6f2ull},
      {2, 849192, 0x1ab97c4c474ec02bull},
      {4, 1682072, 0xda1578ffcd754b75ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    const std::vector<uint8_t> image = ImageOf(largemodel::Generate(c.scale));
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(ModelCheckImage(image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(Fnv1a(image.data(), image.size()), c.digest);
  }
}

}  // namespace
