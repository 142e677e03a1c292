// The layout helper of the dialog templates: places every control of every
// dialog in dialog units from the driver's dialog and control rows, and
// picks each control's caption from the caption table.
//
// Default placement, dialog by dialog:
//  - a label (a static text) stands on the row of the control it names, at
//    its left (above it for a list, tree or picture list); the control it
//    names is its row's linked control, else the control whose name ends
//    in the same words after its type word (STATIC_COPIES names
//    EDIT_COPIES); a spin stands at the right of the edit it steps;
//  - a group box holds the controls whose names end in its own words (or
//    begin with them), and the radio buttons that follow it;
//  - OK, Cancel, Help, Close, Yes and No stand in one row at the bottom
//    right; a push button that steps others down or up (a name ending in
//    DOWN or UP) is a square as high as a button; other push buttons are
//    as wide as their captions;
//  - a push button of the same words as a check box, list or edit
//    (BUTTON_COVER and COVER) is that control's "..." button: it stands at
//    its right, small, with the caption "..." (the driver draws a push
//    button's caption from its own table, "..." where that has none);
//  - rows fill columns of 140 units from the top, a new column starting
//    where one would pass the column height; the pages of one property
//    sheet (document, device, quality) all take the size of the largest.
// A placement row (layout_*.def) gives one control its own rectangle and
// takes it out of the default flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace layout {

struct DialogRow {
  uint16_t id;
  uint16_t flags;
  int16_t controls;
  const char* name;
};

struct ControlRow {
  uint16_t dialog;
  uint16_t keyword;
  uint16_t id;
  uint16_t kind;
  uint16_t linked;
  const char* name;
};

// A constant row: the value (option code) of a keyword and its name.
struct ValueRow {
  uint16_t keyword;
  uint16_t code;
  const char* name;
};

// A caption by key: a control's full name, or the trailing words of it.
struct Caption {
  const char* key;
  const WCHAR* text;
};

struct Title {
  uint16_t dialog;
  const WCHAR* text;
};

struct Placement {
  uint16_t dialog;
  uint16_t control;
  int16_t x, y, cx, cy;
};

struct Tables {
  const DialogRow* dialogs;
  size_t dialogCount;
  const ControlRow* controls;
  size_t controlCount;
  const ValueRow* values;
  size_t valueCount;
  const Caption* captions;
  size_t captionCount;
  const Title* titles;
  size_t titleCount;
  const Placement* placements;
  size_t placementCount;
};

struct Box {
  SHORT x = 0, y = 0, cx = 0, cy = 0;
};
struct Size {
  SHORT cx = 0, cy = 0;
};

struct Layout {
  std::vector<Box> boxes;              // one per control row
  std::vector<const WCHAR*> captions;  // one per control row (owned by `texts`)
  std::vector<Size> sizes;             // one per dialog row
  std::vector<const WCHAR*> titles;    // one per dialog row
  std::deque<std::u16string> texts;    // made captions
};

Layout LayOut(const Tables& tables);

// The read-only boxes that list the current settings, one line each (the
// preset manager's, the status page's, the version page's and the lock
// status page's): several lines high, with their label above them.
bool IsSummaryBox(uint16_t dialog, uint16_t control);

}  // namespace layout
