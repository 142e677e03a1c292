// The per-instance state record: everything an instance keeps besides its
// tables and buffers. Zero-filled at creation. Other areas add the fields
// they own at the end.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/model/control_extra.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;
struct UcfModuleTable;
struct SettingItem;
struct JobControlInterface;
struct TintBlockInterface;
struct FeatureNode;
// Handles of the window system, as platform/display.h names them.
struct HDC__;
struct HBITMAP__;
struct HBRUSH__;
struct HICON__;

// ---- Job-control plug-in client ------------------------------------------
// The binding of the job-control plug-in for one instance: empty (all zero),
// bound (library, entries and table set) or open (plug-in handle set).
struct JobControlSession {
  HMODULE library = nullptr;  // null: not loaded
  uint64_t handle = 0;        // from the plug-in's Open; 0: not open
  uint32_t (*getInterface)(uint32_t version, JobControlInterface** out) = nullptr;
  void (*disposeInterface)(JobControlInterface* table) = nullptr;
  JobControlInterface* table = nullptr;  // handed out by getInterface
  uint16_t version = 0;                  // the version asked for last
};

constexpr int kInstNameChars = 261;
constexpr int kInstUndoCopies = 3;
constexpr int kInstTextChars = 1025;
// A colour-matching entry's name or file: 259 characters and the zero.
constexpr int kCmmEntryChars = 260;
constexpr int kInstPresetSnapshots = 16;
constexpr int kInstCondStackSlots = 256;
// Descriptor slots of the finishing rules' cached item readers (one per row
// of settings/devmode/finish_readers.def).
constexpr int kInstFinishReaderSlots = 95;
// Each entry of the user interface's printer-list buffer, and the six
// picture adjustments (50 = unchanged).
constexpr int kInstPrinterListEntryBytes = 38;
constexpr int kInstPictureAdjustCount = 6;
constexpr int kInstPathChars = 1025;

// One cached custom paper size slot (ten user slots, then the standard
// custom paper and print sizes). Captions read the user name and the size.
struct FreeSizeSlot {
  uint8_t displayName[64] = {};   // ANSI caption (slots 10 and 11: UTF-16, 32 characters)
  uint8_t displayName2[64] = {};  // ANSI caption
  char userName[64] = {};         // ANSI, at most 63 characters
  int32_t width = 0;              // 1200-dpi dots
  int32_t length = 0;
  int16_t tray = 0;
  int16_t orientation = 0;
};
static_assert(sizeof(FreeSizeSlot) == 204);
constexpr int kFreeSizeSlotCount = 12;
constexpr int kFreeSizeUserSlots = 10;

// One paper override of the graphics DLL's job settings: whether it was
// applied (mark) and the output paper, scaling switch and scale type it
// replaced.
struct JobPaperSave {
  uint32_t mark = 0;
  uint32_t outPaperSize = 0;
  uint32_t funcSelectScale = 0;
  uint32_t scaleType = 0;
};

struct InstanceState {
  // Undo copies of the current buffer (0 the newest) with their change-flag
  // words.
  uint8_t* undo[kInstUndoCopies] = {};
  // Written by the document property sheet; read by the cache lookup.
  uint32_t sheetFlags = 0;
  // Condition evaluation stack (allocated with the model image).
  int32_t condStackTop = 0;
  int32_t* condStack = nullptr;
  // 1 after any item write, 0 after an undo copy was restored.
  uint32_t dirty = 0;

  // Creation.
  uint16_t mode = 0;           // low 8 bits of the creation flags
  uint16_t creationFlags = 0;  // the whole 16-bit creation flags
  uint32_t callerKind = 0;
  uint32_t useMutex = 0;   // 1 unless created with flag 0x100
  uint32_t adminTest = 0;  // 1 unless created with flag 0x200

  // Printer facts, each filled once: a name while it is empty, a flag while 0.
  uint32_t remoteFlag = 0;       // 0 not yet known, 1 remote connection, 2 local
  WCHAR printerName[kInstNameChars] = {};  // normalised; the cache key
  WCHAR driverName[kInstNameChars] = {};
  uint32_t attributesKnown = 0;  // 0 not yet read, 1 read
  uint32_t attributes = 0;
  WCHAR plainPrinterName[kInstNameChars] = {};  // as the spooler gives it

