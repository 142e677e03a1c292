// zelt-host convert: DrvConvertDevMode's body on the sample printer.
#include "tools/zelt-host/settings/show_convert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "settings/devmode/devmode_convert.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/settings_instance.h"
#include "ui/services/devmode_convert_ui.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

// Expects dm to point at the start of bytes. The driver's private part begins dmSize bytes in, so
// the offsets of the mark, version and capability bytes are added to that.
void PrintCommonBlock(const std::vector<uint8_t>& bytes, const DEVMODEW* dm, FILE* out) {
  const size_t priv = dm->dmSize;
  // The header's own count and the real buffer are both checked, since dmSize and dmDriverExtra
  // alone do not prove that the 32 capability bytes lie inside bytes.
  if (dm->dmDriverExtra < kPrivCommonCaps + 32 || priv + kPrivCommonCaps + 32 > bytes.size()) {
    std::fprintf(out, "common block: none\n");
    return;
  }
  // Eight bytes are copied and the ninth stays zero, which ends the string even if the stored mark
  // fills all eight.
  char mark[9] = {};
  std::memcpy(mark, bytes.data() + priv + kPrivCommonMark, 8);
  std::fprintf(out, "common block: mark \"%s\" version %u\ncapability bytes:", mark,
               bytes[priv + kPrivCommonVersion]);
  for (int i = 0; i < 32; ++i) std::fprintf(out, " %02X", bytes[priv + kPrivCommonCaps + i]);
  std::fprintf(out, "\n");
}

}  // namespace

int HostShowConvert(SettingsInstance* inst, DWORD mode, DWORD size, const char* inputFile, const char* outFile,
                    FILE* out) {
  if (inst == nullptr || inst->buffer == nullptr) return 1;
  // The default input is a copy of the instance's devmode; a given file replaces it whole.
  std::vector<uint8_t> input(inst->buffer, inst->buffer + kDriverDevmodeSize);
  if (inputFile != nullptr) {
    errno = 0;
    std::ifstream in(inputFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", inputFile, std::strerror(errno));
      return 1;
    }
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The conversion trusts the devmode's own sizes, so they must lie in
    // the file.
    if (!DevmodeFitsBuffer(input.data(), input.size())) {
      std::fprintf(stderr, "zelt-host: %s does not hold a devmode within its %zu bytes\n", inputFile, input.size());
      return 1;
    }
  }
  // The spooler's output buffer, its header that of the driver's devmode.
  std::vector<uint8_t> output(std::max<size_t>(size, 1), 0);
  // The vector has at least one byte, so its data can be used even for size 0, and a small buffer
  // gets only as much header as it holds: 10 bytes for size 10.
  std::memcpy(output.data(), inst->buffer, std::min<size_t>(output.size(), kDevmodeMinPublicSize));
  // Carries the buffer size in and the reported size out, so size itself stays as given for the
  // printed line.
  DWORD io = size;
  // Clears an error left by an earlier call, which would otherwise be printed as this
  // conversion's.
  SetLastError(0);
  const int result = DevmodeConvert(nullptr, reinterpret_cast<const DEVMODEW*>(input.data()),
                                    reinterpret_cast<DEVMODEW*>(output.data()), &io, mode);
  std::fprintf(out, "mode %u, buffer %u bytes: result %d, last error %s, size %u\n", mode, size, result,
               HostErrorLabel(GetLastError()).c_str(), io);
  // Any other result is an answer to show, not a failure of the job: it returns 0, prints no
  // header and creates no output file.
  if (result != 1) return 0;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(output.data());
  std::fprintf(out, "dmSpecVersion 0x%04X dmSize %u dmDriverVersion 0x%04X dmDriverExtra %u\n", dm->dmSpecVersion,
               dm->dmSize, dm->dmDriverVersion, dm->dmDriverExtra);
  PrintCommonBlock(output, dm, out);
  if (outFile != nullptr) {
    errno = 0;
    std::ofstream file(outFile, std::ios::binary);
    file.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(std::min<size_t>(io, output.size())));
    // Closing flushes the buffered bytes, so a write error may show only here; the stream is
    // therefore tested after it. EIO stands in when errno was not set.
    if (file) file.close();
    if (!file) {
      std::fprintf(stderr, "zelt-host: cannot write %s: %s\n", outFile, std::strerror(errno != 0 ? errno : EIO));
      return 1;
    }
  }
  return 0;
}
