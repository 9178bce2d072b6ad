// GL suites: a context or a skip (a failure under ZARVO_REQUIRE_GL=1).
#pragma once
#include <gtest/gtest.h>

// Sets GALLIUM_DRIVER=llvmpipe and LP_NATIVE_VECTOR_WIDTH=128 when unset, then
// tells whether a GL context can be made.
bool GLContextForTest();
bool GLRequiredForTest();

#define ZARVO_NEED_GL()                                                 \
  do {                                                                  \
    if (!GLContextForTest()) {                                          \
      if (GLRequiredForTest()) FAIL() << "no GL context, and ZARVO_REQUIRE_GL=1"; \
      GTEST_SKIP() << "no GL context";                                  \
    }                                                                   \
  } while (0)
