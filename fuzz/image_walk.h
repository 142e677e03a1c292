// Walks a fixed-up model image the way the settings code reads it: every
// feature of the list with its options, every item id of the direct tables,
// the defaults and the rules of the features.
#pragma once

struct ModelImage;

namespace fuzz {
// Returns a sum of what it read, so the reads are not optimised away.
unsigned long WalkImage(const ModelImage* image);
}  // namespace fuzz
