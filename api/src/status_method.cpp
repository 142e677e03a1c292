/*
 * Checks, applies and reports the method of a print job and its texts, passed as a packed record
 * with fixed offsets. A set copies the flagged fields out of the record, checks them against the
 * method and the model's job-password length, and only then writes items, job values and the
 * settings INI. A get goes the other way: it reloads the method, refreshes the job values and
 * fills as much as the asked version holds. The verify looks at the method alone. The version
 * limits which flag bits count.
 */
#include "api/src/status_method.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_text.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_text.h"
#include "platform/types.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"

namespace {

// Recorded when a text of a document-box method holds a character it may not have; a password of
// the wrong length is refused without it.
constexpr int32_t kErrorBadText = 11;
constexpr int32_t kCapsJobPasswordLength = 83;

// Flag bits of the record: which fields are given (set) or filled (get).
constexpr uint32_t kUserId = 0x1, kJobPassword = 0x2, kStoredPassword = 0x4, kOwner = 0x8, kDocument = 0x10,
                   kMergeFile = 0x20, kOverlay = 0x40, kLongJobPassword = 0x80, kLongStoredPassword = 0x100,
                   kBox8Document = 0x200, kBox9Document = 0x400, kBox9Password = 0x800, kBox10Document = 0x1000,
                   kBox10Password = 0x2000, kSharedData = 0x4000;
// Bits 0x80 to 0x4000. Clearing them keeps a version 1 set away from the long passwords at 390 and
// 399, for which its 392 bytes have no room.
constexpr uint32_t kNotInVersion1 = 0x7F80;
constexpr uint32_t kNotInVersion2 = 0x7E00;

// Offsets and widths of the fields.
constexpr TextField kUserIdField{12, 9};
// Widths count the closing NUL, so 5 bytes carry 4 digits, and each text field starts where the
// last one ends: 21 + 5 = 26.
constexpr TextField kJobPasswordField{21, 5};
constexpr TextField kStoredPasswordField{26, 5};
constexpr TextField kOwnerField{31, 17};
constexpr TextField kDocumentField{48, 17};
constexpr TextField kMergeField{65, 65};
constexpr TextField kOverlayField{130, 260};
constexpr TextField kLongJobPasswordField{390, 9};
constexpr TextField kLongStoredPasswordField{399, 9};
// The five box fields from here on are filled by a get only; a set takes a box document from
// offset 48 and a box password from offset 399.
constexpr TextField kBox8DocumentField{408, 17};
constexpr TextField kBox9DocumentField{425, 17};
constexpr TextField kBox9PasswordField{442, 9};
constexpr TextField kBox10DocumentField{451, 17};
constexpr TextField kBox10PasswordField{468, 9};
// The last text ends at 468 + 9 = 477, so the shared value sits at 480, the next multiple of 4.
constexpr size_t kMethodAt = 4, kFlagsAt = 8, kSharedAt = 480;

int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}

// An empty text passes, as the loop finds nothing to reject, so callers must test the length
// themselves.
bool AllDigits(const StatusText& t) {
  for (char c : std::string_view(t.c_str(), t.size()))
    if (c < '0' || c > '9') return false;
  return true;
}
bool DigitsBetween(const StatusText& t, size_t low, size_t high) {
  return t.size() >= low && t.size() <= high && AllDigits(t);
}

// The fields a set reads, each only when its bit is given.
struct Given {
  StatusText userId, jobPassword, storedPassword, owner, document, merge, overlay, longJob, longStored;
};

bool ReadGiven(const void* data, uint32_t flags, Given* g) {
  // A row may serve several bits, and one of them is enough to read its field. That is why
  // CheckMethod and MethodSet find box documents in document and box passwords in longStored.
  const struct {
    uint32_t bits;
    TextField field;
    StatusText* out;
  } rows[] = {
      {kUserId, kUserIdField, &g->userId},
      {kJobPassword, kJobPasswordField, &g->jobPassword},
      {kStoredPassword, kStoredPasswordField, &g->storedPassword},
      {kOwner, kOwnerField, &g->owner},
      {kDocument | kBox8Document | kBox9Document | kBox10Document, kDocumentField, &g->document},
      {kMergeFile, kMergeField, &g->merge},
      {kOverlay, kOverlayField, &g->overlay},
      {kLongJobPassword, kLongJobPasswordField, &g->longJob},
      {kLongStoredPassword | kBox9Password | kBox10Password, kLongStoredPasswordField, &g->longStored},
  };
  // Fields without a bit are not looked at, so their content cannot refuse the record. A given
  // field that cannot be read, such as a user ID filling its 9 bytes with no NUL, refuses the
  // whole set.
  for (const auto& row : rows)
    if ((flags & row.bits) != 0 && !StatusReadField(data, row.field, row.out)) return false;
  return true;
}

