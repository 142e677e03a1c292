// The texts module ZELTHPEN.DLL, named after the driver's English help file
// ZELTHPEN.CHM: the three texts the graphics DLL receives at every document
// start.
#include "platform/resources.h"

namespace {

const ZeltStringResource kStrings[] = {
    ZELT_STRING(15000, u"Printed with the Zelt driver"),
    ZELT_STRING(15001, u"Confidential"),
    ZELT_STRING(15002, u"Page"),
};

const ZeltResourceTable kTable = {ZELT_RESOURCE_TABLE_STRINGS_SIZE, ZELT_RESOURCE_TABLE_VERSION,
                                  sizeof(kStrings) / sizeof(kStrings[0]), 0, kStrings};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() { return &kTable; }
