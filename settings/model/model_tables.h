// Compiled-in data of the model family: the model record every instance
// copies, the driver variants, and the small lookup tables (languages,
// resolutions, allowed values, control map, custom media, lock pairs, device
// codes of the bidirectional query, charsets, custom-size ranges).
// Nothing here changes at run time; getters hand out pointers to static data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// ---------------------------------------------------------------------------
// Sizes of the devmode and the settings buffer (Windows NT platforms).

uint32_t DevmodePublicSize();    // 220: the public DEVMODEW
uint32_t DevmodePrivateSize();   // 1016: the private part
uint32_t DevmodeTotalSize();     // 1236: the driver devmode, base of region 2
uint32_t SettingsRegion2Size();  // 5264
uint32_t SettingsRegion3Size();  // 3576
uint32_t SettingsBufferSize();   // 10076

// ---------------------------------------------------------------------------
// Driver variants: the driver names under which the family is installed.

struct DriverVariant {
  const WCHAR* name;
  uint64_t reserved;
  uint32_t flags;  // bit 0: the custom-media rule applies
};

struct DriverVariantTable {
  uint16_t count;
  const DriverVariant* rows;
};

// Variant flag that enables the custom-media rule.
constexpr uint32_t kDriverVariantCustomMedia = 0x1;

// ---------------------------------------------------------------------------
// The model record: 65 slots of 64 bits, integers or UTF-16 texts.

struct ModelRecord {
  uint64_t specVersion;          // 0: dmSpecVersion of built devmodes
  uint64_t driverVersion;        // 1: dmDriverVersion
  const WCHAR* settingsIniName;  // 2: settings INI file name
  const WCHAR* filterDllName;    // 3: spool filter DLL in the driver directory
  uint64_t defaultFields;        // 4: default dmFields
  uint64_t maxCopiesAnswer;      // 5: copies answered without a copies feature
  uint64_t modelValue6;          // 6
  uint64_t modelValue7;          // 7
  uint64_t landscapeRotation;    // 8: answered to the orientation query
  uint64_t modelValue9;          // 9
  uint64_t modelValue10;         // 10
  uint64_t defaultOrientation;   // 11
  uint64_t defaultPaperSize;     // 12
  uint64_t defaultPaperLength;   // 13
  uint64_t defaultPaperWidth;    // 14
  uint64_t defaultScale;         // 15
  uint64_t defaultCopies;        // 16
  uint64_t defaultSource;        // 17
  uint64_t defaultPrintQuality;  // 18
  uint64_t defaultColor;         // 19
  uint64_t defaultDuplex;        // 20
  uint64_t defaultYResolution;   // 21
  uint64_t defaultTTOption;      // 22
  uint64_t defaultCollate;       // 23
  const WCHAR* defaultFormName;  // 24
  uint64_t defaultICMMethod;     // 25
  uint64_t defaultICMIntent;     // 26
  uint64_t defaultMediaType;     // 27
  uint64_t defaultDitherType;    // 28
  uint64_t minScale;             // 29: accepted by the devmode merge
  uint64_t maxScale;             // 30
  uint64_t minCopies;            // 31
  uint64_t maxCopies;            // 32
  uint64_t privateTag;           // 33: model id of every private devmode
  uint64_t modelValue34;         // 34
  uint64_t dataVersion;          // 35: devmode data version
  uint64_t modelClass;           // 36
  uint64_t driverType;           // 37: 0 or 1 required in item 242, else any
  uint64_t defaultResolutionX;   // 38: default of item 38
  uint64_t defaultResolutionY;   // 39: default of item 39
  uint64_t defaultItem169;       // 40
  uint64_t defaultItem170;       // 41
  uint64_t defaultItem171;       // 42
  uint64_t modelValue43;         // 43
  uint64_t defaultItem173;       // 44
  uint64_t pdlVersion;           // 45: default of item 233
  uint64_t modelValue46;         // 46
  const WCHAR* versionText1;     // 47: copied into item 698
  const WCHAR* versionText2;     // 48: copied into item 699
  const WCHAR* regionCode;       // 49: also the default driver section
  const WCHAR* emptyText50;      // 50
  const WCHAR* modelInfoIniName; // 51: model-info INI file name
  const WCHAR* siblingDllName;   // 52: a sibling DLL of the family (not read)
  const WCHAR* apiDllName;       // 53: shipped name of the settings API DLL
  uint64_t modelValue54;         // 54
  const WCHAR* resourceDllName;  // 55: registered in the model database INI
  const WCHAR* emptyText56;      // 56
  const WCHAR* modelDescVersion; // 57: version the model description must carry
  uint64_t modelValue58;         // 58
  uint64_t freeWidthMin;         // 59: custom paper width, 1200-dpi dots
  uint64_t freeWidthMax;         // 60
  uint64_t freeLengthMin;        // 61: custom paper length, 1200-dpi dots
  uint64_t freeLengthMax;        // 62
  const WCHAR* installerIniName; // 63: installer INI file name
  const DriverVariantTable* driverVariants;  // 64
};
static_assert(sizeof(ModelRecord) == 520);
static_assert(offsetof(ModelRecord, dataVersion) == 35 * 8);
static_assert(offsetof(ModelRecord, modelDescVersion) == 57 * 8);
static_assert(offsetof(ModelRecord, driverVariants) == 64 * 8);

