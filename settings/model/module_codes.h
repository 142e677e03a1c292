// The events and commands that travel to the feature modules (UcfSendEvent,
// UcfSendCommand), with the data records of the events that carry one.
// Every event and command code of the driver has its name here; senders and
// the modules' handlers use the names.
#pragma once

#include <cstdint>

// ---- Events ----------------------------------------------------------------
// Each event carries a record of 64-bit fields (or none); the sender presets
// the answer fields and reads them back.

// An instance's life.
constexpr uint32_t kUcfEventStart = 1;     // after the module copy
constexpr uint32_t kUcfEventEnd = 2;       // before the state blocks are freed
constexpr uint32_t kUcfEventPushUndo = 26; // after the undo copy was taken
constexpr uint32_t kUcfEventPopUndo = 27;  // after the settings came back from it

// The settings store and stored data.
constexpr uint32_t kUcfEventSaveItem = 4;        // UcfItemEventData, per item of a kind-2 save
constexpr uint32_t kUcfEventLoadItem = 5;        // UcfItemEventData, per item of a kind-2 load
constexpr uint32_t kUcfEventItemVeto = 6;        // {item, veto}, per item of a setting-file transfer
constexpr uint32_t kUcfEventRecalc = 12;         // {in/out, 1 on entry}
constexpr uint32_t kUcfEventListSectionsCopied = 15;  // {source INI, target INI, keep-count flag}
constexpr uint32_t kUcfEventCaption = 16;        // ResCaptionEvent
constexpr uint32_t kUcfEventLoadEnd = 18;        // UcfClassEventData, end of a printer-data load
constexpr uint32_t kUcfEventSaveEnd = 23;        // UcfClassEventData, end of a printer-data save
constexpr uint32_t kUcfEventTransferDone = 24;   // {flags, file path}, after a setting-file section
constexpr uint32_t kUcfEventAutoPaperSize = 54;  // {size class}
constexpr uint32_t kUcfEventJobDriverVersion = 57;  // JobVersionText: the driver version job item

// The device query.
constexpr uint32_t kUcfEventBidiTrayQuestion = 8;  // BidiTrayQuestion, per tray and kind
constexpr uint32_t kUcfEventBidiTrayFunc = 9;      // BidiTrayFunc, per tray
constexpr uint32_t kUcfEventBidiTraysBegin = 10;   // no data, before the trays are read
constexpr uint32_t kUcfEventBidiAsk = 17;          // {owner window, answer}
constexpr uint32_t kUcfEventBidiDetails = 21;      // {answer, 0 before}
constexpr uint32_t kUcfEventBidiReadDone = 22;     // no data, after a full read
constexpr uint32_t kUcfEventBidiRefuseStored = 65; // {answer}: the stored answers must not be used

// Devmode rules.
constexpr uint32_t kUcfEventRevalidateChapters = 11;  // no data
constexpr uint32_t kUcfEventLoadChapters = 13;        // after a devmode's fields were pushed into the items
constexpr uint32_t kUcfEventKeepHiddenResolutions = 30;  // {flag}: hidden resolutions stay listed
constexpr uint32_t kUcfEventResolution = 32;          // DevmodeResolutionEvent: a refused print quality
constexpr uint32_t kUcfEventKeepHiddenBins = 33;      // {flag}: hidden bins stay listed
constexpr uint32_t kUcfEventQualityChange = 36;       // no data: colour-matching selections re-checked
constexpr uint32_t kUcfEventCustomSize = 44;          // DevmodeCustomSizeEvent
constexpr uint32_t kUcfEventPaperSize = 45;           // DevmodePaperEvent
constexpr uint32_t kUcfEventAfterPush = 52;           // after the public fields went into the items
constexpr uint32_t kUcfEventItemsPulled = 53;         // after the items came back into the public fields

// Administrator locks.
constexpr uint32_t kUcfEventLocksToPresets = 59;       // no data
constexpr uint32_t kUcfEventLocksToQualitySets = 60;   // no data
constexpr uint32_t kUcfEventLockDefaultsStored = 61;   // no data
constexpr uint32_t kUcfEventLockDefaultsCleared = 62;  // no data
constexpr uint32_t kUcfEventPackagePresetLocks = 63;   // {file path}
constexpr uint32_t kUcfEventPackageQualityLocks = 64;  // {file path}

// Installation.
constexpr uint32_t kUcfEventListsRepaired = 48;     // no data
constexpr uint32_t kUcfEventModelDatabase = 49;     // {kind, answer}

