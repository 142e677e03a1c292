// Version, locale, user and environment answers from the host facts.
#include "platform/system.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "security_internal.h"

namespace {

// Lets the host make a named call fail. When it returns true the last error is already set, and
// the caller must return its own failure value at once.
bool Fault(const char* name) {
  DWORD err = 0;
  if (!HostFaultHit(name, &err)) return false;
  SetLastError(err);
  return true;
}

size_t Length(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Folds ASCII and Latin-1 capitals only, so 0xC0 becomes 0xE0. 0xD7 is the multiplication sign,
// which has no lower case; adding 32 would make it equal to the division sign. Characters above
// 0xDE are compared as they are.
char16_t FoldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

std::u16string Decimal(unsigned long v) { return HostToUtf16(std::to_string(v)); }

// Fills from the right, one hex digit per four bits: 0x409 gives "0409". Bits above the low
// sixteen are dropped.
std::u16string Hex4(unsigned v) {
  static const char16_t* digits = u"0123456789abcdef";
  std::u16string out(4, u'0');
  for (int i = 3; i >= 0; --i) {
    out[i] = digits[v & 0xF];
    v >>= 4;
  }
  return out;
}

// ---- facts ----

struct VersionFacts {
  DWORD major, minor, build, platform;
  WORD spMajor, spMinor, suite;
  BYTE productType;
  std::u16string csd;
};

// Each fact has a default, so a host that sets none reports version 6.1, build 7601, a workstation
// without a service pack. GetVersionExW and VerifyVersionInfoW both read through here and so agree
// with each other.
VersionFacts ReadVersion(const HostFactView& facts) {
  VersionFacts v;
  v.major = static_cast<DWORD>(facts.GetInt("os.major", 6));
  v.minor = static_cast<DWORD>(facts.GetInt("os.minor", 1));
  v.build = static_cast<DWORD>(facts.GetInt("os.build", 7601));
  v.platform = static_cast<DWORD>(facts.GetInt("os.platform", VER_PLATFORM_WIN32_NT));
  v.spMajor = static_cast<WORD>(facts.GetInt("os.sp_major", 0));
  v.spMinor = static_cast<WORD>(facts.GetInt("os.sp_minor", 0));
  v.suite = static_cast<WORD>(facts.GetInt("os.suite", 0));
  v.productType = static_cast<BYTE>(facts.GetInt("os.product_type", VER_NT_WORKSTATION));
  v.csd = HostToUtf16(facts.Get("os.csd", ""));
  return v;
}

std::u16string HostUserName() { return HostToUtf16(HostGetFact("user.name", "User")); }

// The user.profile fact applies only to the host's own user and is tried first, so it wins even if
// that user is called SYSTEM. Other names get a path under C:\Users, with the name spelled as
// passed in.
std::u16string ProfileOf(std::u16string_view user) {
  std::u16string hostUser = HostUserName();
  if (EqualNoCase(user, hostUser)) {
    std::string fact = HostGetFact("user.profile", "");
    if (!fact.empty()) return HostToUtf16(fact);
  }
  if (EqualNoCase(user, u"SYSTEM")) return u"C:\\Windows\\system32\\config\\systemprofile";
  return u"C:\\Users\\" + std::u16string(user);
}

// ---- locales ----

struct LocaleRow {
  LANGID lang;
  const char* iso639;
  const char* iso3166;
  DWORD country;  // telephone country code, as LOCALE_ICOUNTRY
  DWORD ansiCodePage;
  DWORD oemCodePage;
  const char* language;
  const char* countryName;
};

// Row order matters. ResolveLocale takes the first row that shares a primary language, and the
// very first row is its last resort, so US English must stay on top. Country codes must stay
// unique for FindCountry; Canada's 2 keeps it apart from the 1 of the United States.
constexpr LocaleRow kLocales[] = {
    {0x0409, "en", "US", 1, 1252, 437, "English", "United States"},
    {0x0809, "en", "GB", 44, 1252, 850, "English", "United Kingdom"},
    {0x0C09, "en", "AU", 61, 1252, 850, "English", "Australia"},
    {0x1009, "en", "CA", 2, 1252, 850, "English", "Canada"},
    {0x0407, "de", "DE", 49, 1252, 850, "German", "Germany"},
    {0x040C, "fr", "FR", 33, 1252, 850, "French", "France"},
    {0x0410, "it", "IT", 39, 1252, 850, "Italian", "Italy"},
    {0x0C0A, "es", "ES", 34, 1252, 850, "Spanish", "Spain"},
    {0x0413, "nl", "NL", 31, 1252, 850, "Dutch", "Netherlands"},
    {0x0416, "pt", "BR", 55, 1252, 850, "Portuguese", "Brazil"},
    {0x0816, "pt", "PT", 351, 1252, 850, "Portuguese", "Portugal"},
    {0x041D, "sv", "SE", 46, 1252, 850, "Swedish", "Sweden"},
    {0x0406, "da", "DK", 45, 1252, 850, "Danish", "Denmark"},
    {0x040B, "fi", "FI", 358, 1252, 850, "Finnish", "Finland"},
    {0x0414, "nb", "NO", 47, 1252, 850, "Norwegian", "Norway"},
    {0x0411, "ja", "JP", 81, 932, 932, "Japanese", "Japan"},
    {0x0412, "ko", "KR", 82, 949, 949, "Korean", "Korea"},
    {0x0804, "zh", "CN", 86, 936, 936, "Chinese", "China"},
    {0x0404, "zh", "TW", 886, 950, 950, "Chinese", "Taiwan"},
    {0x0419, "ru", "RU", 7, 1251, 866, "Russian", "Russia"},
    {0x0415, "pl", "PL", 48, 1250, 852, "Polish", "Poland"},
    {0x0405, "cs", "CZ", 420, 1250, 852, "Czech", "Czech Republic"},
    {0x040E, "hu", "HU", 36, 1250, 852, "Hungarian", "Hungary"},
    {0x0408, "el", "GR", 30, 1253, 737, "Greek", "Greece"},
    {0x041F, "tr", "TR", 90, 1254, 857, "Turkish", "Turkey"},
    {0x040D, "he", "IL", 972, 1255, 862, "Hebrew", "Israel"},
    {0x0401, "ar", "SA", 966, 1256, 720, "Arabic", "Saudi Arabia"},
    {0x041E, "th", "TH", 66, 874, 874, "Thai", "Thailand"},
};

const LocaleRow* FindLocale(LANGID lang) {
  for (const auto& row : kLocales)
    if (row.lang == lang) return &row;
  return nullptr;
}

const LocaleRow* FindCountry(DWORD country) {
  for (const auto& row : kLocales)
    if (row.country == country) return &row;
  return nullptr;
}

LANGID UserLang() { return static_cast<LANGID>(HostGetFactInt("user.lang", 0x0409)); }
// Without a system.lang fact the system language follows the user's.
LANGID SystemLang() { return static_cast<LANGID>(HostGetFactInt("system.lang", UserLang())); }

// The locale asked for: its language row and the country the answers use.
struct LocaleAnswer {
  const LocaleRow* language;
  const LocaleRow* country;  // row for the country fields
  // May be a code that no row has; the country row then stays that of the language.
  DWORD countryCode;
  DWORD ansiCodePage;
};

// Turns a locale identifier into table rows. The user and system defaults, and a zero language,
// take their language from the host facts and succeed even when the table lacks it. A language
// named explicitly must have a row of its own, or the call fails.
bool ResolveLocale(LCID lcid, LocaleAnswer& out) {
  // The language is the low sixteen bits; the sort order above them is ignored.
  LANGID lang = static_cast<LANGID>(lcid & 0xFFFF);
  bool user = lcid == LOCALE_USER_DEFAULT || lang == 0 || lang == LOCALE_USER_DEFAULT;
  bool system = lcid == LOCALE_SYSTEM_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT;
  if (user) lang = UserLang();
  if (system) lang = SystemLang();
  // The invariant locale answers as US English. It counts as neither user nor system default, so
  // the host's country and code page settings do not touch it.
  if (lcid == LOCALE_INVARIANT) lang = 0x0409;
  const LocaleRow* row = FindLocale(lang);
  if (!row && (user || system)) {
    // A language the table lacks: the first row of its primary language, else English.
    for (const auto& r : kLocales)
      if ((r.lang & 0x3FF) == (lang & 0x3FF)) {
        // The low ten bits are the primary language. Dutch as spoken in Belgium, 0x0813, gives
        // 0x13 and so finds the 0x0413 row.
        row = &r;
        break;
      }
    if (!row) row = &kLocales[0];
  }
  if (!row) return false;
  out.language = row;
  out.country = row;
  out.countryCode = row->country;
  out.ansiCodePage = row->ansiCodePage;
  // The user's country may differ from the language's. With German and user.country 33, the
  // country fields come from the France row while the language fields stay German. An explicit
  // 0x0407 skips this and stays Germany.
  if (user || system) {
    out.countryCode = static_cast<DWORD>(HostGetFactInt("user.country", static_cast<long>(row->country)));
    if (const LocaleRow* c = FindCountry(out.countryCode)) out.country = c;
  }
  // Only the system default heeds the acp fact; the user default keeps the code page of its
  // language row.
  if (system) out.ansiCodePage = static_cast<DWORD>(HostGetFactInt("acp", static_cast<long>(row->ansiCodePage)));
  return true;
}

// ---- environment ----

struct Environment {
  // Guards both the flag and the list. Pointers into vars hold only while it is held.
  std::mutex lock;
  bool ready = false;
  std::vector<std::pair<std::u16string, std::u16string>> vars;
};
Environment& Env() {
  static auto* env = new Environment();
  return *env;
}

// Replaces the whole list, dropping earlier changes, so the lock must be held. The user name and
// profile are read from the facts now; later changes to those facts show only after another fill.
void FillEnvironment(Environment& env) {
  std::u16string user = HostUserName();
  env.vars = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"}, {u"ProgramData", u"C:\\ProgramData"},
      {u"SystemDrive", u"C:"},                  {u"SystemRoot", u"C:\\Windows"},
      {u"TEMP", u"C:\\Windows\\Temp"},          {u"TMP", u"C:\\Windows\\Temp"},
      {u"USERNAME", user},                      {u"USERPROFILE", ProfileOf(user)},
      {u"windir", u"C:\\Windows"},
  };
  env.ready = true;
}

// The value of a variable, or null. Call with the lock held.
const std::u16string* FindVar(Environment& env, std::u16string_view name) {
  // The list is filled on first use, so the host can set its facts beforehand.
  if (!env.ready) FillEnvironment(env);
  for (const auto& [k, v] : env.vars)
    if (EqualNoCase(k, name)) return &v;
  return nullptr;
}

// Copies text and its terminator when it fits; the Windows size rules are the caller's.
void CopyOut(std::u16string_view text, LPWSTR buffer) {
  // The buffer must have room for text.size() + 1 characters; nothing here checks it.
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
}

}  // namespace

