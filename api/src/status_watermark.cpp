/*
 * Turns the records of four statuses into settings items and back: the edited watermark (16), the
 * watermark choice (17), header and footer (47) and copy guard (55). The entry points at the end
 * pick a handler by status number; handlers reach numbers by byte offset and hold texts in
 * StatusText. A set answers 1 when done and -1 when refused, and Fail also records an error code.
 * A get with a null buffer only answers a size. Status 16 passes its values through the items to
 * or from a stamp slot, between an undo push and pop; the others use the session's items directly.
 */
#include "api/src/status_watermark.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/api_text.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_text.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_codes.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

constexpr int32_t kErrorNoFont = 8;
constexpr int32_t kErrorNoEditedWatermark = 9;
constexpr int32_t kErrorBadFile = 10;
constexpr int32_t kCapsTwoPlaneKinds = 77;
constexpr int32_t kCapsOrder = 78;
constexpr int32_t kCapsHeaderFooterOrder = 79;
constexpr int32_t kCapsStoredWatermarks = 32;
constexpr int32_t kCapsCopyGuard = 84;
constexpr uint32_t kEdited = kStatusEditedWatermarkSlot;

// Records the code and answers -1, so a handler can refuse with an error in one return statement.
int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}
uint32_t U32(const void* data, size_t at) { return StatusFieldU32(data, at); }
uint32_t Value(SettingsInstance* s, uint16_t item) { return static_cast<uint32_t>(ItemGetValue(s, item)); }
void Write(SettingsInstance* s, uint16_t item, uint64_t value) { ItemSetValue(s, item, value); }
bool InDomain(uint16_t item, uint32_t value) { return ItemIsValueInDomain(item, static_cast<int32_t>(value)) == 1; }
bool ZeroOrOne(uint32_t v) { return v <= 1; }

// Passes a null buffer, so no values are filled in; DispatcherLists takes the answer as a count,
// Offered as a yes or no. A session without API state gives -1, which both treat as not offered.
int32_t Capability(SettingsInstance* s, int32_t capsId) {
  DrvApiState* st = ApiSessionState(s);
  return st != nullptr ? ApiDispatchGetCaps(st->handle, capsId, nullptr) : -1;
}
bool Offered(int32_t answer) { return answer != -1 && answer != 0; }

// The values of a capability through the dispatcher (count, then a buffer).
// 1 listed, 0 not, -1 when the buffer cannot be had (100 recorded).
int DispatcherLists(SettingsInstance* s, int32_t capsId, uint32_t value) {
  const int32_t count = Capability(s, capsId);
  if (count == -1 || count == 0) return 0;
  std::vector<uint32_t> values;
  try {
    values.assign(static_cast<size_t>(count), 0);
  } catch (...) {
    return Fail(s, kApiErrorInternal);
  }
  DrvApiState* st = ApiSessionState(s);
  const int32_t got = st != nullptr ? ApiDispatchGetCaps(st->handle, capsId, values.data()) : -1;
  // The second answer may differ from the count, so the loop stops at the smaller of the two: a
  // buffer for 3 values is not read past the third even if 5 are reported. An answer of -1 skips
  // the loop.
  for (int32_t i = 0; i < got && i < count; ++i)
    if (values[static_cast<size_t>(i)] == value) return 1;
  return 0;
}

// Colour code c into the three colour items from the watermark colours.
void WriteColour(SettingsInstance* s, uint32_t code, uint16_t red, uint16_t green, uint16_t blue) {
  // Only the low byte picks the row, so 0x104 finds the same row as 4. A code without a row leaves
  // the three colour items unchanged.
  const WatermarkColorRow* row = ApiFindWatermarkColor(code & 0xFF);
  if (row == nullptr) return;
  Write(s, red, row->red);
  Write(s, green, row->green);
  Write(s, blue, row->blue);
}

bool ReadText(const void* data, TextField field, StatusText* out) { return StatusReadField(data, field, out); }
// Clears the whole field first, because StatusFillField leaves it alone when the text is empty or
// too long. Such a text therefore reads as empty, with nothing of the buffer's old content left
// behind.
void PutText(void* out, TextField field, const StatusText& text, size_t limit) {
  std::memset(static_cast<char*>(out) + field.offset, 0, field.width);
  StatusFillField(out, field, text, limit);
}

// ---- 16 edited watermark ------------------------------------------------------
constexpr uint32_t kKindText = 1, kKindImage = 2, kKindOverlay = 3, kKindPattern = 128;
// The three fields follow each other without a gap: 44 + 33 = 77, 77 + 32 = 109 and 109 + 263 =
// 372, the offset where the numbers of version 2 begin.
constexpr TextField kWmText{44, 33};
constexpr TextField kWmFont{77, 32};
constexpr TextField kWmFile{109, 263};
constexpr int32_t kPatternLevel = 3;

// The numbers have no initial values, so ReadNumbers must run before they are used; it assigns
// each of them for every version. The texts are filled separately by ReadText.
struct WatermarkRecord {
  uint32_t version, kind, position, opaque, pages, style, effect, colour, density, size, angle;
  StatusText text, font, file;
  uint32_t linePitch, textPattern, tilePattern, tileColour, tileDensity, tileMask, flags, secret;
  uint32_t twoPlane, order;
};

