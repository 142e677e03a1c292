// INI files: the host's profile reader and writer, and the library's INI
// text scanner, on a file of any bytes (ANSI, UTF-8 or UTF-16, well formed
// or not). A value the profile writer accepted must read back equal, and so
// must every value written before it into other sections.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/profile.h"
#include "settings/storage/ini_text.h"

namespace {

constexpr const char16_t* kFile = u"C:\\Windows\\fuzz.ini";

// A name or value from the input: bytes as characters, no NUL.
std::u16string Text(FuzzedDataProvider& in, size_t most) {
  std::string bytes = in.ConsumeRandomLengthString(most);
  std::u16string out;
  for (unsigned char c : bytes)
    if (c != 0) out.push_back(c);
  return out;
}

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1A; }

// Text that any profile file keeps as written: printable ASCII, without
// blanks at the ends and, for names, without the characters that would make
// the line something else.
bool Plain(const std::u16string& s, const std::u16string& forbidden) {
  if (s.empty() || Blank(s.front()) || Blank(s.back())) return false;
  for (char16_t c : s)
    if (c < 0x20 || c > 0x7E || forbidden.find(c) != std::u16string::npos) return false;
  return true;
}

std::u16string Read(const std::u16string& section, const std::u16string& key) {
  WCHAR buffer[1024];
  GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x01", buffer, 1024, kFile);
  return buffer;
}

void ScanWithLibrary(const std::u16string& section, const std::u16string& key) {
  char* text = IniTextLoad(kFile, 0);
  if (text == nullptr) return;
  if (const char* body = IniTextFindSection(section.c_str(), text)) {
    WCHAR value[64];
    uint32_t position = 0;
    IniTextReadValue(key.c_str(), u"", value, 64, body, &position);
    IniTextReadValue(key.c_str(), u"", value, 1, body, &position);
    IniTextReadInt(key.c_str(), 7, body, &position);
  }
  IniTextFree(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::u16string section = Text(in, 24);
  std::u16string key = Text(in, 24);
  std::u16string value = Text(in, 64);
  std::string file = in.ConsumeRemainingBytesAsString();

  fuzz::FreshHost();
  fuzz::WriteHostFile(kFile, {reinterpret_cast<const uint8_t*>(file.data()), file.size()});

  // Reading: the lists of sections and keys, one value, one number.
  std::vector<WCHAR> list(4096);
  GetPrivateProfileSectionNamesW(list.data(), static_cast<DWORD>(list.size()), kFile);
  GetPrivateProfileSectionW(section.c_str(), list.data(), static_cast<DWORD>(list.size()), kFile);
  GetPrivateProfileSectionW(section.c_str(), list.data(), 3, kFile);
  GetPrivateProfileStringW(section.c_str(), nullptr, u"", list.data(), static_cast<DWORD>(list.size()), kFile);
  GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", list.data(), 2, kFile);
  GetPrivateProfileIntW(section.c_str(), key.c_str(), 5, kFile);
  ScanWithLibrary(section, key);

  // Writing: a value into the file's own section and one into a new
  // section of its own; both read back as written.
  const bool plain = Plain(section, u"[]") && Plain(key, u"=[;") && Plain(value, u"\"'");
  if (WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), kFile) && plain) {
    if (Read(section, key) != value) fuzz::Broken("a value written to an INI file does not read back");
    const std::u16string own = u"fuzz\x7Fown";
    if (!WritePrivateProfileStringW(own.c_str(), u"k", u"v", kFile)) fuzz::Broken("a second write fails");
    if (Read(own, u"k") != u"v") fuzz::Broken("a new section written to an INI file does not read back");
    if (Read(section, key) != value) fuzz::Broken("a later write lost an earlier value");
  }
  ScanWithLibrary(section, key);
  WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, kFile);
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, kFile);
  WritePrivateProfileSectionW(section.c_str(), u"a=1\0b=2\0", kFile);
  return 0;
}
