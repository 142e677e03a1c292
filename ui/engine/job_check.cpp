/*
 * Checks the paper of a held print job and formats text with printf-like arguments. The job entry
 * makes a settings instance, merges the job's devmode into it and only then matches the paper,
 * because the form check reads the merged paper source. Matching fetches the spooler's forms anew
 * on each call, compares in thousandths of a millimetre and may rewrite the caller's devmode in
 * place. The formatter stands apart and shares no state with the rest.
 */
#include "ui/engine/job_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/compile_context.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/entry_preamble.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/instance_access.h"

namespace {

// Thousandths of a millimetre a custom size may differ from a form.
constexpr int64_t kFormTolerance = 1000;
// Tenths of a millimetre to the forms' thousandths.
constexpr int64_t kTenthsToForm = 100;
// The model states its papers in whole millimetres.
constexpr int64_t kMmToForm = 1000;
constexpr int kMaxFormNameChars = CCHFORMNAME - 1;
// First byte past dmFormName: 102 + 64 = 166. A dmSize of 150 thus holds the paper sizes but not
// the form name.
constexpr size_t kFormNameEnd = offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName);
constexpr short kBinManual = 4;
constexpr short kBinEnvelopeManual = 6;
constexpr int kResourceTextChars = 256;

// What of the caller's devmode may be read: its public size, clamped to the
// public record.
size_t PublicBytes(const DEVMODEW* devmode) {
  WORD size = 0;
  std::memcpy(&size, reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize), sizeof size);
  return std::min<size_t>(size, sizeof(DEVMODEW));
}

bool Covers(size_t bytes, size_t offset, size_t width) { return offset + width <= bytes; }

// The match is case-sensitive. The form's name is measured to one character more than n, so "A4
// Extra" counts 3 against the 2 of "A4" and fails before the memcmp.
bool FormNameEquals(const FORM_INFO_1W& form, const WCHAR* name, size_t chars) {
  if (form.pName == nullptr) return false;
  const size_t n = StrLenW(name, chars);
  return StrLenW(form.pName, n + 1) == n && std::memcmp(form.pName, name, n * sizeof(WCHAR)) == 0;
}

// The name is copied and pName turned to the copy because the form block is freed before the
// caller sees the result. A plain copy of a MatchedForm would still point at the first one's name.
void KeepForm(const FORM_INFO_1W& form, MatchedForm* out) {
  out->form = form;
  out->name.fill(0);
  if (form.pName != nullptr) StrCopyW(out->name.data(), out->name.size(), form.pName);
  out->form.pName = out->name.data();
}

// The job's paper against the merged settings: which model paper the check
// would ask for. The answer is computed but never refuses the job.
int FormCheck(SettingsInstance* instance, HANDLE printer, DEVMODEW* devmode) {
  MatchedForm matched;
  const int match = FormMatchJobForm(printer, devmode, &matched);
  if (match == kFormMatched) {
    const auto source = static_cast<short>(ItemGetValue(instance, Item::dmDefaultSource));
    if (source == kBinManual || source == kBinEnvelopeManual) FormFindModelPaper(&matched.form, 0, 0, instance);
  } else if (match == kFormCustomSize) {
    // A custom size carries FORM_USER without FORM_BUILTIN, so the lookup answers 1 before it
    // walks the model's papers.
    FormFindModelPaper(&matched.form, 0, 0, instance);
  }
  return 1;
}

}  // namespace

FORM_INFO_1W* FormEnumSpoolerForms(HANDLE printer, uint32_t* count) {
  if (count != nullptr) *count = 0;
  DWORD needed = 0;
  DWORD returned = 0;
  // Asks only for the size: without a buffer the call reports the bytes needed. An empty list or a
  // failed query leaves needed at 0.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return nullptr;
  // The names that the records point at lie in this same block, so one GlobalFree ends them all
  // and no pName may be used after it.
  auto* forms = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed));
  if (forms == nullptr) return nullptr;
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned)) {
    GlobalFree(forms);
    return nullptr;
  }
  if (count != nullptr) *count = returned;
  return forms;
}

