/*
 * Reads an INI file into nested maps through the platform's profile calls: one call lists the
 * section names, then one call per section fetches its lines. Both answers are runs of
 * zero-terminated texts, which Texts splits.
 */
#include "tools/zelt-host/common/ini_listing.h"

#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"

namespace {

constexpr DWORD kListChars = 65536;

// Splits a double-terminated list of texts, of which chars were written.
std::vector<std::u16string> Texts(const WCHAR* list, DWORD chars) {
  std::vector<std::u16string> out;
  // Ends at the written length or at an empty text: "ab" and "c" in 5 units start at 0 and 3, and
  // at 5 the loop stops.
  for (DWORD at = 0; at < chars && list[at] != 0;) {
    std::u16string text(list + at);
    at += static_cast<DWORD>(text.size()) + 1;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace

HostIniSections HostReadIniSections(const std::u16string& file) {
  HostIniSections out;
  if (file.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return out;
  std::vector<WCHAR> names(kListChars), lines(kListChars);
  const DWORD n = GetPrivateProfileSectionNamesW(names.data(), kListChars, file.c_str());
  for (const std::u16string& section : Texts(names.data(), n)) {
    auto& keys = out[HostToUtf8(section)];
    const DWORD m = GetPrivateProfileSectionW(section.c_str(), lines.data(), kListChars, file.c_str());
    for (const std::u16string& line : Texts(lines.data(), m)) {
      const size_t eq = line.find(u'=');
      // The first '=' splits, so "a=b=c" gives key "a" and value "b=c".
      keys[HostToUtf8(line.substr(0, eq))] = eq == std::u16string::npos ? "" : HostToUtf8(line.substr(eq + 1));
    }
  }
  return out;
}
