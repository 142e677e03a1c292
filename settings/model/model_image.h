// The compiled model image: one block holding a 15952-byte header, the rule
// area, the feature area and the string area. Built from a CompileContext
// (size pass, then layout), stored unchanged as the cache file, and fixed up
// in memory so that every offset becomes a pointer.
//
// The block is read and written only through byte accessors: records after a
// slot option's u16 array may start at any even offset, so no struct is ever
// laid over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/model/compile_context.h"
#include "settings/model/condition_program.h"

// The image; its address is the address of the header's first byte.
struct ModelImage;

// ---------------------------------------------------------------------------
// Field offsets of the stored records

namespace ImgHeader {
constexpr size_t kFileVersion = 0;  // UTF-16, 16 characters
constexpr size_t kSize = 32;
constexpr size_t kControlIds = 36;  // u32 digest of the control ids the image was compiled under
constexpr size_t kFeatures = 40;
constexpr size_t kItems1 = 48;     // item ids 1 to 696
constexpr size_t kItems2 = 5616;   // item ids 10001 to 10434
constexpr size_t kItems3 = 9088;   // item ids 697 to 1543
constexpr size_t kUiResDll = 15864;
constexpr size_t kExcDepDll = 15872;
constexpr size_t kJobStart = 15880;
constexpr size_t kJobEnd = 15888;
constexpr size_t kDocReset = 15896;
constexpr size_t kPageStart = 15904;
constexpr size_t kPageEnd = 15912;
constexpr size_t kDeviceFonts = 15920;
constexpr size_t kFontCartridge = 15928;
constexpr size_t kExclusive = 15936;
constexpr size_t kDeviceFontCount = 15944;
constexpr size_t kFontCartridgeCount = 15948;
constexpr size_t kBytes = 15952;
static_assert(kBytes == kModelHeaderSize);
}  // namespace ImgHeader

namespace ImgFeature {
constexpr size_t kNext = 0, kCommand = 8, kRule = 16, kOptions = 24, kKeywordId = 32, kInstance = 34,
                 kItemId = 36, kType = 38, kDefault = 40, kBytes = 48;
}
namespace ImgFeatureCommand {
constexpr size_t kBefore = 0, kAfter = 8, kBytes = 16;
}
// Option records: the common part, then the per-type fields.
namespace ImgOption {
constexpr size_t kNext = 0, kCode = 8, kText = 16, kBytes = 24;
constexpr size_t kPaperWidth = 24, kPaperLength = 28, kPaperRows = 32, kPaperBytes = 40;
constexpr size_t kSlotCount = 24, kSlotPapers = 32, kSlotBytes = 40;
constexpr size_t kFontCount = 24, kFontTrueType = 32, kFontDevice = 40, kFontBytes = 48;
}  // namespace ImgOption
namespace ImgPageRow {
constexpr size_t kNext = 0, kResolution = 8, kOrientation = 10, kConditionKeyword = 12, kConditionValue = 14,
                 kLeft = 16, kTop = 20, kWidth = 24, kHeight = 28, kPaperWidth = 32, kPaperLength = 36, kBytes = 40;
}
namespace ImgBoolean {
constexpr size_t kDefault = 0, kTrueText = 8, kFalseText = 16, kBytes = 24;
}
namespace ImgNumeric {
constexpr size_t kNumber1 = 0, kNumber2 = 2, kNumber6 = 4, kNumber7 = 6, kMultiplier = 8, kDivisor = 10,
                 kDefault = 12, kMinimum = 16, kMaximum = 20, kBytes = 24;
}
namespace ImgString {
constexpr size_t kDefault = 0, kNumber = 2, kCharType = 4, kFlags = 6, kBytes = 8;
}
// Rule rows: links and references are tagged ((offset << 4) | 1) in the block.
namespace ImgOptionCondition {
constexpr size_t kNext = 0, kHidden = 8, kDisabled = 16, kThird = 24, kOptionCode = 32, kBytes = 40;
}
namespace ImgAction {
constexpr size_t kNext = 0, kTarget = 8, kKind = 10, kValue = 16, kBytes = 24;
}
namespace ImgTransact {
constexpr size_t kNext = 0, kJudge = 8, kActions = 16, kBytes = 24;
}
namespace ImgAlertAction {
constexpr size_t kNext = 0, kKeywordId = 8, kTransacts = 16, kDialogId = 24, kControlId = 26, kBytes = 32;
}
namespace ImgAlert {
constexpr size_t kNext = 0, kJudge = 8, kMessage = 16, kIcon = 18, kButtons = 20, kWhen = 22, kAlertActions = 24,
                 kBytes = 32;
}
namespace ImgRule {
constexpr size_t kNext = 0, kHidden = 8, kDisabled = 16, kItems = 24, kAlerts = 32, kTransacts = 40,
                 kTransacts2 = 48, kThird = 56, kKeywordId = 64, kBytes = 72;
}
namespace ImgCommandList {
constexpr size_t kJudge = 0, kTaken = 8, kOther = 16, kBytes = 24;
}
namespace ImgCommandNode {
constexpr size_t kNext = 0, kKind = 8, kKeywordId = 16, kInstance = 18, kLength = 16, kNested = 16, kText = 24;
constexpr size_t kGroupBytes = 24, kStringBytes = 32, kNestedBytes = 24, kFontBytes = 16;
}
namespace ImgFontEntry {
constexpr size_t kId = 0, kName = 8, kBytes = 16;
}

