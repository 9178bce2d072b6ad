#include "core/base.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/os/os.h"

namespace {
int g_charSet = 0;
int g_codePage = 0;
}  // namespace

void SetCharSet(int index) { g_charSet = index; }
int GetCharSet() { return g_charSet; }
void SetCodePage(int codePage) { g_codePage = codePage; }
int GetCodePage() { return g_codePage; }

int GetCharKindAt(const char* s, int pos, int charSet) {
  if (!s || pos < 0) return -1;
  int i = 0;
  while (s[i] != 0) {
    if (IsLeadByte(static_cast<uint8_t>(s[i]), charSet) && s[i + 1] != 0) {
      if (pos == i) return 1;
      if (pos == i + 1) return 2;
      i += 2;
    } else {
      if (pos == i) return 0;
      i += 1;
    }
  }
  return -1;
}

void StrCopy(char* dst, const char* src) {
  while ((*dst++ = *src++) != 0) {
  }
}

void StrCopyN(char* dst, const char* src, int n) {
  int i = 0;
  for (; i < n && src[i] != 0; i++) dst[i] = src[i];
  dst[i < 0 ? 0 : i] = 0;
}

void StrAppend(char* dst, const char* src) { StrCopy(dst + StrLength(dst), src); }

char* StrFind(const char* text, const char* pattern) {
  if (!text || text[0] == 0) return nullptr;
  if (pattern[0] == 0) return const_cast<char*>(text);
  for (const char* t = text; *t; t++) {
    int k = 0;
    while (pattern[k] != 0 && t[k] == pattern[k]) k++;
    if (pattern[k] == 0) return const_cast<char*>(t);
  }
  return nullptr;
}

uint32_t StrLength(const char* s) {
  uint32_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

char* StrFindChar(const char* s, char c) {
  while (*s != 0) {
    if (IsLeadByte(static_cast<uint8_t>(*s), g_charSet) && s[1] != 0) {
      s += 2;
      continue;
    }
    if (*s == c) return const_cast<char*>(s);
    s++;
  }
  return nullptr;
}

int StrDiffer(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  return *a == *b ? 0 : 1;
}

int StrDifferN(const char* a, const char* b, int n) {
  if (n < 1) return n == 0 ? 0 : 1;
  for (int i = 0; i < n; i++) {
    if (a[i] != b[i]) return 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

void StrToUpper(char* s) {
  while (*s != 0) {
    if (IsLeadByte(static_cast<uint8_t>(*s), g_charSet) && s[1] != 0) {
      s += 2;
      continue;
    }
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
    s++;
  }
}

int FormatStr(char* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  FormatStrV(dst, format, ap);
  va_end(ap);
  return 0;
}

int FormatStrV(char* dst, const char* format, va_list args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return std::vsprintf(dst, format, args);
#pragma GCC diagnostic pop
}

void CutOnCharBoundary(char* s, size_t maxLen) {
  size_t i = 0;
  while (s[i] != 0) {
    size_t step = IsLeadByte(static_cast<uint8_t>(s[i]), g_charSet) ? 2 : 1;
    if (i + step > maxLen || (step == 2 && s[i + 1] == 0)) break;
    i += step;
  }
  s[i] = 0;
}

int FormatStrNV(char* dst, size_t size, const char* format, va_list args) {
  if (!dst || size == 0) return -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::vsnprintf(dst, size, format, args);
#pragma GCC diagnostic pop
  if (n < 0) {
    dst[0] = 0;
    return -1;
  }
  if (static_cast<size_t>(n) >= size) {
    // vsnprintf may have cut a double-byte character in two.
    CutOnCharBoundary(dst, size - 1);
    return static_cast<int>(StrLength(dst));
  }
  return n;
}

int FormatStrN(char* dst, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = FormatStrNV(dst, size, format, ap);
  va_end(ap);
  return n;
}

void MemFill(void* dst, uint8_t value, int n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (int i = 0; i < n; i++) d[i] = value;
}

void MemFill32(uint32_t* dst, uint32_t value, int count) {
  for (int i = 0; i < count; i++) dst[i] = value;
}

int MemDiffer(const void* a, const void* b, int n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (int i = 0; i < n; i++) {
    if (x[i] != y[i]) return 1;
  }
  return 0;
}

void MemCopy(void* dst, const void* src, int n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (int i = 0; i < n; i++) d[i] = s[i];
}

uint32_t MemMove(void* dst, const void* src, uint32_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if (d == s) return n;
  if (s < d) {
    for (uint32_t i = n; i > 0; i--) d[i - 1] = s[i - 1];
  } else {
    for (uint32_t i = 0; i < n; i++) d[i] = s[i];
  }
  return n;
}

void SinCosF(float angle, float* s, float* c) {
  *s = std::sin(angle);
  *c = std::cos(angle);
}
float PowF(float x, float y) { return static_cast<float>(std::pow(x, y)); }
float Atan2F(float y, float x) { return static_cast<float>(std::atan2(y, x)); }
float ExpF(float x) { return static_cast<float>(std::exp(x)); }
double Log10D(double x) { return std::log10(x); }
int AbsInt(int v) { return v < 0 ? static_cast<int>(0u - static_cast<unsigned>(v)) : v; }
float AbsF(float v) { return v < 0 ? -v : v; }

void Float4ToInt4(const float in[4], int out[4]) {
  for (int i = 0; i < 4; i++) out[i] = FloatToInt(in[i]);
}
void Double4ToInt4(const double in[4], int out[4]) {
  for (int i = 0; i < 4; i++) out[i] = DoubleToInt(in[i]);
}
float SqrtF(float v) { return std::sqrt(v); }

char* IntToString(int value, char* out, int radix) {
  if (radix < 2 || radix > 36) radix = 10;
  if (value == 0) {
    out[0] = '0';
    out[1] = 0;
    return out;
  }
  char* p = out;
  uint32_t v = static_cast<uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    v = 0u - v;
  }
  char digits[40];
  int n = 0;
  while (v != 0) {
    uint32_t d = v % static_cast<uint32_t>(radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    v /= static_cast<uint32_t>(radix);
  }
  while (n > 0) *p++ = digits[--n];
  *p = 0;
  return out;
}

void MulU64(const uint64_t* a, const uint64_t* b, uint32_t out[4]) {
  unsigned __int128 p = static_cast<unsigned __int128>(*a) * *b;
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint32_t>(p >> (32 * i));
}

void DivU128(const uint32_t dividend[4], const uint64_t* divisor, uint64_t* quotient) {
  unsigned __int128 n = 0;
  for (int i = 3; i >= 0; i--) n = (n << 32) | dividend[i];
  // The low 64 bits of the quotient; 0 for a divisor of 0.
  *quotient = *divisor == 0 ? 0 : static_cast<uint64_t>(n / *divisor);
}

int WideToMultiByte(int codePage, const char16_t* s, char* out, int outSize) {
  return WideCharToMultiByte(codePage, s, -1, out, outSize);
}

int MultiByteToWide(int codePage, const char* s, char16_t* out, int outSizeInChars) {
  return MultiByteToWideChar(codePage, s, -1, out, outSizeInChars);
}
