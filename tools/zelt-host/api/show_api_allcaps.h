// zelt-host api allcaps [MODEL]: the all-capabilities record of a
// settings-API session, built through the loaded ZELTEXC6.DLL as an outside
// program builds it (ZELTDrvGetCaps with 0x80000001), read field by field
// and given back (0x80000002).
#pragma once

#include <cstdio>

// Opens a session at level 16 on the sample printer (whose model
// description is modelFile for this run when one is given, its own again
// afterwards), builds the record and prints its value and bitmap
// size, then one line per gathered field with its offset and id: an answer
// ("offset 8 id 1: 1"), a point ("offset 160 id 13: 2969,4319"), a pair
// ("offset 1112 id 124: 2969 4319"), a list with its elements ("offset 12
// id 2 (4): 7 1 3 4"), names in quotes, sizes as width x length; then the
// free answer. 0; 1 when the DLL or the session cannot be had, the model
// cannot be put in place, or no record is built (the last error printed).
int HostShowApiAllCaps(const char* modelFile, FILE* out);
