#include "platform/d3d9/gl_support.h"

#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_gl.h"

bool GLContextForTest() {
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
