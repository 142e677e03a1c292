/*
 * Runs the registry calls against a store kept in files under the test's root folder, where a key
 * is a folder and its values sit in a file inside it. The fixture creates one key for each test
 * and keeps a handle to it open; Set writes through a handle and Get reads back with a size query
 * followed by a read. Early tests cover names, types, sizes, enumeration, deletion and access
 * rights. Later ones damage the stored file, inject error codes and fork child processes, to show
 * that an open handle follows what is on disk and what others write.
 */
#include "platform/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

// Owns a key handle for the length of a test step.
struct Key {
  HKEY h = nullptr;
  Key() = default;
  ~Key() {
    // A failed open leaves the handle null here, so there is nothing to close. Opening twice into
    // one Key would lose the first handle.
    if (h) RegCloseKey(h);
  }
  // Two owners would close the same handle, and a second close returns ERROR_INVALID_HANDLE.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
};

// Writes each unit low byte first, so U+20AC becomes AC 20. No terminator is added; Sz does that.
std::vector<BYTE> Bytes(const std::u16string& text) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

// Text with its terminator, as callers store REG_SZ.
std::vector<BYTE> Sz(const std::u16string& text) { return Bytes(text + u'\0'); }

LSTATUS Set(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// The value's bytes through the two-call pattern, or empty with rc set.
std::vector<BYTE> Get(HKEY key, const char16_t* name, LSTATUS* rc = nullptr, DWORD* type = nullptr) {
  DWORD size = 0;
  LSTATUS r = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  std::vector<BYTE> data(size);
  if (r == ERROR_SUCCESS) r = RegQueryValueExW(key, name, nullptr, type, data.data(), &size);
  if (rc) *rc = r;
  if (r != ERROR_SUCCESS) return {};
  data.resize(size);
  return data;
}

// The same name in the other case, to open it by another spelling.
std::u16string Flip(const std::u16string& name) {
  std::u16string out = name;
  for (auto& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    else if (c == u'\u00C4') c = u'\u00E4';
  }
  return out;
}

class RegistryTest : public HostTest {
 protected:
  // Creates the missing parent keys on the way. The disposition must say the key is new, which
  // proves that nothing was left over from an earlier test.
  void SetUp() override {
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Zelt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  }
  Key key_;
};

TEST_F(RegistryTest, PredefinedKeysHaveTheWindowsValues) {
  // The predefined handles are 32-bit values with the top bit set, sign-extended to 64 bits.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT), 0xFFFFFFFF80000000ULL);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER), 0xFFFFFFFF80000001ULL);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE), 0xFFFFFFFF80000002ULL);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_USERS), 0xFFFFFFFF80000003ULL);
  // Predefined keys are not really opened, so closing one succeeds and does nothing.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // Hives are separate; the classes root is HKLM\Software\Classes.
  Key cls;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".zelt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cls.h, nullptr),
            ERROR_SUCCESS);
  Key viaMachine;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\classes\\.ZELT", 0, KEY_READ, &viaMachine.h), ERROR_SUCCESS);
  Key user;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\VARKO\\Zelt", 0, KEY_READ, &user.h), ERROR_FILE_NOT_FOUND);
  // The handle must still be null after the failed open, or Key would try to close it.
  EXPECT_EQ(user.h, nullptr);
}

