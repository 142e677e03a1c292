#include "platform/host.h"

#include "names.h"

#include <sys/stat.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

thread_local DWORD g_lastError = 0;

struct Fault {
  unsigned countdown;
  DWORD error;
  bool always;
};
std::mutex g_faultLock;
std::map<std::string, Fault, std::less<>> g_faults;

std::mutex g_factLock;

// Host file names compare as the file functions compare Windows names.
std::u16string Fold(std::string_view utf8) { return NameFold(HostToUtf16(utf8)); }

bool BadComponentChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':';
}

}  // namespace

extern "C" DWORD GetLastError() { return g_lastError; }
extern "C" void SetLastError(DWORD error) { g_lastError = error; }

std::string HostRootDir() {
  const char* root = std::getenv("ZELT_HOST_ROOT");
  return root ? std::string(root) : std::string();
}

bool HostInitRoot(const std::string& root) {
  std::error_code ec;
  const char* dirs[] = {
      "drive_c/Windows/System32/spool/drivers/x64/3",
      "drive_c/Windows/System32/spool/drivers/color",
      "drive_c/Windows/Temp",
      "drive_c/Users/Default",
      "drive_c/ProgramData",
      "registry",
      "printers",
      "objects",
      "host",
  };
  for (const char* d : dirs) {
    std::filesystem::create_directories(std::filesystem::path(root) / d, ec);
    if (ec) return false;
  }
  return true;
}

std::string HostToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string HostToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (i + len > text.size()) {
      out.push_back(u'\uFFFD');
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool HostMapPath(std::u16string_view winPath, std::string& hostPath) {
  std::string root = HostRootDir();
  if (root.empty() || winPath.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string base;
  std::u16string_view rest;
  if (winPath.size() >= 2 && winPath[1] == u':') {
    char16_t d = winPath[0];
    if (d >= u'A' && d <= u'Z') d = static_cast<char16_t>(d + 32);
    if (d < u'a' || d > u'z') {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    base = root + "/drive_" + static_cast<char>(d);
    rest = winPath.substr(2);
  } else if (winPath.size() >= 2 && (winPath[0] == u'\\' || winPath[0] == u'/') &&
             (winPath[1] == u'\\' || winPath[1] == u'/')) {
    base = root + "/unc";
    rest = winPath.substr(2);
  } else {
    // Relative to the current directory, or rooted on the current drive.
    base = root + "/drive_c";
    rest = winPath;
  }

  std::vector<std::u16string> parts;
  std::u16string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == u".") {
    } else if (cur == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      for (char16_t c : cur)
        if (BadComponentChar(c)) return false;
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  for (char16_t c : rest) {
    if (c == u'\\' || c == u'/') {
      if (!flush()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    } else {
      cur.push_back(c);
    }
  }
  if (!flush()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }

  std::string path = base;
  bool exists = true;
  for (const auto& part : parts) {
    std::string name = HostToUtf8(part);
    // Windows drops trailing dots and blanks of a component.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) continue;
    std::string chosen = name;
    if (exists) {
      struct stat st;
      std::string direct = path + "/" + name;
      if (::stat(direct.c_str(), &st) != 0) {
        bool found = false;
        if (DIR* dir = ::opendir(path.c_str())) {
          std::u16string want = Fold(name);
          while (dirent* e = ::readdir(dir)) {
            if (Fold(e->d_name) == want) {
              chosen = e->d_name;
              found = true;
              break;
            }
          }
          ::closedir(dir);
        }
        if (!found) exists = false;
      }
    }
    path += "/" + chosen;
  }
  hostPath = path;
  return true;
}

namespace {

std::string FactFile() {
  std::string root = HostRootDir();
  return root.empty() ? std::string() : root + "/host/facts.ini";
}

std::map<std::string, std::string, std::less<>> ReadFacts(const std::string& file) {
  std::map<std::string, std::string, std::less<>> facts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return facts;
}

}  // namespace

std::string HostGetFact(std::string_view key, std::string_view fallback) {
  std::lock_guard<std::mutex> hold(g_factLock);
  std::string file = FactFile();
  if (file.empty()) return std::string(fallback);
  auto facts = ReadFacts(file);
  auto it = facts.find(key);
  return it == facts.end() ? std::string(fallback) : it->second;
}

long HostGetFactInt(std::string_view key, long fallback) {
  std::string v = HostGetFact(key);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  return (end && *end == 0) ? n : fallback;
}

bool HostSetFact(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> hold(g_factLock);
  std::string file = FactFile();
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  auto facts = ReadFacts(file);
  facts[std::string(key)] = std::string(value);
  std::string tmp = file + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& [k, v] : facts) out << k << '=' << v << '\n';
    if (!out) return false;
  }
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

void HostFaultSet(std::string_view name, unsigned nth, DWORD error, bool always) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  g_faults[std::string(name)] = Fault{nth == 0 ? 1u : nth, error, always};
}

void HostFaultClear() {
  std::lock_guard<std::mutex> hold(g_faultLock);
  g_faults.clear();
}

bool HostFaultPending(std::string_view name) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  return g_faults.find(name) != g_faults.end();
}

bool HostFaultHit(std::string_view name, DWORD* error) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  if (g_faults.empty()) return false;
  auto it = g_faults.find(name);
  if (it == g_faults.end()) return false;
  Fault& f = it->second;
  if (f.countdown > 1) {
    --f.countdown;
    return false;
  }
  if (error) *error = f.error;
  if (!f.always) g_faults.erase(it);
  return true;
}
