// The texts of the status records: ANSI in the system code page,
// NUL-terminated inside fixed fields. Reading a caller's field never goes
// past its width; the copies of job values and passwords made here are
// wiped when they go and are never logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SettingsInstance;

// A field of a record: its offset and its width, the NUL included.
struct TextField {
  size_t offset;
  size_t width;
};

// A text that may hold a secret or a job value: its bytes are wiped when it
// goes.
class StatusText {
 public:
  StatusText() = default;
  StatusText(const StatusText&) = delete;
  StatusText& operator=(const StatusText&) = delete;
  ~StatusText() { Clear(); }
  void Clear();
  std::string& value() { return value_; }
  const char* c_str() const { return value_.c_str(); }
  size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }

 private:
  std::string value_;
};

// The field's text, read only inside its width; false without a NUL there.
bool StatusReadField(const void* data, TextField field, StatusText* out);
// The item's text as ANSI (empty when it has none or cannot be converted).
void StatusItemText(SettingsInstance* session, uint16_t id, StatusText* out);
// The ANSI text into the text item (cut by the item to leave its NUL).
void StatusWriteText(SettingsInstance* session, uint16_t id, const char* text);
// The text into the field when it is not empty, has at most limit bytes and
// leaves the field its NUL; otherwise the field is left as it is.
void StatusFillField(void* out, TextField field, const StatusText& text, size_t limit);
// Every backslash followed by "n" becomes CR LF.
std::string StatusExpandLineBreaks(const std::string& text);
