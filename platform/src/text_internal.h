// Code page conversions inside the host layer (the profile functions and
// the formatter): lenient, undefined characters become the page's default.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

// The host's ANSI code page (the "acp" fact, 1252 when unset or unknown).
UINT TextAnsiCodePage();
// Bytes in the code page (CP_ACP: the host's) to UTF-16 and back. False
// only when the code page itself is unknown.
bool TextAnsiToWide(std::string_view in, std::u16string& out, UINT codePage = CP_ACP);
bool TextWideToAnsi(std::u16string_view in, std::string& out, UINT codePage = CP_ACP);
// Whether b starts a double-byte character in the code page.
bool TextIsLeadByte(UINT codePage, uint8_t b);
