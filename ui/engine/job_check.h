// The spooler's check of a held job (DevQueryPrintEx): the job's devmode is
// merged into a settings instance and its paper matched against the
// spooler's forms, the matched form written back into the job's devmode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/types.h"
#include "platform/winddiui.h"

struct SettingsInstance;

// TRUE to print: FALSE without info, or when the instance cannot be made or
// the devmode cannot be merged; TRUE without a devmode, or when the install
// catch-up says stop. The form check never refuses.
BOOL DevQueryPrintExImpl(PDEVQUERYPRINT_INFO info);

// The spooler's forms (EnumFormsW level 1) in one zero-filled block that the
// caller frees with GlobalFree; null when there are none or the query fails.
FORM_INFO_1W* FormEnumSpoolerForms(HANDLE printer, uint32_t* count);

// A form kept by the check: the record and its own copy of the name.
struct MatchedForm {
  FORM_INFO_1W form{};
  std::array<WCHAR, 260> name{};
};

// Results of FormMatchJobForm.
constexpr int kFormMatched = 0;
constexpr int kFormCustomSize = 1;
constexpr int kFormNothingToMatch = 2;

// Matches the devmode's paper against the spooler's forms: by custom width
// and length within 1 mm, else by dmPaperSize as a 1-based form index, else
// by form name. A match is written back (width, length, size index, form
// name) when the devmode's dmSize reaches past dmFormName.
int FormMatchJobForm(HANDLE printer, DEVMODEW* devmode, MatchedForm* out);

// 1 when the model's paper feature has the form's paper (within 0.001 mm) or
// a paper that holds it, and for any form that is not built in.
int FormFindModelPaper(const FORM_INFO_1W* form, int unused, int strict, SettingsInstance* instance);

// One argument of QueryPrintFormatError: a number (its low 32 bits are
// formatted; %c takes its low 16) or a wide string.
struct FormatArg {
  uint64_t number = 0;
  const WCHAR* text = nullptr;
  bool isText = false;
  static FormatArg Number(int64_t v) { return FormatArg{static_cast<uint64_t>(v), nullptr, false}; }
  static FormatArg Text(const WCHAR* t) { return FormatArg{0, t, true}; }
};

// Formats the refusal text into buffer (size characters): %! a string
// resource of the module whose id is the next argument, %c, %d, %u, %x, %X
// and %s; any other character after a percent sign as it is. Arguments
// missing from the list format as empty text, a null %s as one blank.
// Answers the characters written; *needed (when given) the full length with
// its terminator.
int QueryPrintFormatError(HMODULE module, WCHAR* buffer, uint32_t size, uint32_t* needed, const WCHAR* format,
                          std::span<const FormatArg> args);
