// The host program's preview job (see show_preview.h).
#include "tools/zelt-host/sheets/show_preview.h"

#include "platform/display.h"
#include "platform/host.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/picture_draw.h"
#include "ui/engine/preview_overlays.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

// Draws the preview picture of the basic page into a 150 x 200 memory bitmap and saves it as a
// PNG, with a watermark and the copy guard pattern on request. The job first fills in the settings
// that drawing depends on: the paper size in dots, then the watermark and copy guard items. It
// then lends its device context to the instance through paintDc for the length of the drawing
// calls. It answers 1 when a control or the watermark's text item is missing or the PNG cannot be
// written.
constexpr uint16_t kBasicPage = 1002;
constexpr uint16_t kPreviewControl = 2039;
constexpr uint16_t kCopyGuardPreview = 2931;
constexpr uint16_t kPreviewPage = 6209;  // the page picture of the preview
constexpr int kWidth = 150, kHeight = 200;

}  // namespace

int HostShowPreview(SettingsInstance* inst, const std::string& watermark, bool copyGuard, const std::string& pngPath,
                    FILE* out) {
  PageBindControls(inst, nullptr);
  DialogDescriptor* page = DialogFindById(inst, kBasicPage);
  // The preview is looked up on its page, the copy guard's control without one.
  ControlDescriptor* preview = DialogFindControlById(inst, page, kPreviewControl);
  ControlDescriptor* guard = DialogFindControlById(inst, nullptr, kCopyGuardPreview);
  if (preview == nullptr || guard == nullptr) {
    std::fprintf(out, "preview: the preview controls are not in the dialog table\n");
    return 1;
  }
  InstanceState* s = inst->state;
  // The preview's scale comes from the output paper in dots, which nothing
  // has computed for a fresh instance: the job takes the current paper's
  // size from the model (A4 when it has none) at the output resolution.
  if (ItemGetCodeById(inst, Item::zdmDstPaperLengthDot) == 0 || ItemGetCodeById(inst, Item::zdmDstPaperWidthDot) == 0) {
    uint64_t width = 2100, length = 2970;  // tenths of a millimetre
    const uint8_t* feature = ModelFindFeature(static_cast<uint16_t>(Item::dmPaperSize), inst);
    // Without the paper feature, or without an option for the current paper, the A4 size above
    // stays.
    if (const uint8_t* option = feature != nullptr
                                    ? ModelFindOption(feature, static_cast<uint16_t>(ItemGetCodeById(inst, Item::dmPaperSize)))
                                    : nullptr) {
      const ImageRef paper(option);
      // Both sides must be given; a size with one side at 0 also leaves A4 in place.
      if (paper.U32(ImgOption::kPaperWidth) != 0 && paper.U32(ImgOption::kPaperLength) != 0) {
        width = paper.U32(ImgOption::kPaperWidth);
        length = paper.U32(ImgOption::kPaperLength);
        // A size given in whole millimetres (PageMMValue).
        if (width < 1000 && length < 1000) {
          // 210 x 297 becomes 2100 x 2970, while 1050 x 1480 is already in tenths and stays. Both
          // sides must be below 1000, so 900 x 1200 is left alone too.
          width *= 10;
          length *= 10;
        }
      }
    }
    const uint64_t dpi = ItemGetValue(inst, Item::zdmDstResolutionW);
    // An inch is 254 tenths of a millimetre. Multiplying first keeps the precision: 2100 at 600
    // dpi gives 1260000 / 254 = 4960 dots, rounded down.
    ItemSetCodeById(inst, Item::zdmDstPaperWidthDot, width * dpi / 254);
    ItemSetCodeById(inst, Item::zdmDstPaperLengthDot, length * dpi / 254);
  }
  if (!watermark.empty()) {
    // The control's extra data names the items the preview reads; the first id is the watermark's
    // text.
    const auto* items = reinterpret_cast<const ExtraPreviewItems*>(CtrlGetExtra(preview, kExtraPreviewItems));
    SettingItem* text = items != nullptr ? ItemFind(inst, items->ids[0]) : nullptr;
    if (text == nullptr) {
      std::fprintf(out, "preview: the preview has no watermark text item\n");
      return 1;
    }
    ItemSetCodeById(inst, Item::zdmFuncSelectWaterMark, 1);
    ItemSetCodeById(inst, Item::zdmWmKind, 1);
    ItemSetString(inst, text, HostToUtf16(watermark).c_str());
    // A watermark that the printer's settings leave at size and density 0
    // would not show: the job gives it the size, density and angle a user
    // would start from.
    struct Default {
      int slot;
      uint64_t value;
    } defaults[] = {{8, 144}, {6, 40}, {7, 30}};
    for (const Default& d : defaults) {
      // Slots count from 1 and ids from 0, so slot 8, the size, is ids[7]. A value other than 0 is
      // kept, and an id of 0 is passed over.
      const uint16_t id = items->ids[d.slot - 1];
      if (id != 0 && ItemGetValue(inst, id) == 0) ItemSetValue(inst, id, d.value);
    }
    std::fprintf(out, "watermark: size %llu, density %llu, angle %llu\n",
                 static_cast<unsigned long long>(ItemGetValue(inst, items->ids[7])),
                 static_cast<unsigned long long>(ItemGetValue(inst, items->ids[5])),
                 static_cast<unsigned long long>(ItemGetValue(inst, items->ids[6])));
  }
  if (copyGuard) ItemSetCodeById(inst, Item::zdmFuncSelectCopyProtect, 1);

  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen and not from dc: a new memory device context holds a 1 x 1 monochrome
  // bitmap, and a bitmap compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT area{0, 0, kWidth, kHeight};
  // A new bitmap has no defined content, so the background is painted first. The stock brush needs
  // no deletion.
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  s->paintDc = dc;
  // Later drawing covers earlier drawing, so the page picture comes first and the watermark and
  // copy guard go over it; the flush ends the sequence.
  PreviewBegin(inst);
  PreviewDrawPlacedPicture(inst, page, preview, nullptr, &area, kPreviewPage, 0, 1);
  if (!watermark.empty()) PreviewDrawWatermark(inst, preview, kWidth, kHeight, 0, &area);
  if (copyGuard) PreviewDrawCopyGuard(inst, guard, kWidth, kHeight, 0, &area);
  PreviewFlush(inst, nullptr, &area);
  // Cleared before dc is deleted below, so the instance keeps no handle to a dead device context.
  s->paintDc = nullptr;

  // The picture is read from dc, so this must happen while the bitmap is still selected.
  const bool saved = HostWritePng(dc, pngPath);
  // GDI does not delete a bitmap that is selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  std::fprintf(out, "preview: %d x %d, paper %llu x %llu dots at %llu dpi\n", kWidth, kHeight,
               static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmDstPaperWidthDot)),
               static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmDstPaperLengthDot)),
               static_cast<unsigned long long>(ItemGetValue(inst, Item::zdmDstResolutionW)));
  if (!watermark.empty()) std::fprintf(out, "watermark: \"%s\"\n", watermark.c_str());
  if (copyGuard) std::fprintf(out, "copy guard: on (preview %u)\n", kCopyGuardPreview);
  if (!saved) {
    std::fprintf(out, "preview: %s cannot be written (error %s)\n", pngPath.c_str(), HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  return 0;
}
