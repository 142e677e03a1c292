// Scoped changes of an instance that the list and set-up services make for
// one step and always undo: another printer-section name for one load, and
// an undo point restored when the step ends.
#pragma once

#include <cstring>

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"

// Puts another name in the instance's printer-section name for one load
// and the original back when it goes.
class SectionSwap {
 public:
  SectionSwap(SettingsInstance* inst, const WCHAR* section) : inst_(inst) {
    std::memcpy(saved_, inst->state->printerName, sizeof saved_);
    ok_ = section != nullptr && StrCopyW(inst->state->printerName, kInstNameChars, section);
  }
  ~SectionSwap() { std::memcpy(inst_->state->printerName, saved_, sizeof saved_); }
  SectionSwap(const SectionSwap&) = delete;
  SectionSwap& operator=(const SectionSwap&) = delete;
  bool ok() const { return ok_; }

 private:
  SettingsInstance* inst_;
  WCHAR saved_[kInstNameChars];
  bool ok_ = false;
};

// An undo point restored when the holder goes.
class UndoPoint {
 public:
  explicit UndoPoint(SettingsInstance* inst) : inst_(inst) { InstPushUndo(inst_); }
  ~UndoPoint() { InstPopUndo(inst_, 1); }
  UndoPoint(const UndoPoint&) = delete;
  UndoPoint& operator=(const UndoPoint&) = delete;

 private:
  SettingsInstance* inst_;
};
