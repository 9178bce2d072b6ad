// Test programs run headless and deterministic unless the environment says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/test_reset_support.h"

int main(int argc, char** argv) {
  setenv("ZARVO_VIDEO", "headless", 0);
  setenv("ZARVO_AUDIO", "null", 0);
  setenv("ZARVO_CLOCK", "virtual", 0);
  setenv("ZARVO_D3D", "none", 0);  // software fallback; the layer's suites pick their device
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Without a run-time folder the single-instance locks and the sound libraries'
  // folders would land in TMPDIR and stay there: the program keeps them in a
  // folder of its own, removed when it ends.
  std::string runtime;
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (!given || !*given) {
    const char* tmp = std::getenv("TMPDIR");
    runtime = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo_run_XXXXXX";
    if (mkdtemp(runtime.data()))
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      runtime.clear();
  }
  ::testing::InitGoogleTest(&argc, argv);
  ResetStateAfterEachTest();
  const int result = RUN_ALL_TESTS();
  if (!runtime.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return result;
}
