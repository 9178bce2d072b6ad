// zvablob <output.cpp> <base folder> <filter folder> <fixed folder>
// Writes the engine's built-in shader blobs as byte arrays: the base and filter
// archives (each "<name>.glsl" becomes member "<name>.pso", a vertex shader
// when the name starts with "vs_"; the base archive also gets the formed blend
// slots, the filter archive the formed blend types, filter passes and RGBA-mix
// shaders), the RGBA-mix table (256 entries) and the fixed-function tables
// ("vs_<entry>.glsl" and "ps_<entry>.glsl" fill the vertex and pixel entries).
// Files are taken in name order; times are not stored, so the output depends
// on the sources only.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "zvapack.h"

namespace {

constexpr int kMixEntries = 256;
constexpr int kFixedVertexEntries = 16384 * 6;
constexpr int kFixedPixelEntries = 20736 * 6;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool ReadText(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The ".glsl" files of a folder, sorted; a missing folder has none.
std::vector<std::string> SourcesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (EndsWith(name, ".glsl")) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Fail(const std::string& message) {
  std::fprintf(stderr, "zvablob: %s\n", message.c_str());
  return false;
}

bool Wrap(const std::string& folder, const std::string& name, std::vector<uint8_t>* code) {
  std::string text;
  if (!ReadText(folder + "/" + name, &text)) return Fail("cannot read " + folder + "/" + name);
  *code = zvapack::WrapShaderSource(text, name.rfind("vs_", 0) == 0);
  return !code->empty() || Fail(name + " is too long");
}

bool ArchiveBlob(const std::string& folder, std::vector<uint8_t>* blob,
                 const std::vector<std::pair<std::string, std::string>>& made = {}) {
  std::vector<zvapack::ShaderFile> files;
  for (const auto& [name, text] : made) {
    zvapack::ShaderFile f;
    f.name = name;
    f.code = zvapack::WrapShaderSource(text, false);
    files.push_back(std::move(f));
  }
  for (const std::string& name : SourcesIn(folder)) {
    zvapack::ShaderFile f;
    f.name = name.substr(0, name.size() - 5) + ".pso";
    for (const auto& m : made)
      if (m.first == f.name) return Fail(folder + "/" + name + ": the build forms this shader");
    if (!Wrap(folder, name, &f.code)) return false;
    files.push_back(std::move(f));
  }
  std::string error;
  return zvapack::PackShaderArchive(files, blob, &error) || Fail(folder + ": " + error);
}

bool FixedBlob(const std::string& folder, std::vector<uint8_t>* blob) {
  std::vector<std::vector<uint8_t>> codes(kFixedVertexEntries + kFixedPixelEntries);
  for (const std::string& name : SourcesIn(folder)) {
    const bool vertex = name.rfind("vs_", 0) == 0;
    if (!vertex && name.rfind("ps_", 0) != 0) return Fail(name + ": not vs_<entry> or ps_<entry>");
    char* end = nullptr;
    const long entry = std::strtol(name.c_str() + 3, &end, 10);
    const long count = vertex ? kFixedVertexEntries : kFixedPixelEntries;
    if (end == name.c_str() + 3 || std::string(end) != ".glsl" || entry < 0 || entry >= count)
      return Fail(name + ": no entry number in range");
    if (!Wrap(folder, name, &codes[static_cast<size_t>((vertex ? 0 : kFixedVertexEntries) + entry)])) return false;
  }
  std::string error;
  return zvapack::PackShaderTable(codes, blob, &error) || Fail(folder + ": " + error);
}

void WriteArray(FILE* f, const char* name, const std::vector<uint8_t>& blob) {
  std::fprintf(f, "extern const uint8_t %s[] = {", name);
  for (size_t i = 0; i < blob.size(); ++i) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n", blob[i]);
  std::fprintf(f, "\n};\nextern const uint32_t %sSize = %zu;\n\n", name, blob.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zvablob <output.cpp> <base folder> <filter folder> <fixed folder>\n");
    return 2;
  }
  std::vector<uint8_t> base, filter, mix, fixed;
  std::string error;
  // Formed members first (RGBA mix, then the blend types and then the filter
  // passes, each in name order), then the files.
  std::vector<std::pair<std::string, std::string>> filterMade = zvapack::RgbaMixNamedSources();
  for (auto formed : {zvapack::BlendTypeSources(), zvapack::FilterPassSources()}) {
    std::sort(formed.begin(), formed.end());
    for (auto& named : formed) filterMade.push_back(std::move(named));
  }
  if (!ArchiveBlob(argv[2], &base, zvapack::BaseBlendSources()) || !ArchiveBlob(argv[3], &filter, filterMade) ||
      !FixedBlob(argv[4], &fixed))
    return 1;
  std::vector<std::vector<uint8_t>> mixCodes;
  for (const std::string& text : zvapack::RgbaMixTableSources())
    mixCodes.push_back(zvapack::WrapShaderSource(text, false));
  if (mixCodes.size() != kMixEntries || !zvapack::PackShaderTable(mixCodes, &mix, &error)) return Fail(error), 1;
  const std::string out = argv[1];
  const std::string temp = out + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return Fail("cannot write " + temp), 1;
  std::fprintf(f, "// Made by zvablob from engine/d3d9/shaders.\n#include <cstdint>\n\nnamespace d3d9layer {\n\n");
  WriteArray(f, "BaseShaderBlob", base);
  WriteArray(f, "FilterShaderBlob", filter);
  WriteArray(f, "RgbaMixShaderBlob", mix);
  WriteArray(f, "FixedShaderBlob", fixed);
  std::fprintf(f, "}  // namespace d3d9layer\n");
  const bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(temp.c_str(), out.c_str()) != 0) return Fail("cannot write " + out), 1;
  return 0;
}