void ReadNumbers(const void* d, WatermarkRecord* w) {
  w->version = U32(d, 0) == 0 ? 1 : U32(d, 0);
  w->kind = U32(d, 4), w->position = U32(d, 8), w->opaque = U32(d, 12), w->pages = U32(d, 16);
  w->style = U32(d, 20), w->effect = U32(d, 24), w->colour = U32(d, 28), w->density = U32(d, 32);
  w->size = U32(d, 36), w->angle = U32(d, 40);
  // Fields that the caller's version does not have are set to 0 and not read: a version 1 record
  // ends at byte 372, so a read from there on would leave its buffer. Version 3 adds the two
  // numbers at 412 and 416.
  if (w->version >= 2) {
    w->linePitch = U32(d, 372), w->textPattern = U32(d, 376), w->tilePattern = U32(d, 380);
    w->tileColour = U32(d, 384), w->tileDensity = U32(d, 388), w->tileMask = U32(d, 392);
    w->flags = U32(d, 396), w->secret = U32(d, 400);
  } else {
    w->linePitch = w->textPattern = w->tilePattern = w->tileColour = w->tileDensity = w->tileMask = w->flags =
        w->secret = 0;
  }
  w->twoPlane = w->version >= 3 ? U32(d, 412) : 0;
  w->order = w->version >= 3 ? U32(d, 416) : 0;
}

// The checks all come before InstPushUndo, and after it there is no return until the stamp is
// saved and the undo popped. A new check belongs in the first part, or it would leave the push
// without its pop.
int WatermarkEditSet(SettingsInstance* s, void* data) {
  WatermarkRecord w;
  ReadNumbers(data, &w);
  // ReadNumbers has already used the caller's own version to decide which fields to read; from
  // here on the version is the one StatusSetVersion answers.
  w.version = StatusSetVersion(16, w.version);
  if (StatusUsableSize(16, w.version) == nullptr) return -1;
  bool listed1 = false, listed2 = false;
  // The plane and order fields exist from version 3 and apply to text and image watermarks. The
  // answer for the text kind also decides below whether the colour is judged. A failed lookup ends
  // the set with 0, not -1, after DispatcherLists has recorded the error.
  const bool planeKinds = w.version >= 3 && (w.kind == kKindText || w.kind == kKindImage);
  if (planeKinds) {
    const int one = DispatcherLists(s, kCapsTwoPlaneKinds, kKindText);
    const int two = DispatcherLists(s, kCapsTwoPlaneKinds, kKindImage);
    if (one < 0 || two < 0) return 0;
    listed1 = one == 1, listed2 = two == 1;
  }
  if (!InDomain(Item::zdmWmKind, w.kind)) return -1;
  if (!ReadText(data, kWmText, &w.text) || !ReadText(data, kWmFont, &w.font) || !ReadText(data, kWmFile, &w.file))
    return -1;
  // A pattern needs version 2 because its fields start at byte 372, where version 1 ends. The API
  // level and the model must allow it as well.
  if (w.kind == kKindPattern &&
      (ApiGetLevel() < kPatternLevel || w.version < 2 || ApiHasTextPattern(s) != 1))
    return -1;
  // A pattern that carries a text goes through the font, size and angle checks of a text
  // watermark. One without a text skips them and has its file name and secret pattern checked.
  const bool patternText = w.kind == kKindPattern && !w.text.empty();
  const bool textLike = w.kind == kKindText || patternText;
  StatusWriteText(s, Item::wdmWmChar, "");
  StatusWriteText(s, Item::wdmWmImage, "");

  const bool positioned = w.kind == kKindText || w.kind == kKindImage || textLike;
  if (positioned && !InDomain(Item::wdmWmPosi, w.position)) return -1;
  if ((w.kind <= kKindOverlay || textLike) && !ZeroOrOne(w.opaque)) return -1;
  if (!ZeroOrOne(w.pages)) return -1;
  const bool listedKind = (w.kind == kKindText && listed1) || (w.kind == kKindImage && listed2);
  if (textLike) {
    if (!InDomain(Item::wdmWmFontStyle, w.style) || !InDomain(Item::wdmWmEffect, w.effect)) return -1;
    if (w.kind == kKindText) {
      // Where the text kind is listed for two planes, the colour sent is not judged but replaced
      // by 0. The caller's record is changed too, so it shows the colour that is stored.
      if (w.version >= 3 && listed1) {
        w.colour = 0;
        StatusPutU32(data, 28, 0);
      } else if (!InDomain(Item::wdmWmColor, w.colour)) {
        return -1;
      }
    } else if (w.colour != 0 && w.colour != 4 && w.colour != 5) {
      return -1;
    }
    // The numbers are unsigned, so an upper bound also refuses a negative value: -1 arrives as
    // 4294967295, which is above 100.
    if (w.density > 100) return -1;
    if (w.size < 6 || w.size > 999) return -1;
    if (w.angle > 359 || (w.kind == kKindText && w.text.empty()) || w.font.empty()) return -1;
    if (IsFontInstalled(s, w.font.c_str()) != 1) return Fail(s, kErrorNoFont);
  }
  // Offset 36 has two meanings: a point size from 6 to 999 for texts and a scale from 30 to 999
  // for images. They go to different items, wdmWmFontPoint and wdmWmFontScale.
  if (w.kind == kKindImage && (w.size < 30 || w.size > 999)) return -1;
  if (w.kind == kKindImage || w.kind == kKindOverlay) {
    if (w.file.empty() || ApiCheckWatermarkFile(s, static_cast<int32_t>(w.kind), w.file.c_str()) != 1)
      return Fail(s, kErrorBadFile);
  }
  // The file field has room for 262 bytes and its NUL, but a pattern's name may have at most 32.
  if (w.kind == kKindPattern && w.file.size() > 32) return -1;
  // A text may be turned only at position 0 or 64. At another position an angle of 45 is refused,
  // not reset to 0.
  if (textLike && w.position != 0 && w.position != 64 && w.angle != 0) return -1;
  if (patternText) {
    if (w.linePitch > 999 || !InDomain(Item::wdmWmTextPattern, w.textPattern) ||
        !InDomain(Item::wdmWmTilePattern, w.tilePattern) || !InDomain(Item::wdmWmTileColor, w.tileColour) ||
        w.tileDensity > 100 || !InDomain(Item::wdmWmTileMask, w.tileMask))
      return -1;
  }
  if (w.kind == kKindPattern && !InDomain(Item::wdmWmSecretPattern, w.secret)) return -1;
  const bool orderOffered = planeKinds && Offered(Capability(s, kCapsOrder));
  if (planeKinds) {
    // A value whose capability is missing is ignored, not refused, and the writes below skip it
    // under the same conditions.
    if (listedKind && !ZeroOrOne(w.twoPlane)) return -1;
    if (orderOffered && !ZeroOrOne(w.order)) return -1;
  }

  // From here the items serve as a workspace for the stamp. ListSaveStamp has to come after the
  // last write and before InstPopUndo, while the items hold this watermark.
  InstPushUndo(s);
  Write(s, Item::zdmWmKind, w.kind);
  if (textLike) Write(s, Item::wdmWmUnit, 0);
  if (positioned) Write(s, Item::wdmWmPosi, w.position);
  Write(s, Item::wdmWmOpaque, w.opaque);
  Write(s, Item::wdmWmPage, w.pages);
  Write(s, Item::wdmWmStartPage, 1);
  Write(s, Item::wdmWmEndPage, 1);
  if (textLike) {
    Write(s, Item::wdmWmFontStyle, w.style);
    Write(s, Item::wdmWmEffect, w.effect);
    Write(s, Item::wdmWmColor, w.colour);
    // The colour is kept twice, as its code and as red, green and blue, so both are written
    // together.
    WriteColour(s, w.colour, Item::wdmWmColorR, Item::wdmWmColorG, Item::wdmWmColorB);
    Write(s, Item::wdmWmDensity, w.density);
    Write(s, Item::wdmWmFontPoint, w.size);
    Write(s, Item::wdmWmAngle, w.angle);
    StatusWriteText(s, Item::wdmWmChar, w.text.c_str());
    StatusWriteText(s, Item::wdmWmFontName, w.font.c_str());
  }
  if (w.kind == kKindImage) Write(s, Item::wdmWmFontScale, w.size);
  if (w.kind == kKindImage || w.kind == kKindOverlay || w.kind == kKindPattern)
    StatusWriteText(s, Item::wdmWmImage, w.file.c_str());
  if (patternText) {
    Write(s, Item::wdmWmLinePitch, w.linePitch);
    Write(s, Item::wdmWmTextPattern, w.textPattern);
    Write(s, Item::wdmWmTilePattern, w.tilePattern);
    Write(s, Item::wdmWmTileColor, w.tileColour);
    WriteColour(s, w.tileColour, Item::wdmWmTileColorR, Item::wdmWmTileColorG, Item::wdmWmTileColorB);
    Write(s, Item::wdmWmTileDensity, w.tileDensity);
    Write(s, Item::wdmWmTileMask, w.tileMask);
    // Only the lowest flag bit counts: flags 3 gives 3 & 1 = 1 and stores 2. WatermarkEditGet
    // turns a stored 2 back into flag 1 and other stored values into 0.
    Write(s, Item::wdmWmTileRotate, (w.flags & 1) != 0 ? 2 : 0);
  }
  if (w.kind == kKindPattern) {
    StatusWriteText(s, Item::wdmWmChar, w.text.c_str());
    Write(s, Item::wdmWmSecretPattern, w.secret);
  }
  if (planeKinds) {
    if (listedKind) Write(s, Item::wdmWMPrinterStamp2PlanePrint, w.twoPlane);
    if (orderOffered) Write(s, Item::wdmWMFuncSelectOrder, w.order);
  }
  ListSaveStamp(s, kStatusEditedWatermarkSlot);
  InstPopUndo(s, 1);
  return 1;
}

