// Setting-file transfer and load of the printer-interface DLL.
#include "ui/services/setting_file_ui.h"

#include <array>
#include <new>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/engine/message_boxes.h"
#include "ui/services/environment_values.h"
#include "ui/services/job_glue.h"

namespace {

constexpr uint32_t kVersionOnlyOrNone = kSetFileStamp | kSetFileFreeSize | kSetFileSourceFreeSize | kSetFileModel;

bool HasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

// A read never makes a file: a missing one is an empty image.
char* ReadWholeFileOrEmpty(const WCHAR* file) {
  if (file != nullptr && GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return new (std::nothrow) char[1]();
  }
  return IniReadWholeFile(0, file);
}

int CheckHeaderStep(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* inst,
                    const char* image, SetFileText* text, uint32_t* position, int sameMajor, uint32_t* convertFrom) {
  return SetFileCheckHeaderUi(file, section, flags, (flags & kSetFileNotPlain) == 0 ? 1 : 0, inst, image, text,
                              position, sameMajor, convertFrom);
}

constexpr SetFileTransferSteps kTransferSteps{&ReadWholeFileOrEmpty, &CheckHeaderStep, &SetFileCheckLockedValues,
                                              true};

// The job codes again after a plain load: those of the plug-in in, the
// loaded ones out.
void RefreshJobCodes(SettingsInstance* inst) {
  PluginJobOpen(inst);
  PluginJobFetchItems(inst, kJobMaskUserCode);
  PluginJobSendItems(inst, kJobMaskNoUserCode);
  PluginJobClose(inst);
}

int MergeStep(SettingsInstance* inst, const uint8_t* devmode, size_t length, uint32_t) {
  return DevmodeMergeIncomingUi(inst, devmode, length, kMergeSettingFileLoad);
}

constexpr SetFileLoadSteps kLoadSteps{&kTransferSteps, &RefreshJobCodes, &MergeStep};

bool Usable(const SettingsInstance* inst) {
  return inst != nullptr && inst->state != nullptr && inst->items != nullptr;
}

}  // namespace

int SetFileTransferSectionUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  return SetFileTransferSectionWithSteps(printer, file, flags, inst, &kTransferSteps);
}

int SetFileCheckHeaderUi(const WCHAR* file, const WCHAR* section, uint32_t flags, int warn, SettingsInstance* inst,
                         const char* image, SetFileText* text, uint32_t* textPosition, int sameMajor,
                         uint32_t* convertFrom) {
  if (!Usable(inst) || section == nullptr) return 0;
  if (text == nullptr && image == nullptr && !HasDrive(file)) return 0;
  const int fits = SetFileMatchHeader(file, section, flags, inst, image, text, textPosition, sameMajor, convertFrom);
  // Only a whole header read from a file warns; a failed write does not.
  const bool fullRead = text == nullptr && (flags & kSetFileWrite) == 0 && (flags & kVersionOnlyOrNone) == 0 &&
                        (flags & kSetFileImportFlag) == 0;
  if (!fits && fullRead && warn != 0 && (flags & kSetFileQuality) == 0)
    DlgMessageWithText(inst, nullptr, kMsgSettingFileOtherModel, file);
  return fits;
}

int SetFileCheckLockedValues(SettingsInstance* inst, const WCHAR* file, const WCHAR* section, uint32_t flags) {
  if (SetFileMatchesLocks(inst, file, section, flags)) return 1;
  DlgMessageWithText(inst, nullptr, kMsgSettingFileLocked, file);
  return 0;
}

int SetFileLoadUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  return SetFileLoadWithSteps(printer, file, flags, inst, &kLoadSteps);
}

int SetFileLoadPrinterItems(const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  std::array<WCHAR, kInstNameChars> section{};
  // A package (0x8) holds them in its language section, as its other
  // settings.
  const WCHAR* name = (flags & kSetFileModel) != 0 ? IniGetLanguageSection(inst) : u"ZELTPrnSection";
  if (name == nullptr || !StrCopyW(section.data(), section.size(), name)) return 1;
  IniNormalizeSectionUi(section.data());
  flags |= kSetFileRead;
  SetFileTransferItemRange(file, flags, inst, section.data(), Item::zdmServerLogCode, Item::zdmLockDstResolutionBoth);
  SetFileTransferItemRange(file, flags, inst, section.data(), Item::wdmPrintPostTray1Name,
                           Item::wdmMedia16NameCharSet);
  return 1;
}

int SetFileSaveDeviceSetup(SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  std::array<WCHAR, MAX_PATH> info{};
  const WCHAR* infoPath = PathGetModelInfoIni(inst);
  if (infoPath == nullptr || !StrCopyW(info.data(), info.size(), infoPath) || !HasDrive(info.data())) return 1;
  std::array<WCHAR, kInstNameChars> section{};
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (printer == nullptr || printer[0] == 0 || !StrCopyW(section.data(), section.size(), printer)) return 1;
  IniNormalizeSectionUi(section.data());
  std::array<WCHAR, MAX_PATH> named{};
  IniReadString(section.data(), u"DefaultYst", u"", named.data(), MAX_PATH, info.data());
  if (named[0] == 0) return 1;
  std::array<WCHAR, MAX_PATH> package{};
  if (HasDrive(named.data())) {
    package = named;
  } else {
    PathBuildDriverFile(package.data(), MAX_PATH, named.data(), inst->printer);
    if (!HasDrive(package.data())) return 1;
  }
  SetFileWriteHeader(package.data(), nullptr, inst, section.data(), 0);
  constexpr uint32_t kWriteSetUp = kSetFileWrite | kSetFileModel;
  SetFileTransferItemRange(package.data(), kWriteSetUp, inst, section.data(), Item::zdmServerLogCode,
                           Item::zdmLockDstResolutionBoth);
  SetFileTransferItemRange(package.data(), kWriteSetUp, inst, section.data(), Item::wdmPrintPostTray1Name,
                           Item::wdmMedia16NameCharSet);
  return 1;
}

int SetFileExportPrinterItems(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  if ((flags & ~(kSetFileWrite | kSetFileNotPlain)) != 0) return SetFileExportToItemsFile(printer, file, flags, inst);
  std::array<WCHAR, kInstNameChars> saved{};
  StrCopyW(saved.data(), saved.size(), inst->state->printerName);
  const WCHAR* driver = IniGetDriverSection(inst);
  if (driver != nullptr) StrCopyW(inst->state->printerName, kInstNameChars, driver);
  const int result = SetFileExportToItemsFile(printer, file, flags, inst);
  StrCopyW(inst->state->printerName, kInstNameChars, saved.data());
  return result;
}

int SetFileExportToItemsFile(HANDLE printer, const WCHAR*, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  std::array<WCHAR, MAX_PATH> items{};
  if (PathBuildSettingsFile(items.data(), MAX_PATH, u"zeltitems.txt", inst) == nullptr || !HasDrive(items.data()))
    return 0;
  return SetFileTransferSectionUi(printer, items.data(), flags | kSetFileShared | kSetFileWrite, inst);
}
