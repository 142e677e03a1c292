// The host program showing a property sheet: pages made from templates of
// the sample printer's user-interface resource module, run through the
// common property-sheet service as the driver's sheets are, driven by a
// script.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct HostUiStep;

// Runs a sheet of the templates `ids` (a procedure on each page logs what
// it receives; its PSN_APPLY answers the service with CPSFUNC_SET_RESULT 1)
// under the script's steps (the dialog job's lines and `page N`,
// `press ok|cancel|help|apply`); without a script, or when the script
// leaves the sheet up, OK is pressed. With pngDir, each page's picture is
// saved there as page-ID.png when the page is shown. Prints each page's
// notifications, the service calls, the result and the script errors.
// 0 when all went well, 1 when the sheet cannot be shown or the script
// cannot be read, 2 for script errors.
int HostShowSheet(const std::vector<int>& ids, const std::u16string& module, const std::string& scriptText,
                  const std::string& pngDir, FILE* out);

// The sheet script's lines: the dialog job's lines, `page N`,
// `press ok|cancel|help|apply`, `file PATH [ok|save|load|delete]` (types
// PATH, one or several names, into the name edit of the file dialog that
// is up and presses its OK, Save, Load or Delete button), `hover ID X Y`
// (the mouse comes to rest at X, Y of control ID; a `wait 1000` after it
// lets a tooltip show) and `texts` (lists what each shown control of the
// window up reads, for HostPrintSheetTexts). False with the line's error. Forgets the file
// steps of an earlier script. With lineEnds, each line that made steps
// adds the number of steps after it and its text.
bool HostParseSheetScript(const std::string& text, std::vector<HostUiStep>* steps, std::string* error,
                          std::vector<std::pair<size_t, std::string>>* lineEnds = nullptr);

// What the script's `file` steps did, a line each: the dialog's title, the
// name typed, the button pressed and, for a full path, whether the file is
// there now and its size. Printed by the sheet jobs after their result.
void HostPrintFileSteps(FILE* out);

// What the script's `texts` steps found, under "texts:": for each step the
// window up and a line a shown control (id, window class, window text, the texts it
// draws, how many pictures it puts on the screen, "white" for a blank
// white face). Printed by the sheet jobs after their result.
void HostPrintSheetTexts(FILE* out);