int32_t WatermarkEditGet(SettingsInstance* s, void* out, uint32_t version) {
  // The answer is the size of the version's row: 0 for version 0, which
  // fills the fields of version 1.
  const StatusSizeRow* row = StatusUsableSize(16, version);
  if (row == nullptr) return Fail(s, kStatusErrorVersion);
  const int32_t size = static_cast<int32_t>(row->size);
  // The size is answered before the check for an edited watermark, so a caller can size its buffer
  // even when there is none.
  if (out == nullptr) return size;
  if (version == 0) version = 1;
  if (ApiHasEditedWatermark(s) != 1) return Fail(s, kErrorNoEditedWatermark);
  InstPushUndo(s);
  // Both texts are emptied so that, should the stamp bring none, the session's former text is not
  // taken for the stamp's.
  StatusWriteText(s, Item::wdmWmChar, "");
  StatusWriteText(s, Item::wdmWmImage, "");
  ListLoadStamp(s, kStatusEditedWatermarkSlot);
  const uint32_t kind = Value(s, Item::zdmWmKind);
  // Each return after InstPushUndo must go through this, or the undo level would stay pushed. The
  // argument is evaluated first, so an error from Fail is recorded before the pop.
  const auto done = [&](int32_t answer) {
    InstPopUndo(s, 1);
    return answer;
  };
  // Version 1 has no pattern fields, so a stored pattern is refused as a version error, not
  // returned in part.
  if (kind == kKindPattern && version == 1) return done(Fail(s, kStatusErrorVersion));
  StatusText text, font, file;
  StatusItemText(s, Item::wdmWmChar, &text);
  StatusItemText(s, Item::wdmWmFontName, &font);
  StatusItemText(s, Item::wdmWmImage, &file);
  // A path longer than the field would name another file when cut.
  if ((kind == kKindImage || kind == kKindOverlay || kind == kKindPattern) && file.size() > kWmFile.width - 1)
    return done(Fail(s, kApiErrorInternal));
  const bool patternText = kind == kKindPattern && !text.empty();
  const bool textLike = kind == kKindText || patternText;
  const bool positioned = kind == kKindText || kind == kKindImage || textLike;
  // The fields of the version read (version 0 reads those of version 1).
  const StatusSizeRow* layout = StatusFindSize(16, version);
  // The first 4 bytes, the version, are kept. The layout is looked up again because version 0 has
  // a row of size 0, and 0 - 4 would wrap to a huge length; with the 372 bytes of version 1, 368
  // are cleared. Fields that do not apply to the kind thus stay 0.
  std::memset(static_cast<char*>(out) + 4, 0, static_cast<size_t>(layout->size) - 4);
  StatusPutU32(out, 4, kind);
  StatusPutU32(out, 8, positioned ? Value(s, Item::wdmWmPosi) : 0);
  StatusPutU32(out, 12, (kind <= kKindOverlay || textLike) ? Value(s, Item::wdmWmOpaque) : 0);
  StatusPutU32(out, 16, Value(s, Item::wdmWmPage));
  if (textLike) {
    StatusPutU32(out, 20, Value(s, Item::wdmWmFontStyle));
    StatusPutU32(out, 24, Value(s, Item::wdmWmEffect));
    StatusPutU32(out, 28, Value(s, Item::wdmWmColor));
    StatusPutU32(out, 32, Value(s, Item::wdmWmDensity));
    StatusPutU32(out, 36, Value(s, Item::wdmWmFontPoint));
    StatusPutU32(out, 40, Value(s, Item::wdmWmAngle));
    PutText(out, kWmText, text, kWmText.width - 1);
    PutText(out, kWmFont, font, kWmFont.width - 1);
  } else if (kind == kKindImage) {
    StatusPutU32(out, 36, Value(s, Item::wdmWmFontScale));
  }
  if (kind == kKindImage || kind == kKindOverlay || kind == kKindPattern) PutText(out, kWmFile, file, kWmFile.width - 1);
  if (version >= 2 && patternText) {
    StatusPutU32(out, 372, Value(s, Item::wdmWmLinePitch));
    StatusPutU32(out, 376, Value(s, Item::wdmWmTextPattern));
    StatusPutU32(out, 380, Value(s, Item::wdmWmTilePattern));
    StatusPutU32(out, 384, Value(s, Item::wdmWmTileColor));
    StatusPutU32(out, 388, Value(s, Item::wdmWmTileDensity));
    StatusPutU32(out, 392, Value(s, Item::wdmWmTileMask));
    StatusPutU32(out, 396, Value(s, Item::wdmWmTileRotate) == 2 ? 1 : 0);
  }
  if (version >= 2 && kind == kKindPattern) StatusPutU32(out, 400, Value(s, Item::wdmWmSecretPattern));
  if (version >= 3 && (kind == kKindText || kind == kKindImage)) {
    const int listed = DispatcherLists(s, kCapsTwoPlaneKinds, kind);
    // Without a buffer for the list the get still answers its size, and the fields at 412 and 416
    // keep the 0 from the clearing above.
    if (listed < 0) return done(size);
    if (listed == 1) StatusPutU32(out, 412, Value(s, Item::wdmWMPrinterStamp2PlanePrint));
    if (Offered(Capability(s, kCapsOrder))) StatusPutU32(out, 416, Value(s, Item::wdmWMFuncSelectOrder));
  }
  return done(size);
}