// ---------------------------------------------------------------------------
// Reading a fixed-up image

// A record in a fixed-up image, read field by field. Pointer fields hold the
// address of what they name, or 0.
class ImageRef {
 public:
  ImageRef() = default;
  explicit ImageRef(const void* address) : p_(static_cast<const uint8_t*>(address)) {}

  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const ImageRef& other) const = default;
  const uint8_t* address() const { return p_; }

  template <class T>
  T Get(size_t offset) const {
    T value;
    std::memcpy(&value, p_ + offset, sizeof value);
    return value;
  }
  uint16_t U16(size_t offset) const { return Get<uint16_t>(offset); }
  int16_t I16(size_t offset) const { return Get<int16_t>(offset); }
  uint32_t U32(size_t offset) const { return Get<uint32_t>(offset); }
  int32_t I32(size_t offset) const { return Get<int32_t>(offset); }
  uint64_t U64(size_t offset) const { return Get<uint64_t>(offset); }
  int64_t S64(size_t offset) const { return Get<int64_t>(offset); }
  // The record a pointer field names (empty for 0).
  ImageRef Ref(size_t offset) const {
    return ImageRef(reinterpret_cast<const void*>(static_cast<uintptr_t>(U64(offset))));
  }
  // The 8-bit text, UTF-16 text or condition program a pointer field names.
  const char* Text(size_t offset) const { return reinterpret_cast<const char*>(Ref(offset).p_); }
  const char16_t* WideText(size_t offset) const { return reinterpret_cast<const char16_t*>(Ref(offset).p_); }
  const ConditionStep* Program(size_t offset) const {
    return reinterpret_cast<const ConditionStep*>(Ref(offset).p_);
  }

 private:
  const uint8_t* p_ = nullptr;
};

inline ImageRef ImageHeader(const ModelImage* image) { return ImageRef(image); }
inline const uint8_t* ImageBytes(const ModelImage* image) { return reinterpret_cast<const uint8_t*>(image); }
// The header's size field.
inline uint32_t ImageControlIdDigest(const ModelImage* image) {
  return image != nullptr ? ImageRef(image).U32(ImgHeader::kControlIds) : 0;
}
inline uint32_t ImageSize(const ModelImage* image) { return image != nullptr ? ImageRef(image).U32(ImgHeader::kSize) : 0; }
// The FileVersion text of the header (16 characters, terminated).
inline const char16_t* ImageFileVersion(const ModelImage* image) {
  return reinterpret_cast<const char16_t*>(ImageBytes(image) + ImgHeader::kFileVersion);
}

// ---------------------------------------------------------------------------
// Building, checking and fixing up

// Bytes of an 8-bit text of n bytes and of a UTF-16 text of n characters in
// the image, padding included.
constexpr uint32_t ModelPaddedText(size_t n) { return static_cast<uint32_t>(((n + 8) / 8) * 8); }
constexpr uint32_t ModelPaddedWideText(size_t n) { return static_cast<uint32_t>(((2 * n + 9) / 8) * 8); }

// Bytes of the image of the context: 15952 + rules + features + strings; 0
// when the image would exceed 4 GiB.
uint32_t ModelSizeImage(const CompileContext* context);
uint64_t ModelSizeRules(const CompileContext* context);
uint64_t ModelSizeFeatures(const CompileContext* context);
uint64_t ModelSizeStrings(const CompileContext* context);

// Lays the context out into the block, which must be zero-filled, as large as
// ModelSizeImage says and carry that size in its size field. Frees the
// context in every case. 1, or 0 when out of memory (the block's contents are
// then undefined).
int ModelSerializeImage(uint8_t* block, CompileContext* context);

// 1 when the block, in its stored form, is an image that can be fixed up
// safely: the size field equals size; every offset and tagged reference lies
// inside the block (4-byte aligned in the rule area, 2-byte after it) and
// names a record of the kind its field expects; counts are non-negative with
// their arrays inside; every text ends inside the block; every list ends;
// every program passes ModelCheckProgram; no two records overlap.
int ModelCheckImage(const uint8_t* block, uint32_t size);

// Checks the stored block and converts every offset and reference into a
// pointer (0 stays null). 1, or 0 when the block fails the check (the block is
// then unchanged). Run once per block.
int ModelFixupImage(uint8_t* block, uint32_t size);
// Tells the next ModelFixupImage of this thread that `block` holds, unchanged,
// a copy of the bytes known by `source`, a number the caller gives one set of
// bytes that never change while the number is in use (0: none). Bytes that
// once compared equal to a block that passed the check then take its fix-ups
// again without being compared again. The note holds for that one block and
// size until the next ModelFixupImage, ModelCheckImage or note on the thread.
void ModelNoteCopiedBlock(const uint8_t* block, uint32_t size, uint64_t source);
// Forgets the blocks that passed the check (ModelFixupImage keeps a few, so
// that the same bytes are not walked twice in a process).
void ModelForgetCheckedImages();
