// Texts of the user-interface resource DLL of an instance's language: the
// DLL is loaded on the first request and kept with the instance; captions
// are completed with current values (output tray names, custom paper sizes,
// the unit of measure, custom-size ranges). Also the fixed-point number
// format with its decimal comma and the bitmap-file header test.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"
#include "settings/model/module_codes.h"

struct SettingsInstance;

// One row of the caption table: captions with this string id are completed
// by kind (1 tray name, 2 custom paper size, 3 unit name, 4 feature modules,
// 5 custom-size range, 6 custom media name); item serves kinds 1 and 6.
struct CaptionDecoration {
  uint32_t stringId;
  uint32_t item;
  uint32_t kind;
};
static_assert(sizeof(CaptionDecoration) == 12);

constexpr uint32_t kCaptionTrayName = 1;
constexpr uint32_t kCaptionFreeSize = 2;
constexpr uint32_t kCaptionUnitName = 3;
constexpr uint32_t kCaptionModuleText = 4;
constexpr uint32_t kCaptionFreeSizeRange = 5;
constexpr uint32_t kCaptionCustomMedia = 6;

// The 79 rows followed by the end row (string id 0).
std::span<const CaptionDecoration> ResCaptionTable();

// Data of the event that fills a caption of kind 4 (kUcfEventCaption):
// {string id, text, capacity in characters}; a module that handles the id
// writes a terminated text of at most capacity characters and answers 1.
struct ResCaptionEvent {
  uint64_t stringId;
  WCHAR* text;
  uint64_t capacity;
};
static_assert(sizeof(ResCaptionEvent) == 24);

// Path of the resource DLL: driver directory + the model's resource DLL
// name with the two letters before the extension replaced by the language
// code, in the instance's driver-directory buffer. Empty (never null with a
// state) when the name is missing, has no two letters before an extension,
// or the path does not fit.
WCHAR* ResGetLibraryPath(SettingsInstance* inst);
// Writes dir + name with the language letters replaced into out (MAX_PATH
// characters): 1, or 0 with out emptied.
int ResBuildLibraryPath(const WCHAR* dir, const WCHAR* name, const WCHAR* languageCode, WCHAR* out);
// 1 when the resource DLL path ends in "jp" (any case) + a four-character
// extension; ResPathIsJapanese asks the same of a given path.
int ResIsJapanese(SettingsInstance* inst);
int ResPathIsJapanese(const WCHAR* path);

// The instance's resource DLL, loaded on first use (a failed load is tried
// again on the next request); none when it cannot be loaded.
HMODULE ResLoadLibrary(SettingsInstance* inst);
// Frees both module handles of the instance and clears them.
void ResFreeLibrary(SettingsInstance* inst);

// Loads string id into buffer (size characters, terminator included; cut
// to fit) and, with decorate, completes the caption before it is cut. A
// missing DLL or string leaves the buffer empty; id 0 names no string and
// does not load the DLL. Returns the characters stored.
int ResLoadString(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size, int decorate);
// Completes a caption whose id is in the caption table; any other text is
// left as it is. The result is cut to size characters.
void ResDecorateCaption(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size);

// value / scale as a fixed-point number with as many decimals as scale has
// powers of ten (1 to 4; otherwise the plain value), then the decimal comma
// when the instance's language uses one. Cut to size characters.
void ResFormatFixedPoint(WCHAR* buffer, int size, uint32_t scale, int32_t value, SettingsInstance* inst);
// From the end of text back to the last '(' (or the start), '.' becomes ','.
void ResApplyDecimalComma(WCHAR* text);

// Opens a bitmap file for reading: 1 with *file open and positioned at byte
// 18 when the 32-bit value at byte 14 is 40 (a BITMAPINFOHEADER); else 0
// with *file INVALID_HANDLE_VALUE. A path that is not representable in 259
// ANSI bytes is refused.
int ResOpenBitmapFile(const WCHAR* path, HANDLE* file);
