// The text table is code page 932, and its byte lengths are what the drawing
// positions rest on.
#include "texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Texts, AreCp932WithTheirByteLengths) {
  struct Case {
    const char* text;
    size_t bytes;
    const char* head;  // the first bytes
  } cases[] = {
      {kTextPauseTitle, 6, "\x8b\x78\x8c\x65"},
      {kTextPauseResume, 20, "\x8c\x88\x92\xe8"},
      {kTextPauseToTitle, 26, "\x8e\xe6\x8f\xc1"},
      {kTextPauseConfirm, 28, "\x96\x7b\x93\x96"},
      {kTextHiscoreTitle, 12, "\x83\x6e\x83\x43"},
      {kTextHiscoreValue, 33, "\x83\x6e\x83\x43"},
      {kTextRecordInvalid, 36, "\x8f\x88\x97\x9d"},
      {kTextPressAnyKey, 72, "Pres"},
      {kTextTitleHelp[3], 22, "\x8d\xc5\x8d\x82"},
      {kTextWindowTitle, 19, "\x82\xe0\x82\xae"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::strlen(c.text), c.bytes) << c.text;
    EXPECT_EQ(std::string(c.text, 4), std::string(c.head, 4)) << c.text;
  }
  EXPECT_STREQ(kTextTitleHelp[0], "");
  for (int i = 1; i <= 4; ++i) EXPECT_GT(std::strlen(kTextTitleHelp[i]), 0u) << i;
}

}  // namespace
