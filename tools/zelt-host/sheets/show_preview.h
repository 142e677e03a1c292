// The host program's page preview: the preview picture 2039 of the basic
// page drawn for the sample printer's settings through the preview buffer,
// with a text watermark or the copy-guard preview 2931 drawn over it, and
// saved as a PNG.
#pragma once

#include <cstdio>
#include <string>

struct SettingsInstance;

// With a non-empty watermark text the watermark is switched on with that
// text; with copyGuard the copy guard is switched on and the printed-page
// copy-guard preview is drawn. 0, or 1 with the reason on out.
int HostShowPreview(SettingsInstance* inst, const std::string& watermark, bool copyGuard, const std::string& pngPath,
                    FILE* out);
