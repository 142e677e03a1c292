// Setting files: INI sections that hold setting items under their key names,
// headed by the setting-file header, loaded into and saved from an instance
// under the settings mutex; and the printer-items text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// Flags of a transfer.
constexpr uint32_t kSetFileRead = 0x1;
constexpr uint32_t kSetFileWrite = 0x2;
constexpr uint32_t kSetFilePreset = 0x4;
constexpr uint32_t kSetFileModel = 0x8;
constexpr uint32_t kSetFileQuality = 0x10;
constexpr uint32_t kSetFileStamp = 0x20;
constexpr uint32_t kSetFileFreeSize = 0x80;
constexpr uint32_t kSetFilePrinterLevel = 0x100;
constexpr uint32_t kSetFileSourceFreeSize = 0x200;
constexpr uint32_t kSetFileShared = 0x800;
constexpr uint32_t kSetFileRegion3 = 0x1000;
constexpr uint32_t kSetFileImportFlag = 0x2000;
constexpr uint32_t kSetFileNotPlain = 0x8000;
constexpr uint32_t kSetFileLanguage = 0x10000;
constexpr uint32_t kSetFileDriverSection = 0x20000;

// A missing header key reads as this.
constexpr uint32_t kSetFileMissing = 0xFFFF;

// The narrow section text of a write. It grows as lines are added, so a
// section is never cut.
struct SetFileText {
  std::vector<char> bytes;
  uint32_t position = 0;
  // Appends "key=value" CR LF; 0 when memory runs out.
  int Append(const WCHAR* key, const WCHAR* value);
};

// Loads one section of a setting file into the instance: 1/0 (the load
// status tells why).
int SetFileLoad(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
int SetFileSave(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// Reading: 1 when the section's header matches this model (sameMajor 0: the
// exact version; 1: the same hundreds), read from sectionText (a section
// body, looked up from *textPosition) or, without text, from the file.
// Writing (writeBuffer given): the header lines go into the buffer.
int SetFileCheckHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* instance,
                       const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor);
int SetFileTransferSection(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);

// The steps of a transfer and a load that a DLL takes its own way; a null
// entry (or no steps) is the library's own step.
struct SetFileTransferSteps {
  // Reads the whole file; null when it cannot be read (status 2). The
  // library's reader makes a missing file.
  char* (*readWholeFile)(const WCHAR* file);
  // The header check of a read or write (arguments of SetFileMatchHeader).
  int (*checkHeader)(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* instance,
                     const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor,
                     uint32_t* convertFrom);
  // The locked-value check of a plain read: 1 when the file may load.
  int (*checkLocks)(SettingsInstance* instance, const WCHAR* file, const WCHAR* section, uint32_t flags);
  // Item 37 is reset to 255 right after it was read, not when its row is
  // reached.
  bool presetNumberAfterRead;
};
int SetFileTransferSectionWithSteps(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance,
                                    const SetFileTransferSteps* steps);

struct SetFileLoadSteps {
  const SetFileTransferSteps* transfer;
  // After the region defaults of a plain load, with the printer's own
  // section name in force.
  void (*afterRegionDefaults)(SettingsInstance* instance);
  // The merge of a plain load (flags 0x10000008); the library's own when
  // null.
  int (*merge)(SettingsInstance* instance, const uint8_t* devmode, size_t length, uint32_t flags);
};
int SetFileLoadWithSteps(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance,
                         const SetFileLoadSteps* steps);

// A DLL's own load and section transfer: in the printer-interface DLL the
// library's SetFileLoad runs the load hook and SetFileSave writes its
// section through the transfer hook. Null gives the library's own back.
using SetFileLoadHook = int (*)(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
void SetFileSetInterfaceHooks(SetFileLoadHook load, SetFileLoadHook transfer);

// The library's header check (see SetFileCheckHeader); *convertFrom, when
// given, receives the file's version when the conversion rule is to run on
// the values loaded after the check (0 otherwise).
int SetFileMatchHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* instance,
                       const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor,
                       uint32_t* convertFrom);
// One locked value of a plain load against the file's section: 1 when its
// lock does not apply or the file's value keeps it.
int SetFileCheckLockedValue(SettingsInstance* instance, const WCHAR* file, const WCHAR* section, const WCHAR* key,
                            uint32_t itemId);
int SetFileTransferPrinterItems(const WCHAR* file, uint32_t flags, SettingsInstance* instance, uint32_t first,
                                uint32_t last);
int SetFileWriteDefaults(const WCHAR* file, uint32_t flags, SettingsInstance* instance);
int SetFileTransferItemRange(const WCHAR* file, uint32_t flags, SettingsInstance* instance, const WCHAR* section,
                             uint32_t first, uint32_t last);
// Writes the header keys into text, or straight into the file when text is
// none.
int SetFileWriteHeader(const WCHAR* file, SetFileText* text, SettingsInstance* instance, const WCHAR* section,
                       int versionOnly);
// "YstOSKind" of the printer section; 0xFFFF when absent.
uint32_t SetFileReadOsKind(const WCHAR* file, SettingsInstance* instance);
int SetFileSameMajor(uint16_t a, uint16_t b);
int SetFileMatchesLocks(SettingsInstance* instance, const WCHAR* file, const WCHAR* section, uint32_t flags);
int SetFileIsPrinterItem(const SettingItem* item);
// The selection rules of a transfer for one row: the item that takes part,
// or none. *stop is set when the walk ends here.
SettingItem* SetFileSelectItem(SettingsInstance* instance, uint32_t row, uint32_t flags, bool* stop);
// The settings-file version and model class this model writes.
uint32_t SetFileModelVersion(const SettingsInstance* instance);
uint32_t SetFileModelClass(const SettingsInstance* instance);