TEST_F(RegistryTest, KeysMatchWithoutRegardToCaseAndKeepTheirSpelling) {
  Key again;
  DWORD disposition = 0;
  // Creating a key that exists under another spelling opens it, and the disposition tells the two
  // outcomes apart.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\varko\\ZELT", 0, nullptr, 0, KEY_READ, nullptr, &again.h,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  // REG_DWORD data is stored low byte first, so these four bytes are the number 7.
  ASSERT_EQ(Set(key_.h, u"Version", REG_DWORD, {7, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(Get(again.h, u"VERSION"), (std::vector<BYTE>{7, 0, 0, 0}));

  Key parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\Varko", 0, KEY_READ, &parent.h), ERROR_SUCCESS);
  WCHAR name[32];
  // On the way in this is the room in characters, terminator included; on the way out it is the
  // length without it, 4 for "Zelt". The name comes back as the fixture spelled it, not as the
  // later calls did.
  DWORD cch = 32;
  ASSERT_EQ(RegEnumKeyExW(parent.h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, cch), u"Zelt");

  Key missing;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Nothing", 0, KEY_READ, &missing.h),
            ERROR_FILE_NOT_FOUND);
  Key narrow;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\varko\\zelt", 0, KEY_READ, &narrow.h), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTrip) {
  // The multi-string is built with an explicit count of 9 because a plain literal would end at its
  // first null: 3 + 1 + 3 + 1 characters and a closing null.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"Text", REG_SZ, Sz(u"C:\\Program Files\\Zelt")},
      {u"Expand", REG_EXPAND_SZ, Sz(u"%SystemRoot%\\zelt")},
      {u"Multi", REG_MULTI_SZ, Bytes(std::u16string(u"one\0two\0\0", 9))},
      {u"Count", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"Blob", REG_BINARY, {0, 1, 2, 0xFF, 0}},
      {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Empty", REG_BINARY, {}},
  };
  // The values are all written before the first is read, so one that overwrote another would be
  // noticed.
  for (const auto& c : cases) ASSERT_EQ(Set(key_.h, c.name, c.type, c.data), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.name));
    // 99 matches none of the types used, so a call that left the type unset would fail the
    // comparison.
    DWORD type = 99;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key_.h, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    LSTATUS rc = 0;
    EXPECT_EQ(Get(key_.h, c.name, &rc), c.data);
    EXPECT_EQ(rc, ERROR_SUCCESS);
  }
  // Overwriting changes type and data in place.
  ASSERT_EQ(Set(key_.h, u"COUNT", REG_SZ, Sz(u"x")), ERROR_SUCCESS);
  // The names differ only in case, so the text must have replaced the number instead of becoming a
  // second value.
  DWORD type = 0;
  EXPECT_EQ(Get(key_.h, u"count", nullptr, &type), Sz(u"x"));
  EXPECT_EQ(type, REG_SZ);
}

