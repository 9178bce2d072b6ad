// assetgen <data folder>
// Writes the game's pictures, sounds and music into grp/, se/ and bgm/ of the
// folder and makes an empty system/; the configuration and high-score files are
// left alone.
#include <cstdio>
#include <string>

#include "assetgen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen <data folder>\n");
    return 2;
  }
  std::string error;
  if (!assetgen::Generate(argv[1], &error)) {
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
