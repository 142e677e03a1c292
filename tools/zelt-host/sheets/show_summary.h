// zelt-host summary 2248|2148|3086: a settings summary of the sample
// printer's current settings.
#pragma once

#include <cstdint>
#include <cstdio>

struct SettingsInstance;

// Builds the summary of the list control into a headless edit, prints the
// text and how many entries each condition table left out. 2 for another id.
int HostShowSummary(SettingsInstance* instance, uint16_t controlId, FILE* out);