extern "C" {

// ---- version ----

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (Fault("GetVersionExW")) return FALSE;
  if (!info) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The caller must set this field beforehand: it tells which of the two structures was passed,
  // and so how much may be written.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The version cannot change while the process runs.
  const HostFactView facts = HostFactView::FixedForProcess();
  if (facts.GetInt("os.version_fails", 0) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  VersionFacts v = ReadVersion(facts);
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  // The field holds 128 characters. Clearing it and copying at most 127 keeps it terminated
  // however long the fact is.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::copy_n(v.csd.begin(), std::min<size_t>(v.csd.size(), 127), info->szCSDVersion);
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = v.spMajor;
    ex->wServicePackMinor = v.spMinor;
    ex->wSuiteMask = v.suite;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Packs a condition into three bits per type bit, type bit n starting at mask bit 3n.
// VER_MAJORVERSION is bit 1 and VER_GREATER_EQUAL is 3, so the mask gains 3 << 3, or 0x18. A zero
// condition leaves the mask unchanged. Callers chain calls, feeding each result into the next.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  condition &= 0x07;
  if (!condition) return conditionMask;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(typeMask & (1u << bit))) continue;
    // The slot is cleared first so that a second condition replaces the old one; 3 or-ed with 4
    // would read back as 7, another condition.
    conditionMask &= ~(0x07ull << (bit * 3));
    conditionMask |= static_cast<ULONGLONG>(condition) << (bit * 3);
  }
  return conditionMask;
}

}  // extern "C"

