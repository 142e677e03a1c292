// The page and control tables of the user interface: one DialogDescriptor
// per page, sub-dialog or file dialog, one ControlDescriptor per control.
// The model compiler resolves dialog names and control keywords through
// them, so they are the same in every DLL. Instances work on their own deep
// copy; the compiled-in template is never written.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;
struct ControlExtraData;

// Kind flags of a dialog row (a row may combine them).
constexpr uint16_t kDialogDocumentPage = 0x1;   // page of the document sheet
constexpr uint16_t kDialogDevicePage = 0x2;     // page of the device sheet
constexpr uint16_t kDialogSubDialog = 0x4;      // modal, transactional
constexpr uint16_t kDialogUnusedMark = 0x8;     // read by no code
constexpr uint16_t kDialogPresetSheet = 0x10;   // also in the preset editor
constexpr uint16_t kDialogQualitySheet = 0x20;  // page of the user-quality sheet
constexpr uint16_t kDialogProfileFile = 0x4000; // set at run time on row 4003

// Static flag of a control row: updated even while hidden.
constexpr uint32_t kControlUpdateHidden = 0x80000000u;

struct ControlDescriptor {
  uint16_t keywordId;        // binds the control to its item and feature
  uint16_t controlId;        // id in the dialog template
  uint16_t kind;             // row of the control-kind table
  uint16_t boundId;          // 0 in the table; the control id once bound
  uint16_t helpId;
  uint16_t tipStringId;      // tooltip string (0 = none)
  uint16_t refusalStringId;  // why the control is not available (0 = none)
  uint16_t linkedControlId;  // companion control on the same page (0 = none)
  uint16_t reserved;
  uint16_t commandCode;      // run after the value was applied (0 = none)
  // Run time, from here on (null or 0 in the template).
  const uint8_t* node;  // the feature record in the model image (ImageRef, ImgFeature)
  SettingItem* item;
  WNDPROC savedWndProc;
  const ControlExtraData* extra;  // kind-specific static data, or null
  uint32_t flags;
  uint16_t state;     // bits 0-1 hidden state, bits 2-3 disabled state
  HWND hwnd;
  uint32_t marks;
  uint16_t lockKind;
  uint16_t lockItemId;
};

struct DialogDescriptor {
  uint16_t dialogId;    // template id in the resource DLL; the page's identity
  int16_t keywordId;    // a KVD_IDD_* keyword
  uint16_t kindFlags;
  const char* name;     // the keyword's name
  uint32_t helpId;      // help context (0 = none), used as a 16-bit value
  ControlDescriptor* controls;
  uint16_t reserved;
  int16_t controlCount;
  HWND hwnd;            // run time: the page's window while it exists
  uint32_t modal;       // run time: set while open as a modal dialog
};

// Kept for code that names the rows by their older names.
using DialogEntry = DialogDescriptor;
using ControlEntry = ControlDescriptor;

constexpr int kDialogCount = 79;
constexpr int kControlCount = 1397;

// A non-zero digest of the control ids of the rows (with their dialogs and
// keywords): stored in every compiled model image, which keeps control ids.
uint32_t DialogControlIdDigest();

// The compiled-in template table (79 rows in sheet order).
const DialogDescriptor* DialogTemplate();
int DialogTemplateCount();

// A deep copy of the template for one instance: the dialog rows and all
// their control rows in one allocation, each dialog pointing at its own
// copied controls. Null when memory runs out. Free with DialogTableFree.
DialogDescriptor* DialogTableCopy(uint32_t* count);
void DialogTableFree(DialogDescriptor* table);

// Lookups over the instance's table; a null instance means the template.
DialogDescriptor* DialogFindById(SettingsInstance* instance, uint16_t dialogId);
// The first row whose name equals name exactly (case-sensitive).
DialogDescriptor* DialogFindByName(SettingsInstance* instance, const char* name);
// Control n of a dialog; null when n is not below its control count.
ControlDescriptor* DialogControlAt(DialogDescriptor* dialog, int n);
// The first control with that id (keyword id) in dialog, or, when dialog is
// null, in every dialog of the instance in table order.
ControlDescriptor* DialogFindControlById(SettingsInstance* instance, DialogDescriptor* dialog,
                                         uint16_t controlId);
ControlDescriptor* DialogFindControlByKeyword(SettingsInstance* instance, DialogDescriptor* dialog,
                                              uint16_t keywordId);
// The control named by a keyword name (exact, case-sensitive), in dialog or,
// when dialog is null, in every dialog; null when the name is no keyword.
ControlDescriptor* DialogFindControlByKeywordName(SettingsInstance* instance, DialogDescriptor* dialog,
                                                  const char* name);
