// The host program showing a dialog: a template of the sample printer's
// user-interface resource module with a plain procedure, driven by a
// script, with each control's state printed afterwards.
#pragma once

#include <cstdio>
#include <string>

// Shows template `id` of the module (a Windows path), runs the script (its
// text, empty for none: the dialog is then closed with IDOK at once), writes
// a picture of the dialog when pngPath is set, and prints the dialog's
// result, each control's id, class, text, check or selection, enabled and
// visible state, and the script errors. 0 when all went well, 1 when the
// dialog cannot be shown or the script cannot be read, 2 for script errors.
int HostShowDialog(int id, const std::u16string& module, const std::string& scriptText, const std::string& pngPath,
                   FILE* out);
