// The entries of the three settings-summary lists (tag-4 blocks of controls
// 2248, 3086 and 2148): {label string id, switch keyword id, value keyword
// id}, 0 for none, each list ended by a zero row. Keyword ids are those of
// the keyword table; the comments name each keyword's item.
#pragma once

#include "settings/model/control_extra.h"

// Control 2248 of the settings-status page 1020.
inline constexpr ExtraChoiceRow kSummaryStatusRows[] = {
    {{240, 0, 877}},    // zdmDstResolutionW
    {{241, 0, 881}},    // zdmResBorder
    {{1101, 872, 0}},   // zdmCharBlack
    {{1105, 919, 0}},   // zdmImagePrint
    {{1106, 920, 0}},   // zdmColorProcess
    {{13041, 930, 0}},  // zdmQualityFuncTextBitmap
    {{1202, 0, 0}},
    {{1112, 0, 0}},
    {{244, 0, 883}},    // zdmDitherType
    {{1114, 0, 890}},   // zdmBrightness
    {{1115, 0, 893}},   // zdmContrast
    {{1121, 0, 0}},
    {{1122, 0, 0}},
    {{244, 0, 136}},    // wdmDitherTypeText
    {{1114, 0, 139}},   // wdmBrightnessText
    {{1115, 0, 142}},   // wdmContrastText
    {{1123, 0, 0}},
    {{244, 0, 137}},    // wdmDitherTypeLine
    {{1114, 0, 140}},   // wdmBrightnessLine
    {{1115, 0, 143}},   // wdmContrastLine
    {{1124, 0, 0}},
    {{244, 0, 138}},    // wdmDitherTypeImage
    {{1114, 0, 141}},   // wdmBrightnessImage
    {{1115, 0, 144}},   // wdmContrastImage
    {{0, 0, 0}},
};

// Control 3086 of the version page 4027.
inline constexpr ExtraChoiceRow kSummaryVersionRows[] = {
    {{13331, 0, 0}},
    {{13332, 0, 1217}},  // wdmDriverVersion
    {{1202, 0, 0}},
    {{13001, 0, 0}},
    {{13002, 0, 0}},
    {{1202, 0, 0}},
    {{1202, 0, 0}},
    {{13333, 0, 1225}},  // zdmSystemVersion
    {{13334, 0, 1226}},  // zdmEmulationVersion
    {{13335, 0, 1222}},  // zdmUserCode
    {{0, 0, 0}},
};

// Control 2148 of the preset page 1007.
inline constexpr ExtraChoiceRow kSummaryPresetRows[] = {
    {{1001, 0, 393}},      // dmDefaultSource
    {{1003, 0, 395}},      // zdmOutputTrayID
    {{1004, 0, 412}},      // zdmPrnMethod
    {{253, 448, 449}},     // zdmFuncSelectScale, zdmScaleType
    {{1006, 0, 477}},      // zdmScaleV
    {{1007, 0, 478}},      // zdmScaleH
    {{1008, 0, 443}},      // zdmScaleH
    {{13121, 504, 505}},   // zdmFuncSelectNup, wdmNUPType
    {{1201, 0, 506}},      // zdmNUPPOSTKind
    {{1201, 0, 505}},      // wdmNUPType
    {{1020, 507, 0}},      // zdmNUPLine
    {{256, 514, 0}},       // zdmFuncSelectWaterMark
    {{1021, 0, 515}},      // zdmWmID
    {{1022, 0, 968}},      // wdmWmChar
    {{1023, 0, 71}},       // wdmWmFontName
    {{1024, 0, 972}},      // wdmWmFontStyle
    {{1025, 0, 974}},      // wdmWmEffect
    {{1026, 0, 976}},      // wdmWmColor
    {{1027, 0, 978}},      // wdmWmDensity
    {{1028, 0, 981}},      // wdmWmFontPoint
    {{1029, 0, 984}},      // wdmWmAngle
    {{1030, 0, 959}},      // wdmWmPosi
    {{1031, 960, 0}},      // wdmWmPosiTile
    {{1032, 961, 0}},      // wdmWmOpaque
    {{1033, 962, 0}},      // wdmWmPage
    {{1021, 0, 515}},      // zdmWmID
    {{1030, 0, 992}},      // wdmWmPosi
    {{1034, 0, 1003}},     // wdmWmFontScale
    {{1031, 993, 0}},      // wdmWmPosiTile
    {{1032, 994, 0}},      // wdmWmOpaque
    {{1033, 995, 0}},      // wdmWmPage
    {{1035, 0, 515}},      // zdmWmID
    {{1036, 1549, 0}},     // wdmWmOpaque
    {{1033, 1550, 0}},     // wdmWmPage
    {{258, 492, 0}},       // zdmFuncSelectMargin
    {{1037, 0, 0}},
    {{1038, 0, 129}},      // zdmHFFontName
    {{1039, 0, 1016}},     // zdmHFFontPoint
    {{1040, 1019, 0}},     // zdmHFFuncSelectDate
    {{1043, 0, 1021}},     // zdmHFDatePosi
    {{1044, 0, 1023}},     // zdmHFDateForm
    {{1041, 1024, 0}},     // zdmHFFuncSelectPage
    {{1043, 0, 1026}},     // zdmHFPagePosi
    {{1044, 0, 1028}},     // zdmHFPageForm
    {{1042, 1029, 0}},     // zdmHFFuncSelectString
    {{1043, 0, 1031}},     // zdmHFStrPosi
    {{1044, 0, 1033}},     // zdmHFStrForm
    {{1045, 0, 0}},
    {{1046, 0, 1045}},     // zdmShiftDir
    {{1047, 0, 1047}},     // zdmShiftMarginX
    {{1048, 0, 1047}},     // zdmShiftMarginX
    {{1049, 0, 1051}},     // zdmShiftMarginY
    {{1050, 0, 1051}},     // zdmShiftMarginY
    {{13122, 533, 0}},     // zdmFuncSelectPanelPriority
    {{13567, 553, 0}},     // zdmFunc2SelectResetPrinterPanel
    {{13363, 0, 535}},     // zdmIntPrint
    {{13124, 538, 0}},     // zdmFuncSelectClassify
    {{13126, 545, 547}},   // zdmFuncSelectSkipFeed, zdmSkipCount
    {{13127, 549, 550}},   // zdmFuncSelectTonerSave, zdmTonerSave
    {{13128, 0, 552}},     // zdmPrintSpeed
    {{13129, 554, 0}},     // zdmFuncSelectMasterCut
    {{1054, 607, 0}},      // zdmExtOutputDirection
    {{1055, 608, 0}},      // zdmExtOutputOrderly
    {{1056, 613, 0}},      // zdmExtOutputWhitePaper
    {{1057, 612, 0}},      // zdmExtOutputEMFSpool
    {{0, 0, 0}},
};

inline constexpr uint16_t kSummaryStatusCount = 24;
inline constexpr uint16_t kSummaryVersionCount = 10;
inline constexpr uint16_t kSummaryPresetCount = 65;
static_assert(sizeof(kSummaryStatusRows) / sizeof(kSummaryStatusRows[0]) == kSummaryStatusCount + 1);
static_assert(sizeof(kSummaryVersionRows) / sizeof(kSummaryVersionRows[0]) == kSummaryVersionCount + 1);
static_assert(sizeof(kSummaryPresetRows) / sizeof(kSummaryPresetRows[0]) == kSummaryPresetCount + 1);
