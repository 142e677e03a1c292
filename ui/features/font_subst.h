// The font-substitution pages 1009 and 4004: each TrueType family with the
// device font printed in its place (list 2385), the printer's device fonts
// (list 2384) and the default button 2386.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/wingdi_types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Row text of list 2385: the face padded with blanks to this many
// characters, " > ", then the device font from kFontRowDeviceStart.
constexpr uint32_t kFontRowFaceChars = 31;
constexpr uint32_t kFontRowDeviceStart = 34;

// What the family walk fills: list 2385 with its row texts, any other
// control (a combo) with the faces.
struct FontEnumContext {
  SettingsInstance* instance;
  ControlDescriptor* control;
  WCHAR* text;  // 1025 characters
};

int FontSubstitutionHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                            UINT message, WPARAM wParam, LPARAM lParam);
// The EnumFontFamiliesW callback (lParam a FontEnumContext): TrueType
// families only, none beginning with "@". Always 1.
int FontEnumCallback(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);
// Builds the row text of a family into text (1025 characters).
void FontBuildRowText(WCHAR* text, const WCHAR* face, const WCHAR* device);
// The substitution table rebuilt from the rows of list 2385: one row for
// each family whose device font is not device font 0.
void CollectFontSubstitutions(SettingsInstance* instance, HWND list);