constexpr int kModelRecordSlots = 65;

// The compiled-in record that every instance copies.
const ModelRecord* ModelGetRecord();
// Slot n (0-64) of a record as its 64-bit word (a text slot gives the
// address of its text); 0 for a null record or a slot out of range.
uint64_t ModelRecordSlot(const ModelRecord* record, int n);

// The instance's copy of the variant table (a null instance, or one without
// a record, uses the compiled-in record).
uint16_t DriverVariantCount(const SettingsInstance* instance);
const DriverVariant* DriverVariantAt(const SettingsInstance* instance, int n);
// The row whose name equals name exactly (case-sensitive), or null.
const DriverVariant* ModelFindDriverVariant(const SettingsInstance* instance, const WCHAR* name);

// ---------------------------------------------------------------------------
// Languages of the user interface (19 rows and an end row with id 0xFFFF).

struct LanguageEntry {
  uint16_t id;           // value of items 169 and 170
  uint16_t primaryLangId;
  uint16_t subLanguage;
  uint16_t languageClass;
  const WCHAR* code;     // two letters
};
constexpr uint16_t kLanguageEnd = 0xFFFF;
const LanguageEntry* ModelGetLanguageTable();

// ---------------------------------------------------------------------------
// Print resolutions (15 rows and a zero row).

struct ResolutionEntry {
  uint16_t id;
  uint16_t xDpi;
  uint16_t yDpi;
};
const ResolutionEntry* ModelGetResolutionTable();
// The row of a resolution id; null for id 0 or an unknown id.
const ResolutionEntry* CapsFindResolution(uint16_t id);
// The id of the first row with that horizontal resolution; 0 when none.
uint16_t CapsFindResolutionIdByDpi(uint16_t xDpi);
// The id of the first row after the row of id with that horizontal
// resolution; 0 when dpi is 0, id has no row or no later row matches.
uint16_t CapsNextResolutionIdByDpi(uint16_t xDpi, uint16_t id);
// The id of the first row with both resolutions; 0 when none or when either
// resolution is 0.
uint16_t CapsFindResolutionByXY(uint16_t xDpi, uint16_t yDpi);

// ---------------------------------------------------------------------------
// Allowed values of items (259 rows and an end row with item 0).

struct ValueDomainEntry {
  uint16_t itemId;
  int32_t count;
  const int32_t* values;
};
constexpr int kValueDomainRows = 259;
const ValueDomainEntry* ModelGetValueDomainTable();
const ValueDomainEntry* ModelFindValueDomain(uint16_t itemId);
// 1 when the item has a row that lists value, else 0.
int ItemIsValueInDomain(uint16_t itemId, int32_t value);

// The second table: thirteen unnamed lists (item 0xFFFF) and an end row.
// ModelGetValueDomainList also answers the row count 14 (end row included);
// ModelGetValueDomainByIndex answers rows 0 to 12 only.
constexpr int kValueDomainLists = 13;
const ValueDomainEntry* ModelGetValueDomainList(int* count);
const ValueDomainEntry* ModelGetValueDomainByIndex(int n);
int ItemIsValueInDomainByIndex(int n, int32_t value);

// ---------------------------------------------------------------------------
// Control map: which control of which dialog shows an item (11 rows).

struct ControlMapEntry {
  uint16_t itemId;
  uint16_t dialogId;
  uint16_t controlId;
};
const ControlMapEntry* ModelGetControlMap();
int ModelControlMapCount();
const ControlMapEntry* ModelFindControlMap(uint16_t itemId);

// ---------------------------------------------------------------------------
// Custom-media slots 1 to 16 (and a zero row).

struct CustomMediaSlot {
  uint16_t slot;
  uint16_t optionCode;   // 13707 + slot
  uint16_t mediaItem;    // 1495 + slot (wdmCustomMedia<n>Quot)
  uint16_t nameItem;     // 1511 + slot (wdmCustomMedia<n>Name)
  uint16_t charsetItem;  // 1527 + slot (wdmMedia<n>NameCharSet)
};
const CustomMediaSlot* ModelGetCustomMediaSlots();
const CustomMediaSlot* ModelFindCustomMediaSlot(uint16_t optionCode);

