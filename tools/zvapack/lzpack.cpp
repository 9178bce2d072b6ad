// The LZ packer: hash chains over 4-byte prefixes, one step of lazy matching,
// and a cost model of the token stream the engine expands:
//   literal            1 byte (2 for the escape byte: escape, escape)
//   match              escape, control, [length high], distance (1 to 3 bytes)
// with length = (control >> 3 | high << 5) + 4 and distance = back - 1.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zvapack.h"

namespace zvapack {
namespace {

constexpr size_t kMinMatch = 4;
constexpr size_t kMaxMatch = 8195;           // (31 | 255 << 5) + 4
constexpr size_t kMaxBack = size_t(1) << 24;  // distance fits three bytes
constexpr int kHashBits = 16;

uint32_t Hash4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - kHashBits);
}

int MatchCost(size_t length, size_t back) {
  const size_t distance = back - 1;
  return 2 + (length - kMinMatch >= 32 ? 1 : 0) + (distance < 0x100 ? 1 : distance < 0x10000 ? 2 : 3);
}

struct Match {
  size_t length = 0;
  size_t back = 0;
  int gain = 0;  // literal bytes saved
};

class Finder {
 public:
  Finder(const uint8_t* data, size_t size, int level)
      : data_(data), size_(size), head_(size_t(1) << kHashBits, -1), prev_(size, -1) {
    static const int kChains[] = {4, 16, 64, 512};
    chain_ = kChains[level < 0 ? 0 : level > 3 ? 3 : level];
  }

  void Insert(size_t pos) {
    if (pos + kMinMatch > size_) return;
    const uint32_t h = Hash4(data_ + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
  }

  Match Find(size_t pos, uint8_t escape) const {
    Match best;
    if (pos + kMinMatch > size_) return best;
    const size_t maxLen = std::min(kMaxMatch, size_ - pos);
    const uint8_t* cur = data_ + pos;
    int64_t cand = head_[Hash4(cur)];
    for (int n = chain_; cand >= 0 && n > 0; n--, cand = prev_[static_cast<size_t>(cand)]) {
      const size_t back = pos - static_cast<size_t>(cand);
      if (back > kMaxBack) break;
      const uint8_t* p = data_ + cand;
      if (best.length >= kMinMatch && (best.length >= maxLen || p[best.length] != cur[best.length])) continue;
      size_t len = 0;
      while (len < maxLen && p[len] == cur[len]) len++;
      if (len < kMinMatch) continue;
      int literalCost = 0;
      for (size_t i = 0; i < len; i++) literalCost += cur[i] == escape ? 2 : 1;
      const int gain = literalCost - MatchCost(len, back);
      if (gain > best.gain) {
        best.length = len;
        best.back = back;
        best.gain = gain;
        if (len == maxLen) break;
      }
    }
    return best;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
  int chain_;
};

}  // namespace

std::vector<uint8_t> PackLz(const uint8_t* data, size_t size, int level) {
  size_t freq[256] = {};
  for (size_t i = 0; i < size; i++) freq[data[i]]++;
  uint8_t escape = 0;
  for (int b = 1; b < 256; b++)
    if (freq[b] < freq[escape]) escape = static_cast<uint8_t>(b);

  std::vector<uint8_t> out(9, 0);
  out.reserve(size / 2 + 64);
  out[8] = escape;
  auto literal = [&](uint8_t b) {
    out.push_back(b);
    if (b == escape) out.push_back(escape);
  };
  auto match = [&](size_t length, size_t back) {
    const uint32_t l = static_cast<uint32_t>(length - kMinMatch);
    const uint32_t distance = static_cast<uint32_t>(back - 1);
    const uint32_t code = distance < 0x100 ? 0 : distance < 0x10000 ? 1 : 2;
    const uint32_t control = l < 32 ? (l << 3 | code) : ((l & 31) << 3 | 4 | code);
    out.push_back(escape);
    out.push_back(static_cast<uint8_t>(control >= escape ? control + 1 : control));
    if (l >= 32) out.push_back(static_cast<uint8_t>(l >> 5));
    for (uint32_t i = 0; i <= code; i++) out.push_back(static_cast<uint8_t>(distance >> (8 * i)));
  };

  Finder finder(data, size, level);
  size_t pos = 0;
  while (pos < size) {
    Match m = finder.Find(pos, escape);
    if (m.gain <= 0) {
      finder.Insert(pos);
      literal(data[pos++]);
      continue;
    }
    // One step of lazy matching: a better match one byte on wins over this one.
    finder.Insert(pos);
    Match next = finder.Find(pos + 1, escape);
    if (next.gain > m.gain + (data[pos] == escape ? 2 : 1)) {
      literal(data[pos++]);
      m = next;
      finder.Insert(pos);
    }
    match(m.length, m.back);
    for (size_t i = 1; i < m.length; i++) finder.Insert(pos + i);
    pos += m.length;
  }
  Put32(out, 0, static_cast<uint32_t>(size));
  Put32(out, 4, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace zvapack
