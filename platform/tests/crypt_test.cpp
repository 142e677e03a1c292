#include "platform/crypt.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "testsupport/host_fixture.h"

namespace {

class CryptTest : public HostTest {
 protected:
  // Seals bytes; the blob's bytes, empty when the call failed (error in *error).
  static std::vector<uint8_t> Protect(const std::vector<uint8_t>& data, DWORD flags, DWORD* error = nullptr,
                                      const std::vector<uint8_t>* entropy = nullptr) {
    DATA_BLOB in{static_cast<DWORD>(data.size()), const_cast<uint8_t*>(data.data())};
    DATA_BLOB extra{};
    if (entropy != nullptr) extra = {static_cast<DWORD>(entropy->size()), const_cast<uint8_t*>(entropy->data())};
    DATA_BLOB out{};
    SetLastError(0);
    const BOOL ok = CryptProtectData(&in, u"job code", entropy ? &extra : nullptr, nullptr, nullptr, flags, &out);
    if (error != nullptr) *error = ok ? 0 : GetLastError();
    if (!ok) return {};
    std::vector<uint8_t> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
  }
  // Opens a blob: TRUE/FALSE, the bytes and the last error.
  static BOOL Unprotect(const std::vector<uint8_t>& blob, std::vector<uint8_t>* data, DWORD* error,
                        const std::vector<uint8_t>* entropy = nullptr) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<uint8_t*>(blob.data())};
    DATA_BLOB extra{};
    if (entropy != nullptr) extra = {static_cast<DWORD>(entropy->size()), const_cast<uint8_t*>(entropy->data())};
    DATA_BLOB out{7, reinterpret_cast<BYTE*>(&in)};
    LPWSTR description = reinterpret_cast<LPWSTR>(&in);
    SetLastError(0);
    const BOOL ok = CryptUnprotectData(&in, &description, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out);
    *error = ok ? 0 : GetLastError();
    EXPECT_EQ(description, nullptr);
    data->clear();
    if (ok) {
      data->assign(out.pbData, out.pbData + out.cbData);
      LocalFree(out.pbData);
    } else {
      EXPECT_EQ(out.cbData, 0u);
      EXPECT_EQ(out.pbData, nullptr);
    }
    return ok;
  }
  static bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    if (needle.empty() || hay.size() < needle.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
      if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    }
    return false;
  }
  const std::vector<uint8_t> secret_{'p', 'a', 's', 's', 'w', 'o', 'r', 'd', 0};
};

TEST_F(CryptTest, SealedDataOpensToTheSameBytesAndHidesThem) {
  for (DWORD flags : {CRYPTPROTECT_LOCAL_MACHINE, DWORD{0}, CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN}) {
    SCOPED_TRACE(flags);
    DWORD error = 1;
    const std::vector<uint8_t> blob = Protect(secret_, flags, &error);
    ASSERT_EQ(error, 0u);
    EXPECT_EQ(blob.size(), secret_.size() + 29);  // version, nonce, tag
    EXPECT_EQ(blob[0], 1);
    EXPECT_FALSE(Contains(blob, {'p', 'a', 's', 's'}));
    std::vector<uint8_t> back;
    ASSERT_TRUE(Unprotect(blob, &back, &error));
    EXPECT_EQ(back, secret_);
  }
  // Each seal takes a fresh nonce.
  EXPECT_NE(Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE), Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE));
  // Empty data seals and opens too.
  std::vector<uint8_t> back{1};
  DWORD error = 1;
  EXPECT_TRUE(Unprotect(Protect({}, CRYPTPROTECT_LOCAL_MACHINE), &back, &error));
  EXPECT_TRUE(back.empty());
}

