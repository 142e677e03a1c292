// The string table of a user-interface resource module: the column of the
// module's language (ZELT_RESOURCE_LANGUAGE: 0 US English, 1 German,
// 2 Japanese) of every row of strings.def.
#include <array>
#include <cstddef>

#include "pictures.h"
#include "resource_language.h"
#include "platform/resources.h"

namespace {

// A text of `Length` characters made of one sentence said again and again.
template <size_t Length, size_t SentenceSize>
constexpr std::array<char16_t, Length + 1> Repeated(const char16_t (&sentence)[SentenceSize]) {
  constexpr size_t kChars = SentenceSize - 1;
  static_assert(kChars > 0, "a repeated text needs a sentence");
  std::array<char16_t, Length + 1> text{};
  for (size_t i = 0; i < Length; ++i) text[i] = sentence[i % kChars];
  return text;
}

// Each repeated text gets its own storage, named after its id.
#define ZELT_TEXT(id, en, de, ja)
#define ZELT_REPEATED_TEXT(id, length, en, de, ja) \
  constexpr auto kRepeated##id = Repeated<length>(ZELT_PICK(en, de, ja));
#include "strings.def"
#undef ZELT_REPEATED_TEXT
#undef ZELT_TEXT

const ZeltStringResource kStrings[] = {
#define ZELT_TEXT(id, en, de, ja) ZELT_STRING(id, ZELT_PICK(en, de, ja)),
#define ZELT_REPEATED_TEXT(id, length, en, de, ja) ZeltStringResource{id, length, kRepeated##id.data()},
#include "strings.def"
#undef ZELT_REPEATED_TEXT
#undef ZELT_TEXT
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() {
  return ZeltUiResourceTable(kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
}
