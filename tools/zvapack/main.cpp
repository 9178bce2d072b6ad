// zvapack [options] <folder> [extension]
// Packs the folder into "<folder>.<extension>" (extension "hsd" when not given).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zvapack.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: zvapack [-v version] [-s] [-r] [-k key] [-l level] [-o archive] <folder> [extension]\n"
               "  -v  archive version 1 to 5 (default 5)\n"
               "  -s  store every file unpacked\n"
               "  -r  scramble with the retry key\n"
               "  -k  scramble with a key string\n"
               "  -l  packing effort 0 to 3 (default 2)\n"
               "  -o  archive path (default <folder>.<extension>)\n");
  return 2;
}

int main(int argc, char** argv) {
  zvapack::Options options;
  bool storeAll = false;
  std::string output, folder, extension = "hsd";
  int positional = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (std::strcmp(a, "-v") == 0) {
      const char* v = value();
      if (!v) return Usage();
      options.version = std::atoi(v);
    } else if (std::strcmp(a, "-l") == 0) {
      const char* v = value();
      if (!v) return Usage();
      options.level = std::atoi(v);
    } else if (std::strcmp(a, "-k") == 0) {
      const char* v = value();
      if (!v) return Usage();
      options.keyString = v;
    } else if (std::strcmp(a, "-o") == 0) {
      const char* v = value();
      if (!v) return Usage();
      output = v;
    } else if (std::strcmp(a, "-s") == 0) {
      storeAll = true;
    } else if (std::strcmp(a, "-r") == 0) {
      options.retryKey = true;
    } else if (a[0] == '-' && a[1] != 0) {
      return Usage();
    } else if (positional == 0) {
      folder = a;
      positional++;
    } else if (positional == 1) {
      extension = a;
      positional++;
    } else {
      return Usage();
    }
  }
  if (folder.empty() || extension.empty()) return Usage();
  if (output.empty()) output = zvapack::ArchivePathFor(folder, extension);

  std::string error;
  zvapack::Node root;
  if (!zvapack::LoadFolder(folder, &root, &error)) {
    std::fprintf(stderr, "zvapack: %s\n", error.c_str());
    return 1;
  }
  if (storeAll) {
    struct Walk {
      static void Store(zvapack::Node& n) {
        n.packing = zvapack::Packing::Store;
        for (auto& c : n.children) Store(c);
      }
    };
    Walk::Store(root);
  }
  std::vector<uint8_t> image;
  if (!zvapack::BuildArchive(root, options, &image, nullptr, &error) ||
      !zvapack::WriteArchiveFile(output, image, &error)) {
    std::fprintf(stderr, "zvapack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
