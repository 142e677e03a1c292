// zelt-host api caps [ID ...]: the capabilities of a settings-API session on
// the sample printer, asked through the loaded ZELTEXC6.DLL as an outside
// program asks them: the count call, then the fill call into a block of
// that count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Opens a session at level 16 and prints one line per capability: a number
// ("id 17: 999"), a point ("id 13: 2969,4319"), a pair ("id 124: 2969 4319"),
// a list ("id 2 (4): 7 1 3 4"), names in quotes, sizes as width x length; a
// fill that fails prints "failed" with the last error. No ids: every
// capability id of the interface. 0, or 1 when the DLL or the session
// cannot be had; 2 for an id that is not a number.
int HostShowApiCaps(const std::vector<const char*>& ids, FILE* out);
