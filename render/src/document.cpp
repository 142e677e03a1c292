// Document and page control: the four entries that frame a job. The job
// header records go out once per job (and again after a reset of the
// device context), the page header, display list and trailer for every
// page; the spool filter hears of every document and page.
#include "render/src/document.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "render/src/clip.h"
#include "render/src/devmode_incoming.h"
#include "render/src/filter_binding.h"
#include "render/src/glyph_cache.h"
#include "render/src/job_settings.h"
#include "render/src/pdev.h"
#include "render/src/pdev_options.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_state.h"
#include "render/src/pjl_text.h"
#include "render/src/text_out.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
constexpr uint32_t kJobNamePrefixBytes = sizeof kJobNamePrefix - 1;  // 20
constexpr char kJobNameSuffix[] = "\"\r\n";
constexpr uint32_t kJobNameSuffixBytes = sizeof kJobNameSuffix - 1;  // 3
// The job name line is kept to 252 bytes before its closing quote.
constexpr uint32_t kJobNameMaxBytes = 252 - kJobNamePrefixBytes;  // 232
constexpr uint32_t kNotificationBytes = 37;
constexpr uint32_t kPrepareMergeFlags = 0x20008;

Pdev* ValidPdev(SURFOBJ* pso) {
  Pdev* pdev = PdevOfSurface(pso);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

bool RawFirstPage(const Pdev* pdev) { return pdev->rawFirstPage != 0 && pdev->pageCount == 1; }

void FreeDocumentName(Pdev* pdev) {
  if (pdev->documentName != nullptr) PdevPoolFree(pdev->pool, pdev->documentName);
  pdev->documentName = nullptr;
  pdev->documentNameLength = 0;
}

// The document name in the device code page, in a pool block of
// (characters + 1) x 2 bytes; no name when the block cannot be had.
void StoreDocumentName(Pdev* pdev, const WCHAR* name) {
  size_t units = 0;
  while (name[units] != 0) ++units;
  // The converted name is at most two bytes a unit; its length field holds
  // 16 bits, far more than the job name line takes.
  if (units > 0x3FFF) units = 0x3FFF;
  const uint32_t bytes = static_cast<uint32_t>((units + 1) * 2);
  auto* block = static_cast<char*>(PdevPoolAlloc(pdev->pool, bytes));
  if (block == nullptr) return;
  const uint32_t produced =
      FontToDeviceCodePage(block, name, static_cast<int32_t>(units * 2), kFontCodeDevice);
  block[produced < bytes ? produced : bytes - 1] = 0;
  FreeDocumentName(pdev);
  pdev->documentName = block;
  pdev->documentNameLength = static_cast<int16_t>(produced < bytes ? produced : bytes - 1);
}

// The EMF spool job's own document name, when the spooler has a non-empty one.
std::vector<WCHAR> JobDocumentName(Pdev* pdev, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(pdev->printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<uint64_t> block(needed / sizeof(uint64_t) + 1);
  if (!GetJobW(pdev->printer, jobId, 2, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) return {};
  JOB_INFO_2W info;
  std::memcpy(&info, block.data(), sizeof info);
  if (info.pDocument == nullptr || info.pDocument[0] == 0) return {};
  std::vector<WCHAR> name;
  for (const WCHAR* c = info.pDocument; *c != 0; ++c) name.push_back(*c);
  name.push_back(0);
  return name;
}

// Bytes from the document go into a PJL string: control bytes and DEL
// become blanks, a quotation mark an apostrophe.
char PjlSafeByte(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return ' ';
  if (byte == '"') return '\'';
  return static_cast<char>(byte);
}

// "@PJL SET JOBNAME = "..."" for page 1 of a named document; FALSE when
// its work block cannot be had or its header cannot be written.
BOOL WriteJobNameRecord(Pdev* pdev) {
  uint32_t n = static_cast<uint32_t>(pdev->documentNameLength);
  if (n > kJobNameMaxBytes) n = kJobNameMaxBytes;
  auto* copy = static_cast<char*>(PdevPoolAlloc(pdev->pool, n > 0 ? n : 1));
  if (copy == nullptr) return FALSE;
  const UINT codePage = GetACP();
  const auto* name = reinterpret_cast<const uint8_t*>(pdev->documentName);
  uint32_t copied = 0;
  for (uint32_t i = 0; i < n;) {
    if (IsDBCSLeadByteEx(codePage, name[i])) {
      if (i == n - 1) {  // a character cut in two is left out
        ++i;
        continue;
      }
      copy[copied++] = static_cast<char>(name[i]);
      copy[copied++] = static_cast<char>(name[i + 1]);
      i += 2;
      continue;
    }
    copy[copied++] = PjlSafeByte(name[i]);
    ++i;
  }
  OutputChannel* channel = &pdev->channel;
  if (!StreamWriteRecordHeader(channel, STREAM_JOB_HEADER, kJobNamePrefixBytes + copied + kJobNameSuffixBytes)) {
    PdevPoolFree(pdev->pool, copy);
    return FALSE;
  }
  // Every piece counts: a record cut short would leave the filter out of step.
  const BOOL ok = StreamWrite(channel, kJobNamePrefix, kJobNamePrefixBytes) && StreamWrite(channel, copy, copied) &&
                  StreamWrite(channel, kJobNameSuffix, kJobNameSuffixBytes);
  PdevPoolFree(pdev->pool, copy);
  return ok;
}

// "@PJL COMMENT NOTIFICATION = "0xNN"": what the printer should report of
// the job, as far as the model supports it.
BOOL WriteNotificationRecord(Pdev* pdev) {
  SettingsInstance* instance = pdev->instance;
  const uint64_t supported = ItemGetValue(instance, Item::zdmSupportFunc2SelectJobComplete) +
                             2 * ItemGetValue(instance, Item::zdmSupportFunc2SelectJobErr);
  const uint64_t chosen = ItemGetValue(instance, Item::zdmFunc2SelectJobComplete) +
                          2 * ItemGetValue(instance, Item::zdmFunc2SelectJobErr);
  // Two hex digits: the line keeps its 37 bytes whatever the items hold.
  const unsigned value = static_cast<unsigned>(supported & chosen) & 0xFF;
  char line[64];
  std::snprintf(line, sizeof line, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n", value);
  if (!StreamWriteRecordHeader(&pdev->channel, STREAM_JOB_HEADER, kNotificationBytes)) return FALSE;
  return StreamWrite(&pdev->channel, line, kNotificationBytes);
}

// The job devmode as the document chose it: the driver devmode of the
// current settings, with the document's own paper put back for the moment.
BOOL WriteDevmodeRecord(Pdev* pdev) {
  SettingsInstance* instance = pdev->instance;
  // Exactly the driver devmode: what follows it in the settings buffer is
  // the work area, pointers included, and never leaves the machine.
  const uint32_t size = DevmodeTotalSize();
  if (!StreamWriteRecordHeader(&pdev->channel, STREAM_DEVMODE, size)) return FALSE;
  const uint64_t front = ItemGetValue(instance, Item::zdmFrontFunc);
  if (front & kFrontFuncPaperA) JobRestorePaperA(instance);
  if (front & kFrontFuncPaperB) JobRestorePaperB(instance);
  const BOOL written = StreamWrite(&pdev->channel, instance->buffer, size);
  // The pages keep the override whatever the write gave.
  if ((front & kFrontFuncPaperA) && JobIsPaperASaved(instance)) {
    JobOverridePaperA(instance);
    JobSetPaperASaved(instance, 0);
  }
  if ((front & kFrontFuncPaperB) && JobIsPaperBSaved(instance)) {
    JobOverridePaperB(instance);
    JobSetPaperBSaved(instance, 0);
  }
  return written;
}

}  // namespace

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  const HostCallScope call;
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  SettingsInstance* instance = pdev->instance;
  if (dwJobId != 0) pdev->jobId = dwJobId;
  JobPrepareSettings(instance, pdev->jobDevmode, kPrepareMergeFlags, pdev->printer, pdev->jobId);
  pdev->apiUseFlag = static_cast<uint32_t>(ItemGetValue(instance, Item::zdmAPIUseFlag));
  pdev->sendDevmode = static_cast<uint32_t>(CondCoreJudgeHook(instance, Item::wdmJudgeHookCore00));
  if (pdev->apiUseFlag != 0 || pdev->sendDevmode != 0) pdev->deviceMayEnlarge = 0;

  // The print method stored for the printer decides whether the job
  // settings have to be merged again.
  const uint32_t stored = IniReadInt(IniGetPrinterSection(instance), u"PrnMethod", 0, PathGetSettingsIni(instance));
  if (stored != static_cast<uint32_t>(ItemGetValue(instance, Item::zdmPrnMethod))) {
    if (!DevmodeMergeIncomingUi(instance, nullptr, kPrepareMergeFlags)) return FALSE;
  }

  const bool continued = (pdev->flags & kPdevContinued) != 0;
  if (!continued && !FilterStartDocument(pdev, pdev->jobId)) return FALSE;
  pdev->flags |= kPdevDocumentStarted;
  if (!continued) {
    pdev->pageCount = 0;
    pdev->flags &= ~kPdevPageOpen;
    FreeDocumentName(pdev);
  }

  std::vector<WCHAR> jobName;
  if (pdev->emfSpool != 0) {
    jobName = JobDocumentName(pdev, dwJobId);
    if (!jobName.empty()) pwszDocName = jobName.data();
  }
  if (pwszDocName != nullptr) StoreDocumentName(pdev, pwszDocName);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  pdev->pageStartedByEngine = 1;
  FilterStartPage(pdev);
  if (pdev->flags & kPdevOutputFailed) return FALSE;
  if (pdev->flags & kPdevPageOpen) return TRUE;
  pdev->flags |= kPdevPageOpen;
  pdev->pageCount += 1;

  SettingsInstance* instance = pdev->instance;
  OutputChannel* channel = &pdev->channel;
  if (pdev->pageCount == 1 || (pdev->flags & kPdevContinued)) {
    pdev->flags &= ~kPdevContinued;
    StreamResetDisplayList(channel);
    if (!StreamWriteJobHeader(channel, instance)) return FALSE;
    if (pdev->pageCount == 1 && pdev->documentName != nullptr && pdev->documentNameLength > 0) {
      if (!WriteJobNameRecord(pdev)) return FALSE;
    }
    if (pdev->pageCount == 1 && (PdevIsOptionAllowed(instance, Item::zdmFunc2SelectJobComplete, 0) ||
                                 PdevIsOptionAllowed(instance, Item::zdmFunc2SelectJobErr, 0))) {
      if (!WriteNotificationRecord(pdev)) return FALSE;
    }
    if (pdev->sendDevmode != 0 && !WriteDevmodeRecord(pdev)) return FALSE;
  }

  const bool raw = RawFirstPage(pdev);
  if (!raw && !StreamWritePageHeader(channel, instance)) return FALSE;
  ClipCacheReset(pdev->clipCache);
  StateCacheInvalidate(&pdev->stateCache);
  if (!raw && PdlBeginPage(channel, static_cast<uint32_t>(pdev->printablePage[0]),
                           static_cast<uint32_t>(pdev->printablePage[1]), pdev->resolution,
                           pdev->resolution) == nullptr)
    return FALSE;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  FontClearGlyphCache(pdev);
  if (!FilterEndPage(pdev)) return FALSE;
  const bool raw = RawFirstPage(pdev);
  OutputChannel* channel = &pdev->channel;
  if (!raw && PdlEndPage(channel) == nullptr) return FALSE;
  if (!StreamFlushDisplayList(channel)) return FALSE;
  if (!raw && !StreamWritePageTrailer(channel, pdev->instance)) return FALSE;
  if (!(pdev->flags & kPdevPageOpen)) pdev->pageCount += 1;
  pdev->flags &= ~kPdevPageOpen;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  FilterEndDocument(pdev);
  FreeDocumentName(pdev);
  pdev->flags &= ~(kPdevDocumentStarted | kPdevContinued);
  return TRUE;
}
