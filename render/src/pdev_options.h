// The settings snapshot a device state takes when it is enabled, its page
// geometry, and two small helpers of the device state.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct Pdev;
struct SettingsInstance;

// Reads every setting the device state keeps (resolution, modes, hidden
// functions, page geometry, registered filters ...). Answers 1.
int PdevReadOptions(Pdev* pdev);
// The paper, its extent from the model, the physical and printable page in
// device pixels, the printable size in 0.1 mm and the printable offset.
void PdevReadPageGeometry(Pdev* pdev);
// GetWindowsDirectoryW + "\" + file into out (size characters). FALSE and
// an empty out when an argument is missing, the directory cannot be read
// or the result would not fit.
BOOL PdevBuildWindowsPath(WCHAR* out, uint32_t size, const WCHAR* file);
// TRUE when the model has the item and the option (0: the feature itself)
// is not hidden by its rules.
BOOL PdevIsOptionAllowed(SettingsInstance* instance, uint16_t item, uint16_t option);