// ---------------------------------------------------------------------------
// Administrator-lock pairs: built-in function code to item (1976 pairs and a
// zero pair).

struct LockItemPair {
  uint16_t code;
  uint16_t itemId;
};
constexpr int kLockItemPairs = 1976;
const LockItemPair* ModelGetLockItemPairs();

// ---------------------------------------------------------------------------
// Device codes of the bidirectional query: {result, device code} rows ended
// by a row whose result is 0.

struct BidiCodeEntry {
  uint16_t result;
  uint32_t deviceCode;
};

// Tray tables, by device tray code (each 12 rows and two zero rows; the six
// lie one after the other).
const BidiCodeEntry* BidiTrayInstalledItemTable();
const BidiCodeEntry* BidiTrayOrientItemTable();
const BidiCodeEntry* BidiTrayPaperItemTable();
const BidiCodeEntry* BidiTrayMediaItemTable();
const BidiCodeEntry* BidiTrayStateItemTable();
const BidiCodeEntry* BidiTraySourceTable();
// Model-specific replacements of the six tray tables: a table whose first
// row is all zero means "use the default table" (every one in this build).
const BidiCodeEntry* BidiTrayInstalledItemOverride();
const BidiCodeEntry* BidiTrayOrientItemOverride();
const BidiCodeEntry* BidiTrayPaperItemOverride();
const BidiCodeEntry* BidiTrayMediaItemOverride();
const BidiCodeEntry* BidiTrayStateItemOverride();
const BidiCodeEntry* BidiTraySourceOverride();
// Device paper codes (first feed direction, then the other) and media codes.
const BidiCodeEntry* BidiPaperCodeTable();
const BidiCodeEntry* BidiPaperCodeTableRotated();
const BidiCodeEntry* BidiMediaCodeTable();
// Installed-option codes of the model: item id by device option code.
const BidiCodeEntry* ModelGetBidiCodeTable();
// The result of the first row with that device code, or 0.
uint16_t BidiCodeLookup(const BidiCodeEntry* table, uint32_t deviceCode);
// 1 for the device codes that name a tray class, else 0.
int ModelIsTrayClass(uint32_t deviceCode);

// ---------------------------------------------------------------------------
// Default custom-paper ranges per tray and orientation (ended by tray 0).

struct FreeSizeRangeRow {
  uint16_t platform;     // 1 the 9x platform, 2 NT platforms, 3 any
  uint16_t tray;
  uint16_t orientation;  // 1 landscape, 2 portrait
  uint16_t reserved;
  int32_t lengthMaxMetric;
  int32_t lengthMinMetric;
  int32_t widthMaxMetric;
  int32_t widthMinMetric;
  int32_t lengthMaxInch;
  int32_t lengthMinInch;
  int32_t widthMaxInch;
  int32_t widthMinInch;
};
static_assert(sizeof(FreeSizeRangeRow) == 40);
const FreeSizeRangeRow* ModelGetFreeSizeRangeTable();

// Per-driver replacements of the range table: {mask, table} rows ended by a
// null table. Empty in this build.
struct FreeSizeDriverEntry {
  uint32_t mask;
  const FreeSizeRangeRow* table;
};
const FreeSizeDriverEntry* ModelGetFreeSizeDriverTable();

// ---------------------------------------------------------------------------
// Charsets: Windows charset to the device's charset code (14 rows).

struct CharsetEntry {
  uint16_t charset;
  uint16_t code;
};
const CharsetEntry* ModelGetCharsetTable(int* count);
// The code of a Windows charset, 0 when the table lacks it.
uint16_t ModelCharsetCode(uint16_t charset);

// ---------------------------------------------------------------------------
// Tables that are empty in this build.

struct OptionRemapEntry {
  uint16_t code;
  uint16_t replacement;
  uint16_t enablingItem;
};
// First row zero.
const OptionRemapEntry* ModelGetOptionRemapTable();
// Zero-ended paper list with the marker kAutoFitMarker between the part for
// Letter or A4 automatic sizes and the part for the others; empty here.
constexpr uint16_t kAutoFitMarker = 1027;
const uint16_t* ModelGetAutoFitPaperList();

// ---------------------------------------------------------------------------

// One of two fixed 14-character ANSI texts: the first for driver type 0, the
// second for any other.
const char* ModelGetIdentString(int driverType);

// Always 0: a gate that is always closed.
int ReturnZero();
