// The names of the platform's error codes (GetLastError), for messages.
#pragma once

#include <string>

#include "platform/types.h"

// The name of an error code the platform sets ("ERROR_FILE_NOT_FOUND"), or
// nullptr for a code it does not name.
const char* HostErrorName(DWORD code);
// "2 ERROR_FILE_NOT_FOUND", or the number alone for a code without a name.
std::string HostErrorLabel(DWORD code);