namespace {

// Reads back the slot that VerSetConditionMask wrote. typeBit should have a single bit set, since
// the lowest one decides. A slot never set gives 0.
BYTE ConditionOf(ULONGLONG mask, DWORD typeBit) {
  int bit = 0;
  while (bit < 8 && !(typeBit & (1u << bit))) ++bit;
  return static_cast<BYTE>((mask >> (bit * 3)) & 0x07);
}

bool Compare(DWORD system, DWORD wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL:
      return system == wanted;
    case VER_GREATER:
      return system > wanted;
    case VER_GREATER_EQUAL:
      return system >= wanted;
    case VER_LESS:
      return system < wanted;
    case VER_LESS_EQUAL:
      return system <= wanted;
    // Reached for an unset slot, and for VER_AND and VER_OR, which mean something only for the
    // suite mask. The check then fails.
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// Tests only the fields named in typeMask, each by its condition in conditionMask. The version
// numbers are settled first as a group; build, platform, product type and suite must then each
// hold on their own. A failed comparison reports ERROR_OLD_WIN_VERSION, even where the system is
// newer than asked.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  if (Fault("VerifyVersionInfoW")) return FALSE;
  if (!info || !typeMask || !conditionMask) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  VersionFacts v = ReadVersion(HostFactView::FixedForProcess());
  bool ok = true;
  // Major, minor and service-pack numbers compare as one version: a later
  // field counts only while the earlier ones are equal.
  struct Field {
    DWORD bit;
    DWORD system;
    DWORD wanted;
  } version[] = {
      {VER_MAJORVERSION, v.major, info->dwMajorVersion},
      {VER_MINORVERSION, v.minor, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, v.spMajor, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, v.spMinor, info->wServicePackMinor},
  };
  bool next = true;
  // The array order is the order of weight, major first, and must be kept. Against system 6.1, a
  // wish for at least 5.2 passes on the major number and the minor is not looked at; compared
  // alone, 1 against 2 would fail.
  for (const auto& f : version) {
    if (!(typeMask & f.bit) || !next) continue;
    BYTE cond = ConditionOf(conditionMask, f.bit);
    // Overwrites the earlier result on purpose, as the last field compared decides. For "greater
    // than 6.0" on 6.1, the major gives false because 6 equals 6, then the minor gives true
    // because 1 exceeds 0.
    ok = Compare(f.system, f.wanted, cond);
    // An equal field passes the decision on, but only with a real comparison condition. Otherwise
    // a later field could overwrite the failure of an unusable one.
    next = f.system == f.wanted && cond >= VER_EQUAL && cond <= VER_LESS_EQUAL;
  }
  if (ok && (typeMask & VER_BUILDNUMBER))
    ok = Compare(v.build, info->dwBuildNumber, ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (ok && (typeMask & VER_PLATFORMID))
    ok = Compare(v.platform, info->dwPlatformId, ConditionOf(conditionMask, VER_PLATFORMID));
  if (ok && (typeMask & VER_PRODUCT_TYPE))
    ok = Compare(v.productType, info->wProductType, ConditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (ok && (typeMask & VER_SUITENAME)) {
    BYTE cond = ConditionOf(conditionMask, VER_SUITENAME);
    WORD wanted = info->wSuiteMask;
    // VER_AND needs every wanted suite bit, VER_OR at least one. With no bits wanted, VER_AND
    // passes and VER_OR fails.
    if (cond == VER_AND)
      ok = (v.suite & wanted) == wanted;
    else if (cond == VER_OR)
      ok = (v.suite & wanted) != 0;
    else
      ok = false;
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

// ---- locale ----

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) {
  if (Fault("GetLocaleInfoW")) return 0;
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LocaleAnswer loc;
  if (!ResolveLocale(locale, loc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Read before the flags are stripped, since the switch below matches the bare type.
  bool number = (type & LOCALE_RETURN_NUMBER) != 0;
  type &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
  std::u16string text;
  // Stays -1 for types that have only text, which is how a request for their number is refused
  // further down.
  long value = -1;
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      // Sets both forms because the text is hexadecimal; the decimal fallback below would turn
      // 0x0409 into "1033".
      text = Hex4(loc.language->lang);
      value = loc.language->lang;
      break;
    case LOCALE_SLANGUAGE:
    case LOCALE_SENGLANGUAGE:
      text = HostToUtf16(loc.language->language);
      break;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      value = static_cast<long>(loc.countryCode);
      break;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      text = HostToUtf16(loc.country->countryName);
      break;
    case LOCALE_IDEFAULTCODEPAGE:
      value = static_cast<long>(loc.language->oemCodePage);
      break;
    case LOCALE_IDEFAULTANSICODEPAGE:
      value = static_cast<long>(loc.ansiCodePage);
      break;
    case LOCALE_IMEASURE:
      value = loc.countryCode == 1 ? 1 : 0;  // US measures; the rest is metric
      break;
    case LOCALE_SISO639LANGNAME:
      text = HostToUtf16(loc.language->iso639);
      break;
    case LOCALE_SISO3166CTRYNAME:
      text = HostToUtf16(loc.country->iso3166);
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  if (number) {
    if (value < 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // A DWORD fills two WCHARs, and no terminator follows it.
    constexpr int kNeed = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kNeed;
    if (cchData < kNeed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD v = static_cast<DWORD>(value);
    // Copied bytewise because data is only sure to be aligned for WCHAR.
    std::memcpy(data, &v, sizeof v);
    return kNeed;
  }
  // Numeric types left the text empty, so it is made here: country 33 becomes "33" and needs 3
  // characters.
  if (value >= 0 && text.empty()) text = Decimal(static_cast<unsigned long>(value));
  int need = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return need;
  if (cchData < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  CopyOut(text, data);
  return need;
}

LANGID GetUserDefaultLangID() { return UserLang(); }
LANGID GetSystemDefaultLangID() { return SystemLang(); }
// A language identifier widened to an LCID has zero upper bits, which means the default sort
// order.
LCID GetUserDefaultLCID() { return UserLang(); }
LCID GetSystemDefaultLCID() { return SystemLang(); }
LANGID GetUserDefaultUILanguage() { return UserLang(); }
LANGID GetSystemDefaultUILanguage() { return SystemLang(); }

// ---- user ----

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (Fault("GetUserNameW")) return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = SecEffectiveToken()->user;
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(name, buffer);
  *size = need;
  return TRUE;
}

// The handle is checked before the size pointer, so a bad token with a null size reports the
// handle. The directory is that of the token's user, who need not be the host's user.
BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size) {
  if (Fault("GetUserProfileDirectoryW")) return FALSE;
  auto handle = HostHandleAs<HostTokenHandle>(token);
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(handle->access & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string dir = ProfileOf(handle->token->user);
  DWORD need = static_cast<DWORD>(dir.size() + 1);
  if (!profileDir || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(dir, profileDir);
  *size = need;
  return TRUE;
}

// ---- environment ----

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (Fault("GetEnvironmentVariableW")) return 0;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lock is held to the end because value points into the list.
  Environment& env = Env();
  std::lock_guard<std::mutex> hold(env.lock);
  const std::u16string* value = FindVar(env, name);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The two results count differently: too small a buffer gives the size with the terminator,
  // success the length without it. For "C:" that is 3, then 2. The short case sets no error.
  if (!buffer || size < value->size() + 1) return static_cast<DWORD>(value->size() + 1);
  CopyOut(*value, buffer);
  return static_cast<DWORD>(value->size());
}

// A null value deletes the variable, and deleting one that is absent succeeds. An empty value is
// stored. Setting an existing name in other letter case changes its value but keeps the old
// spelling.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (Fault("SetEnvironmentVariableW")) return FALSE;
  if (!name || !*name || std::u16string_view(name).find(u'=') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Environment& env = Env();
  std::lock_guard<std::mutex> hold(env.lock);
  // The defaults must be in place first. Otherwise the next lookup would fill the list and wipe
  // out the variable stored here.
  if (!env.ready) FillEnvironment(env);
  std::u16string_view key(name);
  auto it = std::find_if(env.vars.begin(), env.vars.end(), [&](const auto& kv) { return EqualNoCase(kv.first, key); });
  if (!value) {
    if (it != env.vars.end()) env.vars.erase(it);
    return TRUE;
  }
  if (it != env.vars.end())
    it->second = value;
  else
    env.vars.emplace_back(std::u16string(key), std::u16string(value));
  return TRUE;
}

// Replaces each %name% by its value in a single pass; inserted values are not expanded again.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (Fault("ExpandEnvironmentStringsW")) return 0;
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view src(source, Length(source));
  std::u16string out;
  {
    Environment& env = Env();
    std::lock_guard<std::mutex> hold(env.lock);
    size_t i = 0;
    while (i < src.size()) {
      if (src[i] != u'%') {
        out.push_back(src[i++]);
        continue;
      }
      size_t close = src.find(u'%', i + 1);
      // No closing '%' is left, so the rest is copied as written.
      if (close == std::u16string_view::npos) {
        out.append(src.substr(i));
        break;
      }
      std::u16string_view name = src.substr(i + 1, close - i - 1);
      // Two percent signs in a row give an empty name, which is not looked up. One '%' is copied
      // and the second is tried as an opener.
      const std::u16string* value = name.empty() ? nullptr : FindVar(env, name);
      if (value) {
        out.append(*value);
        i = close + 1;
      } else {
        // Unknown: kept as written; its closing '%' may open the next name.
        out.push_back(u'%');
        out.append(name);
        // With no variable x, "%x%TEMP%" first yields "%x", then goes on from the second '%' and
        // expands TEMP.
        i = close;
      }
    }
  }
  DWORD need = static_cast<DWORD>(out.size() + 1);
  if (destination && size > 0) {
    // A short buffer gets as much as fits, still terminated. The result is the full size needed,
    // so the caller detects truncation by comparing it with size: five characters into size 4
    // store three and return 6.
    size_t n = std::min<size_t>(out.size(), size - 1);
    std::copy_n(out.begin(), n, destination);
    destination[n] = 0;
  }
  return need;
}

}  // extern "C"

// Drops all changes at once and takes the user name and profile from the current facts.
void HostResetEnvironment() {
  Environment& env = Env();
  std::lock_guard<std::mutex> hold(env.lock);
  FillEnvironment(env);
}
