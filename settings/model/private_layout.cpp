// The field table of the private devmode part.
#include "settings/model/private_layout.h"

namespace {

constexpr PrivateFieldRow kPrivateLayoutRows[] = {
#define ZELT_PRIVATE_FIELD(offset, count, width, kind, firstId, lastId) \
  {offset, count, width, PrivateFieldKind::kind, firstId, lastId},
#include "settings/model/private_layout.def"
#undef ZELT_PRIVATE_FIELD
};

}  // namespace

std::span<const PrivateFieldRow> DevmodePrivateLayout() { return kPrivateLayoutRows; }
