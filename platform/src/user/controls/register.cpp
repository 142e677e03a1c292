// Registers the standard controls as classes of the system.
#include <atomic>

#include "controls_internal.h"
#include "../window_internal.h"

namespace {

// Registers each standard control from a table that pairs a class name with its window procedure,
// style and cursor. The work is done once per process: the first call to
// HostRegisterStandardControls walks the table and later calls return at once.
struct ClassRow {
  const WCHAR* name;
  WNDPROC proc;
  UINT style;
  LPCWSTR cursor;
};

}  // namespace

void HostRegisterStandardControls() {
  // Set before registering: registering may look a class up, which calls
  // this again.
  static std::atomic<bool> done{false};
  // The exchange sets the flag and reads its old value in one step, so two threads can't both go
  // on to register.
  if (done.exchange(true)) return;
  {
    // Both list box classes share one procedure and differ by CS_SAVEBITS. The trackbar has no
    // CS_DBLCLKS, so a quick second press reaches it as an ordinary button-down.
    const ClassRow rows[] = {
        {WC_BUTTONW, ctl::ButtonProc, CS_DBLCLKS, IDC_ARROW},
        {WC_STATICW, ctl::StaticProc, CS_DBLCLKS, IDC_ARROW},
        {WC_EDITW, ctl::EditProc, CS_DBLCLKS, IDC_IBEAM},
        {WC_LISTBOXW, ctl::ListBoxProc, CS_DBLCLKS, IDC_ARROW},
        {WC_COMBOLBOXW, ctl::ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {WC_COMBOBOXW, ctl::ComboBoxProc, CS_DBLCLKS, IDC_ARROW},
        {WC_SCROLLBARW, ctl::ScrollBarProc, CS_DBLCLKS, IDC_ARROW},
        {TRACKBAR_CLASSW, ctl::TrackbarProc, 0, IDC_ARROW},
        {WC_TABCONTROLW, ctl::TabControlProc, CS_DBLCLKS, IDC_ARROW},
        {WC_TREEVIEWW, ctl::TreeViewProc, CS_DBLCLKS, IDC_ARROW},
        {WC_LISTVIEWW, ctl::ListViewProc, CS_DBLCLKS, IDC_ARROW},
    };
    for (const ClassRow& row : rows) {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof(cls);
      cls.style = row.style | CS_GLOBALCLASS;
      cls.lpfnWndProc = row.proc;
      cls.hCursor = LoadCursorW(nullptr, row.cursor);
      cls.lpszClassName = row.name;
      HostRegisterSystemClass(cls);
    }
  }
}
