/*
 * Strips a copy of an INI file and reports the outcome, leaving the given file as it was. The copy
 * is read and split in memory to list its sections, then InstallStripCsrSections works on it on
 * disk, and a second read shows whether its bytes changed.
 */
#include "tools/zelt-host/settings/show_csr_fix.h"

#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "ui/services/csr_cleanup.h"

namespace {

bool ReadWhole(const std::u16string& path, std::string* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  text->assign(size, '\0');
  DWORD read = 0;
  // An empty file counts as read without a call; fewer bytes than the size count as failure.
  const bool ok = size == 0 || (ReadFile(file, text->data(), size, &read, nullptr) && read == size);
  CloseHandle(file);
  return ok;
}

}  // namespace

int HostCsrFix(const std::u16string& file, FILE* out) {
  const std::u16string copy = file + u".csr-fix";
  std::string before;
  // FALSE lets the copy replace one left by an earlier run.
  if (!CopyFileW(file.c_str(), copy.c_str(), FALSE) || !ReadWhole(copy, &before)) {
    std::fprintf(out, "csr-fix: %s cannot be copied\n", HostToUtf8(file).c_str());
    return 1;
  }
  std::fprintf(out, "copy: %s\n", HostToUtf8(copy).c_str());
  std::vector<CsrSection> sections;
  CsrStripText(before, &sections);
  for (const CsrSection& s : sections) {
    std::fprintf(out, "%s %s %zu bytes\n", s.dropped ? "dropped" : "kept",
                 s.name.empty() ? "(before the first section)" : ("[" + s.name + "]").c_str(), s.bytes);
  }
  const BOOL stripped = InstallStripCsrSections(copy.c_str());
  std::string after;
  ReadWhole(copy, &after);
  std::fprintf(out, "result: %d\nrewritten: %s (%zu of %zu bytes kept)\n", stripped, after != before ? "yes" : "no",
               after.size(), before.size());
  return 0;
}
