// The PJL engine's growable ANSI text: 4096 zero-filled bytes to start,
// growing in 4096-byte steps and always NUL-terminated after its length.
// Embedded NULs are allowed (value lists and watermark blocks use them).
#pragma once

#include <cstddef>
#include <cstdint>

struct ExcText {
  size_t capacity = 0;
  size_t length = 0;  // bytes, the terminating NUL not counted
  char* bytes = nullptr;
  bool failed = false;  // an append ran out of memory
};

constexpr size_t kExcTextStep = 4096;

// A new text of 4096 zero-filled bytes: 1, or 0 without memory.
int ExcTextInit(ExcText* text);
void ExcTextFree(ExcText* text);
// Appends n bytes (growing as needed): 1, or 0 without memory (the text is
// then marked failed and keeps what it had).
int ExcTextAppend(ExcText* text, const char* data, size_t n);
int ExcTextAppendString(ExcText* text, const char* s);
// Appends one NUL byte inside the text (a list separator).
int ExcTextAppendNul(ExcText* text);
// Takes the text back to length n (n <= length).
void ExcTextTruncate(ExcText* text, size_t n);
