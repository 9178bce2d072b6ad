// GL suites: a context or a skip (a failure under ZARVO_REQUIRE_GL=1).
#pragma once
#include <gtest/gtest.h>

// Sets GALLIUM_DRIVER=llvmpipe and LP_NATIVE_VECTOR_WIDTH=128 when unset, then
// tells whether a GL context can be made.
bool GLContextForTest();
bool GLRequiredForTest();

// LeakSanitizer lines for Mesa's own allocations, kept to the end of a
// program: its EGL and GL libraries, the dispatch layers and the drivers.
// Programs that link this support answer them as their default suppressions.
inline constexpr const char kMesaLeakSuppressions[] =
    "leak:libEGL_mesa.so\n"
    "leak:libGLX_mesa.so\n"
    "leak:libglapi.so\n"
    "leak:_dri.so\n"
    "leak:libLLVM\n"
    "leak:libGLdispatch.so\n"
    "leak:libEGL.so\n"
    "leak:libOpenGL.so\n"
    "leak:libGLX.so\n";

#define ZARVO_NEED_GL()                                                 \
  do {                                                                  \
    if (!GLContextForTest()) {                                          \
      if (GLRequiredForTest()) FAIL() << "no GL context, and ZARVO_REQUIRE_GL=1"; \
      GTEST_SKIP() << "no GL context";                                  \
    }                                                                   \
  } while (0)
