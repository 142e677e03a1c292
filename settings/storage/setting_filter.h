// Which shipped setting files suit a printer: the "disable" section, the
// "condition" expressions on the model's options and the tint-block test;
// the filtered add to the preset list; and the import of one setting file
// into another with its condition and disable sections and read-only mark.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Loads source into the instance and saves it into target (the instance's
// settings are restored afterwards). 0 when nothing could be carried over:
// the source cannot be read, the mutex cannot be had, or a "condition" or
// "disable" section of the source is too large to copy whole.
int SetFileImport(const WCHAR* target, const WCHAR* source, uint32_t flags, SettingsInstance* instance);
// The three list filters and the printer-section version test.
int SetFileIsEnabled(const WCHAR* file, SettingsInstance* instance);
int SetFileEvalConditions(const WCHAR* file, SettingsInstance* instance);
int SetFileAllowsTintBlock(const WCHAR* file, SettingsInstance* instance);
int SetFileHasPrinterVersion(const WCHAR* file, SettingsInstance* instance);
// 1 when the file passes the three list filters, in this order.
int SetFilePassesFilters(const WCHAR* file, SettingsInstance* instance);

// Flag of a preset add: only a file that passes the list filters is added.
constexpr uint32_t kListAddFiltered = 0x40;
// Adds the file to the preset list (with kListAddFiltered only when it
// passes the filters); an empty name is stored as "NoName". 1 when added.
int ListAddPresetIfAllowed(const WCHAR* file, const WCHAR* name, const WCHAR* comment, uint32_t flags,
                           SettingsInstance* instance);

// Bytes of a condition name buffer, terminator included.
constexpr int kSetFileConditionNameBytes = 260;

// Parses one term of a condition expression: blanks and tabs, an optional
// "!", a name (into name, at most 259 bytes), blanks and tabs, and a
// following "|" or "&" (*isAnd := 1 for "&", else 0). Returns the
// characters consumed; 0 with no text or missing outputs (name empty).
int SetFileParseConditionTerm(const char* text, char* name, int* negate, int* isAnd);

// One expression evaluated left to right into *r with the file format's own
// short cut: a false term before "&" ends it false; while the value so far
// is 1 a term after "|" is skipped. term(name, context) gives a term's value.
using SetFileTermEval = int (*)(const char* name, void* context);
void SetFileEvalExpression(const char* text, SetFileTermEval term, void* context, int* r);

// The "condition" groups of the file with term giving each term's value:
// keys of a group are alternatives, every group must hold, a group without
// keys holds, and the first missing key ends its group.
int SetFileEvalConditionsWith(const WCHAR* file, SetFileTermEval term, void* context);

// Adds the file to the preset list (with flag 0x40 only when it passes the
// three filters); an empty name is stored as "NoName". Always 1.
int ListAddPresetFiltered(const WCHAR* file, const WCHAR* name, const WCHAR* comment, uint32_t flags,
                          SettingsInstance* instance);
