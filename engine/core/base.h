// The engine's own text, memory and number routines. The string routines know
// double-byte character sets and never split a double-byte character.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Character-set index: 0 not chosen, 1 Shift-JIS (932), 2 Korean (949),
// 3 traditional Chinese (950), 4 simplified Chinese (936).
constexpr int CHARSET_SHIFTJIS = 1;
constexpr int CHARSET_HANGEUL = 2;
constexpr int CHARSET_BIG5 = 3;
constexpr int CHARSET_GB2312 = 4;

void SetCharSet(int index);
int GetCharSet();
void SetCodePage(int codePage);
int GetCodePage();

int IsLeadByte(uint8_t byte, int charSet);
// -1 for an empty string or pos at/after the end; 0 single-byte, 1 lead byte, 2 trail byte.
int GetCharKindAt(const char* s, int pos, int charSet);

void StrCopy(char* dst, const char* src);
void StrCopyN(char* dst, const char* src, int n);
void StrAppend(char* dst, const char* src);
char* StrFind(const char* text, const char* pattern);
uint32_t StrLength(const char* s);
char* StrFindChar(const char* s, char c);
int StrDiffer(const char* a, const char* b);
int StrDifferN(const char* a, const char* b, int n);
void StrToUpper(char* s);

// vsprintf into dst; the bounded forms never write more than size bytes (NUL
// included) and cut an over-long result on a character boundary of the current set.
int FormatStr(char* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FormatStrV(char* dst, const char* format, va_list args);
int FormatStrN(char* dst, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatStrNV(char* dst, size_t size, const char* format, va_list args);
// Cuts s to at most maxLen bytes without splitting a double-byte character.
void CutOnCharBoundary(char* s, size_t maxLen);

void MemFill(void* dst, uint8_t value, int n);
void MemFill32(uint32_t* dst, uint32_t value, int count);
int MemDiffer(const void* a, const void* b, int n);
void MemCopy(void* dst, const void* src, int n);
uint32_t MemMove(void* dst, const void* src, uint32_t n);

void SinCosF(float angle, float* s, float* c);
float PowF(float x, float y);
float Atan2F(float y, float x);
float ExpF(float x);
double Log10D(double x);
int AbsInt(int v);
float AbsF(float v);
// Truncation toward zero; NaN and values outside the int range give INT_MIN
// (0x80000000), as the processor's conversion does. Inline: the draw set-up
// converts a dozen values per call.
inline int DoubleToInt(double v) {
  // Every value that truncates into the int range lies strictly between these bounds.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int>(v);
}
inline int FloatToInt(float v) { return DoubleToInt(static_cast<double>(v)); }
// v saturated to the int range.
inline int ClampToInt(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v); }
void Float4ToInt4(const float in[4], int out[4]);
void Double4ToInt4(const double in[4], int out[4]);
float SqrtF(float v);
char* IntToString(int value, char* out, int radix);

void MulU64(const uint64_t* a, const uint64_t* b, uint32_t out[4]);
void DivU128(const uint32_t dividend[4], const uint64_t* divisor, uint64_t* quotient);

// Win32-style conversions with NUL-terminated input; 16-bit (UTF-16) wide text.
int WideToMultiByte(int codePage, const char16_t* s, char* out, int outSize);
int MultiByteToWide(int codePage, const char* s, char16_t* out, int outSizeInChars);
