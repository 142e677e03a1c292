// Text output: each string becomes character text in a device font
// selected by name (kind 2), glyph outlines (kind 4) or glyphs downloaded
// into the device's glyph cache (kind 5, glyph_download.cpp).
#include "render/src/text_out.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/gdi/engine_fonts.h"
#include "render/src/brush.h"
#include "render/src/clip.h"
#include "render/src/path.h"
#include "render/src/path_encode.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_records.h"
#include "render/src/pdl_shapes.h"
#include "render/src/pdl_text.h"
#include "render/src/state_cache.h"
#include "render/src/text_geometry.h"

namespace {

constexpr uint8_t kKindDeviceText = 2;
constexpr uint8_t kKindOutline = 4;
constexpr uint8_t kKindDownload = 5;
constexpr uint8_t kTextCharacters = 2;
constexpr uint32_t kNameArea = sizeof(FontSelectRecord::faceName);  // 260
// At two bytes a unit this fills at most 256 of the 260 bytes, so a converted name always keeps
// its terminating zero.
constexpr int32_t kNameUnits = 128;
constexpr uint32_t kPrintMethodFive = 5;

// The four resident faces in the device byte code.
constexpr std::string_view kResidentFaces[] = {"\x96\xBE\x92\xA9", "\xBA\xDE\xBC\xAF\xB8", "\x40\x96\xBE\x92\xA9",
                                                "\x40\xBA\xDE\xBC\xAF\xB8"};
constexpr char16_t kGaiji[] = u"\u5916\u5B57";

// A name converted unit by unit into its zero-filled area; *boundaries
// (when given) gets the byte offset after each unit.
uint32_t ConvertName(const WCHAR* name, char* area, uint32_t* boundaries, int32_t* units) {
  // Converting single units is what makes the boundaries exact; AppendIdentity later cuts at one
  // of them. A null name leaves the area all zero and gives length 0.
  std::memset(area, 0, kNameArea);
  int32_t n = FontWideLength(name);
  if (n > kNameUnits) n = kNameUnits;
  uint32_t length = 0;
  for (int32_t i = 0; i < n; ++i) {
    length += FontToDeviceCodePage(area + length, name + i, 2, kFontCodeDevice);
    if (boundaries != nullptr) boundaries[i] = length;
  }
  if (units != nullptr) *units = n;
  return length;
}

// Views the caller's name without copying it, and at full length: a part beyond the 128 units of
// the converted area is still seen by the name rules.
std::u16string_view Wide(const WCHAR* name) {
  return name == nullptr ? std::u16string_view() : std::u16string_view(name, static_cast<size_t>(FontWideLength(name)));
}

bool IsEudcName(const char* area) { return std::strcmp(area, "EUDC") == 0; }

bool IsResident(const char* area) {
  for (std::string_view face : kResidentFaces)
    if (face == area) return true;
  return false;
}

// The first three name rules, shared by the family and the face name.
uint8_t NameRules(const Pdev* pdev, const char* area, std::u16string_view wide, uint8_t kind) {
  // Takes the kind chosen so far and returns the new one, so the order of calls matters. With
  // hiddenFunc15 clear, the name EUDC turns an outline choice back into device text; the two rules
  // after it can only move the kind to outlines.
  const bool eudcMode = pdev->hiddenFunc15 != 0;
  if (IsEudcName(area)) {
    kind = eudcMode ? kKindOutline : (kind == kKindOutline ? kKindDeviceText : kind);
  }
  if (kind != kKindOutline && std::memcmp(area, "\x82\x63\x82\x65\x82\x66", 6) == 0) kind = kKindOutline;
  if (eudcMode && wide.find(kGaiji) != std::u16string_view::npos) kind = kKindOutline;
  return kind;
}

// Looks anywhere in the name, not just at its end, and knows only these two spellings.
bool HasTmp(std::u16string_view name) {
  return name.find(u".tmp") != std::u16string_view::npos || name.find(u".TMP") != std::u16string_view::npos;
}

bool AllDigits(std::u16string_view name) {
  // An empty name must not count as all digits, or a font without a family name would go out as
  // outlines.
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Appends "_" and the font identity in hexadecimal, cutting the name at a
// character boundary so that the whole and its zero fit the area.
void AppendIdentity(char* area, const uint32_t* boundaries, int32_t units, ULONG identity) {
  // The suffix is at most nine bytes, "_" and eight digits. Digits come out lowest first and are
  // turned round: 0x1F becomes "_1f", and 0 still gives "_0" because the loop runs at least once.
  char suffix[16];
  int n = 0;
  suffix[n++] = '_';
  char digits[9];
  int d = 0;
  do {
    digits[d++] = "0123456789abcdef"[identity & 0xF];
    identity >>= 4;
  } while (identity != 0);
  while (d > 0) suffix[n++] = digits[--d];
  uint32_t length = units > 0 ? boundaries[units - 1] : 0;
  // With a nine-byte suffix 250 bytes are left for the name. Whole units are dropped until it
  // fits, so a two-byte character is never split.
  const uint32_t room = kNameArea - 1 - static_cast<uint32_t>(n);
  while (length > room && units > 0) length = --units > 0 ? boundaries[units - 1] : 0;
  // Clears the rest of the old name, which also provides the zero after the suffix.
  std::memset(area + length, 0, kNameArea - length);
  std::memcpy(area + length, suffix, static_cast<size_t>(n));
}

// The values both selections share: simulations, sizes, metrics fields,
// escapement and the text kind.
void FillCommon(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* ifi, const XFORML* xform,
                const TextMetrics* sizes, FontSelectRecord* out) {
  (void)pdev;
  out->italicSimulation = (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
  out->boldSimulation = out->secondBoldMark = (pfo->flFontType & FO_SIM_BOLD) != 0 ? 1 : 0;
  out->vertical = (pstro->flAccel & SO_VERTICAL) != 0 ? 1 : 0;
  out->extraMark = 0;
  out->charSet = ifi->jWinCharSet;
  out->pitchAndFamily = ifi->jWinPitchAndFamily;
  out->weight = static_cast<int16_t>(ifi->usWinWeight);
  out->escapement = FontEscapement(*xform);
  out->firstSize = static_cast<int16_t>(sizes->firstSize);
  out->secondSize = static_cast<int16_t>(sizes->secondSize);
  out->firstExtra = static_cast<uint16_t>(sizes->leading);
  out->secondExtra = ifi->wcDefaultChar;
  // Part of the font slot's key: the same font used with glyph indices and then with characters
  // must be selected again.
  out->textKind = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? kTextGlyphIndex : kTextCharacters;
}

// The font slot: nothing is sent for the font last sent with the same text
// kind. A private string leaves the slot invalid.
BOOL SendSelection(Pdev* pdev, FONTOBJ* pfo, FontSelectRecord* record, bool isPrivate) {
  // The caller has filled the record before this point even when nothing is sent, so its fontKind
  // still decides how the glyphs go out.
  auto& slot = pdev->stateCache.font;
  if (slot.valid != 0 && slot.identity == static_cast<int32_t>(pfo->iUniq) && slot.textKind == record->textKind)
    return TRUE;
  slot.identity = static_cast<int32_t>(pfo->iUniq);
  slot.textKind = record->textKind;
  slot.valid = 1;
  // The kind picks the command, so fontKind must be set before this call.
  const uint8_t* sent = record->fontKind == kKindDownload ? PdlDownloadFont(&pdev->channel, record)
                                                          : PdlSelectFont(&pdev->channel, record);
  if (isPrivate) slot.valid = 0;
  return sent != nullptr ? TRUE : FALSE;
}

BOOL NoMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

// A pen of the text operation from a brush (a pattern: opaque with the
// realized colours; a solid colour over white), sent with its mix and ROP.
bool SendTextPen(Pdev* pdev, MIX mix, const BRUSHOBJ* brush, const DeviceBrush* realized) {
  // Called once for the opaque rectangle and once for the text; each call replaces the pen, mix
  // and ROP of the one before.
  PenRecord pen{};
  PenFromMix(pdev, mix, &pen, 0);
  uint32_t mode = kBackgroundTransparent;
  if (brush == nullptr || realized == nullptr) {
    // Without a brush the text is black on white with a transparent background.
    pen.foregroundColor = 0;
    pen.backgroundColor = 0xFFFFFF;
  } else if (brush->iSolidColor == kBrushPatternColor) {
    mode = kBackgroundOpaque;
    pen.foregroundColor = realized->foreground;
    pen.backgroundColor = realized->background;
  } else {
    pen.foregroundColor = brush->iSolidColor;
    pen.backgroundColor = 0xFFFFFF;
  }
  pen.backgroundMode = static_cast<int16_t>(mode);
  pen.strokeColor = 0;
  pen.strokeColorFlag = 0;
  pen.operation = kPenText;
  pen.hostIcm = brush != nullptr && (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  // Runs last, once both colours are in the pen.
  PenSwapColors(&pen);
  // Stops at the first part that fails. The low byte of the mix is the foreground mix, the one
  // TextMixToRop expects.
  return PdevSetPen(pdev, &pen) != 0 && PdevSetMix(pdev, mode) != 0 &&
         PdevSetRop(pdev, TextMixToRop(static_cast<uint8_t>(mix & 0xFF))) != 0;
}

const uint16_t* Units(const STROBJ* pstro) { return reinterpret_cast<const uint16_t*>(pstro->pwszOrg); }

// Also false for null and for an empty rectangle, which is how the loop over the extra rectangles
// in DrvTextOut ends.
bool HasArea(const RECTL* r) { return r != nullptr && r->right > r->left && r->bottom > r->top; }

}  // namespace

TextMetrics TextMetricsOf(const XFORML& m, int32_t em, int32_t asc, int32_t desc) {
  // Scales ten times the value and rounds the tenths away: 0.25 x 1003 gives 2507, plus 5 is 2512,
  // so 251.
  auto r = [](float e, int32_t v) { return (FontScale(e, 10 * v) + 5) / 10; };
  TextMetrics t{};
  t.firstSize = FontVectorLength(r(m.eM11, em), r(m.eM12, em));
  t.secondSize = FontVectorLength(r(m.eM21, em), r(m.eM22, em));
  t.ascender = FontVectorLength(r(m.eM21, asc), r(m.eM22, asc));
  t.descender = FontVectorLength(r(m.eM21, desc), r(m.eM22, desc));
  // The leading is what ascender and descender need beyond the second size: 91 + 22 - 100 is 13. A
  // negative result becomes 0.
  const int16_t leading = static_cast<int16_t>(t.ascender + t.descender - t.secondSize);
  t.leading = leading < 0 ? 0 : leading;
  return t;
}

// Gives whole degrees from 0 to 359, turning the other way from FontAngleFromVector because device
// y grows downward: a direction of 90 becomes 270 and -90 becomes 90.
int16_t FontEscapement(const XFORML& m) {
  // Halved together until both fit 16 bits, which keeps the direction.
  int32_t x = FontScale(m.eM11, 5000), y = FontScale(m.eM12, 5000);
  // An eM11 of 8 scales to 40000 and is halved to 20000. Without this FontAngleFromVector would
  // keep just the low 16 bits and see another direction.
  while (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) {
    x /= 2;
    y /= 2;
  }
  const int16_t g = FontAngleFromVector(x, y);
  return static_cast<int16_t>(g > 0 ? 360 - g : -g);
}

// Mirrored means that the two diagonal entries have opposite signs. If either scales to 0, as in a
// quarter turn, the answer is no.
bool FontIsMirrored(const XFORML& m) {
  const int32_t a = FontScale(m.eM11, 5000), d = FontScale(m.eM22, 5000);
  return a != 0 && d != 0 && ((a < 0) != (d < 0));
}

// Starts from device text and lets embedding rights, mirroring, the names and the text itself move
// the string to outlines. The rules run in order, each seeing the kind left by the one before.
BOOL FontSelect(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, IFIMETRICS* ifi, XFORML* xform,
                const TextMetrics* sizes, FontSelectRecord* out) {
  (void)pco;
  const bool os6 = pdev->osVersion.dwMajorVersion >= 6;
  const bool eudcMode = pdev->hiddenFunc15 != 0;
  uint8_t kind = kKindDeviceText;
  // Editable embedding forces outlines only below major version 6; read-only embedding does so on
  // every version.
  if ((ifi->fsType & FM_READONLY_EMBED) != 0 || (!os6 && (ifi->fsType & FM_EDITABLE_EMBED) != 0)) kind = kKindOutline;
  FillCommon(pdev, pstro, pfo, ifi, xform, sizes, out);
  if (FontIsMirrored(*xform)) kind = kKindOutline;

  const WCHAR* family = IfiFamilyName(ifi);
  const WCHAR* face = IfiFaceName(ifi);
  uint32_t familyEnds[kNameUnits], faceEnds[kNameUnits];
  int32_t familyUnits = 0, faceUnits = 0;
  ConvertName(family, out->familyName, familyEnds, &familyUnits);
  kind = NameRules(pdev, out->familyName, Wide(family), kind);
  // From major version 6 on, a family name holding "___" or made up of digits alone also goes to
  // outlines; below it only the temporary-file names do.
  if (os6 && kind != kKindOutline) {
    const std::u16string_view name = Wide(family);
    if (HasTmp(name) || name.find(u"___") != std::u16string_view::npos || AllDigits(name)) kind = kKindOutline;
  } else if (!os6 && HasTmp(Wide(family))) {
    kind = kKindOutline;
  }
  ConvertName(face, out->faceName, faceEnds, &faceUnits);
  kind = NameRules(pdev, out->faceName, Wide(face), kind);
  if ((pdev->printMethod == kPrintMethodFive || pdev->apiUseFlag != 0 || pdev->sendDevmode != 0) &&
      kind != kKindOutline && HasTmp(Wide(face)))
    kind = kKindOutline;
  // Such a string holds glyph indices instead of characters. Placed after the name rules so that
  // the EUDC rule cannot turn it back into device text.
  if (out->textKind == kTextGlyphIndex) kind = kKindOutline;

  bool isPrivate = false;
  if (eudcMode) {
    for (ULONG i = 0; i < pstro->cGlyphs && pstro->pwszOrg != nullptr; ++i) {
      // The private use area of the Unicode basic plane; a single such character moves the whole
      // string to outlines.
      if (pstro->pwszOrg[i] >= 0xE000 && pstro->pwszOrg[i] <= 0xF8FF) {
        isPrivate = true;
        kind = kKindOutline;
        break;
      }
    }
    // Must come before the suffix is added, since the comparison needs the bare name.
    if (IsEudcName(out->familyName) || IsEudcName(out->faceName)) isPrivate = true;
    if (isPrivate && kind == kKindOutline) {
      // The suffix tells apart fonts that share a name, such as EUDC. The limits recorded by
      // ConvertName show where a long name may be cut.
      AppendIdentity(out->familyName, familyEnds, familyUnits, pfo->iUniq);
      AppendIdentity(out->faceName, faceEnds, faceUnits, pfo->iUniq);
    }
  }
  out->fontKind = kind;
  return SendSelection(pdev, pfo, out, isPrivate);
}

// The choice here is between a resident face and a download; embedding and name rules play no
// part. The face name is consulted only when the family name converts to nothing, and no
// boundaries are kept because no suffix is added.
BOOL FontSelectForDownload(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, IFIMETRICS* ifi, XFORML* xform,
                           const TextMetrics* sizes, FontSelectRecord* out) {
  (void)pco;
  FillCommon(pdev, pstro, pfo, ifi, xform, sizes, out);
  ConvertName(IfiFamilyName(ifi), out->familyName, nullptr, nullptr);
  ConvertName(IfiFaceName(ifi), out->faceName, nullptr, nullptr);
  const bool resident = out->familyName[0] != 0 ? IsResident(out->familyName) : IsResident(out->faceName);
  out->fontKind = resident ? kKindDeviceText : kKindDownload;
  return SendSelection(pdev, pfo, out, false);
}

// For a fixed pitch, positions after the first are worked out instead of read: from x = 100 with a
// pitch of 60, glyph 3 lands at 280. The index counts within the batch, so it starts again at 0
// with each one.
POINTL FontBatchPosition(const STROBJ* pstro, const GLYPHPOS* batch, uint32_t j) {
  if ((pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) == 0 || pstro->ulCharInc == 0) return batch[j].ptl;
  POINTL p = batch[0].ptl;
  const LONG step = static_cast<LONG>(j * pstro->ulCharInc);
  if ((pstro->flAccel & SO_HORIZONTAL) != 0)
    p.x += step;
  else
    p.y += step;
  return p;
}

// Returns one position per glyph in pool memory that the caller must free. An empty string still
// gets room for one, so null always means that the allocation failed.
POINTL* FontGatherPositions(Pdev* pdev, STROBJ* pstro) {
  const uint32_t count = pstro->cGlyphs;
  auto* positions = static_cast<POINTL*>(PdevPoolAlloc(pdev->pool, (count == 0 ? 1 : count) * sizeof(POINTL)));
  if (positions == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // When the string already carries its positions no enumeration is needed.
  if (pstro->pgp != nullptr) {
    for (uint32_t i = 0; i < count; ++i) positions[i] = pstro->pgp[i].ptl;
    return positions;
  }
  uint32_t at = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && at < count) {
    ULONG got = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(pstro, &got, &batch);
    for (ULONG j = 0; j < got && at < count; ++j) positions[at++] = batch[j].ptl;
    // A batch with no glyphs would otherwise repeat forever while more is still set.
    if (got == 0) break;
  }
  // Glyphs the enumeration did not deliver take the last known position, so no entry is left
  // unset.
  for (; at < count; ++at) positions[at] = at > 0 ? positions[at - 1] : POINTL{0, 0};
  return positions;
}

// Sends one command per glyph with its own 32-bit position. Positions passed in stay the caller's;
// those gathered here are freed here. The characters are read without a null check, which
// FontSendDeviceText has made beforehand.
BOOL FontSendGlyphCells(Pdev* pdev, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        FontSelectRecord* font, const POINTL* given) {
  const POINTL* positions = given != nullptr ? given : FontGatherPositions(pdev, pstro);
  if (positions == nullptr) return FALSE;
  BOOL ok = TRUE;
  const int64_t up = static_cast<int64_t>(ascender);
  for (ULONG k = 0; k < pstro->cGlyphs && ok; ++k) {
    // Moves from the baseline to the top of the cell, against the 2.14 sine and cosine. With
    // ascender 91, escapement 0 gives y - 91 and escapement 90 gives x - 91. The product is 64-bit
    // because an ascender of 131072 would already overflow 32 bits.
    const LONG x = static_cast<LONG>(positions[k].x - ((up * FontSin(font->escapement)) >> 14));
    const LONG y = static_cast<LONG>(positions[k].y - ((up * FontCos(font->escapement)) >> 14));
    const RECTL bounds{x, y, x + sizes->firstSize, y + sizes->secondSize};
    if (PdlGlyph(&pdev->channel, &bounds, x, y, pstro->pwszOrg[k]) == nullptr) ok = FALSE;
  }
  if (given == nullptr) PdevPoolFree(pdev->pool, const_cast<POINTL*>(positions));
  return ok;
}

BOOL FontSendDeviceText(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        FontSelectRecord* font) {
  (void)pfo;
  const uint32_t count = pstro->cGlyphs;
  // The count is sent as 16 bits, so a longer string is refused, not cut.
  if (count > 0xFFFF || pstro->pwszOrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL* bounds = &pstro->rclBkGround;
  // An advance goes out as a signed 16-bit; a fixed pitch beyond it takes the
  // positions below (glyph cells, 32-bit positions).
  if ((pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && pstro->ulCharInc != 0 &&
      pstro->ulCharInc <= static_cast<ULONG>(INT16_MAX)) {
    // One advance serves the whole string; a reversed string runs with a negative one.
    int16_t advance = static_cast<int16_t>(pstro->ulCharInc);
    if ((pstro->flAccel & SO_REVERSED) != 0) advance = static_cast<int16_t>(-advance);
    return PdlString(&pdev->channel, bounds, bounds->left, bounds->top, Units(pstro), &advance,
                     static_cast<uint16_t>(count), 1) != nullptr
               ? TRUE
               : FALSE;
  }
  const bool horizontal = (pstro->flAccel & SO_HORIZONTAL) != 0;
  const bool vertical = (pstro->flAccel & SO_VERTICAL) != 0;
  // A string command describes a run along one axis, so turned text and text with no stated
  // direction go glyph by glyph. An empty string also leaves here, before positions[0] is used,
  // and sends nothing.
  if (font->escapement != 0 || (!horizontal && !vertical) || count == 0)
    return FontSendGlyphCells(pdev, pstro, sizes, ascender, font, nullptr);
  POINTL* positions = FontGatherPositions(pdev, pstro);
  if (positions == nullptr) return FALSE;
  auto* advances = static_cast<int16_t*>(PdevPoolAlloc(pdev->pool, count * sizeof(int16_t)));
  if (advances == nullptr) {
    PdevPoolFree(pdev->pool, positions);
    return NoMemory();
  }
  // One string command will do if the glyphs share a line and every step fits the field. Positions
  // 100, 160 and 215 give advances 60, 55 and 0, the last glyph having no successor.
  bool qualifies = true;
  for (uint32_t k = 0; k < count; ++k) {
    int64_t step = 0;
    if (k + 1 < count) {
      const POINTL& a = positions[k];
      const POINTL& b = positions[k + 1];
      if (horizontal) {
        qualifies = qualifies && a.y == b.y;
        step = static_cast<int64_t>(b.x) - a.x;
      } else {
        qualifies = qualifies && a.x == b.x;
        step = static_cast<int64_t>(b.y) - a.y;
      }
      // The advance field is signed 16-bit: a longer step needs the cells.
      qualifies = qualifies && step >= INT16_MIN && step <= INT16_MAX;
    }
    // A step too long for the field may be cut here, but then qualifies is false and the advances
    // are not sent.
    advances[k] = static_cast<int16_t>(step);
  }
  BOOL ok;
  if (qualifies) {
    ok = PdlString(&pdev->channel, &pstro->rclBkGround, positions[0].x, positions[0].y - ascender, Units(pstro),
                   advances, static_cast<uint16_t>(count), static_cast<uint16_t>(count)) != nullptr
             ? TRUE
             : FALSE;
  } else {
    // The positions are handed over, not gathered twice; they are still freed below.
    ok = FontSendGlyphCells(pdev, pstro, sizes, ascender, font, positions);
  }
  PdevPoolFree(pdev->pool, advances);
  PdevPoolFree(pdev->pool, positions);
  return ok;
}

// Asks for each glyph's path, encodes it and sends it before going on to the next. A failure ends
// the string, with earlier glyphs already sent.
BOOL FontSendOutlines(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes) {
  (void)sizes;
  if (pstro->pwszOrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t i = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && i < pstro->cGlyphs) {
    ULONG got = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(pstro, &got, &batch);
    if (got == 0) break;
    // j indexes the batch and i the whole string: positions and glyph handles go by j, characters
    // by i.
    for (ULONG j = 0; j < got && i < pstro->cGlyphs; ++j, ++i) {
      HGLYPH hg = batch[j].hg;
      GLYPHDATA* data = nullptr;
      if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 || data == nullptr ||
          data->gdf.ppo == nullptr)
        return FALSE;
      PATHOBJ* path = data->gdf.ppo;
      RECTFX box{};
      PATHOBJ_vGetBounds(path, &box);
      const POINTL at = FontBatchPosition(pstro, batch, j);
      // Path coordinates are 28.4 fixed point, so the shift gives whole pixels, rounding down: 40
      // is 2.5 and becomes 2, -8 becomes -1.
      const LONG left = at.x + (box.xLeft >> 4), top = at.y + (box.yTop >> 4);
      const RECTL bounds{left, top, left + ((box.xRight - box.xLeft) >> 4), top + ((box.yBottom - box.yTop) >> 4)};
      uint8_t* buffer = PathAllocOutline(pdev, path);
      if (buffer == nullptr) return NoMemory();
      int closed = 0;
      // Shifting by the box's corner makes the outline start at its own origin; the place on the
      // page travels in bounds.
      const uint32_t length = PathEncodeOutline(pdev, path, &closed, buffer, -box.xLeft, -box.yTop);
      // A glyph with nothing to draw, such as a space, encodes to length 0 and counts as sent.
      const bool sent = length == 0 || PdlGlyphOutline(&pdev->channel, &bounds, bounds.left, bounds.top,
                                                       pstro->pwszOrg[i], buffer, length) != nullptr;
      // Freed before the result is tested, so a failed send does not keep the buffer.
      PdevPoolFree(pdev->pool, buffer);
      if (!sent) return FALSE;
    }
  }
  return TRUE;
}

// Sets clip, opaque background, brush and pen, then selects the font and sends the glyphs, and
// finally the extra rectangles. Anything that fails returns FALSE at once, leaving what was
// already sent in the output.
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Pdev* pdev = PdevOfSurface(pso);
  IFIMETRICS* ifi = nullptr;
  // The metrics are fetched only after the other arguments have passed, and a font without them is
  // refused too.
  if (pso == nullptr || pstro == nullptr || pfo == nullptr || !PdevIsValid(pdev) ||
      (ifi = FONTOBJ_pifi(pfo)) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reports success without drawing anything.
  if (pdev->hiddenFunc18 != 0) return TRUE;
  if ((pdev->flags & kPdevOutputFailed) != 0) return FALSE;
  if (pdev->banding != 0) {
    POINTL zero{0, 0};
    // In banding mode the engine draws the text into the band, and it leaves with the band's
    // image. A missing brush origin is replaced by zero.
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                      pptlOrg != nullptr ? pptlOrg : &zero, mix);
  }
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;

  // The background goes first so that the text lies on top of it.
  if (pboOpaque != nullptr && HasArea(prclOpaque)) {
    DeviceBrush* opaque = BrushGetRealized(pdev, pso, pboOpaque, pptlOrg);
    if (opaque == nullptr || !SendTextPen(pdev, mix, pboOpaque, opaque) ||
        PdlRect(&pdev->channel, prclOpaque, prclOpaque, 1) == nullptr)
      return FALSE;
  }
  DeviceBrush* fore = nullptr;
  if (pboFore != nullptr) {
    fore = BrushGetRealized(pdev, pso, pboFore, pptlOrg);
    if (fore == nullptr || PdevSetBrush(pdev, fore) == 0) return FALSE;
  }
  // Must follow the opaque rectangle, whose pen would otherwise still be in force for the text.
  if (!SendTextPen(pdev, mix, pboFore, fore)) return FALSE;

  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  XFORML xform{};
  if (xo == nullptr || XFORMOBJ_iGetXform(xo, &xform) == DDI_ERROR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const TextMetrics sizes = TextMetricsOf(xform, ifi->fwdUnitsPerEm, ifi->fwdWinAscender, ifi->fwdWinDescender);
  FontSelectRecord record{};
  BOOL ok;
  // Downloading needs textAsBitmap and none of the three settings excluded here; otherwise
  // FontSelect decides.
  if (pdev->textAsBitmap != 0 && pdev->printMethod != kPrintMethodFive && pdev->apiUseFlag == 0 &&
      pdev->sendDevmode == 0) {
    ok = FontSelectForDownload(pdev, pstro, pfo, pco, ifi, &xform, &sizes, &record);
    if (ok) {
      ok = record.fontKind == kKindDeviceText
               ? FontSendDeviceText(pdev, pfo, pstro, &sizes, sizes.ascender, &record)
               : FontChooseDownload(pdev, pfo, pstro, &sizes, sizes.ascender, sizes.descender, &xform, &record);
    }
  } else {
    ok = FontSelect(pdev, pstro, pfo, pco, ifi, &xform, &sizes, &record);
    if (ok) {
      // FontSelect yields device text or outlines only, so anything else is an outline.
      ok = record.fontKind == kKindDeviceText ? FontSendDeviceText(pdev, pfo, pstro, &sizes, sizes.ascender, &record)
                                              : FontSendOutlines(pdev, pfo, pstro, &sizes);
    }
  }
  if (!ok) return FALSE;
  // Drawn with the text's own brush and pen. The list has no count: it ends at the first empty
  // rectangle, and a null list ends at once.
  for (RECTL* r = prclExtra; HasArea(r); ++r)
    if (PdlRect(&pdev->channel, r, r, 1) == nullptr) return FALSE;
  return TRUE;
}

// Every font's glyphs are asked for as bitmaps.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  (void)pfo;
  if (!PdevIsValid(PdevOfHandle(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // FontSendOutlines still gets paths, as it asks for them glyph by glyph.
  return FO_GLYPHBITS;
}