  // A resource string that a rule action stores into a text item.
  WCHAR text[kInstTextChars] = {};

  // Change flags: the saved words of the undo copies, then the current word.
  uint32_t undoChangeFlags[kInstUndoCopies] = {};
  uint32_t changeFlags = 0;
  // The font-substitution table that undo may bring back (item 10005).
  void* keptFontTable = nullptr;
  // Result of the last setting-file load: 0 loaded, 1 header mismatch,
  // 2 not readable, 3 locked values disagree.
  uint32_t fileLoadStatus = 0;

  // Preset snapshots, one per preset key, then the committed snapshot buffer.
  uint8_t* presetSnapshots[kInstPresetSnapshots] = {};
  uint8_t* snapshot = nullptr;

  // A record the caller attaches (the settings API's per-handle state: two
  // snapshot pointers, then its last error and the selected chapter index,
  // both signed 32-bit, at bytes 16 and 20).
  void* callerState = nullptr;
  // The chapters module's list and its flag: the entries were loaded once.
  void* chapterList = nullptr;
  uint32_t chapterListFlag = 0;

  // The per-instance copy of the feature-module table, or none.
  UcfModuleTable* modules = nullptr;
  // Administrator-lock defaults, a settings-buffer-sized block.
  uint8_t* lockDefault = nullptr;
  // Flags of the driver variant the printer's driver name selects.
  uint32_t variantFlags = 0;
  // The flags of the last incoming devmode merge.
  uint32_t mergeFlags = 0;

  // Own copies of the caller's driver information and of the printer
  // information (strings and devmode copied with them), or none.
  DRIVER_INFO_3W* driverInfo = nullptr;
  PRINTER_INFO_2W* printerInfo = nullptr;

  // ---- Folders and names of the settings storage ----
  // Each buffer is filled by its storage operation and handed out by
  // pointer; the pointer stays valid until the next call that fills it.
  WCHAR settingsIniPath[MAX_PATH] = {};   // rebuilt by every settings-INI request
  WCHAR driverDir[MAX_PATH] = {};         // driver directory and files built in it
  WCHAR modelInfoIniPath[MAX_PATH] = {};
  WCHAR serverPrinterName[kInstNameChars] = {};  // the name the print server knows
  WCHAR languageCode[kInstNameChars] = {};       // two letters, rewritten on each request
  WCHAR driverModelName[33] = {};                // "Models" of the model-info INI

  // ---- Job-control plug-in client ----------------------------------------
  // The instance's binding of the job-control plug-in.
  JobControlSession jobControl;

  // ---- Resource strings and captions ----
  // The custom paper size slot cache (filled by the custom-size list; the
  // captions of strings 109 to 118 read slots 0 to 9).
  FreeSizeSlot freeSizeSlots[kFreeSizeSlotCount] = {};

  // ---- Printer-data settings store and feature-module list operations ----
  // Scratch buffer for printer-data values of up to 1044 bytes.
  uint8_t prnScratch[1044] = {};

  // ---- Finishing rules: cached item readers -------------------------------
  // The SettingItem of each reader of the finishing predicates, found on the
  // reader's first use and kept for the instance's life (also while it is
  // parked). A slot holds the item's descriptor, never its value.
  SettingItem* finishReaders[kInstFinishReaderSlots] = {};

  // ---- Devmode defaults: the user locale's paper and unit defaults ------
  uint32_t localeRegion = 0;        // 0, 1, 2 or 5 (the country code's digit)
  uint32_t localeInchUnits = 0;     // 0 millimetres, 1 inches
  uint32_t localeDefaultPaper = 0;  // 1 Letter, 9 A4 (0: not yet set)

