// The languages of the user interface by id (items 169 and 170) and by
// two-letter code (settings INI sections, resource DLL names, help files).
// Codes compare without regard to case; unknown ids and codes fall back to
// id 1, "us". No lookup fails.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

constexpr uint16_t kLangDefaultId = 1;

uint16_t LangIdOfCode(const WCHAR* code);
const WCHAR* LangCodeOfId(uint32_t id);
// The code as the table writes it.
const WCHAR* LangCodeCanonical(const WCHAR* code);
int LangIdIsKnown(uint32_t id);
// The row's primary LANGID and its sub-language (0 when it has none; written
// when subLanguage is given); 0 for an unknown id.
uint16_t LangToWindowsLangId(uint32_t id, uint16_t* subLanguage);
// From the two characters just before the file name's extension.
uint16_t LangIdFromFileName(const WCHAR* fileName);
const WCHAR* LangCodeFromFileName(const WCHAR* fileName);
// From the printer's "HelpFileName" printer data.
uint16_t LangIdFromHelpFile(SettingsInstance* inst);
const WCHAR* LangCodeFromHelpFile(SettingsInstance* inst);
// The code of the language id in item 169.
const WCHAR* LangCodeOfSetting(SettingsInstance* inst);
