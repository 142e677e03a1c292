/*
 * Follows the linked feature list and the option list under each feature, then looks features up
 * by id over two fixed ranges, adding what it reads to one sum.
 */
#include "fuzz/image_walk.h"

#include "settings/model/model_image.h"
#include "settings/model/model_query.h"

namespace fuzz {

unsigned long WalkImage(const ModelImage* image) {
  unsigned long sum = 0;
  int guard = 0;
  // The cap ends the walk after 100000 features even when the next links form a cycle; the options
  // of each feature are capped the same way.
  for (ImageRef f = ImageHeader(image).Ref(ImgHeader::kFeatures); f && guard < 100000; f = f.Ref(ImgFeature::kNext)) {
    ++guard;
    const uint8_t* feature = f.address();
    sum += f.U16(ImgFeature::kType) + f.U16(ImgFeature::kItemId);
    int options = 0;
    for (const uint8_t* o = f.Ref(ImgFeature::kOptions).address(); o != nullptr && options < 100000;
         o = ModelNextOption(feature, o))
      ++options;
    if (ModelFindOption(feature, static_cast<uint16_t>(f.I16(ImgFeature::kDefault))) != nullptr) ++sum;
    sum += static_cast<unsigned long>(options);
  }
  for (uint16_t id = 1; id <= 1543; ++id) {
    if (ModelImageFindFeature(id, image) != nullptr) sum += ModelImageFeatureDefault(id, image);
  }
  for (uint16_t id = 10001; id <= 10434; ++id) {
    if (ModelImageFindFeature(id, image) != nullptr) sum += ModelImageFeatureDefault(id, image);
  }
  return sum;
}

}  // namespace fuzz
