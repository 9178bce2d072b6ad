// The engine's built-in shader blobs: code containers, archives and size tables.
#include <cstring>

#include "zvapack.h"

namespace zvapack {

namespace {

void PutU32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WrapShaderSource(const std::string& source, bool vertex) {
  // Tag word plus the text with 1 to 4 zero bytes, in whole words.
  const size_t words = 1 + (source.size() + 4) / 4;
  if (words > 0x7FFF) return {};
  std::vector<uint8_t> v;
  PutU32(&v, vertex ? 0xFFFE0200u : 0xFFFF0200u);
  PutU32(&v, 0xFFFEu | static_cast<uint32_t>(words) << 16);
  v.insert(v.end(), {'G', 'L', 'S', 'L'});
  v.insert(v.end(), source.begin(), source.end());
  v.resize(8 + words * 4, 0);
  PutU32(&v, 0x0000FFFFu);
  return v;
}

bool PackShaderArchive(const std::vector<ShaderFile>& files, std::vector<uint8_t>* blob, std::string* error) {
  Node root;
  root.directory = true;
  for (const ShaderFile& f : files) {
    Node n;
    n.name = f.name;
    n.data = f.code;
    n.packing = Packing::Store;  // the engine reads the code at the entry's offset
    root.children.push_back(std::move(n));
  }
  std::vector<uint8_t> image;
  if (!BuildArchive(root, Options{}, &image, nullptr, error)) return false;
  *blob = PackLz(image.data(), image.size());
  return true;
}

bool PackShaderTable(const std::vector<std::vector<uint8_t>>& codes, std::vector<uint8_t>* blob,
                     std::string* error) {
  std::vector<uint8_t> table;
  table.reserve(codes.size() * 2);
  for (const auto& c : codes) {
    if (c.size() > 0xFFFF) {
      if (error) *error = "shader code over 65535 bytes";
      return false;
    }
    table.push_back(static_cast<uint8_t>(c.size()));
    table.push_back(static_cast<uint8_t>(c.size() >> 8));
  }
  for (const auto& c : codes) table.insert(table.end(), c.begin(), c.end());
  *blob = PackLz(table.data(), table.size());
  return true;
}

}  // namespace zvapack
