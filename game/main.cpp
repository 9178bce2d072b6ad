#include <cstdio>

#include "zarvo.h"

int main() {
  std::fputs("mogurokka: the engine core is not built yet; nothing to play.\n", stdout);
  return 0;
}