int FormMatchJobForm(HANDLE printer, DEVMODEW* devmode, MatchedForm* out) {
  if (devmode == nullptr || out == nullptr) return kFormNothingToMatch;
  uint32_t count = 0;
  FORM_INFO_1W* forms = FormEnumSpoolerForms(printer, &count);
  if (forms == nullptr || count == 0) {
    if (forms != nullptr) GlobalFree(forms);
    return kFormNothingToMatch;
  }
  const size_t bytes = PublicBytes(devmode);
  const DWORD fields = Covers(bytes, offsetof(DEVMODEW, dmFields), sizeof(DWORD)) ? devmode->dmFields : 0;
  // dmPaperWidth comes last of the three paper fields, so covering it also covers dmPaperSize and
  // dmPaperLength.
  const bool hasSize = Covers(bytes, offsetof(DEVMODEW, dmPaperWidth), sizeof(short));
  int found = -1;
  int result = kFormNothingToMatch;
  // The three ways exclude each other: a usable custom size that fits no form does not fall back
  // to the index or the name. A zero or negative side makes the size unusable, and the next
  // flagged way is tried.
  if (hasSize && (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && devmode->dmPaperWidth > 0 &&
      devmode->dmPaperLength > 0) {
    const int64_t width = devmode->dmPaperWidth * kTenthsToForm;
    const int64_t length = devmode->dmPaperLength * kTenthsToForm;
    // The first form within tolerance wins, not the nearest. A width of 2105 becomes 210500, 500
    // from A4's 210000 and a match; 2111 becomes 211100, 1100 off and none.
    for (uint32_t i = 0; i < count && found < 0; ++i)
      if (std::llabs(forms[i].Size.cx - width) <= kFormTolerance &&
          std::llabs(forms[i].Size.cy - length) <= kFormTolerance)
        found = static_cast<int>(i);
    if (found < 0) {
      out->form = FORM_INFO_1W{};
      out->form.Flags = FORM_USER;
      out->form.Size = {static_cast<LONG>(width), static_cast<LONG>(length)};
      out->form.ImageableArea = {0, 0, static_cast<LONG>(width), static_cast<LONG>(length)};
      out->name.fill(0);
      out->form.pName = out->name.data();
      result = kFormCustomSize;
    }
  } else if (hasSize && (fields & DM_PAPERSIZE)) {
    // The index follows the order in which the spooler lists its forms: 9 picks forms[8]. An index
    // of 0 or past the count matches nothing, even if a form name is flagged too.
    if (devmode->dmPaperSize >= 1 && static_cast<uint32_t>(devmode->dmPaperSize) <= count)
      found = devmode->dmPaperSize - 1;
  } else if ((fields & DM_FORMNAME) && Covers(bytes, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName))) {
    for (uint32_t i = 0; i < count && found < 0; ++i)
      if (FormNameEquals(forms[i], devmode->dmFormName, CCHFORMNAME)) found = static_cast<int>(i);
  }
  if (found >= 0) {
    const FORM_INFO_1W& form = forms[found];
    KeepForm(form, out);
    // The write-back reaches dmFormName: only a devmode that holds it.
    if (bytes >= kFormNameEnd) {
      devmode->dmPaperWidth = static_cast<short>(form.Size.cx / kTenthsToForm);
      devmode->dmPaperLength = static_cast<short>(form.Size.cy / kTenthsToForm);
      devmode->dmPaperSize = static_cast<short>(found + 1);
      devmode->dmFields |= DM_FORMNAME;
      // Clearing first leaves no tail of an older, longer name; the copy is cut to 31 characters
      // and a terminator.
      std::memset(devmode->dmFormName, 0, sizeof devmode->dmFormName);
      if (form.pName != nullptr) StrCopyW(devmode->dmFormName, kMaxFormNameChars + 1, form.pName);
    }
    result = kFormMatched;
  }
  GlobalFree(forms);
  return result;
}

int FormFindModelPaper(const FORM_INFO_1W* form, int, int strict, SettingsInstance* instance) {
  if (form == nullptr) return 0;
  // Forms that are not built in pass before strict or the model is looked at.
  if ((form->Flags & FORM_BUILTIN) == 0) return 1;
  if (strict != 0 && (form->Flags & FORM_PRINTER) != 0) return 0;
  const ImageRef feature(ModelFindFeature(Item::dmPaperSize, instance));
  if (!feature || ModelBaseType(feature.U16(ImgFeature::kType)) != kUiPickPage || !feature.Ref(ImgFeature::kOptions))
    return 0;
  bool holds = false;
  int64_t best = INT64_MAX;
  for (ImageRef o = feature.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const int64_t dw = o.I32(ImgOption::kPaperWidth) * kMmToForm - form->Size.cx;
    const int64_t dl = o.I32(ImgOption::kPaperLength) * kMmToForm - form->Size.cy;
    if (std::llabs(dw) <= 1 && std::llabs(dl) <= 1) return 1;
    // A paper holds the form only if it is at least as large both ways, with no turning of the
    // sheet. A form of 296000 by 419000 on a 297 by 420 mm paper leaves 1000 + 1000 = 2000. The
    // smallest surplus is tracked, but the answer only says that one exists.
    if (dw >= 0 && dl >= 0 && dw + dl < best) {
      best = dw + dl;
      holds = true;
    }
  }
  return holds ? 1 : 0;
}

