// The questions the status and capability handlers of the driver API ask
// about a session's settings and surroundings: where an item's model
// feature is, whether an item or option is offered now, the options of a
// list item, the colour item of an object, installed fonts, the job values
// of the job-control plug-in and the roll-back copies of the settings.
// None of them records a last-error code.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// ---- Node and availability -----------------------------------------------
// The feature of an item: for an item of the control map, the feature of the
// mapped control's keyword while that control's dialog is a document page
// or a user-quality sheet and the dialog's own feature is not hidden; else
// the model feature of the item. None when there is neither.
const uint8_t* FindItemNode(uint16_t item, SettingsInstance* session);
// 1 when the model has the item's feature, a control of the session's
// dialogs (of the given dialog only) carries the feature's keyword and the
// feature is not hidden.
int ApiIsFeatureOffered(SettingsInstance* session, uint16_t item);
int ApiIsFeatureOfferedOnPage(SettingsInstance* session, uint16_t item, uint16_t dialogId);
// Flags of ApiIsItemAllowed and ApiIsControlUsable, and of the option walks.
constexpr uint32_t kApiNotHidden = 1;
constexpr uint32_t kApiNotDisabled = 2;
int ApiIsItemAllowed(SettingsInstance* session, uint16_t item, uint16_t option, uint32_t flags);
int ApiIsControlUsable(SettingsInstance* session, uint16_t dialogId, uint16_t controlId, uint32_t flags);
// The option code whose selectable constant row stores value, or 0.
uint16_t ApiOptionCodeForValue(SettingsInstance* session, uint16_t item, uint32_t value);
// 1: zdmDstResolutionW is Numeric with a non-zero value; 0: PickOne with
// options; -1 otherwise.
int StatusResolutionKind(SettingsInstance* instance);
// The stored values (out may be null) of the item's PickOne options in
// model order; with kApiNotHidden, hidden and disabled options are left out.
// The count, or -1 when it is 0, the feature is no PickOne list with
// options, or an option has no selectable constant row.
int32_t EnumItemOptions(SettingsInstance* session, uint16_t* out, uint16_t item, uint32_t flags);
// The display texts of the same options, one slot of charsPerName
// characters each; the count or -1.
int32_t EnumItemOptionNames(SettingsInstance* session, WCHAR* out, int32_t charsPerName, uint16_t item,
                            uint32_t flags);

// ---- Environment ---------------------------------------------------------
int ApiIsTerminalServer(SettingsInstance* session);
int ApiIsUserQualitySet(SettingsInstance* session);
// Objects of the per-object colour items.
constexpr uint32_t kColorObjectText = 0;
constexpr uint32_t kColorObjectLine = 1;
constexpr uint32_t kColorObjectImage = 2;
uint16_t ApiColorObjectItem(SettingsInstance* session, uint16_t item, uint32_t object);
uint16_t ApiColorItemForObject(SettingsInstance* session, uint16_t item);
// 1 when a TrueType face of that name (not a vertical "@" face) is
// installed; 0 also when the desktop's device context cannot be had.
int IsFontInstalled(SettingsInstance* session, const char* face);
int ApiDuplexTypeHasMargin(uint32_t duplexType);
int ApiHasEditedWatermark(SettingsInstance* session);
int32_t ApiCmmEntryCount(SettingsInstance* session);
int ApiLoadCmmEntry(SettingsInstance* session, int32_t index, WCHAR* name, uint32_t nameChars);
// Re-derives the source and output paper geometry of the current devmode
// from the resolution, the custom or standard paper and the output paper.
void ApiRederiveGeometry(SettingsInstance* session);
// Whether the load-share settings conflict: the geometry re-derived, then
// the rule evaluator's condition 863, which this system does not define (0).
int ApiLoadShareConflicts(SettingsInstance* session);

// ---- Copies for roll-back -------------------------------------------------
// A copy of the current driver devmode (1236 bytes) or of the work items
// (the buffer's third region), or none. Restore writes it back when asked
// and frees it (wiped) either way.
uint8_t* SnapshotDevmode(SettingsInstance* session);
void RestoreDevmodeSnapshot(SettingsInstance* session, uint8_t* copy, int restore);
uint8_t* ApiSnapshotWorkItems(SettingsInstance* session);
void ApiRestoreWorkItems(SettingsInstance* session, uint8_t* copy, int restore);

// ---- Job values -------------------------------------------------------------
// Bits of the job values exchanged with the job-control plug-in.
constexpr uint32_t kJobValueUserCode = 0x1;
constexpr uint32_t kJobValueOwnerName = 0x2;
constexpr uint32_t kJobValueJobPassword = 0x4;
constexpr uint32_t kJobValueUserId = 0x8;
constexpr uint32_t kJobValueDocumentName = 0x10;
constexpr uint32_t kJobValueTelNo = 0x20;
constexpr uint32_t kJobValueTelLine = 0x40;
constexpr uint32_t kJobValueStoredPassword = 0x80;
constexpr uint32_t kJobValueAuthUserName = 0x800;
constexpr uint32_t kJobValueAuthPassword = 0x1000;
constexpr uint32_t kJobValueAuthNetworkKey = 0x2000;
// What the devmode exports read: all but the telephone values.
constexpr uint32_t kJobValuesOfDevmode = 0x389f;
// The setting item of one job-value bit, 0 for another bit.
uint16_t ApiJobValueItem(uint32_t bit);
void ApiReadJobValues(SettingsInstance* session, uint32_t mask);
void ApiWriteJobValue(SettingsInstance* session, uint32_t bit);
// Stores the 16-bit word of the job-action bits (items 211 to 220) that
// holds the item's bit under "zdmAction"; the descriptor is put back as it
// was. The result of the store.
int ApiStoreActionWord(HANDLE printer, SettingsInstance* session, SettingItem* item, const WCHAR* iniFile);