  // ---- Feature modules: colour matching, custom sizes, chapters ----------
  // Remembered colour-matching selections: the values of items 133, 961,
  // 962 and 963 and which of them are held (bits 1, 2, 4, 8).
  uint8_t cmmSelections[4] = {};
  uint32_t cmmSelectionFlags = 0;
  // The name and the profile file of the colour-matching entry being
  // edited, held here while the profile dialogs' edits are bound to no
  // setting item (their keywords name none).
  WCHAR cmmEntryName[kCmmEntryChars] = {};
  WCHAR cmmEntryFile[kCmmEntryChars] = {};
  // The colour sample's kind data as the rebinding commands wrote it, one
  // block per adjustment object (common, text, line, image). The sample
  // control of this instance points at one of them, so that another
  // instance's rebinding never changes what this one previews.
  ExtraPictureAdjust cmmSampleKindData[4] = {};
  // Non-zero while the open custom-size dialog's changes stand; 0 after a
  // cancel (set by the user interface).
  uint32_t dialogResult = 0;
  // The slot of the custom-size list being edited (0-9), from the list's
  // first initialisation on.
  int32_t freeSizeCurrentSlot = 0;
  // The chapter count before the last delete or clear.
  int32_t chapterPreviousCount = 0;

  // ---- Property sheets ----------------------------------------------------
  // The common property-sheet service's callback and the sheet handle it
  // gave, kept while a sheet is built (none outside a sheet).
  LONG_PTR (*pfnComPropSheet)(HANDLE sheet, UINT function, LPARAM arg1, LPARAM arg2) = nullptr;
  HANDLE hComPropSheet = nullptr;
  // The sheet request: the caller's mode bits (1 update, 2 output buffer),
  // its input and output devmodes, and the output's size as the caller was
  // told to allocate it (0: the driver devmode's 1236 bytes).
  uint32_t sheetMode = 0;
  const DEVMODEW* sheetPdmIn = nullptr;
  DEVMODEW* sheetPdmOut = nullptr;
  uint32_t sheetPdmOutSize = 0;
  // 1 once the sheet's settings were applied (read by the cancel path).
  uint32_t sheetApplied = 0;
  // 1 while a device-sheet save stored the items without an unconfirmed
  // network key, until the advanced page's apply confirms or refuses it.
  uint32_t sheetKeyHeld = 0;
  // Which sheet: value 2 a device property sheet, else a document sheet.
  uint32_t sheetKind = 0;

  // ---- Tint-block plug-in page --------------------------------------------
  // Whether the printer enables the plug-in and its install path was found,
  // then what its page holds: the module, both entry points, the interface
  // and the page object the interface created (0: none).
  uint32_t tintBlockEnabled = 0;
  uint32_t tintBlockPathFound = 0;
  HMODULE tintBlockModule = nullptr;
  uint32_t (*tintBlockGetInterface)(uint32_t version, TintBlockInterface** out) = nullptr;
  void (*tintBlockDisposeInterface)(TintBlockInterface* table) = nullptr;
  TintBlockInterface* tintBlockInterface = nullptr;
  uint64_t tintBlockPage = 0;

  // ---- User interface -----------------------------------------------------
  // The caption of the button being initialised or drawn: 0 none chosen,
  // 0xFFFF no text, else a string of the resource DLL. Set and cleared
  // around each use by the button kinds.
  uint16_t buttonCaptionId = 0;
  // The real driver version (item 1250, 9 ANSI bytes) while a version page
  // shows the model's stand-in version, and whether it is held there.
  char driverVersionSave[9] = {};
  uint8_t driverVersionSaved = 0;

  // ---- Graphics DLL: paper overrides A and B of the current job ----------
  JobPaperSave jobPaperA;
  JobPaperSave jobPaperB;
  // Sheet: a copy of the whole settings buffer taken when a document sheet
  // applied first-open defaults (null otherwise); whether the device sheet
  // may change settings; 1 when the current dialog or sheet closed with OK.
  uint8_t* savedSettings = nullptr;
  int32_t devicePermitted = 0;
  int32_t okPressed = 0;

