// zelt-host controls PAGE: the controls of one page of the sample printer's
// settings instance once its dialog table is bound, each with its id,
// kind, keyword, setting item and option code, feature, flags and its
// hidden, disabled and locked state.
#pragma once

#include <cstdint>
#include <cstdio>

struct SettingsInstance;

// Binds the instance's table and prints the page's controls; 0, or 2 when
// the instance has no page of that id.
int HostShowControls(SettingsInstance* inst, uint16_t page, FILE* out);
