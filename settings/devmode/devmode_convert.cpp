/*
 * Copies a caller's devmode into a destination devmode that already carries its own valid sizes
 * and versions. Both public functions first check each devmode against its buffer length, then
 * take copies of the two headers, and work from those copies while the bytes change. The public
 * part goes first and the private part after it, each cut to the shorter side, so the answer is
 * the sum of two lengths.
 */
#include "settings/devmode/devmode_convert.h"

#include <algorithm>
#include <cstring>

#include "settings/devmode/driver_devmode.h"

namespace {

// The header fields of a devmode, read from its bytes.
struct DevmodeHeader {
  WORD specVersion;
  WORD driverVersion;
  WORD size;
  WORD driverExtra;
};

DevmodeHeader ReadHeader(const uint8_t* dm) {
  DevmodeHeader h{};
  std::memcpy(&h.specVersion, dm + offsetof(DEVMODEW, dmSpecVersion), 2);
  std::memcpy(&h.driverVersion, dm + offsetof(DEVMODEW, dmDriverVersion), 2);
  std::memcpy(&h.size, dm + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&h.driverExtra, dm + offsetof(DEVMODEW, dmDriverExtra), 2);
  return h;
}

void WriteHeader(uint8_t* dm, const DevmodeHeader& h) {
  std::memcpy(dm + offsetof(DEVMODEW, dmSpecVersion), &h.specVersion, 2);
  std::memcpy(dm + offsetof(DEVMODEW, dmDriverVersion), &h.driverVersion, 2);
  std::memcpy(dm + offsetof(DEVMODEW, dmSize), &h.size, 2);
  std::memcpy(dm + offsetof(DEVMODEW, dmDriverExtra), &h.driverExtra, 2);
}

// Same size table as DevmodeSpecVersion, applied to a header copy; the two must change together.
// The result is 0 only when the size is not listed and the stored version is 0.
WORD SpecOf(const DevmodeHeader& h) {
  switch (h.size) {
    case 188: return 0x320;
    case 212: return 0x400;
    case 220: return 0x401;
    default: return h.specVersion;
  }
}

// Public part: min of both sizes, the destination's four header fields kept.
int CopyPublic(const uint8_t* source, const DevmodeHeader& s, uint8_t* dest, const DevmodeHeader& d) {
  const uint32_t n = std::min<uint32_t>(s.size, d.size);
  // This also overwrites the four header fields, so WriteHeader must follow. With a 188-byte
  // source and a 220-byte destination, bytes 188 to 219 keep their old content.
  std::memmove(dest, source, n);
  WriteHeader(dest, d);
  return static_cast<int>(n);
}

// Private part: min of both extras, from after each public part. A copy that
// reaches the region-base words gets this build's bases back.
int CopyPrivate(const uint8_t* source, const DevmodeHeader& s, uint8_t* dest, const DevmodeHeader& d) {
  const uint32_t n = std::min<uint32_t>(s.driverExtra, d.driverExtra);
  std::memmove(dest + d.size, source + s.size, n);
  // One byte past kPrivRegionBases is enough to damage the bases. The other two conditions make
  // sure that the destination has this build's public size and room for all 6 bytes.
  if (n > kPrivRegionBases && d.size == kDevmodePublicSize && d.driverExtra >= kPrivRegionBases + 6) {
    DevmodeSetRegionBases(dest);
  }
  return static_cast<int>(n);
}

}  // namespace

WORD DevmodeSpecVersion(const DEVMODEW* devmode) {
  if (devmode == nullptr) return 0;
  switch (devmode->dmSize) {
    case 188: return 0x320;
    case 212: return 0x400;
    case 220: return 0x401;
    default: return devmode->dmSpecVersion;
  }
}

int DevmodeFitsBuffer(const uint8_t* devmode, size_t len) {
  // The length is checked before ReadHeader, which reads fields that lie within the first 76
  // bytes.
  if (devmode == nullptr || len < kDevmodeMinPublicSize) return 0;
  const DevmodeHeader h = ReadHeader(devmode);
  if (h.size < kDevmodeMinPublicSize) return 0;
  // Two 16-bit sizes added as size_t cannot wrap; 220 + 1016 needs a buffer of at least 1236
  // bytes.
  return static_cast<size_t>(h.size) + h.driverExtra <= len ? 1 : 0;
}

int DevmodeConvertCopy(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t destLen) {
  if (!DevmodeFitsBuffer(source, sourceLen) || !DevmodeFitsBuffer(dest, destLen)) return -1;
  const DevmodeHeader s = ReadHeader(source);
  const DevmodeHeader d = ReadHeader(dest);
  if (SpecOf(s) == 0 || SpecOf(d) == 0) return -1;
  if (s.size != kDevmodePublicSize && SpecOf(s) != 0x320) return -1;
  const int pub = CopyPublic(source, s, dest, d);
  return pub + CopyPrivate(source, s, dest, d);
}

int DevmodeCopyIn(const uint8_t* source, size_t sourceLen, uint8_t* dest, size_t destLen) {
  if (!DevmodeFitsBuffer(source, sourceLen) || !DevmodeFitsBuffer(dest, destLen)) return -1;
  const DevmodeHeader s = ReadHeader(source);
  const DevmodeHeader d = ReadHeader(dest);
  if (SpecOf(s) == 0x320) return DevmodeConvertCopy(source, sourceLen, dest, destLen);
  if (SpecOf(s) == 0 || SpecOf(d) == 0) return -1;
  const int pub = CopyPublic(source, s, dest, d);
  // Checked after the public copy on purpose of the contract: a 220-byte source without private
  // data delivers its public part and still answers -1.
  if (s.driverExtra != kDevmodePrivateSize || s.driverVersion != d.driverVersion) return -1;
  return pub + CopyPrivate(source, s, dest, d);
}
