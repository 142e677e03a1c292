// The user-authentication pages of the job and device row: the advanced page
// with the network key and its two switches, the authentication dialog with
// user name and password, and the two dialogs that ask for the password or
// the key a second time. Secrets are read into bounded stack buffers that
// are wiped before they go out of scope; they are never logged or shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "ui/services/sheet_apply.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

constexpr uint16_t kAuthPageAdvanced = 4019;
constexpr uint16_t kAuthDialogPassword = 4020;
constexpr uint16_t kAuthDialogNetworkKey = 4021;
constexpr uint16_t kAuthDialogLogin = 4022;


// 1 for the four pages this file serves.
bool AuthPageOwns(uint16_t dialogId);
// The page's handling of one message: 1 swallows a character or paste or
// refuses an OK or apply, 0 lets the engine go on.
int AuthPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam);

// MessageBoxW over the page with the decorated resource string, the
// printer's INI section name as caption and MB_ICONWARNING.
int JobWarningBox(SettingsInstance* instance, DialogDescriptor* page, uint16_t stringId);
// At most limit bytes of the clipboard's CF_TEXT (fewer when the block is
// smaller), without the terminator; false when the clipboard holds no text.
bool JobClipboardText(size_t limit, std::string* out);
// The focus to the page's window of that control id, when the page is shown
// and has one.
void JobFocus(DialogDescriptor* page, uint16_t controlId);