// ---- 17 watermark choice ------------------------------------------------------
// Whether the getter of capability 32 lists the watermark: 1, 0, or -1 (a
// count of -1; no buffer: 100 recorded).
int StoredWatermarkListed(SettingsInstance* s, uint32_t watermark) {
  const int32_t count = ApiCallCapsGetter(s, kCapsStoredWatermarks, nullptr, 0);
  if (count == -1) return -1;
  if (count <= 0) return 0;
  std::vector<uint32_t> values;
  try {
    values.assign(static_cast<size_t>(count), 0);
  } catch (...) {
    return Fail(s, kApiErrorInternal);
  }
  // This getter is also told the buffer's size in bytes, 12 for 3 values. As in DispatcherLists,
  // the loop trusts neither answer alone and stops at the smaller one.
  const int32_t got = ApiCallCapsGetter(s, kCapsStoredWatermarks, values.data(), values.size() * sizeof(uint32_t));
  for (int32_t i = 0; i < got && i < count; ++i)
    if (values[static_cast<size_t>(i)] == watermark) return 1;
  return 0;
}

int WatermarkChoiceSet(SettingsInstance* s, const void* data) {
  const uint32_t on = U32(data, kStatusOnOffOffset);
  // Switching off writes the switch alone, so the watermark chosen before stays in zdmWmID.
  if (on == 0) {
    Write(s, Item::zdmFuncSelectWaterMark, 0);
    return 1;
  }
  const uint32_t watermark = U32(data, 4);
  if (watermark == kEdited) {
    if (ApiHasEditedWatermark(s) != 1) return -1;
  } else if (watermark == 0 || StoredWatermarkListed(s, watermark) != 1) {
    return -1;
  }
  // The record counts stored watermarks from 1 and the item from 0, so 5 is stored as 4 and
  // StatusWatermarkGet adds the 1 again. The edited watermark keeps its slot number both ways. A 0
  // was refused above, since 0 - 1 would wrap.
  Write(s, Item::zdmWmID, watermark == kEdited ? kEdited : watermark - 1);
  Write(s, Item::zdmFuncSelectWaterMark, on);
  return 1;
}