TEST_F(CryptTest, MissingBlobsAreInvalidParameters) {
  DATA_BLOB in{static_cast<DWORD>(secret_.size()), const_cast<uint8_t*>(secret_.data())};
  DATA_BLOB out{};
  DATA_BLOB noBytes{4, nullptr};
  struct Case {
    DATA_BLOB* in;
    DATA_BLOB* out;
  } cases[] = {{nullptr, &out}, {&in, nullptr}, {&noBytes, &out}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CryptProtectData(c.in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, c.out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(CryptUnprotectData(c.in, nullptr, nullptr, nullptr, nullptr, 0, c.out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(CryptTest, AnyChangedByteOrACutBlobFailsAsInvalidData) {
  const std::vector<uint8_t> blob = Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE);
  ASSERT_FALSE(blob.empty());
  std::vector<uint8_t> back;
  DWORD error = 0;
  for (size_t at : {size_t{0}, size_t{1}, size_t{12}, size_t{13}, size_t{17}, blob.size() - 16, blob.size() - 1}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bad = blob;
    bad[at] ^= 0x01;
    EXPECT_FALSE(Unprotect(bad, &back, &error));
    EXPECT_EQ(error, ERROR_INVALID_DATA);
  }
  for (size_t size : {size_t{0}, size_t{28}, blob.size() - 1}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(Unprotect(std::vector<uint8_t>(blob.begin(), blob.begin() + size), &back, &error));
    EXPECT_EQ(error, ERROR_INVALID_DATA);
  }
}

TEST_F(CryptTest, EntropyMustBeGivenAgain) {
  const std::vector<uint8_t> entropy{1, 2, 3};
  const std::vector<uint8_t> other{1, 2, 4};
  const std::vector<uint8_t> blob = Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE, nullptr, &entropy);
  std::vector<uint8_t> back;
  DWORD error = 0;
  EXPECT_FALSE(Unprotect(blob, &back, &error));
  EXPECT_EQ(error, ERROR_INVALID_DATA);
  EXPECT_FALSE(Unprotect(blob, &back, &error, &other));
  EXPECT_EQ(error, ERROR_INVALID_DATA);
  EXPECT_TRUE(Unprotect(blob, &back, &error, &entropy));
  EXPECT_EQ(back, secret_);
}

TEST_F(CryptTest, UserDataOpensOnlyForItsUserMachineDataForAnyone) {
  ASSERT_TRUE(HostSetFact("user.name", "Alice"));
  const std::vector<uint8_t> mine = Protect(secret_, 0);
  const std::vector<uint8_t> machine = Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE);
  ASSERT_TRUE(HostSetFact("user.name", "Bob"));
  std::vector<uint8_t> back;
  DWORD error = 0;
  EXPECT_FALSE(Unprotect(mine, &back, &error));
  EXPECT_EQ(error, ERROR_INVALID_DATA);
  EXPECT_TRUE(Unprotect(machine, &back, &error));
  ASSERT_TRUE(HostSetFact("user.name", "ALICE"));  // user names ignore case
  EXPECT_TRUE(Unprotect(mine, &back, &error));
  EXPECT_EQ(back, secret_);
}

TEST_F(CryptTest, AnotherMachinesKeyDoesNotOpen) {
  const std::vector<uint8_t> blob = Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE);
  TempHostRoot other;  // a machine of its own, with its own key
  std::vector<uint8_t> back;
  DWORD error = 0;
  EXPECT_FALSE(Unprotect(blob, &back, &error));
  EXPECT_EQ(error, ERROR_INVALID_DATA);
}

TEST_F(CryptTest, TheMachineKeyIsMadeOnceForAllProcessesAndOnlyTheOwnerReadsIt) {
  // Several processes seal at once on a machine that has no key yet; each
  // blob must open in this process afterwards.
  constexpr int kChildren = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<uint8_t> data{static_cast<uint8_t>('a' + i)};
      const std::vector<uint8_t> blob = Protect(data, CRYPTPROTECT_LOCAL_MACHINE);
      const std::string file = root_.path() + "/blob" + std::to_string(i);
      FILE* out = std::fopen(file.c_str(), "wb");
      bool ok = out != nullptr && !blob.empty() && std::fwrite(blob.data(), 1, blob.size(), out) == blob.size();
      if (out != nullptr) std::fclose(out);
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int i = 0; i < kChildren; ++i) {
    const std::string file = root_.path() + "/blob" + std::to_string(i);
    FILE* in = std::fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> blob(64);
    blob.resize(std::fread(blob.data(), 1, blob.size(), in));
    std::fclose(in);
    std::vector<uint8_t> back;
    DWORD error = 0;
    ASSERT_TRUE(Unprotect(blob, &back, &error)) << i;
    EXPECT_EQ(back, std::vector<uint8_t>{static_cast<uint8_t>('a' + i)});
  }
  struct stat st{};
  ASSERT_EQ(::stat((root_.path() + "/host/protect_machine.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(CryptTest, ABrokenKeyFileIsNeverReplaced) {
  const std::string key = root_.path() + "/host/protect_machine.key";
  FILE* out = std::fopen(key.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("short", out);
  std::fclose(out);
  DWORD error = 0;
  EXPECT_TRUE(Protect(secret_, CRYPTPROTECT_LOCAL_MACHINE, &error).empty());
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  struct stat st{};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5);
}

TEST_F(CryptTest, TheFunctionsAreExportsOfCrypt32) {
  HMODULE crypt = LoadLibraryW(u"crypt32.dll");
  ASSERT_NE(crypt, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(crypt, "CryptProtectData")),
            reinterpret_cast<void*>(&CryptProtectData));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(crypt, "CryptUnprotectData")),
            reinterpret_cast<void*>(&CryptUnprotectData));
  FreeLibrary(crypt);
}

}  // namespace
