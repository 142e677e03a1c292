/*
 * Keeps a list of font types and face names in a text file under the host root and replays it as a
 * GDI font enumeration. No list is held in memory between calls: an enumeration loads the file
 * afresh, and adding a font loads the list, changes it and writes it back whole. Metrics are not
 * stored, so the enumeration fills in the same fixed values for each font, apart from two fields
 * that depend on the TrueType bit.
 */
#include "platform/desktop_fonts.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host_store.h"
#include "platform/host.h"

namespace {

// An empty result means there is no host root; LoadFonts then returns an empty list and SaveFonts
// fails.
std::string FontListPath() {
  const std::string root = HostRootDir();
  return root.empty() ? std::string() : root + "/host/fonts.txt";
}

// Lines "type<TAB>face" in UTF-8.
std::vector<std::pair<DWORD, std::u16string>> LoadFonts() {
  std::vector<std::pair<DWORD, std::u16string>> fonts;
  std::vector<uint8_t> bytes;
  const std::string path = FontListPath();
  if (path.empty() || !hoststore::ReadWhole(path, bytes)) return fonts;
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t tab = line.find('\t');
    // A line without a tab is skipped. A type that is no number reads as 0, since strtoul finds no
    // digits.
    if (tab == std::string::npos) continue;
    fonts.emplace_back(static_cast<DWORD>(std::strtoul(line.substr(0, tab).c_str(), nullptr, 10)),
                       HostToUtf16(line.substr(tab + 1)));
  }
  return fonts;
}

bool SaveFonts(const std::vector<std::pair<DWORD, std::u16string>>& fonts) {
  const std::string path = FontListPath();
  if (path.empty()) return false;
  std::string text;
  for (const auto& [type, face] : fonts) text += std::to_string(type) + "\t" + HostToUtf8(face) + "\n";
  return hoststore::WriteWhole(path, text.data(), text.size());
}

}  // namespace

extern "C" int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (hdc == nullptr || lpProc == nullptr) return 0;
  // Stays 1 when no font passes the filter, because the callback then does not run.
  int answer = 1;
  for (const auto& [type, face] : LoadFonts()) {
    if (lpszFamily != nullptr && !hoststore::EqualNoCase(face, lpszFamily)) continue;
    LOGFONTW font{};
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    font.lfOutPrecision = (type & TRUETYPE_FONTTYPE) ? 3 : OUT_STRING_PRECIS;
    // A longer face is cut to LF_FACESIZE - 1 units; the zeroed structure supplies the terminator.
    const size_t n = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
    std::memcpy(font.lfFaceName, face.data(), n * sizeof(WCHAR));
    TEXTMETRICW metric{};
    metric.tmHeight = 16;
    metric.tmAscent = 13;
    metric.tmDescent = 3;
    metric.tmAveCharWidth = 7;
    metric.tmMaxCharWidth = 16;
    metric.tmWeight = FW_NORMAL;
    metric.tmDigitizedAspectX = 96;
    metric.tmDigitizedAspectY = 96;
    metric.tmFirstChar = 0x20;
    metric.tmLastChar = 0xFFFC;
    metric.tmDefaultChar = 0x1F;
    metric.tmBreakChar = 0x20;
    metric.tmPitchAndFamily = (type & TRUETYPE_FONTTYPE) ? 0x04 : 0;
    answer = lpProc(&font, &metric, type, lParam);
    if (answer == 0) break;
  }
  return answer;
}

bool HostAddFont(std::u16string_view face, DWORD fontType) {
  auto fonts = LoadFonts();
  for (auto& [type, name] : fonts) {
    // An exact match replaces the type in place, so adding a face twice leaves one line.
    if (name == face) {
      type = fontType;
      return SaveFonts(fonts);
    }
  }
  fonts.emplace_back(fontType, std::u16string(face));
  return SaveFonts(fonts);
}

bool HostClearFonts() { return SaveFonts({}); }
