// Model description text through the reader, the statement compiler, the
// layout and the image check. Whatever text the compiler accepts must lay
// out into an image that the check passes and the fix-up takes; the fixed-up
// image is then walked as the queries walk it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/image_walk.h"
#include "settings/model/compile_context.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/model_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the code page of the text: single-byte, or one
  // with the double-byte lead bytes of code page 932.
  if (size == 0) return 0;
  ModelLeadBytes lead{};
  if (data[0] & 1) {
    for (int b = 0x81; b <= 0x9F; ++b) lead.lead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b) lead.lead[b] = true;
  }
  std::span<const uint8_t> text(data + 1, size - 1);
  CompileContext* context = ModelCompileMemory(text, lead, ModelDefaultVocabulary());
  if (context == nullptr) return 0;
  const uint32_t bytes = ModelSizeImage(context);
  if (bytes < ImgHeader::kBytes) fuzz::Broken("the image is smaller than its header");
  std::vector<uint8_t> block(bytes);
  std::memcpy(block.data() + ImgHeader::kSize, &bytes, sizeof bytes);
  if (!ModelSerializeImage(block.data(), context)) return 0;  // frees the context
  if (!ModelCheckImage(block.data(), bytes)) fuzz::Broken("a compiled image fails the image check");
  if (!ModelFixupImage(block.data(), bytes)) fuzz::Broken("a compiled image fails the fix-up");
  fuzz::WalkImage(reinterpret_cast<const ModelImage*>(block.data()));
  return 0;
}