// ---- 47 header and footer -----------------------------------------------------
constexpr TextField kHfFont{8, 32};
// The text ends at 68 + 33 = 101; the next number, the order at 104, belongs to version 2.
constexpr TextField kHfText{68, 33};
struct HfPart {
  uint32_t bit;
  uint16_t on, position, form;
  size_t positionAt, formAt;
};
// A row holds a part's flag bit, its switch, position and form items, and the record offsets of
// position and form. Set, verify and get all walk this table, so a change here reaches the three
// of them.
constexpr HfPart kHfParts[] = {
    {1, Item::zdmHFFuncSelectDate, Item::zdmHFDatePosi, Item::zdmHFDateForm, 44, 48},
    {2, Item::zdmHFFuncSelectPage, Item::zdmHFPagePosi, Item::zdmHFPageForm, 52, 56},
    {4, Item::zdmHFFuncSelectString, Item::zdmHFStrPosi, Item::zdmHFStrForm, 60, 64},
};
constexpr uint32_t kHfTextForm = 2;

// HeaderFooterSet turns the margin switch on, so it refuses the record when this reports the
// switch disabled. An item without a node counts as not disabled.
bool MarginSwitchDisabled(SettingsInstance* s) {
  const uint8_t* node = FindItemNode(Item::zdmFuncSelectMargin, s);
  return node != nullptr && CondIsOptionDisabled(node, 0, s) != 0;
}

uint32_t VersionOf(const void* data) { return U32(data, 0) == 0 ? 1 : U32(data, 0); }

int HeaderFooterSet(SettingsInstance* s, void* data) {
  const uint32_t version = StatusSetVersion(47, VersionOf(data));
  if (StatusUsableSize(47, version) == nullptr) return -1;
  if (MarginSwitchDisabled(s)) return -1;
  // Bits above the three parts are dropped, so 15 becomes 7, and the caller's record is updated to
  // match.
  const uint32_t flags = U32(data, 4) & 7;
  StatusPutU32(data, 4, flags);
  StatusText text, font;
  if (!ReadText(data, kHfText, &text) || !ReadText(data, kHfFont, &font)) return -1;
  for (const HfPart& p : kHfParts) {
    if ((flags & p.bit) == 0) continue;
    if (!StatusCheckItem(s, p.position, U32(data, p.positionAt)) || !StatusCheckItem(s, p.form, U32(data, p.formAt)))
      return -1;
    // Form 2 takes its text from the record, so the text must not be empty. In another form an
    // empty text passes, and the text is not stored.
    if (p.bit == 4 && U32(data, p.formAt) == kHfTextForm && text.empty()) return -1;
  }
  const bool order = version >= 2 && Offered(Capability(s, kCapsHeaderFooterOrder));
  // With no part selected, the font, its size and the order are neither checked nor written.
  if (flags != 0) {
    if (font.empty()) return -1;
    if (IsFontInstalled(s, font.c_str()) != 1) return Fail(s, kErrorNoFont);
    if (!StatusCheckItem(s, Item::zdmHFFontPoint, U32(data, 40))) return -1;
    if (order && !StatusCheckItem(s, Item::zdmHFFuncSelectOrder, U32(data, 104))) return -1;
  }
  // Writing starts only after the last check. All three switches are written, so a part missing
  // from the flags is turned off: flags 5 turn on date and string and turn off page, whose
  // position and form stay as they were.
  for (const HfPart& p : kHfParts) {
    Write(s, p.on, (flags & p.bit) != 0 ? 1 : 0);
    if ((flags & p.bit) == 0) continue;
    Write(s, p.position, U32(data, p.positionAt));
    Write(s, p.form, U32(data, p.formAt));
    if (p.bit == 4 && U32(data, p.formAt) == kHfTextForm) StatusWriteText(s, Item::zdmHFString, text.c_str());
  }
  if (flags == 0) return 1;
  Write(s, Item::zdmFuncSelectMargin, 1);
  StatusWriteText(s, Item::zdmHFFontName, font.c_str());
  Write(s, Item::zdmHFFontPoint, U32(data, 40));
  if (order) Write(s, Item::zdmHFFuncSelectOrder, U32(data, 104));
  return 1;
}