  // Pages. pageInitPending: 1 from a page's WM_INITDIALOG until its children
  // are laid out; refreshRunning and applyRunning guard re-entry; pageDirty
  // is the pages' own changed mark (the instance's write mark is `dirty`).
  int32_t pageInitPending = 0;
  int32_t refreshRunning = 0;
  int32_t applyRunning = 0;
  int32_t locksChanged = 0;
  int32_t pageDirty = 0;
  // 1 while the preset manager warns of an empty name and puts the focus
  // back: the focus changes that makes are no new attempt to leave the field.
  int32_t presetNameCheckRunning = 0;
  // The numeric edit whose shown text a display update is replacing: the
  // change notification that replacement sends is no typed input.
  HWND numEditShowing = nullptr;
  uint16_t firstPageId = 0;    // the first page that got WM_INITDIALOG
  uint16_t lastCommandId = 0;  // low word of the last WM_COMMAND wParam
  // The follow-up dialog a rule opened, with the feature whose rule it is.
  uint32_t ruleDialogGuard = 0;
  FeatureNode* ruleDialogFeature = nullptr;
  uint8_t firstRunOptions = 0;  // 1 while the first-use options dialog shows
  int32_t fileAction = 0;       // 0, 5001 save, 5002 load, 5003 delete
  WCHAR lastFilePath[kInstPathChars] = {};

  // Tooltips: the popup, the control and part of it it belongs to, the
  // delay timer (1 while it runs) and the control's window.
  HWND tipWindow = nullptr;
  int16_t tipControlId = 0;
  int32_t tipKey = 0;
  UINT_PTR tipTimer = 0;
  HWND tipTarget = nullptr;

  // Drawing. paintDc: the DC a control paints into while a paint message
  // gave one; the cursors are 8000 (hand) and 8001 (pressed) of the
  // resource DLL; both brushes are made at binding and freed with the
  // instance.
  HDC__* paintDc = nullptr;
  HICON__* savedCursor = nullptr;
  HICON__* handCursor = nullptr;
  HICON__* pressCursor = nullptr;
  HBRUSH__* faceBrush = nullptr;
  HBRUSH__* whiteBrush = nullptr;
  uint32_t pictureBackColor = 0;  // COLORREF behind drawn pictures
  // Brightness, contrast, saturation, red, green and blue (50 = unchanged).
  int32_t pictureAdjust[kInstPictureAdjustCount] = {};
  int32_t pictureAdjusted = 0;

  // Preview buffer: pictures drawn between begin and flush go into it.
  int32_t previewPending = 0;
  HDC__* previewDc = nullptr;
  HBITMAP__* previewBitmap = nullptr;
  int32_t previewStretch = 0;
  int32_t previewWidth = 0;
  int32_t previewHeight = 0;
  HBITMAP__* overlayBitmap = nullptr;
  int32_t adjustNextPicture = 0;

  // Shared texts and buffers of the user interface: scratch text, and the
  // printer-list buffer of (item 994 + 1) entries of 38 bytes (null until
  // the pages bind) with its size. The selected preset's name and comment
  // are not kept here: they are the ANSI bytes of items 925 (37 bytes) and
  // 926 (513 bytes), which a preset save writes back to the settings INI.
  WCHAR textBuffer[kInstTextChars] = {};
  uint8_t* printerList = nullptr;
  uint32_t printerListBytes = 0;
  // ---- Driver files of the printer interface --------------------------------
  // The installer INI's path, rebuilt by every request.
  WCHAR installerIniPath[MAX_PATH] = {};

  // ---- Batch install and install defaults of the printer interface --------
  // The batch-install INI's path, rebuilt by every request.
  WCHAR batchIniPath[MAX_PATH] = {};
  // Which identity items came from the batch INI (0x01 authentication mode,
  // 0x02 secure mode, 0x04 network key given, 0x08 removed, 0x10 user name
  // given, 0x20 removed); 1 when "SetUserCode" decided the user code; 1 when
  // the batch turned the print log on or took a user code over.
  uint8_t batchIdentityMask = 0;
  uint32_t batchUserCodeMark = 0;
  uint32_t userCodeFromBatch = 0;
  // The values the install defaults of "zeltdefs.ini" or the locale gave:
  // user code on and fixed with its text, display language, default paper,
  // display unit and region.
  uint8_t defaultsUserCodeOn = 0;
  uint8_t defaultsUserCodeFixed = 0;
  WCHAR defaultsUserCode[9] = {};
  uint16_t defaultsLanguage = 0;
  uint16_t defaultsPaper = 0;
  uint16_t defaultsUnit = 0;
  uint16_t defaultsRegion = 0;
};
