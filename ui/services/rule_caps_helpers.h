// Small answers beside the rule evaluator and the capability lists: the
// conflict alert to show and the action of the button the user pressed, the
// lock judge of a control, the resolution, colour and staple answers of the
// device capabilities, and the tray of a custom paper size.
#pragma once

#include <cstdint>

struct SettingsInstance;

// ---- Alerts and lock judges (records of a fixed-up model image) ----------

// The first alert of the chain whose judge holds, or none.
const uint8_t* CondFirstTrueNode(const uint8_t* alerts, SettingsInstance* instance);
// The alert's action row for the message-box answer: its Transact list is
// run, then, when the row's dialog is in the instance's dialog table and has
// a window, the focus goes to the row's control there. The Transact list's
// answer (a dialog to open, or 0); 0 for no alert or no row of the button.
uint16_t CondRunAlertAction(const uint8_t* alert, uint16_t button, SettingsInstance* instance);
// CondRunAlertAction; the feature is not used.
uint16_t CondFocusNodeControl(const uint8_t* feature, const uint8_t* alert, uint16_t button,
                              SettingsInstance* instance);
// The third judge of an exclusive rule: of the option's condition row (0
// when the option has none) or, for option 0, the rule's own; 0 for no rule.
// The administrator-lock state of a control.
int32_t CondEvalLockJudge(const uint8_t* rule, uint16_t option, SettingsInstance* instance);
// CondEvalLockJudge on the feature's rule (0 for no feature).
int32_t CondEvalNode(const uint8_t* feature, uint16_t option, SettingsInstance* instance);

// ---- Device capabilities ---------------------------------------------------

// The resolutions as {x dpi, y dpi} pairs (out may be null): their number.
int CapsEnumResolutions(SettingsInstance* instance, int32_t* out);
// 0 for a monochrome machine (bit 0 of the machine-type byte clear), and for
// a colour machine while the colour lock (bit 0 of the lock bits) holds and
// the devmode asks for monochrome (dmColor 1); else 1. 0 for no devmode.
int CapsIsColorDevice(uint8_t lockBits, const uint8_t* devmode);
// Bit shift of the value's low byte (0 for a shift outside 0 to 7).
int CapsBitTest(uint32_t value, int shift);
// 1 when the item's command allows at least one real value (the rows that
// take any value left out), else 0.
int CapsOptionAvailable(SettingsInstance* instance, uint16_t itemId);

// ---- Custom paper sizes ------------------------------------------------------

// For a custom paper id (256, 384 to 393, 448) the tray of its size slot:
// mode 0 answers it, mode 1 writes it into dmDefaultSource and answers 1,
// another mode answers 0. 0 for any other paper, with nothing changed.
int ListFreeSizeTray(SettingsInstance* instance, uint16_t paper, uint8_t mode);