// Compares the record with the items under the conditions that HeaderFooterSet uses to write them,
// so values it skipped do not count as differences. The two have to be changed together.
int HeaderFooterVerify(SettingsInstance* s, const void* data) {
  const uint32_t flags = U32(data, 4) & 7;
  StatusText text, font, stored;
  if (!ReadText(data, kHfText, &text) || !ReadText(data, kHfFont, &font)) return -1;
  for (const HfPart& p : kHfParts) {
    const bool on = (flags & p.bit) != 0;
    if ((Value(s, p.on) != 0) != on) return -1;
    if (!on) continue;
    if (Value(s, p.position) != U32(data, p.positionAt) || Value(s, p.form) != U32(data, p.formAt)) return -1;
    if (p.bit == 4 && U32(data, p.formAt) == kHfTextForm) {
      StatusItemText(s, Item::zdmHFString, &stored);
      // A text that the item shortened when it was written differs here and fails the comparison.
      if (stored.value() != text.value()) return -1;
    }
  }
  if (flags == 0) return 1;
  StatusItemText(s, Item::zdmHFFontName, &stored);
  if (stored.value() != font.value() || Value(s, Item::zdmHFFontPoint) != U32(data, 40)) return -1;
  if (VersionOf(data) >= 2 && Offered(Capability(s, kCapsHeaderFooterOrder)) &&
      Value(s, Item::zdmHFFuncSelectOrder) != U32(data, 104))
    return -1;
  return 1;
}

int32_t HeaderFooterGet(SettingsInstance* s, void* out, uint32_t version) {
  // The answer is the size of the version's row: 0 for version 0, which
  // fills the fields of version 1.
  const StatusSizeRow* row = StatusUsableSize(47, version);
  if (row == nullptr) return Fail(s, kStatusErrorVersion);
  const int32_t size = static_cast<int32_t>(row->size);
  if (out == nullptr) return size;
  if (version == 0) version = 1;
  uint32_t flags = 0;
  // Position and form are returned for each part, even one that is off; the flags alone say which
  // parts are on.
  for (const HfPart& p : kHfParts) {
    if (Value(s, p.on) != 0) flags |= p.bit;
    StatusPutU32(out, p.positionAt, Value(s, p.position));
    StatusPutU32(out, p.formAt, Value(s, p.form));
  }
  StatusPutU32(out, 4, flags);
  StatusText text;
  StatusItemText(s, Item::zdmHFString, &text);
  PutText(out, kHfText, text, kHfText.width - 1);
  StatusItemText(s, Item::zdmHFFontName, &text);
  PutText(out, kHfFont, text, kHfFont.width - 1);
  StatusPutU32(out, 40, Value(s, Item::zdmHFFontPoint));
  // Version 1 ends at byte 104, so writing the order for it would go past the caller's buffer.
  if (version >= 2)
    StatusPutU32(out, 104, Offered(Capability(s, kCapsHeaderFooterOrder)) ? Value(s, Item::zdmHFFuncSelectOrder) : 0);
  return size;
}

// ---- 55 copy guard ----------------------------------------------------------
constexpr TextField kCgText{24, 65};
constexpr TextField kCgFont{89, 32};
constexpr uint32_t kRepeat = 64;
constexpr uint32_t kOutline = 3, kWhite = 255;

// The minimum and maximum of the item's Numeric feature; false without one.
bool NumericRange(SettingsInstance* s, uint16_t item, int32_t* low, int32_t* high) {
  // The base type is checked first because the options are then read as a numeric record with a
  // minimum and a maximum. Another type gives false, so InRange refuses every value for such an
  // item.
  if (ModelBaseType(ModelFeatureType(item, s)) != kUiNumeric) return false;
  const uint8_t* record = ModelFeatureOptions(item, s, nullptr);
  if (record == nullptr) return false;
  const ImageRef n(record);
  *low = n.I32(ImgNumeric::kMinimum);
  *high = n.I32(ImgNumeric::kMaximum);
  return true;
}
bool InRange(SettingsInstance* s, uint16_t item, uint32_t value) {
  int32_t low = 0, high = 0;
  // The limits are signed, so the value is compared as signed too: 4294967295 counts as -1 and
  // passes only if the minimum is -1 or less.
  const auto v = static_cast<int32_t>(value);
  return NumericRange(s, item, &low, &high) && low <= v && v <= high;
}

