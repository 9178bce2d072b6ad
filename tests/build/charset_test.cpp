#include <gtest/gtest.h>

#include <cstring>

// Narrow literals are compiled as code page 932 bytes.
TEST(Charset, JapaneseLiteralIsCodePage932) {
  const unsigned char expected[] = {0x82, 0xE0, 0x82, 0xAE, 0x83, 0x8D, 0x83, 0x62, 0x83, 0x4A};
  const char* title = "もぐロッカ";
  ASSERT_EQ(std::strlen(title), sizeof(expected));
  EXPECT_EQ(std::memcmp(title, expected, sizeof(expected)), 0);
}