// Pages and controls of the property sheets.
constexpr uint32_t kUcfEventEnableQuery = 3;        // UcfEnableQuery {control, page, answered}
constexpr uint32_t kUcfEventPreviewPicture = 7;     // {control, width, height, DC, RECT*, row}
constexpr uint32_t kUcfEventHiddenFunction = 14;    // {page, control}
constexpr uint32_t kUcfEventSubDialogButton = 25;   // {page, control, button id}
constexpr uint32_t kUcfEventDocumentApplied = 28;   // no data
constexpr uint32_t kUcfEventPrinterPicture = 29;    // {control, RECT*, 0}
constexpr uint32_t kUcfEventSubDialogCancelled = 34;  // {page}
constexpr uint32_t kUcfEventSubDialogClosed = 35;   // {page}
constexpr uint32_t kUcfEventPrinterSetUp = 37;      // no data
constexpr uint32_t kUcfEventEditShow = 38;          // {control, value}
constexpr uint32_t kUcfEventEditChanged = 39;       // {control, value}
constexpr uint32_t kUcfEventEditFocusLost = 40;     // {control, value}
constexpr uint32_t kUcfEventEditStored = 41;        // {control, value}
constexpr uint32_t kUcfEventConflictRefused = 42;   // no data
constexpr uint32_t kUcfEventScrollPosition = 43;    // {control, value}
constexpr uint32_t kUcfEventScrollRange = 46;       // {control, maximum, minimum, answered}
constexpr uint32_t kUcfEventRuleFollowUp = 47;      // {page, FeatureNode*}
constexpr uint32_t kUcfEventEditInchText = 51;      // {control, flag}
constexpr uint32_t kUcfEventSpinRepeat = 55;        // {control, value}
constexpr uint32_t kUcfEventOptionPicture = 56;     // {control, picture id, variant (0xFFFF none)}
constexpr uint32_t kUcfEventScrollReversed = 58;    // {control, answer}
constexpr uint32_t kUcfEventPageRefresh = 66;       // {page, control}
constexpr uint32_t kUcfEventComboReadBack = 67;     // {control}

// Data of events 4 and 5: the sender presets skip to 0.
struct UcfItemEventData {
  uint64_t mode;
  uint64_t item;  // the SettingItem
  uint64_t skip;
};
static_assert(sizeof(UcfItemEventData) == 24);
// Data of events 18 and 23.
struct UcfClassEventData {
  uint64_t itemClass;
  uint64_t mode;
};
static_assert(sizeof(UcfClassEventData) == 16);

// ---- Commands --------------------------------------------------------------
// Codes 1 to 4 are the built-in functions (the values of item 1018,
// wdmBuiltInFunc) that PageRunCommand runs itself; every other code goes to
// the modules' command handlers.
constexpr uint16_t kBuiltInFuncRate = 1;             // ItemAfterPaperChange kind 1
constexpr uint16_t kBuiltInFuncClearDialog = 2;      // change flag 0x10000000
constexpr uint16_t kBuiltInFuncPaperFreeSize = 3;    // the custom slot of dmPaperSize
constexpr uint16_t kBuiltInFuncPrintFreeSize = 4;    // the custom slot of the output paper

// Colour matching (row 2).
constexpr uint16_t kUcfCommandCmmModeUnselect = 100;
constexpr uint16_t kUcfCommandCmmBindTextItems = 101;
constexpr uint16_t kUcfCommandCmmBindLineItems = 102;
constexpr uint16_t kUcfCommandCmmBindImageItems = 103;
constexpr uint16_t kUcfCommandCmmTextObject = 104;
constexpr uint16_t kUcfCommandCmmLineObject = 105;
constexpr uint16_t kUcfCommandCmmImageObject = 106;
constexpr uint16_t kUcfCommandCmmBindCommonItems = 107;
constexpr uint16_t kUcfCommandCmmCommonObject = 108;
constexpr uint16_t kUcfCommandCmmObjectOfItem = 109;
constexpr uint16_t kUcfCommandCmmBindSelection = 110;
constexpr uint16_t kUcfCommandCmmAddEntry = 111;
constexpr uint16_t kUcfCommandCmmDeleteEntry = 112;
constexpr uint16_t kUcfCommandCmmOverwriteEntry = 113;
constexpr uint16_t kUcfCommandCmmLoadEntryFirst = 114;  // 114-117: by item 133, 961, 962, 963
constexpr uint16_t kUcfCommandCmmLoadEntryLast = 117;
constexpr uint16_t kUcfCommandCmmSaveEntryFirst = 118;  // 118-121: by item 133, 961, 962, 963
constexpr uint16_t kUcfCommandCmmSaveEntryLast = 121;
constexpr uint16_t kUcfCommandCmmOverwriteAndRefresh = 122;
constexpr uint16_t kUcfCommandCmmAddAndSelect = 123;
constexpr uint16_t kUcfCommandAfterMerge = 124;  // after a devmode's public fields went into the items
constexpr uint16_t kUcfCommandCmmDensityUnselect = 308;
constexpr uint16_t kUcfCommandQualitySelect = 310;
constexpr uint16_t kUcfCommandQualityLoadUser = 311;
constexpr uint16_t kUcfCommandQualitySave = 325;

// Custom sizes (row 3) and chapters (row 4).
constexpr uint16_t kUcfCommandFreeSizeFirst = 200;
constexpr uint16_t kUcfCommandFreeSizeLast = 205;
constexpr uint16_t kUcfCommandChapterFirst = 300;
constexpr uint16_t kUcfCommandCoverMediaFirst = 303;  // 303-307: copy one cover-media type to the others
constexpr uint16_t kUcfCommandCoverMediaLast = 307;

// Administrator locks (row 8).
constexpr uint16_t kUcfCommandLockSnapshot = 312;
constexpr uint16_t kUcfCommandDocumentApply = 326;
constexpr uint16_t kUcfCommandLockDefaultFirst = 10000;  // 10000-11976: restore the paired item's default
constexpr uint16_t kUcfCommandLockDefaultLast = 11976;

// Watermarks (row 1) and job settings (row 9).
constexpr uint16_t kUcfCommandWatermarkSave = 327;
constexpr uint16_t kUcfCommandSeparationCycle = 901;
// Job and device pages (row 9): the versions asked of the device with the
// wait window (the device page's version button), and the conflict check of
// the control of the current page's last command.
constexpr uint16_t kUcfCommandVersionQuery = 250;
constexpr uint16_t kUcfCommandCheckLastConflict = 324;
