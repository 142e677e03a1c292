// Kind-specific static data of the control rows. Every block starts with
// its unsigned 16-bit tag; a reader asks for a tag and takes the block only
// when the tag matches. The hidden-function list is the one untagged block:
// a plain list of item ids ended by 0 (its first value, 349, is no tag).
#pragma once

#include <cstdint>

// The common head of every tagged block.
struct ControlExtraData {
  uint16_t tag;
};

constexpr uint16_t kExtraPictureAdjust = 1;  // picture kinds
constexpr uint16_t kExtraScrollSteps = 3;    // scroll-bar kind 84
constexpr uint16_t kExtraChoice = 4;         // choice and list kinds
constexpr uint16_t kExtraRepeat = 5;         // auto-repeat buttons
constexpr uint16_t kExtraTabGroups = 6;      // tab kind 104 (no row carries it)
constexpr uint16_t kExtraPreviewItems = 8;   // preview pictures
constexpr uint16_t kExtraCaption = 9;        // captioned kinds (no row carries it)

// Tag 1: six ids of the settings that adjust the picture (0 = none). In the
// static block they are control ids; the patched copy holds item ids.
struct ExtraPictureAdjust : ControlExtraData {
  uint16_t reserved[2];
  uint16_t ids[6];
};
static_assert(sizeof(ExtraPictureAdjust) == 18);

// Tag 3: the scroll steps and the thumb picture (0 = none).
struct ExtraScrollSteps : ControlExtraData {
  uint16_t smallStep;
  uint16_t pageStep;
  uint16_t thumbBitmap;
};

// Tag 4: one row of a list table (three values, read by the list kinds);
// the table ends with a zero row.
struct ExtraChoiceRow {
  uint16_t values[3];
};
struct ExtraChoice : ControlExtraData {
  uint16_t reserved;
  int32_t refuse;        // 1: the list refuses disabled options
  uint16_t markPicture;  // picture drawn beside a disabled option (0 = none)
  uint16_t reserved2;
  uint16_t size;         // entries of the row table, its end row not counted
  uint16_t size2;
  const ExtraChoiceRow* rows;  // never null: at least the end row
};

// Tag 5: the scroll bars an auto-repeat button steps.
struct ExtraRepeatRow {
  uint16_t scrollBarId;
  uint16_t reserved;
  int16_t step;  // +1 or -1
  uint16_t reserved2;
};
struct ExtraRepeat : ControlExtraData {
  uint16_t count;
  const ExtraRepeatRow* rows;
};

// Tag 6: the groups of a tab control, one tab each: the tab's caption
// string and the ids of the controls it shows.
struct ExtraTabGroup {
  uint16_t captionId;
  int16_t controlCount;
  const uint16_t* controlIds;
};
struct ExtraTabGroups : ControlExtraData {
  int16_t groupCount;
  const ExtraTabGroup* groups;
};

// Tag 8: 14 ids of the watermark settings the preview draws (0 = none). In
// the static block they are keyword ids; the patched copy holds item ids.
struct ExtraPreviewItems : ControlExtraData {
  uint16_t ids[14];
};
static_assert(sizeof(ExtraPreviewItems) == 30);

// The hidden-function check list: items 349 to 380, then 0. It is read as
// a plain list from its first value on; that value sits where the tag of a
// tagged block would be.
constexpr int kHiddenFunctionItems = 32;
struct ExtraItemList : ControlExtraData {
  uint16_t rest[kHiddenFunctionItems];  // the items after the first, then 0
};
static_assert(sizeof(ExtraItemList) == 2 * (kHiddenFunctionItems + 1));
