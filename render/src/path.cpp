// The path entries: strokes, fills and both, through the state cache and
// the clip, as one path command, or handed to the engine's own drawing
// when the path is too complex.
#include "render/src/path.h"

#include "platform/gdi/engine_objects.h"
#include "render/src/brush.h"
#include "render/src/clip.h"
#include "render/src/path_encode.h"
#include "render/src/pdev.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_records.h"
#include "render/src/state_cache.h"

namespace {

// The limit itself is still allowed: 5000 curves are encoded, 5001 are too many.
constexpr ULONG kTooManyCurves = 5000;
// Not zero, so a caller that needs success must compare with TRUE and not just test the answer.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

// The checks every path entry starts with: 1 to go on, else *answer holds
// the entry's answer.
bool EntryChecks(SURFOBJ* pso, Pdev** pdevOut, BOOL* answer) {
  // *pdevOut is set only when the checks pass; otherwise the entry returns *answer and must not
  // use the device state.
  Pdev* pdev = PdevOfSurface(pso);
  if (!PdevDrawingEntryChecks(pdev, kDdiError, answer)) return false;
  *pdevOut = pdev;
  return true;
}

// A missing brush, or one that cannot be realized or set, gives DDI_ERROR with the last error set;
// the other failures of the path functions answer plain FALSE.
BOOL BrushFailure() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return kDdiError;
}

bool IsPattern(const BRUSHOBJ* brush) { return brush != nullptr && brush->iSolidColor == kBrushPatternColor; }
// The brush must not be null here, unlike in IsPattern, where null counts as no pattern.
uint32_t HostIcmOf(const BRUSHOBJ* brush) { return (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0; }

// Background mode, ROP and clip of a drawing; false on a failure.
bool SetMixRopClip(Pdev* pdev, uint32_t backgroundMode, uint8_t foregroundCode, CLIPOBJ* pco) {
  // Stops at the first step that fails; what was set before it is not put back.
  return PdevSetMix(pdev, backgroundMode) != 0 && PdevSetRop(pdev, PathMixToRop(foregroundCode)) != 0 &&
         ClipApply(pdev, pco, nullptr) != kClipFailed;
}

// Sends the state first and the path last: line state, brush, mix, ROP and clip, pen, then the
// path command. Each failure returns at once, so no path follows a state that could not be set.
BOOL PathStroke(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (pbo == nullptr) return BrushFailure();
  if (IsPattern(pbo)) return FALSE;
  LineState line{};
  int geometric = 0;
  // Fills the line state and also reports through geometric whether a too complex path may go to
  // the engine below.
  if (PathConvertLineAttrs(pdev, plineattrs, pbo->iSolidColor, pxo, &line, &geometric) == 0) return FALSE;
  if (PathSetLineState(pdev, &line) == 0) return FALSE;
  DeviceBrush* brush = BrushGetRealized(pdev, pso, pbo, pptlBrushOrg);
  if (brush == nullptr || PdevSetBrush(pdev, brush) == 0) return BrushFailure();
  PenRecord pen{};
  PenFromMix(pdev, mix, &pen, 0);
  if (!SetMixRopClip(pdev, static_cast<uint32_t>(pen.backgroundMode), pen.foregroundMix, pco)) return FALSE;
  // A plain stroke carries its line colour as the foreground colour; strokeColor is used only when
  // fill and stroke share one pen.
  pen.foregroundColor = line.penColor;
  pen.backgroundColor = 0xFFFFFF;
  pen.strokeColor = 0;
  pen.operation = kPenStroke;
  pen.hostIcm = HostIcmOf(pbo);
  PenSwapColors(&pen);
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  // PathIsTooComplex answers 0 for a path that is too complex. Such a path goes to the engine only
  // when geometric is not 0; otherwise it is still encoded here.
  if (PathIsTooComplex(pdev, ppo) == 0 && geometric != 0)
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix) ? TRUE : FALSE;
  return PathEncode(pdev, ppo, kPdlOpStroke) != nullptr ? TRUE : FALSE;
}

// Works like PathStroke without a line state, but takes its colours from the realized brush and
// sets the pen before mix, ROP and clip.
BOOL PathFill(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
              FLONG flOptions) {
  DeviceBrush* brush = BrushGetRealized(pdev, pso, pbo, pptlBrushOrg);
  if (brush == nullptr || PdevSetBrush(pdev, brush) == 0) return BrushFailure();
  PenRecord pen{};
  PenFromMix(pdev, mix, &pen, 0);
  pen.foregroundColor = brush->foreground;
  pen.backgroundColor = brush->background;
  pen.strokeColor = 0;
  pen.operation = kPenFill;
  pen.hostIcm = HostIcmOf(pbo);
  PenSwapColors(&pen);
  // A pen that did not reach the display list must not colour the fill.
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  // A colour pattern is drawn with an opaque background whatever the mix asks for.
  const uint32_t mode = brush->kind == kBrushColorPattern ? kBackgroundOpaque : pen.backgroundMode;
  if (!SetMixRopClip(pdev, mode, pen.foregroundMix, pco)) return FALSE;
  // The whole value is compared, so anything other than exactly FP_WINDINGMODE fills in alternate
  // mode.
  const uint8_t operation = flOptions == FP_WINDINGMODE ? kPdlOpFillWinding : kPdlOpFillAlternate;
  if (PathIsTooComplex(pdev, ppo) == 0)
    return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions) ? TRUE : FALSE;
  return PathEncode(pdev, ppo, operation) != nullptr ? TRUE : FALSE;
}

}  // namespace

