// zelt-host chapters LIST [KIND] [--max N]: a chapter page list parsed as the chapter
// dialog does it; zelt-host cmm-check FILE: the colour profile check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SettingsInstance;

// Prints the sorted pages ("pages: 1 3 4 5"), for kind 3 the range entries
// ("entries: 5 10-20"), or the message that refuses the list
// ("refused: 10073"), after the chapter maximum used: the sample
// printer's, or max when it is not negative. 0 parsed, 1 refused.
int HostShowChapterList(SettingsInstance* instance, const std::u16string& list, uint32_t kind, long max,
                        FILE* out);
// Prints "passes" or the field that fails ("fails: device class at 12") or
// "fails: cannot open". 0 passes, 1 fails. The file is a path as the driver
// sees it ("C:\...").
int HostCmmCheck(const std::u16string& path, FILE* out);
