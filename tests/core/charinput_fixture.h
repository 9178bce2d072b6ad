// The character-input tests' fixture: the engine started with an empty ring,
// and the ring's contents taken as a string.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/charinput.h"
#include "core/engine_support.h"
#include "core/system.h"

inline std::string TakeAll() {
  std::string got;
  char two[2];
  for (int n; (n = GetCharCode(two, 1)) > 0;) got.append(two, static_cast<size_t>(n));
  return got;
}

class CharEngineTest : public EngineFixture {
 protected:
  void Start() {
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(GetCharRingCount(), 0);
  }
};
