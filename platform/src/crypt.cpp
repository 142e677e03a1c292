// Data protection with AES-256-GCM. A sealed blob is
//   version byte (1) | 12-byte nonce | cipher text | 16-byte tag,
// authenticated together with the version byte and the caller's entropy.
// The keys are 32 random bytes in <root>/host, one for the machine
// ("protect_machine.key") and one per user ("protect_user_<hex name>.key"),
// each made on first use under a file lock so that every process of the
// machine ends up with the same key, readable by the owner only.
#include "platform/crypt.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/kernel.h"
#include "security_internal.h"

namespace {

constexpr uint8_t kBlobVersion = 1;
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr size_t kOverhead = 1 + kNonceBytes + kTagBytes;
// Larger inputs are refused rather than handed to the cipher's int sizes.
constexpr size_t kMaxDataBytes = 0x10000000;

bool Fault(const char* name) {
  DWORD err = 0;
  if (!HostFaultHit(name, &err)) return false;
  SetLastError(err);
  return true;
}

// A key in memory, wiped when it goes.
struct Key {
  std::array<uint8_t, kKeyBytes> bytes{};
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string KeyFolder() {
  const std::string root = HostRootDir();
  return root.empty() ? std::string() : root + "/host";
}

// The file name part of the calling user's key: the user name, lower case,
// as hex, so that no name can reach outside the folder.
std::string UserKeyName() {
  std::string name = HostToUtf8(SecEffectiveToken()->user);
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
    hex.push_back(kDigits[u >> 4]);
    hex.push_back(kDigits[u & 15]);
  }
  return "protect_user_" + hex + ".key";
}

bool ReadWhole(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  uint8_t extra = 0;
  return ::read(fd, &extra, 1) == 0;  // exactly the key, nothing after it
}

bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

enum class KeyResult { Ok, Missing, Failed };

// Reads the key file; with create, makes it when it does not exist. A key
// file of the wrong size is never replaced: the data sealed with it would
// be lost.
KeyResult LoadKey(const std::string& fileName, bool create, Key* key) {
  const std::string folder = KeyFolder();
  if (folder.empty()) return KeyResult::Failed;
  ::mkdir(folder.c_str(), 0700);
  Fd lock(::open((folder + "/protect.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return KeyResult::Failed;
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return KeyResult::Failed;
  }
  const std::string path = folder + "/" + fileName;
  KeyResult result = KeyResult::Failed;
  {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() >= 0) {
      result = ReadWhole(in.get(), key->bytes.data(), key->bytes.size()) ? KeyResult::Ok : KeyResult::Failed;
    } else if (errno != ENOENT) {
      result = KeyResult::Failed;
    } else if (!create) {
      result = KeyResult::Missing;
    } else if (RAND_bytes(key->bytes.data(), static_cast<int>(key->bytes.size())) == 1) {
      const std::string temp = path + ".new";
      ::unlink(temp.c_str());
      Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (out.get() >= 0 && WriteWhole(out.get(), key->bytes.data(), key->bytes.size()) && ::fsync(out.get()) == 0 &&
          ::rename(temp.c_str(), path.c_str()) == 0) {
        result = KeyResult::Ok;
      } else {
        ::unlink(temp.c_str());
      }
    }
  }
  ::flock(lock.get(), LOCK_UN);
  return result;
}

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The authenticated extra data: the version byte and the entropy.
bool AddAad(EVP_CIPHER_CTX* ctx, bool encrypt, const DATA_BLOB* entropy) {
  int n = 0;
  const uint8_t version = kBlobVersion;
  auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  if (update(ctx, nullptr, &n, &version, 1) != 1) return false;
  if (entropy != nullptr && entropy->cbData > 0) {
    if (update(ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) != 1) return false;
  }
  return true;
}

bool Seal(const Key& key, const uint8_t* data, size_t size, const DATA_BLOB* entropy, uint8_t* blob) {
  blob[0] = kBlobVersion;
  uint8_t* nonce = blob + 1;
  uint8_t* cipher = nonce + kNonceBytes;
  uint8_t* tag = cipher + size;
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return false;
  CipherContext c;
  int n = 0;
  if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1) {
    return false;
  }
  if (!AddAad(c.ctx, true, entropy)) return false;
  if (size > 0 && EVP_EncryptUpdate(c.ctx, cipher, &n, data, static_cast<int>(size)) != 1) return false;
  if (EVP_EncryptFinal_ex(c.ctx, cipher + size, &n) != 1) return false;
  return EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
}

// Opens the blob into out (size - kOverhead bytes); false when the key,
// the entropy or any byte of the blob does not match.
bool Open(const Key& key, const uint8_t* blob, size_t size, const DATA_BLOB* entropy, uint8_t* out) {
  const uint8_t* nonce = blob + 1;
  const uint8_t* cipher = nonce + kNonceBytes;
  const size_t plainSize = size - kOverhead;
  const uint8_t* tag = cipher + plainSize;
  CipherContext c;
  int n = 0;
  if (c.ctx == nullptr || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1) {
    return false;
  }
  if (!AddAad(c.ctx, false, entropy)) return false;
  if (plainSize > 0 && EVP_DecryptUpdate(c.ctx, out, &n, cipher, static_cast<int>(plainSize)) != 1) return false;
  uint8_t tagCopy[kTagBytes];
  std::memcpy(tagCopy, tag, kTagBytes);
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tagCopy) != 1) return false;
  return EVP_DecryptFinal_ex(c.ctx, out + plainSize, &n) == 1;
}

