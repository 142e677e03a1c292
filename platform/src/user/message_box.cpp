// Message boxes and beeps: a box is a modal loop with no window of its
// own; it dispatches what is posted while it is up, and the scripted user
// answers it. Both are journalled for the tests.
#include "platform/ui_script.h"
#include "platform/text.h"
#include "window_state.h"

namespace zelt_user {

std::vector<int> BoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

int BoxEscapeAnswer(UINT type) {
  std::vector<int> buttons = BoxButtons(type);
  for (int b : buttons)
    if (b == IDCANCEL) return b;
  return buttons.front();
}

// The button Enter presses: the one MB_DEFBUTTONn names, the first when
// the box has fewer buttons.
int BoxDefaultAnswer(UINT type) {
  std::vector<int> buttons = BoxButtons(type);
  const size_t n = (type & MB_DEFMASK) >> 8;
  return n < buttons.size() ? buttons[n] : buttons.front();
}

}  // namespace zelt_user

using namespace zelt_user;

extern "C" {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  EnsureStarted();
  HWND root = nullptr;
  if (owner) {
    Guard g(Lock());
    if (!Get(owner)) return 0;
    root = RootOf(owner);
  }
  HostMessageBoxRecord record;
  record.owner = owner;
  record.text = text ? std::u16string(text, StrLenW(text, kMaxText)) : std::u16string();
  record.caption = caption ? std::u16string(caption, StrLenW(caption, kMaxText)) : std::u16string(u"Error");
  record.type = type;
  const size_t entry = JournalBox(record);
  const bool disable = root && IsWindowEnabled(root);
  if (disable) EnableWindow(root, FALSE);
  int answer = 0;
  {
    HostModalScope scope(HostModalKind::MessageBox, nullptr);
    scope.boxType = type;
    HostRunModalLoop(&scope);
    answer = scope.answer ? scope.answer : BoxEscapeAnswer(type);
  }
  if (disable && IsWindow(root)) EnableWindow(root, TRUE);
  JournalBoxAnswer(entry, answer);
  return answer;
}

BOOL MessageBeep(UINT type) {
  JournalBeep(type);
  return TRUE;
}

}  // extern "C"
