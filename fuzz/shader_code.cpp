// Shader code from untrusted bytes, as a shader handle takes it: the container
// check of both kinds and the constant-table search, on a buffer of exactly the
// input's size. A table found lies inside the code; a container accepted holds
// its comment and end token inside the code.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d9/d3d9_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> code(data, data + size);
  for (int vertex = 0; vertex < 2; ++vertex) {
    if (d3d9layer::CheckShaderContainer(code.data(), code.size(), vertex) != 0) continue;
    uint32_t comment = 0;
    std::memcpy(&comment, code.data() + 4, 4);
    if (code.size() < 16 || (8 + 4 * size_t(comment >> 16 & 0x7FFF) + 4) > code.size()) std::abort();
  }
  int32_t count = -1;
  const uint8_t* info = nullptr;
  d3d9layer::FindShaderConstantTable(code.data(), code.size(), &count, &info);
  if (count < 0 || (count == 0) != (info == nullptr)) std::abort();
  if (count > 0) {
    if (info != code.data() + 40) std::abort();
    if (40 + uint64_t(count) * d3d9layer::kShaderConstantInfoBytes > code.size()) std::abort();
    // Every entry can be read.
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size_t(count) * d3d9layer::kShaderConstantInfoBytes; ++i) sum = sum + info[i];
  }
  return 0;
}