bool BlobIsUsable(const DATA_BLOB* blob) {
  return blob != nullptr && (blob->cbData == 0 || blob->pbData != nullptr) && blob->cbData <= kMaxDataBytes;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags,
                      DATA_BLOB* dataOut) {
  if (Fault("CryptProtectData")) return FALSE;
  if (dataOut != nullptr) *dataOut = DATA_BLOB{0, nullptr};
  if (dataOut == nullptr || !BlobIsUsable(dataIn) || (entropy != nullptr && !BlobIsUsable(entropy))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Key key;
  const bool machine = (flags & CRYPTPROTECT_LOCAL_MACHINE) != 0;
  if (LoadKey(machine ? "protect_machine.key" : UserKeyName(), true, &key) != KeyResult::Ok) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const size_t size = dataIn->cbData + kOverhead;
  auto* blob = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, size));
  if (blob == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!Seal(key, dataIn->pbData, dataIn->cbData, entropy, blob)) {
    LocalFree(blob);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *dataOut = DATA_BLOB{static_cast<DWORD>(size), blob};
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* dataOut) {
  if (Fault("CryptUnprotectData")) return FALSE;
  if (dataOut != nullptr) *dataOut = DATA_BLOB{0, nullptr};
  if (description != nullptr) *description = nullptr;
  if (dataOut == nullptr || !BlobIsUsable(dataIn) || (entropy != nullptr && !BlobIsUsable(entropy))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dataIn->cbData < kOverhead || dataIn->pbData[0] != kBlobVersion) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const size_t plainSize = dataIn->cbData - kOverhead;
  // One byte at least, so that empty data still has an address to hand out.
  auto* plain = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, plainSize > 0 ? plainSize : 1));
  if (plain == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The blob does not say whose key sealed it: the machine's, then the
  // calling user's. Neither is made here.
  bool opened = false;
  for (const std::string& name : {std::string("protect_machine.key"), UserKeyName()}) {
    Key key;
    if (LoadKey(name, false, &key) == KeyResult::Ok &&
        Open(key, dataIn->pbData, dataIn->cbData, entropy, plain)) {
      opened = true;
      break;
    }
  }
  if (!opened) {
    OPENSSL_cleanse(plain, plainSize > 0 ? plainSize : 1);
    LocalFree(plain);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *dataOut = DATA_BLOB{static_cast<DWORD>(plainSize), plain};
  return TRUE;
}