BOOL DevQueryPrintExImpl(PDEVQUERYPRINT_INFO info) {
  if (info == nullptr) return FALSE;
  if (info->pDevMode == nullptr) return TRUE;
  HANDLE printer = info->hPrinter;
  // Comes before the instance, whose creation takes the printer and driver info from it.
  EntryPreamble preamble(printer, EntryKind::Plain);
  if (preamble.CatchUpAnswer() != 1) return TRUE;
  SettingsInstance* instance =
      InstCreateWithKind(printer, printer, nullptr, kInstKindInterface, preamble.PrinterInfo(), preamble.DriverInfo());
  if (instance == nullptr) return FALSE;
  DEVMODEW* devmode = info->pDevMode;
  const size_t length = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  BOOL answer = FALSE;
  // A failed merge skips the form check, leaving the answer FALSE; the instance is released either
  // way.
  if (DevmodeMergeIncomingUi(instance, reinterpret_cast<const uint8_t*>(devmode), length, kMergeJobCheck) == 1)
    answer = FormCheck(instance, printer, devmode) == 1 ? TRUE : FALSE;
  InstRelease(instance);
  return answer;
}

int QueryPrintFormatError(HMODULE module, WCHAR* buffer, uint32_t size, uint32_t* needed, const WCHAR* format,
                          std::span<const FormatArg> args) {
  uint32_t written = 0;
  uint64_t total = 0;
  // One place is kept for the terminator. A null buffer or size 0 gives no room, so the call only
  // counts.
  const uint32_t room = size > 0 && buffer != nullptr ? size - 1 : 0;
  auto put = [&](WCHAR c) {
    if (written < room) buffer[written++] = c;
    ++total;
  };
  auto putText = [&](const WCHAR* text, size_t limit) {
    for (size_t i = 0; text != nullptr && i < limit && text[i] != 0; ++i) put(text[i]);
  };
  size_t next = 0;
  // Arguments are used up in order, also when their type does not fit the conversion, so a
  // mismatch prints nothing and does not shift the later ones.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (const WCHAR* p = format; p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      put(*p);
      continue;
    }
    const WCHAR kind = *++p;
    if (kind == 0) break;
    const FormatArg* arg = nullptr;
    WCHAR text[kResourceTextChars + 1] = {};
    switch (kind) {
      case u'!':
        arg = take();
        if (arg != nullptr && !arg->isText && module != nullptr &&
            LoadStringW(module, static_cast<UINT>(arg->number), text, kResourceTextChars + 1) > 0)
          putText(text, kResourceTextChars);
        break;
      case u'c':
        arg = take();
        if (arg != nullptr && !arg->isText) put(static_cast<WCHAR>(arg->number & 0xFFFF));
        break;
      case u'd':
      case u'u':
      case u'x':
      case u'X': {
        arg = take();
        if (arg == nullptr || arg->isText) break;
        const auto low = static_cast<uint32_t>(arg->number);
        const WCHAR spec[] = {u'%', u'l', kind, 0};
        // For %d the low half goes through int32_t to regain its sign: 0xFFFFFFFB prints as -5,
        // while %u prints 4294967291.
        StrFormatW(text, kResourceTextChars + 1, spec,
                   kind == u'd' ? static_cast<long>(static_cast<int32_t>(low)) : static_cast<long>(low));
        putText(text, kResourceTextChars);
        break;
      }
      case u's':
        arg = take();
        if (arg != nullptr && arg->isText) {
          if (arg->text == nullptr)
            put(u' ');
          else
            putText(arg->text, SIZE_MAX);
        }
        break;
      default:
        // "%%" ends here as a single percent sign, and no argument is taken.
        put(kind);
        break;
    }
  }
  if (buffer != nullptr && size > 0) buffer[written] = 0;
  if (needed != nullptr) *needed = static_cast<uint32_t>(std::min<uint64_t>(total + 1, UINT32_MAX));
  return static_cast<int>(written);
}
