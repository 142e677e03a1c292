// Stand-in until image output is built: the band is taken and nothing is
// written.
#include "render/src/blt.h"

BOOL ImageSendBits(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* destination) {
  return 1;
}
