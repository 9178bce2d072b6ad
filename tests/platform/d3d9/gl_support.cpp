#include "platform/d3d9/gl_support.h"

#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_gl.h"

bool GLContextForTest() {
  // The sanitizer stage runs without GL: Mesa's driver is unloaded at exit,
  // and its allocations then leave no library name to suppress them by.
  const char* off = std::getenv("ZARVO_NO_GL");
  if (off && std::strcmp(off, "1") == 0) return false;
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
  return GLContextAvailable();
}

bool GLRequiredForTest() {
  const char* v = std::getenv("ZARVO_REQUIRE_GL");
  return v && std::strcmp(v, "1") == 0;
}

// Read by LeakSanitizer at start-up, where it runs.
extern "C" const char* __lsan_default_suppressions() { return kMesaLeakSuppressions; }