// The user ID a method needs: given, or else the job-control plug-in's.
// -1 refused (the code for a bad text of the document-box methods is
// recorded), 1 fine.
int CheckRequiredUserId(SettingsInstance* s, uint32_t flags, const StatusText& userId, bool boxMethod) {
  // A given ID is judged by itself: an empty one is refused even if the job control holds another.
  if ((flags & kUserId) != 0) {
    if (userId.empty()) return -1;
    if (StrIsAlnum(userId.c_str()) != 1) return boxMethod ? Fail(s, kErrorBadText) : -1;
    return 1;
  }
  // The job values are read first so that the item tested below holds the current ID. Only
  // emptiness refuses it; its characters are not checked.
  ApiReadJobValues(s, kJobValueUserId);
  StatusText current;
  StatusItemText(s, Item::zdmUserID, &current);
  return current.empty() ? -1 : 1;
}

int CheckMethod(SettingsInstance* s, uint32_t method, uint32_t flags, const Given& g, uint32_t k) {
  // Upper limit for the long passwords of methods 1 and 3: a model length of 4 gives 4, and any
  // other length gives 8.
  const size_t longest = k == 4 ? 4 : 8;
  switch (method) {
    case 0:
      return ((flags & kUserId) == 0 || g.userId.empty() || StrIsAlnum(g.userId.c_str()) == 1) ? 1 : -1;
    case 1:
      if (CheckRequiredUserId(s, flags, g.userId, false) != 1) return -1;
      if ((flags & kJobPassword) != 0) return DigitsBetween(g.jobPassword, 4, 4) ? 1 : -1;
      if ((flags & kLongJobPassword) != 0) return DigitsBetween(g.longJob, 4, longest) ? 1 : -1;
      {
        // No password is given, so the one already held has to do, with at least 4 characters.
        ApiReadJobValues(s, kJobValueJobPassword);
        StatusText current;
        StatusItemText(s, Item::zdmJOBPassword, &current);
        return current.size() >= 4 ? 1 : -1;
      }
    case 2:
      return CheckRequiredUserId(s, flags, g.userId, false);
    case 3:
      if ((flags & kUserId) != 0 && !g.userId.empty() && StrIsAlnum(g.userId.c_str()) != 1) return -1;
      if ((flags & kStoredPassword) != 0) {
        // Unlike a job password, a stored password may be given empty; otherwise this field needs
        // exactly 4 digits.
        if (!g.storedPassword.empty() && !DigitsBetween(g.storedPassword, 4, 4)) return -1;
      } else if ((flags & kLongStoredPassword) != 0) {
        if (!g.longStored.empty() && !DigitsBetween(g.longStored, 4, longest)) return -1;
      }
      if ((flags & kOwner) != 0 && StrHasChar(g.owner.c_str(), '"')) return -1;
      if ((flags & kDocument) != 0 && StrHasChar(g.document.c_str(), '"')) return -1;
      return 1;
    case 5:
      return ((flags & kMergeFile) == 0 || StrIsPlainFileName(g.merge.c_str()) == 1) ? 1 : -1;
    case 7: {
      // A watermark selection other than 0 rules out the overlay before its path is looked at.
      // Without a path in the record, the one set earlier must not be empty.
      if (ItemGetValue(s, Item::zdmFuncSelectWaterMark) != 0) return -1;
      if ((flags & kOverlay) != 0) return (!g.overlay.empty() && ApiIsOverlayFileName(g.overlay.c_str()) == 1) ? 1 : -1;
      StatusText current;
      StatusItemText(s, Item::wdmOvlPath, &current);
      return current.empty() ? -1 : 1;
    }
    case 8:
    case 9:
    case 10: {
      if (CheckRequiredUserId(s, flags, g.userId, true) != 1) return -1;
      const uint32_t documentBit = method == 8 ? kBox8Document : method == 9 ? kBox9Document : kBox10Document;
      if ((flags & documentBit) != 0 && StrHasChar(g.document.c_str(), '"')) return Fail(s, kErrorBadText);
      if (method == 8) return 1;
      const uint32_t passwordBit = method == 9 ? kBox9Password : kBox10Password;
      if ((flags & passwordBit) != 0 && !g.longStored.empty()) {
        // Characters are tested before length, and that decides the code: "12a4" records 11, while
        // "123" gets a plain -1.
        if (!AllDigits(g.longStored)) return Fail(s, kErrorBadText);
        if (g.longStored.size() < 4 || g.longStored.size() > 8) return -1;
      }
      return 1;
    }
    default:
      // Methods 4 and 6 and numbers above 10 end here, so the default branch in MethodSet sees
      // only 8, 9 and 10.
      return -1;
  }
}

