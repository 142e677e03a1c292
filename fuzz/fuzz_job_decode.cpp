// A job file as the spool filter receives it, through the host program's
// job decoder: its records, pages and display-list commands, the listing,
// and each page's picture drawn at a small resolution. Whatever the bytes,
// the decoder reads nothing past them, every record and command it lists
// lies inside the file or its page, the listing of the pages' lists read
// where they lie in the file is that of their copies, and a picture has the
// rows its bitmap claims.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/job_preview.h"

namespace {

constexpr int kDpi = 12;
constexpr size_t kMostPages = 4;

std::string Listing(const std::vector<uint8_t>& file, const JobDecoded& job) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (out == nullptr) fuzz::Broken("cannot open a memory stream");
  JobPrintListing(file, job, out);
  std::fclose(out);
  std::string listing(text, length);
  std::free(text);
  return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  const JobDecoded job = JobDecode(file);
  for (const JobRecordInfo& r : job.records) {
    if (r.offset > file.size()) fuzz::Broken("a record starts past the file");
  }
  for (const JobPage& page : job.pages) {
    for (const PdlCommandView& c : page.commands) {
      if (c.offset > page.list.size() || c.size > page.list.size() - c.offset)
        fuzz::Broken("a command runs past its page's list");
    }
  }
  if (Listing(file, job) != Listing(file, JobDecode(file, JobLists::InFile)))
    fuzz::Broken("the listing of the lists left in the file differs from that of their copies");
  for (size_t i = 0; i < job.pages.size() && i < kMostPages; ++i) {
    JobPicture picture;
    std::string error;
    if (!JobDrawPage(job.pages[i], kDpi, &picture, &error)) continue;
    if (picture.bitmap.height > 0 && picture.bitmap.width > 0 &&
        picture.pixels.size() < static_cast<size_t>(picture.bitmap.height) * static_cast<size_t>(picture.bitmap.width) * 3)
      fuzz::Broken("a page picture holds fewer rows than its bitmap");
  }
  return 0;
}