// The code is the index into the table; a code above 16 gets 0xCC, the same answer as code 0.
uint8_t PathMixToRop(uint32_t code) {
  static constexpr uint8_t kRops[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  return code <= 16 ? kRops[code] : 0xCC;
}

// The low byte of the mix is the foreground, the next one the background. Mix 0x0B0D gives
// foreground 0x0D and, since 0x0B is R2_NOP, a transparent background. Colours, operation and
// hostIcm are left to the caller.
int PenFromMix(Pdev* pdev, MIX mix, PenRecord* pen, int strokeFlag) {
  pen->foregroundMix = static_cast<uint8_t>(mix & 0xFF);
  pen->backgroundMode = ((mix >> 8) & 0xFF) == R2_NOP ? kBackgroundTransparent : kBackgroundOpaque;
  pen->strokeColorFlag = strokeFlag != 0 ? 1 : 0;
  return 1;
}

// The answer is the reverse of the name: 0 means too complex, 1 means the path can be encoded. It
// is 1 for a null path, and for any number of curves while hidden2Func11 is 0.
int PathIsTooComplex(Pdev* pdev, PATHOBJ* path) {
  return pdev->hidden2Func11 != 0 && path != nullptr && path->cCurves > kTooManyCurves ? 0 : 1;
}

// Draws the two parts as separate commands, both with the fill's mix. The stroke is tried even
// when the fill failed, and the caller must have done the entry checks already.
BOOL PathFillThenStroke(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                        LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                        FLONG flOptions) {
  Pdev* pdev = PdevOfSurface(pso);
  const BOOL filled = PathFill(pdev, pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions);
  const BOOL stroked = PathStroke(pdev, pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
  // DDI_ERROR is not a success, although it is not 0.
  return filled == TRUE && stroked == TRUE ? TRUE : FALSE;
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  Pdev* pdev = nullptr;
  BOOL answer = FALSE;
  if (!EntryChecks(pso, &pdev, &answer)) return answer;
  return PathStroke(pdev, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  Pdev* pdev = nullptr;
  BOOL answer = FALSE;
  if (!EntryChecks(pso, &pdev, &answer)) return answer;
  return PathFill(pdev, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

// Puts fill and stroke into one path command when one pen can describe both; otherwise it falls
// back to PathFillThenStroke. The fallbacks are chosen before any state is set, because that
// function sets all of its own.
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  Pdev* pdev = nullptr;
  BOOL answer = FALSE;
  if (!EntryChecks(pso, &pdev, &answer)) return answer;
  if (pboFill == nullptr || pboStroke == nullptr) return BrushFailure();
  // The combined pen holds the stroke as a single colour, taken from iSolidColor, which for a
  // pattern brush is only a marker.
  if (IsPattern(pboFill) || IsPattern(pboStroke))
    return PathFillThenStroke(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  LineState line{};
  int geometric = 0;
  if (PathConvertLineAttrs(pdev, plineattrs, pboStroke->iSolidColor, pxo, &line, &geometric) == 0) return FALSE;
  // For a too complex path with geometric 0, the separate fill goes to the engine while the
  // separate stroke is still encoded.
  if (PathIsTooComplex(pdev, ppo) == 0 && geometric == 0)
    return PathFillThenStroke(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  if (PathSetLineState(pdev, &line) == 0) return FALSE;
  // Only the fill brush is realized; the stroke brush adds nothing but its solid colour.
  DeviceBrush* brush = BrushGetRealized(pdev, pso, pboFill, pptlBrushOrg);
  if (brush == nullptr || PdevSetBrush(pdev, brush) == 0) return BrushFailure();
  PenRecord pen{};
  PenFromMix(pdev, mixFill, &pen, 1);
  const uint32_t mode = brush->kind == kBrushColorPattern ? kBackgroundOpaque : pen.backgroundMode;
  if (!SetMixRopClip(pdev, mode, pen.foregroundMix, pco)) return FALSE;
  pen.foregroundColor = brush->foreground;
  pen.backgroundColor = brush->background;
  pen.strokeColor = pboStroke->iSolidColor;
  pen.strokeColorFlag = 1;
  pen.operation = kPenFillStroke;
  pen.hostIcm = HostIcmOf(pboFill);
  PenSwapColors(&pen);
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  const uint8_t operation = flOptions == FP_WINDINGMODE ? kPdlOpFillWindingStroke : kPdlOpFillAlternateStroke;
  // Here geometric is not 0, since the other case left above, so the engine can take fill and
  // stroke together.
  if (PathIsTooComplex(pdev, ppo) == 0)
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions)
               ? TRUE
               : FALSE;
  return PathEncode(pdev, ppo, operation) != nullptr ? TRUE : FALSE;
}