// The job-password length of the model, 4 when it gives none. The
// capability call keeps the instance's printer handle as it was.
uint32_t JobPasswordLength(SettingsInstance* s) {
  const int32_t k = ApiCallCapsGetter(s, kCapsJobPasswordLength, nullptr, 0);
  return (k == -1 || k == 0) ? 4 : static_cast<uint32_t>(k);
}

uint32_t VersionOf(const void* data) {
  const uint32_t v = StatusFieldU32(data, 0);
  return v == 0 ? 1 : v;
}

void WriteUserId(SettingsInstance* s, uint32_t flags, const Given& g) {
  if ((flags & kUserId) == 0) return;
  // The call after this one gets a bit and no text, so the item has to be set first. A given empty
  // ID, which methods 0 and 3 accept, is written as well.
  StatusWriteText(s, Item::zdmUserID, g.userId.c_str());
  ApiWriteJobValue(s, kJobValueUserId);
}

int MethodSet(SettingsInstance* s, void* data) {
  const uint32_t version = StatusSetVersion(10, VersionOf(data));
  if (StatusUsableSize(10, version) == nullptr) return -1;
  const uint32_t k = JobPasswordLength(s);
  // Version 1 has no field for more than 4 password digits, so it cannot serve a model with 8.
  if (k == 8 && version == 1) return -1;
  const uint32_t method = StatusFieldU32(data, kMethodAt);
  if (!StatusCheckItem(s, Item::zdmPrnMethod, method)) return -1;
  uint32_t flags = StatusFieldU32(data, kFlagsAt);
  // Bits the version does not define are dropped, not refused. This must happen before ReadGiven,
  // which picks its offsets by them.
  if (version == 1) flags &= ~kNotInVersion1;
  if (version == 2) flags &= ~kNotInVersion2;
  Given g;
  if (!ReadGiven(data, flags, &g)) return -1;
  if (CheckMethod(s, method, flags, g, k) != 1) return -1;

  const uint32_t sharedBit = kSharedData;
  // Shared data counts only for methods 9 and 10, and while its item is neither hidden nor
  // disabled. Otherwise the bit is ignored and the set goes on.
  const bool shared = (method == 9 || method == 10) && (flags & sharedBit) != 0 &&
                      ApiIsItemAllowed(s, Item::zdmSharedPrnData, 0, kApiNotHidden | kApiNotDisabled) == 1;
  const uint32_t sharedValue = StatusFieldU32(data, kSharedAt);
  if (shared && !StatusCheckItem(s, Item::zdmSharedPrnData, sharedValue)) return -1;

  char fullPath[MAX_PATH] = {};
  // Runs before the first write because a bad path refuses the set. Method 7 later keeps fullPath,
  // not the text of the record.
  if (method == 7 && (flags & kOverlay) != 0 && ApiCheckOutputPath(g.overlay.c_str(), fullPath) != 1) return -1;

  // Nothing below refuses, so new checks belong above this line; one placed lower could leave a
  // method half applied.
  ItemSetValue(s, Item::zdmPrnMethod, method);
  // Stores the method in the settings INI at once, where MethodGet reads it back.
  StatusStoreItem(s, ItemFind(s, Item::zdmPrnMethod), nullptr);

  switch (method) {
    case 0:
    case 2:
      WriteUserId(s, flags, g);
      break;
    case 1:
      WriteUserId(s, flags, g);
      if ((flags & kJobPassword) != 0) {
        StatusWriteText(s, Item::zdmJOBPassword, g.jobPassword.c_str());
        ApiWriteJobValue(s, kJobValueJobPassword);
      }
      if ((flags & kLongJobPassword) != 0) {
        StatusWriteText(s, Item::zdmJOBPassword, g.longJob.c_str());
        ApiWriteJobValue(s, kJobValueJobPassword);
      }
      break;
    case 3:
      WriteUserId(s, flags, g);
      if ((flags & kStoredPassword) != 0) {
        StatusWriteText(s, Item::zdmStoredPassword, g.storedPassword.c_str());
        ApiWriteJobValue(s, kJobValueStoredPassword);
      }
      if ((flags & kOwner) != 0) {
        StatusWriteText(s, Item::zdmOwnerName, g.owner.c_str());
        ApiWriteJobValue(s, kJobValueOwnerName);
      }
      if ((flags & kDocument) != 0) {
        StatusWriteText(s, Item::zdmDocumentName, g.document.c_str());
        ApiWriteJobValue(s, kJobValueDocumentName);
      }
      // Comes after the short password so that the long one stays when both bits are given: an
      // empty short field and "24680" here leave "24680".
      if ((flags & kLongStoredPassword) != 0) {
        StatusWriteText(s, Item::zdmStoredPassword, g.longStored.c_str());
        ApiWriteJobValue(s, kJobValueStoredPassword);
      }
      break;
    case 5:
      if ((flags & kMergeFile) != 0) StatusWriteText(s, Item::zdmMergeFileName, g.merge.c_str());
      break;
    case 7:
      if ((flags & kOverlay) != 0) {
        StatusWriteText(s, Item::wdmOvlPath, fullPath);
        StatusStoreItem(s, ItemFind(s, Item::wdmOvlPath), nullptr);
      }
      break;
    default: {  // 8, 9 and 10
      WriteUserId(s, flags, g);
      const uint32_t documentBit = method == 8 ? kBox8Document : method == 9 ? kBox9Document : kBox10Document;
      if ((flags & documentBit) != 0) StatusWriteText(s, Item::zdmDocumentName, g.document.c_str());
      if (method == 8) break;
      const uint32_t passwordBit = method == 9 ? kBox9Password : kBox10Password;
      if ((flags & passwordBit) != 0) StatusWriteText(s, Item::zdmStoredPassword, g.longStored.c_str());
      if (shared) {
        ItemSetValue(s, Item::zdmSharedPrnData, sharedValue);
        StatusStoreItem(s, ItemFind(s, Item::zdmSharedPrnData), nullptr);
      }
      break;
    }
  }
  return 1;
}