// The modes are 0 for off, 1 for copy guard without text, 2 for text without copy guard and 3 for
// both. No item written here stores the mode itself; CopyGuardGet works it out from two switches
// and from whether the text is empty.
int CopyGuardSet(SettingsInstance* s, const void* data) {
  const uint32_t mode = U32(data, 4);
  if (mode == 0) {
    Write(s, Item::zdmFuncSelectCopyProtect, 0);
    return 1;
  }
  Write(s, Item::zdmFuncSelectCopyProtect, 1);
  // The empty text is what marks mode 1: with a text left in the item, CopyGuardGet would answer
  // 3.
  if (mode == 1) {
    Write(s, Item::zdmCopyProtectFuncSelectCopyGuard, 1);
    StatusWriteText(s, Item::zdmCopyProtectChar, "");
    return 1;
  }
  if (mode != 2 && mode != 3) return -1;
  const uint32_t colour = U32(data, 8), density = U32(data, 12), mask = U32(data, 16), pattern = U32(data, 20);
  // Colour, density, mask and pattern belong to mode 2; in mode 3 they are neither checked nor
  // written, and CopyGuardVerify does not compare them. Mask 0 stands for no mask and skips the
  // item's check.
  if (mode == 2) {
    if (!StatusCheckItem(s, Item::zdmCopyProtectColor, colour) ||
        !StatusCheckItem(s, Item::zdmCopyProtectDensity, density) ||
        (mask != 0 && !StatusCheckItem(s, Item::zdmCopyProtectTileMask, mask)) || !ZeroOrOne(pattern))
      return -1;
  }
  StatusText text, font;
  if (!ReadText(data, kCgText, &text) || !ReadText(data, kCgFont, &font)) return -1;
  if (font.empty()) return -1;
  if (IsFontInstalled(s, font.c_str()) != 1) return Fail(s, kErrorNoFont);
  const uint32_t point = U32(data, 124), style = U32(data, 128), angle = U32(data, 132), position = U32(data, 136);
  const uint32_t pitch = U32(data, 140), reverse = U32(data, 144), background = U32(data, 148);
  if (!InRange(s, Item::zdmCopyProtectFontPoint, point)) return -1;
  if (!StatusCheckItem(s, Item::zdmCopyProtectFontStyle, style)) return -1;
  // A position that the item refuses is accepted only as 64, which stands for repeating, and then
  // pitch and reverse are checked as well. If the item accepts the position, those two are
  // ignored.
  const bool repeat = !StatusCheckItem(s, Item::zdmCopyProtectPosi, position);
  if (repeat && (position != kRepeat || !InRange(s, Item::zdmCopyProtectLinePitch, pitch) || !ZeroOrOne(reverse)))
    return -1;
  if ((position == kRepeat || position == 0) && !InRange(s, Item::zdmCopyProtectAngle, angle)) return -1;
  if (background != 0 && background != kOutline && background != kWhite) return -1;

  Write(s, Item::zdmCopyProtectFuncSelectCopyGuard, mode == 3 ? 1 : 0);
  StatusWriteText(s, Item::zdmCopyProtectChar, text.c_str());
  if (mode == 2) {
    Write(s, Item::zdmCopyProtectColor, colour);
    Write(s, Item::zdmCopyProtectDensity, density);
    // Mask 0 turns the mask switch off and leaves the old value in the tile mask item, so readers
    // have to look at the switch first.
    Write(s, Item::zdmCopyProtectFuncSelectMaskPattern, mask != 0 ? 1 : 0);
    if (mask != 0) Write(s, Item::zdmCopyProtectTileMask, mask);
    Write(s, Item::zdmCopyProtectFuncSelectSwitchPattern, pattern);
    // White is applied in mode 2 alone; in mode 3 a background of 255 leaves both background
    // switches as they are.
    if (background == kWhite) {
      Write(s, Item::zdmCopyProtectFuncSelectWhiteBackground, 1);
      Write(s, Item::zdmCopyProtectFuncSelectOutline, 0);
    }
  }
  // Repeating has a switch of its own. The position item is then left alone, and CopyGuardGet
  // answers 64 from the switch.
  if (repeat) {
    Write(s, Item::zdmCopyProtectFuncSelectRepeat, 1);
    Write(s, Item::zdmCopyProtectFuncSelectReverse, reverse);
    Write(s, Item::zdmCopyProtectLinePitch, pitch);
  } else {
    Write(s, Item::zdmCopyProtectPosi, position);
    Write(s, Item::zdmCopyProtectFuncSelectRepeat, 0);
  }
  // The angle counts only when repeating or at position 0. Position 4 with angle 30 stores 0, and
  // CopyGuardVerify leaves the angle out for such a position.
  Write(s, Item::zdmCopyProtectAngle, (repeat || position == 0) ? angle : 0);
  // Outline and white background exclude each other, so setting one clears the other, and
  // background 0 clears both.
  if (background == kOutline) {
    Write(s, Item::zdmCopyProtectFuncSelectOutline, 1);
    Write(s, Item::zdmCopyProtectFuncSelectWhiteBackground, 0);
  } else if (background == 0) {
    Write(s, Item::zdmCopyProtectFuncSelectOutline, 0);
    Write(s, Item::zdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  StatusWriteText(s, Item::zdmCopyProtectChar, text.c_str());
  StatusWriteText(s, Item::zdmCopyProtectFontName, font.c_str());
  Write(s, Item::zdmCopyProtectFontPoint, point);
  Write(s, Item::zdmCopyProtectFontStyle, style);
  return 1;
}

int CopyGuardVerify(SettingsInstance* s, const void* data) {
  if (ApiGetStatusSwitchItem(55, nullptr) == 0) return -1;
  const uint32_t mode = U32(data, 4);
  if (mode == 0) return 1;
  if (Value(s, Item::zdmFuncSelectCopyProtect) == 0) return -1;
  StatusText stored;
  StatusItemText(s, Item::zdmCopyProtectChar, &stored);
  if (mode == 1) return Value(s, Item::zdmCopyProtectFuncSelectCopyGuard) != 0 && stored.empty() ? 1 : -1;
  if (mode == 3 && Value(s, Item::zdmCopyProtectFuncSelectCopyGuard) == 0) return -1;
  if (stored.empty()) return -1;
  const uint32_t background = U32(data, 148), position = U32(data, 136), mask = U32(data, 16);
  if (mode != 3) {
    if (Value(s, Item::zdmCopyProtectColor) != U32(data, 8) || Value(s, Item::zdmCopyProtectDensity) != U32(data, 12))
      return -1;
    // A mask is compared by its value. For mask 0 the switch must be off, since the tile mask item
    // may still hold an earlier value.
    if (mask != 0 ? Value(s, Item::zdmCopyProtectTileMask) != mask
                  : Value(s, Item::zdmCopyProtectFuncSelectMaskPattern) != 0)
      return -1;
    if (Value(s, Item::zdmCopyProtectFuncSelectSwitchPattern) != U32(data, 20)) return -1;
    if (background == kWhite && Value(s, Item::zdmCopyProtectFuncSelectWhiteBackground) == 0) return -1;
  }
  if (position == kRepeat) {
    if (Value(s, Item::zdmCopyProtectFuncSelectRepeat) == 0 ||
        Value(s, Item::zdmCopyProtectFuncSelectReverse) != U32(data, 144) ||
        Value(s, Item::zdmCopyProtectLinePitch) != U32(data, 140))
      return -1;
  } else if (Value(s, Item::zdmCopyProtectPosi) != position) {
    return -1;
  }
  if ((position == kRepeat || position == 0) && Value(s, Item::zdmCopyProtectAngle) != U32(data, 132)) return -1;
  if (background == kOutline && (Value(s, Item::zdmCopyProtectFuncSelectWhiteBackground) != 0 ||
                                 Value(s, Item::zdmCopyProtectFuncSelectOutline) == 0))
    return -1;
  if (background == 0 && (Value(s, Item::zdmCopyProtectFuncSelectWhiteBackground) != 0 ||
                          Value(s, Item::zdmCopyProtectFuncSelectOutline) != 0))
    return -1;
  StatusText text, font, storedFont;
  if (!ReadText(data, kCgText, &text) || !ReadText(data, kCgFont, &font)) return -1;
  StatusItemText(s, Item::zdmCopyProtectFontName, &storedFont);
  if (stored.value() != text.value() || storedFont.value() != font.value()) return -1;
  return Value(s, Item::zdmCopyProtectFontPoint) == U32(data, 124) &&
                 Value(s, Item::zdmCopyProtectFontStyle) == U32(data, 128)
             ? 1
             : -1;
}

int32_t CopyGuardGet(SettingsInstance* s, void* out) {
  // The capability is asked before the null buffer is looked at, so here even a size query answers
  // -1 when copy guard is not offered.
  if (!Offered(Capability(s, kCapsCopyGuard))) return -1;
  if (out == nullptr) return kStatusCopyGuardSize;
  StatusText text, font;
  StatusItemText(s, Item::zdmCopyProtectChar, &text);
  StatusItemText(s, Item::zdmCopyProtectFontName, &font);
  const bool guard = Value(s, Item::zdmCopyProtectFuncSelectCopyGuard) != 0;
  uint32_t mode = 0;
  // With the main switch on, guard and no text give 1, guard and text 3, text alone 2, and neither
  // of them 0. With it off the mode is 0 whatever the other items hold.
  if (Value(s, Item::zdmFuncSelectCopyProtect) != 0) mode = guard ? (text.empty() ? 1 : 3) : (text.empty() ? 0 : 2);
  StatusPutU32(out, 4, mode);
  StatusPutU32(out, 8, Value(s, Item::zdmCopyProtectColor));
  StatusPutU32(out, 12, Value(s, Item::zdmCopyProtectDensity));
  StatusPutU32(out, 16,
               Value(s, Item::zdmCopyProtectFuncSelectMaskPattern) != 0 ? Value(s, Item::zdmCopyProtectTileMask) : 0);
  StatusPutU32(out, 20, Value(s, Item::zdmCopyProtectFuncSelectSwitchPattern));
  PutText(out, kCgText, text, kCgText.width - 1);
  PutText(out, kCgFont, font, kCgFont.width - 1);
  StatusPutU32(out, 124, Value(s, Item::zdmCopyProtectFontPoint));
  StatusPutU32(out, 128, Value(s, Item::zdmCopyProtectFontStyle));
  StatusPutU32(out, 132, Value(s, Item::zdmCopyProtectAngle));
  StatusPutU32(out, 136,
               Value(s, Item::zdmCopyProtectFuncSelectRepeat) != 0 ? kRepeat : Value(s, Item::zdmCopyProtectPosi));
  StatusPutU32(out, 140, Value(s, Item::zdmCopyProtectLinePitch));
  StatusPutU32(out, 144, Value(s, Item::zdmCopyProtectFuncSelectReverse));
  // Should both switches be on, the outline is the one answered.
  const uint32_t background = Value(s, Item::zdmCopyProtectFuncSelectOutline) != 0 ? kOutline
                              : Value(s, Item::zdmCopyProtectFuncSelectWhiteBackground) != 0 ? kWhite
                                                                                            : 0;
  StatusPutU32(out, 148, background);
  return kStatusCopyGuardSize;
}

}  // namespace

// The record is writable because the handlers of 16 and 47 correct fields in it: the colour of a
// listed text watermark and the flags of header and footer.
int StatusWatermarkSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    case 16: return WatermarkEditSet(session, data);
    case 17: return WatermarkChoiceSet(session, data);
    case 47: return HeaderFooterSet(session, data);
    case 55: return CopyGuardSet(session, data);
    default: return -1;
  }
}

int StatusWatermarkVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    // These two answer 1 without comparing the record with the settings.
    case 16: case 17: return 1;
    case 47: return HeaderFooterVerify(session, data);
    case 55: return CopyGuardVerify(session, data);
    default: return -1;
  }
}

// A null buffer is let through because it asks for the size. The version matters for 16 and 47; 17
// and 55 have one size each.
int32_t StatusWatermarkGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version) {
  if (session == nullptr) return -1;
  switch (statusId) {
    case 16: return WatermarkEditGet(session, out, version);
    case 17:
      if (out != nullptr) {
        const uint32_t id = Value(session, Item::zdmWmID);
        StatusPutU32(out, 4, id == kEdited ? kEdited : id + 1);
        StatusPutU32(out, kStatusOnOffOffset, Value(session, Item::zdmFuncSelectWaterMark));
      }
      return kStatusPlainSize;
    case 47: return HeaderFooterGet(session, out, version);
    case 55: return CopyGuardGet(session, out);
    default: return -1;
  }
}
