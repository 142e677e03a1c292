// The PJL engine's growable text.
#include "api/src/exc_text.h"

#include <cstring>

#include "settings/model/settings_instance.h"

int ExcTextInit(ExcText* text) {
  *text = ExcText{};
  text->bytes = static_cast<char*>(MemAllocZeroed(kExcTextStep));
  if (text->bytes == nullptr) {
    text->failed = true;
    return 0;
  }
  text->capacity = kExcTextStep;
  return 1;
}

void ExcTextFree(ExcText* text) {
  MemFree(text->bytes);
  *text = ExcText{};
}

int ExcTextAppend(ExcText* text, const char* data, size_t n) {
  // Failure is sticky: after one failed append the later ones are refused too, so a caller can
  // append many times and test failed once at the end.
  if (text->bytes == nullptr || text->failed) {
    text->failed = true;
    return 0;
  }
  // The extra byte is for the closing NUL. At length 4090, 5 more bytes just fit into 4096, while
  // 6 need 4097 and move the text to 8192.
  if (text->length + n + 1 > text->capacity) {
    size_t capacity = text->capacity;
    while (text->length + n + 1 > capacity) capacity += kExcTextStep;
    auto* grown = static_cast<char*>(MemAllocZeroed(capacity));
    if (grown == nullptr) {
      text->failed = true;
      return 0;
    }
    std::memcpy(grown, text->bytes, text->length);
    // The old bytes go before data is copied, so data must not point into this text.
    MemFree(text->bytes);
    text->bytes = grown;
    text->capacity = capacity;
  }
  if (n != 0) std::memcpy(text->bytes + text->length, data, n);
  text->length += n;
  text->bytes[text->length] = '\0';
  return 1;
}

int ExcTextAppendString(ExcText* text, const char* s) { return ExcTextAppend(text, s, std::strlen(s)); }

// The literal "" consists of a single NUL, which is the byte copied.
int ExcTextAppendNul(ExcText* text) { return ExcTextAppend(text, "", 1); }

void ExcTextTruncate(ExcText* text, size_t n) {
  if (text->bytes == nullptr || n > text->length) return;
  text->length = n;
  text->bytes[n] = '\0';
}