// A nonzero bit refreshes that job value before the item is read; merge file and overlay path pass
// 0 and come straight from their items.
void ReadJobText(SettingsInstance* s, uint32_t bit, uint16_t item, StatusText* out) {
  if (bit != 0) ApiReadJobValues(s, bit);
  StatusItemText(s, item, out);
}

int32_t MethodGet(SettingsInstance* s, void* out, uint32_t version) {
  // The answer is the size of the version's row: 0 for version 0, which
  // fills the fields of version 1.
  const StatusSizeRow* row = StatusUsableSize(10, version);
  if (row == nullptr) return Fail(s, kStatusErrorVersion);
  const int32_t size = static_cast<int32_t>(row->size);
  // A null buffer asks for the size only. It is answered before the password check, so a model
  // with 8 characters still reports the size of version 1.
  if (out == nullptr) return size;
  if (version == 0) version = 1;
  if (JobPasswordLength(s) == 8 && version == 1) return Fail(s, kStatusErrorVersion);

  const WCHAR* ini = PathGetSettingsIni(s);
  // The method and the shared value are taken from the INI again, as the session may hold older
  // ones.
  PrnReadItemFromIni(s, ItemFind(s, Item::zdmPrnMethod), ini, nullptr, nullptr);
  PrnReadItemFromIni(s, ItemFind(s, Item::zdmSharedPrnData), ini, nullptr, nullptr);
  // 0x7F names the seven fields of version 1. 0x1F9 swaps the two short password bits for the long
  // ones, and version 3 adds 0x7E00, giving 0x7FF9.
  uint32_t flags = version == 1 ? 0x7F : 0x1F9;
  if (version >= 3) flags |= 0x7E00;
  StatusPutU32(out, kMethodAt, static_cast<uint32_t>(ItemGetValue(s, Item::zdmPrnMethod)));
  StatusPutU32(out, kFlagsAt, flags);
  // The texts end at 130 + 260 = 390, at 399 + 9 = 408, or at 480. Zeroing must stop there to stay
  // inside a shorter record; it also blanks the short password fields that versions 2 and 3 leave
  // unfilled.
  const size_t textEnd = version == 1 ? kOverlayField.offset + kOverlayField.width
                         : version == 2 ? kLongStoredPasswordField.offset + kLongStoredPasswordField.width
                                        : kSharedAt;
  std::memset(static_cast<char*>(out) + kUserIdField.offset, 0, textEnd - kUserIdField.offset);

  StatusText text;
  ReadJobText(s, kJobValueUserId, Item::zdmUserID, &text);
  // The last number is the field's width less one, which keeps a byte for the NUL.
  StatusFillField(out, kUserIdField, text, 8);
  ReadJobText(s, kJobValueJobPassword, Item::zdmJOBPassword, &text);
  if ((flags & kJobPassword) != 0) StatusFillField(out, kJobPasswordField, text, 4);
  else if ((flags & kLongJobPassword) != 0) StatusFillField(out, kLongJobPasswordField, text, 8);
  ReadJobText(s, kJobValueStoredPassword, Item::zdmStoredPassword, &text);
  if ((flags & kStoredPassword) != 0) StatusFillField(out, kStoredPasswordField, text, 4);
  else if ((flags & kLongStoredPassword) != 0) StatusFillField(out, kLongStoredPasswordField, text, 8);
  // The text still holds the stored password, so these fills must come before the next ReadJobText
  // replaces it. The box documents further down depend on their place in the same way.
  if (version >= 3) {
    StatusFillField(out, kBox9PasswordField, text, 8);
    StatusFillField(out, kBox10PasswordField, text, 8);
  }
  ReadJobText(s, kJobValueOwnerName, Item::zdmOwnerName, &text);
  StatusFillField(out, kOwnerField, text, 16);
  ReadJobText(s, kJobValueDocumentName, Item::zdmDocumentName, &text);
  StatusFillField(out, kDocumentField, text, 16);
  if (version >= 3) {
    StatusFillField(out, kBox8DocumentField, text, 16);
    StatusFillField(out, kBox9DocumentField, text, 16);
    StatusFillField(out, kBox10DocumentField, text, 16);
  }
  ReadJobText(s, 0, Item::zdmMergeFileName, &text);
  StatusFillField(out, kMergeField, text, 64);
  ReadJobText(s, 0, Item::wdmOvlPath, &text);
  StatusFillField(out, kOverlayField, text, 259);
  // The bit is set from version 3 on only, since offset 480 lies past the end of the shorter
  // records.
  if ((flags & kSharedData) != 0)
    StatusPutU32(out, kSharedAt, static_cast<uint32_t>(ItemGetValue(s, Item::zdmSharedPrnData)));
  return size;
}

}  // namespace

int StatusMethodSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr || statusId != 10) return -1;
  return MethodSet(session, data);
}

int StatusMethodVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr || statusId != 10) return -1;
  // Job texts are not compared. What this catches is a method that the settings rules changed
  // after the set.
  return static_cast<uint32_t>(ItemGetValue(session, Item::zdmPrnMethod)) == StatusFieldU32(data, kMethodAt) ? 1 : -1;
}

int32_t StatusMethodGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version) {
  // A null buffer is let through, unlike in the set and the verify, because MethodGet answers it
  // with the size.
  if (session == nullptr || statusId != 10) return -1;
  return MethodGet(session, out, version);
}
