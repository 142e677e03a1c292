// Test resource module: strings for LoadStringW, exports for
// GetProcAddress (one gives the handle the module found at attach), and
// attach/detach counters kept in the process environment
// (ZELT_TESTRES_ATTACH, ZELT_TESTRES_DETACH) so that they survive the
// module's unloading.
#include <cstdio>
#include <cstdlib>

#include "platform/modules.h"
#include "platform/resources.h"

namespace {

void Bump(const char* name) {
  const char* old = std::getenv(name);
  int n = old ? std::atoi(old) : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", n + 1);
  ::setenv(name, text, 1);
}

HMODULE g_self = nullptr;

// As a DLL's entry point does, the module learns its own handle at attach.
__attribute__((constructor)) void Attach() {
  Bump("ZELT_TESTRES_ATTACH");
  g_self = HostModuleFromAddress(reinterpret_cast<const void*>(&Bump));
}
__attribute__((destructor)) void Detach() { Bump("ZELT_TESTRES_DETACH"); }

const ZeltStringResource kStrings[] = {
    ZELT_STRING(1, u"Hello"),
    ZELT_STRING(2, u"Paper size"),
    ZELT_STRING(3, u""),
    ZELT_STRING(153, u"mm"),
    ZELT_STRING(1000, u"Gr\u00FC\u00DFe"),
};

const ZeltResourceTable kTable = {sizeof(ZeltResourceTable), ZELT_RESOURCE_TABLE_VERSION,
                                  sizeof(kStrings) / sizeof(kStrings[0]), 0, kStrings};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() { return &kTable; }

extern "C" __attribute__((visibility("default"))) int ZeltTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) HMODULE ZeltTestOwnModule() { return g_self; }