TEST_F(RegistryTest, QuerySizesFollowTheTwoCallPattern) {
  ASSERT_EQ(Set(key_.h, u"Name", REG_SZ, Sz(u"Hello")), ERROR_SUCCESS);
  // "Hello" with its terminator is 6 characters, 12 bytes. Without a buffer the given size is
  // ignored; with one that is too small the call fails but still reports the type and the size
  // needed, so a caller can allocate and try again.
  struct Case {
    bool withBuffer;
    DWORD given;
    LSTATUS rc;
    DWORD sizeAfter;
  } cases[] = {
      {false, 0, ERROR_SUCCESS, 12},  // size query: the terminator is counted
      {false, 3, ERROR_SUCCESS, 12},
      {true, 0, ERROR_MORE_DATA, 12},
      {true, 11, ERROR_MORE_DATA, 12},
      {true, 12, ERROR_SUCCESS, 12},
      {true, 64, ERROR_SUCCESS, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + (c.withBuffer ? " with buffer" : " without"));
    BYTE buf[64];
    DWORD size = c.given;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key_.h, u"name", nullptr, &type, c.withBuffer ? buf : nullptr, &size), c.rc);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(type, REG_SZ);
    if (c.rc == ERROR_SUCCESS && c.withBuffer) {
      // The text can be read without a length because its terminator was stored with it.
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"Hello");
    }
  }
  DWORD size = 8;
  EXPECT_EQ(RegQueryValueExW(key_.h, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  BYTE b[4];
  // A buffer without a size is refused, as the call could not know how much fits. With both left
  // out it only checks that the value exists.
  EXPECT_EQ(RegQueryValueExW(key_.h, u"Name", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key_.h, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // The unnamed value answers to NULL and to "".
  ASSERT_EQ(Set(key_.h, nullptr, REG_SZ, Sz(u"default")), ERROR_SUCCESS);
  EXPECT_EQ(Get(key_.h, u""), Sz(u"default"));
}

TEST_F(RegistryTest, NarrowQueriesConvertTextToTheAnsiCodePage) {
  ASSERT_EQ(Set(key_.h, u"Gruss", REG_SZ, Sz(u"Gr\u00FC\u00DF \u20AC\u4E2D")), ERROR_SUCCESS);
  ASSERT_EQ(Set(key_.h, u"Multi", REG_MULTI_SZ, Bytes(std::u16string(u"a\0bc\0\0", 6))), ERROR_SUCCESS);
  ASSERT_EQ(Set(key_.h, u"Number", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // In code page 1252 the euro sign is \x80, and the Chinese character has no code and becomes a
  // question mark. Sizes count the converted bytes, 8 for the first case against 16 stored. The
  // number is not text and passes through unchanged.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"gruss", std::string("Gr\xFC\xDF \x80?\0", 8)},
      {"MULTI", std::string("a\0bc\0\0", 6)},
      {"Number", std::string("\1\0\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key_.h, c.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.bytes.size());
    std::vector<BYTE> buf(size);
    // One byte short must fail and raise the size to the full converted length, not to the length
    // of the stored UTF-16.
    DWORD small = size - 1;
    EXPECT_EQ(RegQueryValueExA(key_.h, c.name, nullptr, nullptr, buf.data(), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, size);
    ASSERT_EQ(RegQueryValueExA(key_.h, c.name, nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), c.bytes);
  }
  // Narrow writes store UTF-16.
  const char text[] = "Caf\xE9";
  ASSERT_EQ(RegSetValueExA(key_.h, "Cafe", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(key_.h, u"Cafe"), Sz(u"Caf\u00E9"));
}

TEST_F(RegistryTest, EnumerationRunsToTheEnd) {
  // Created out of order on purpose: the listing below has to come back as A, b, c.
  for (const char16_t* sub : {u"b", u"A", u"c"}) {
    Key k;
    ASSERT_EQ(RegCreateKeyExW(key_.h, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr), ERROR_SUCCESS);
  }
  ASSERT_EQ(Set(key_.h, u"Zeta", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(key_.h, u"Alpha", REG_SZ, Sz(u"long value text")), ERROR_SUCCESS);
  ASSERT_EQ(Set(key_.h, u"Mid", REG_BINARY, {9}), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16];
    // Must be set again each time round, because the call replaces it with the length of the name.
    DWORD cch = 16;
    LSTATUS rc = RegEnumKeyExW(key_.h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    keys.emplace_back(name, cch);
    // Ends the test if ERROR_NO_MORE_ITEMS never comes, where the loop would otherwise run
    // forever.
    ASSERT_LT(i, 10u);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"A", u"b", u"c"}));
  char narrow[4];
  DWORD ncch = 4;
  ASSERT_EQ(RegEnumKeyExA(key_.h, 1, narrow, &ncch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::string(narrow), "b");
  EXPECT_EQ(ncch, 1u);
  // One character has room for the terminator alone, so even the name "A" does not fit.
  WCHAR tiny[1];
  DWORD tinyCch = 1;
  EXPECT_EQ(RegEnumKeyExW(key_.h, 0, tiny, &tinyCch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Values come in the order they were made.
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16];
    DWORD cch = 16, type = 0, size = 0;
    LSTATUS rc = RegEnumValueW(key_.h, i, name, &cch, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name, cch);
    ASSERT_LT(i, 10u);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Zeta", u"Alpha", u"Mid"}));
  WCHAR name[16];
  // "Alpha" has 5 letters and needs room for 6 characters.
  DWORD cch = 5, size = 0;
  EXPECT_EQ(RegEnumValueW(key_.h, 1, name, &cch, nullptr, nullptr, nullptr, &size), ERROR_MORE_DATA);
  BYTE data[4];
  // Now the name fits and the data does not. Both sizes are set afresh because the call before may
  // have changed them.
  cch = 16;
  size = sizeof data;
  EXPECT_EQ(RegEnumValueW(key_.h, 1, name, &cch, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  // "long value text" is 15 characters, or 16 with the terminator, at two bytes each.
  EXPECT_EQ(size, 32u);

  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyW(key_.h, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                             &maxData, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSub, 1u);
  EXPECT_EQ(values, 3u);
  // The longest name is "Alpha", counted without its terminator, whereas the data size just below
  // includes one.
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 32u);
  // FILETIME counts 100-nanosecond steps from 1601, so for a present-day time the high half is not
  // zero.
  EXPECT_NE(written.dwHighDateTime, 0u);
  ASSERT_EQ(RegQueryInfoKeyA(key_.h, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(maxData, 16u) << "ANSI text is one byte a character";
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  Key child, grandchild;
  // One call makes both keys, and the handle belongs to the inner one.
  ASSERT_EQ(RegCreateKeyExW(key_.h, u"Child\\Grand", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &grandchild.h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(Set(grandchild.h, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key_.h, u"child"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
  // The inner key has to go first, after which the outer one has no subkeys and can be deleted
  // below.
  EXPECT_EQ(RegDeleteKeyW(key_.h, u"CHILD\\grand"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key_.h, u"Child\\Grand"), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key fails from then on.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(grandchild.h, u"v", nullptr, nullptr, nullptr, &size), static_cast<LSTATUS>(ERROR_KEY_DELETED));
  EXPECT_EQ(RegDeleteKeyW(key_.h, u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(key_.h, u"Child", 0, KEY_READ, &child.h), ERROR_FILE_NOT_FOUND);
  // An empty name means the key of the handle itself, and a hive root cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);

  ASSERT_EQ(Set(key_.h, u"Gone", REG_SZ, Sz(u"x")), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key_.h, u"GONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key_.h, u"Gone"), ERROR_FILE_NOT_FOUND);
  LSTATUS rc = 0;
  // The returned bytes are ignored because an empty result alone would not prove that the value is
  // gone.
  Get(key_.h, u"Gone", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesOnlyDoWhatTheirAccessAllows) {
  ASSERT_EQ(Set(key_.h, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // Rights belong to the handle, not to the key: key_ can still write while these two are limited
  // by what they asked for when opened.
  Key reader, query;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Zelt", 0, KEY_READ, &reader.h), ERROR_SUCCESS);
  EXPECT_EQ(Set(reader.h, u"v", REG_DWORD, {2, 0, 0, 0}), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader.h, u"v"), ERROR_ACCESS_DENIED);
  Key sub;
  EXPECT_EQ(RegCreateKeyExW(reader.h, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.h, nullptr),
            ERROR_ACCESS_DENIED);
  // The old number shows that the refused write and delete changed nothing.
  EXPECT_EQ(Get(reader.h, u"v"), (std::vector<BYTE>{1, 0, 0, 0}));
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Zelt", 0, KEY_QUERY_VALUE, &query.h), ERROR_SUCCESS);
  WCHAR name[8];
  DWORD cch = 8;
  // KEY_QUERY_VALUE allows reading values but not listing subkeys, which is a right of its own.
  EXPECT_EQ(RegEnumKeyExW(query.h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);

  // A number that no open call gave out.
  HKEY bogus = reinterpret_cast<HKEY>(0x4444);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(bogus, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  // A plain handle, since the test closes it twice itself and a Key would close it again at the
  // end.
  HKEY once = nullptr;
  // A null name opens the same key again under a handle of its own.
  ASSERT_EQ(RegOpenKeyExW(key_.h, nullptr, 0, KEY_READ, &once), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(once), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(once), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, OddKeyNamesSurviveStorage) {
  // Names that are awkward as folder names: the first is also the name of the file holding a key's
  // values, the second contains a path separator, and the last has a letter outside ASCII.
  const std::u16string names[] = {u".values", u"a/b", u"100%", u"\u00C4rger"};
  for (const auto& n : names) {
    Key k;
    ASSERT_EQ(RegCreateKeyExW(key_.h, n.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(Set(k.h, u"n", REG_SZ, Sz(n)), ERROR_SUCCESS);
  }
  ASSERT_EQ(Set(key_.h, u"own", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
  for (const auto& n : names) {
    SCOPED_TRACE(HostToUtf8(n));
    Key k;
    ASSERT_EQ(RegOpenKeyExW(key_.h, Flip(n).c_str(), 0, KEY_READ, &k.h), ERROR_SUCCESS);
    EXPECT_EQ(Get(k.h, u"n"), Sz(n));
  }
  DWORD subKeys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_.h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The file with the key's own values must not be counted as a subkey, although one real subkey
  // bears its name.
  EXPECT_EQ(subKeys, 4u);
  EXPECT_EQ(values, 1u);
}

TEST_F(RegistryTest, DamagedValueFilesFailCleanly) {
  // This has to name the key made in SetUp, with its original spelling, or the damage would land
  // in a file nobody reads.
  const std::string file = root_.path() + "/registry/HKLM/Software/VARKO/Zelt/.values";
  // After the four-letter mark come 32-bit numbers, low byte first: the name length is the first
  // and the data length the third. Lengths are given explicitly because the strings contain nulls.
  // The last literal is split before "a" since the compiler would otherwise read that letter as
  // another hex digit.
  const std::string damaged[] = {
      std::string("JUNK"),
      std::string("ZRG1\x05\0\0\0", 8),                                       // record cut short
      std::string("ZRG1\xFF\xFF\xFF\x7F\1\0\0\0\0\0\0\0", 16),                // name longer than the file
      std::string("ZRG1\1\0\0\0\4\0\0\0\xF0\xFF\xFF\xFF" "a\0", 18),           // data longer than the file
  };
  for (const auto& bytes : damaged) {
    {
      // The inner block closes the stream, so the bytes are in the file before the query below.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    DWORD size = 0;
    // The handle was opened before the damage, so the error shows that the query goes back to the
    // file.
    EXPECT_EQ(RegQueryValueExW(key_.h, u"a", nullptr, nullptr, nullptr, &size), static_cast<LSTATUS>(ERROR_BADDB));
    EXPECT_EQ(Set(key_.h, u"a", REG_DWORD, {1, 0, 0, 0}), static_cast<LSTATUS>(ERROR_BADDB))
        << "a write never replaces values it could not read";
  }
}

TEST_F(RegistryTest, InjectedFaultsReturnTheGivenCode) {
  // The fault hits one call and is then used up: the first open below fails with the given code
  // and the same open afterwards succeeds.
  HostFaultSet("RegOpenKeyExW", 1, ERROR_ACCESS_DENIED);
  Key k;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &k.h), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &k.h), ERROR_SUCCESS);
  HostFaultSet("RegQueryValueExW", 1, ERROR_MORE_DATA);
  DWORD size = 0;
  // "x" was never written, so without the fault this would be ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegQueryValueExW(key_.h, u"x", nullptr, nullptr, nullptr, &size), ERROR_MORE_DATA);
}

// Gives the child's exit code, -1 if waiting failed, or 100 plus the signal that ended it. A child
// killed by signal 11 gives 111, well apart from the small codes the children use.
int WaitChild(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(RegistryTest, AnotherProcessSeesWhatWasWritten) {
  ASSERT_EQ(Set(key_.h, u"FromParent", REG_SZ, Sz(u"parent")), ERROR_SUCCESS);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // A failed expectation in the child would not reach the parent's results, so each step has its
  // own exit code. _exit leaves at once, without going on to the remaining tests or flushing
  // output buffers copied from the parent.
  if (pid == 0) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\varko\\zelt", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) _exit(1);
    if (Get(k, u"FromParent") != Sz(u"parent")) _exit(2);
    if (Set(k, u"FromChild", REG_DWORD, {42, 0, 0, 0}) != ERROR_SUCCESS) _exit(3);
    _exit(0);
  }
  ASSERT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(Get(key_.h, u"FromChild"), (std::vector<BYTE>{42, 0, 0, 0})) << "the parent's open handle sees it";
}

TEST_F(RegistryTest, KeysInAnotherCaseFollowChangesMadeElsewhere) {
  // Each round: this process looks a key up in another case (which needs
  // the folder's listing), another process adds, renames or removes it,
  // and the next lookup here sees the change at once.
  struct Step {
    // The rounds build on each other, so their order matters: Beta must exist from the third
    // before the fourth deletes it, and the last finds the Gamma made in the fourth with no change
    // in between.
    const char16_t* childMakes;    // made by the child (null: none)
    const char16_t* childDeletes;  // deleted by the child (null: none)
    const char16_t* lookup;        // asked here afterwards, in another case
    bool found;
  } steps[] = {
      {u"Alpha", nullptr, u"ALPHA", true},
      {nullptr, u"Alpha", u"alpha", false},
      {u"Beta", nullptr, u"bEtA", true},
      {u"Gamma", u"Beta", u"BETA", false},
      {nullptr, nullptr, u"GAMMA", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(HostToUtf8(step.lookup));
    {
      Key before;
      // The result does not matter. In the first round the key is missing here, and a listing kept
      // from this moment would hide the Alpha that the child is about to make.
      RegOpenKeyExW(key_.h, step.lookup, 0, KEY_READ, &before.h);  // fills this process's listing
    }
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Stays null when this round creates nothing, which the check before closing relies on.
      HKEY k = nullptr;
      if (step.childMakes && RegCreateKeyExW(key_.h, step.childMakes, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                             nullptr) != ERROR_SUCCESS)
        _exit(1);
      if (k) RegCloseKey(k);
      if (step.childDeletes && RegDeleteKeyW(key_.h, step.childDeletes) != ERROR_SUCCESS) _exit(2);
      _exit(0);
    }
    ASSERT_EQ(WaitChild(pid), 0);
    Key after;
    EXPECT_EQ(RegOpenKeyExW(key_.h, step.lookup, 0, KEY_READ, &after.h) == ERROR_SUCCESS, step.found);
  }
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  // The writers store 90 values in one key. If one wrote back a list read before another's change,
  // the final count would fall short.
  constexpr int kWriters = 3, kEach = 30;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HKEY k = nullptr;
      // Each child opens a handle of its own and asks only for the right to set values.
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Zelt", 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        // The writer's number is part of the name, so no two writers touch the same value and none
        // may be missing at the end.
        std::u16string name = HostToUtf16("w" + std::to_string(w) + "_" + std::to_string(i));
        DWORD v = static_cast<DWORD>(w * 1000 + i);
        if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS)
          _exit(2);
      }
      _exit(0);
    }
    // Waiting starts only after the last fork, so that the children can run at the same time.
    children.push_back(pid);
  }
  for (pid_t pid : children) EXPECT_EQ(WaitChild(pid), 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, static_cast<DWORD>(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w) {
    std::u16string name = HostToUtf16("w" + std::to_string(w) + "_" + std::to_string(kEach - 1));
    // The same formula as in the child, for its last round: writer 2 ends with 2029.
    DWORD v = static_cast<DWORD>(w * 1000 + kEach - 1);
    std::vector<BYTE> want(reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4);
    EXPECT_EQ(Get(key_.h, name.c_str()), want);
  }
}

}  // namespace
