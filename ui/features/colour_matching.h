// The colour-matching row: the check that a file is a colour profile of
// this system before the user's profile entries take it.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The header fields the check compares, in the order it compares them.
struct CmmHeaderField {
  uint32_t offset;
  char bytes[5];
  const char* name;
};
constexpr int kCmmHeaderFieldCount = 5;
const CmmHeaderField* CmmHeaderFields();

// What the check found: kCmmHeaderPasses, kCmmHeaderNoFile (the file cannot
// be opened), or the index (0-4) of the first field that differs or cannot
// be read.
constexpr int kCmmHeaderPasses = -1;
constexpr int kCmmHeaderNoFile = -2;
int CmmProfileHeaderFault(const WCHAR* path);

// 1 when the file is a colour-matching profile of this system, else 0.
int CmmCheckProfileHeader(const WCHAR* path);
