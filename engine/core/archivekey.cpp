// The archive key, the scramble and name normalisation: the part of the
// archive code that the packer shares with the reader. A target of its own
// (zarvo_archive_key), so that build tools link it without the engine.
#include <cstring>

#include "core/archive.h"
#include "core/base.h"

namespace {

// ---- key constants of this engine ----
constexpr uint8_t kKeyFill = 0xB5;

uint8_t RotateLeft(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

uint8_t TransformKeyByte(int position, uint8_t b) {
  switch (position) {
    case 0: return static_cast<uint8_t>(~b);
    case 1: return static_cast<uint8_t>(b ^ 0x6D);
    case 2: return RotateLeft(b, 3);
    case 3: return static_cast<uint8_t>(~RotateLeft(b, 1));
    case 4: return static_cast<uint8_t>(b ^ 0xC2);
    case 5: return RotateLeft(static_cast<uint8_t>(b ^ 0x39), 5);
    case 6: return static_cast<uint8_t>(~(b ^ 0x8E));
    case 7: return RotateLeft(b, 6);
    case 8: return static_cast<uint8_t>(b ^ 0x17);
    case 9: return static_cast<uint8_t>(~RotateLeft(b, 2));
    case 10: return RotateLeft(static_cast<uint8_t>(b ^ 0xA4), 4);
    default: return static_cast<uint8_t>(~b ^ 0x5B);
  }
}

}  // namespace

int IsLeadByte(uint8_t byte, int charSet) {
  if (charSet >= 2 && charSet <= 4) return (byte & 0x80) ? 1 : 0;
  uint8_t x = byte ^ 0x20;
  return (x >= 0xA1 && x <= 0xDC) ? 1 : 0;
}

// ---- names ----
int ArchiveCharSetOf(uint32_t codePage) {
  switch (codePage) {
    case 932: return CHARSET_SHIFTJIS;
    case 949: return CHARSET_HANGEUL;
    case 950: return CHARSET_BIG5;
    case 936: return CHARSET_GB2312;
    default: return 0;
  }
}

int NormalizeArchiveName(const char* segment, ArchiveName* out, int charSet, int* consumed) {
  std::memset(out->name, 0, sizeof(out->name));
  const uint8_t* s = reinterpret_cast<const uint8_t*>(segment);
  uint32_t n = 0;
  uint16_t sum = 0;
  auto put = [&](uint8_t c) {
    if (n < sizeof(out->name) - 1) out->name[n] = c;
    n++;
    sum = static_cast<uint16_t>(sum + c);
  };
  while (*s != 0 && *s != '\\' && *s != '/') {
    if (IsLeadByte(*s, charSet) && s[1] != 0) {
      put(s[0]);
      put(s[1]);
      s += 2;
      continue;
    }
    uint8_t c = *s++;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    put(c);
  }
  if (n >= sizeof(out->name)) {
    // Longer than any name a lookup holds: matches nothing.
    std::memset(out->name, 0, sizeof(out->name));
    out->length = 0xFFFF;
  } else {
    out->length = static_cast<uint16_t>(n / 4 + 1);
  }
  out->sum = sum;
  if (consumed) *consumed = static_cast<int>(reinterpret_cast<const char*>(s) - segment);
  return 0;
}

// ---- key and scramble ----
void MakeArchiveKey(const char* keyString, uint8_t key[ZVA_KEY_SIZE]) {
  if (keyString && keyString[0] != 0) {
    size_t j = 0;
    for (int i = 0; i < ZVA_KEY_SIZE; i++) {
      if (keyString[j] == 0) j = 0;
      key[i] = static_cast<uint8_t>(keyString[j++]);
    }
  } else {
    for (int i = 0; i < ZVA_KEY_SIZE; i++) key[i] = kKeyFill;
  }
  for (int i = 0; i < ZVA_KEY_SIZE; i++) key[i] = TransformKeyByte(i, key[i]);
}

void MakeArchiveRetryKey(uint8_t key[ZVA_KEY_SIZE]) {
  static const uint8_t kRetry[ZVA_KEY_SIZE] = {0x3E, 0x91, 0xC7, 0x08, 0x5A, 0xE3,
                                               0x74, 0x2D, 0xB9, 0x16, 0xF0, 0x6B};
  std::memcpy(key, kRetry, ZVA_KEY_SIZE);
}

void XorArchiveData(uint32_t size, void* data, uint32_t position, const uint8_t key[ZVA_KEY_SIZE]) {
  uint8_t* p = static_cast<uint8_t*>(data);
  uint32_t k = position % ZVA_KEY_SIZE;
  uint32_t i = 0;
  // Whole 12-byte rounds through a key rotated to the start position.
  if (size >= ZVA_KEY_SIZE) {
    uint8_t rot[ZVA_KEY_SIZE];
    for (int j = 0; j < ZVA_KEY_SIZE; j++) rot[j] = key[(k + j) % ZVA_KEY_SIZE];
    for (; i + ZVA_KEY_SIZE <= size; i += ZVA_KEY_SIZE)
      for (int j = 0; j < ZVA_KEY_SIZE; j++) p[i + j] ^= rot[j];
  }
  for (; i < size; i++) p[i] ^= key[(k + i) % ZVA_KEY_SIZE];
}

