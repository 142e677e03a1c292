// The job header, page header and page trailer texts, expanded from the
// model's JobStart, PageStart and PageEnd command templates. Each is a
// two-pass StreamTextBuilder (output_stream.h): with no buffer it measures
// the text, with a buffer of size + 1 bytes it fills it.
//
// A template is a list of nodes: setting references (the setting's current
// value rendered by its feature's type, or by the item's special code),
// literal texts, conditional groups and the device-font line. Texts that
// come from settings, names, printer data and fonts are made safe for a PJL
// string (control bytes and DEL become blanks, '"' an apostrophe, one byte
// for one); the model's own texts go as they are.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

int32_t PjlJobHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);
int32_t PjlPageHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);
int32_t PjlPageTrailerText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);

// The running position of one expansion. Without a buffer only the
// position moves; with one every append is written at buffer + position,
// followed by a zero byte, as long as it fits into limit bytes of text;
// an append that would not fit is dropped and sets overflow.
struct PjlText {
  char* buffer = nullptr;
  int64_t position = 0;
  int64_t limit = 0;
  bool overflow = false;
};

// The group (a command list of the model image, or null: nothing) into
// buffer (fill non-zero with a buffer of at least size + 1 bytes) or only
// measured. *length (when given) gets the text's byte count. Measuring: 1
// for a text, 0 for none, -1 on failure; filling: 0, or -1 on failure
// (among them a text longer than size). A negative answer writes no record.
int32_t PjlExpandTemplate(SettingsInstance* instance, const uint8_t* group, int32_t fill, char* buffer, int32_t size,
                          int32_t* length);
// The walk: a group picks its then- or else-list by its condition; a list
// runs its nodes until one answers -1. Each answers 0, or -1 on failure.
int32_t PjlExpandGroup(SettingsInstance* instance, const uint8_t* group, PjlText* text);
int32_t PjlExpandNodes(SettingsInstance* instance, const uint8_t* first, PjlText* text);
int32_t PjlFormatSettingNode(SettingsInstance* instance, const uint8_t* node, PjlText* text);
int32_t PjlAppendDevFontIds(SettingsInstance* instance, PjlText* text);
// The feature's OptionCommand before-text (when present), the value (when
// not null) and the after-text (when present).
void PjlAppendValue(const uint8_t* feature, const char* value, PjlText* text);

// Text from settings or names: n bytes (up to a zero byte) made safe for a
// PJL string. The trail byte of a double-byte character of the ANSI code
// page is left as it is.
void PjlAppendSafe(PjlText* text, const char* bytes, size_t n);
// A text item's value: UTF-16 for item type 11, else ANSI, at most
// maxBytes bytes of it read; between the feature's OptionCommand texts when
// not empty. -1 for a null value, else 0.
int32_t PjlFormatString(const uint8_t* feature, uint32_t itemType, const void* value, uint32_t maxBytes,
                        PjlText* text);
