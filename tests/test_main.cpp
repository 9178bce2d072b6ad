// Test programs run headless and deterministic unless the environment says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/test_reset_support.h"

int main(int argc, char** argv) {
  setenv("ZARVO_VIDEO", "headless", 0);
  setenv("ZARVO_AUDIO", "null", 0);
  setenv("ZARVO_CLOCK", "virtual", 0);
  setenv("ZARVO_D3D", "none", 0);  // software fallback; the layer's suites pick their device
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ResetStateAfterEachTest();
  return RUN_ALL_TESTS();
}
