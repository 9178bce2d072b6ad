#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "softrender/softrender_fixture.h"

namespace {

// The sentinel target names the first byte changed outside its view: in the
// rows above and below it, beside it, and in the row padding; bytes inside the
// view are the draw's own.
TEST(SentinelTargetTest, NamesTheFirstByteChangedOutsideTheView) {
  constexpr int kWidth = 5, kHeight = 4, kBorder = 3;
  struct Case {
    const char* where;
    int format, bpp;
    int row, byte;  // in the outer image; byte -1: the last of the row
    bool outside;
  } cases[] = {
      {"first byte", 1, 4, 0, 0, true},
      {"row above the view", 1, 4, kBorder - 1, kBorder * 4, true},
      {"left of the view", 1, 4, kBorder, kBorder * 4 - 1, true},
      {"first byte of the view", 1, 4, kBorder, kBorder * 4, false},
      {"last byte of a view row", 1, 4, kBorder + 1, (kBorder + kWidth) * 4 - 1, false},
      {"right of the view", 1, 4, kBorder + 1, (kBorder + kWidth) * 4, true},
      {"row padding", 1, 4, kBorder + 2, -1, true},
      {"row below the view", 1, 4, kBorder + kHeight, kBorder * 4, true},
      {"last byte", 1, 4, kHeight + 2 * kBorder - 1, -1, true},
      {"16-bit: left of the view", 0, 2, kBorder, kBorder * 2 - 1, true},
      {"16-bit: last byte of the view", 0, 2, kBorder, (kBorder + kWidth) * 2 - 1, false},
      {"16-bit: right of the view", 0, 2, kBorder, (kBorder + kWidth) * 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SentinelTarget target(c.format, kWidth, kHeight, kBorder);
    ASSERT_TRUE(target.BorderIntact());
    std::vector<uint8_t> bytes = target.Snapshot();
    const size_t pitch = bytes.size() / (kHeight + 2 * kBorder);
    const size_t at = c.row * pitch + (c.byte < 0 ? pitch - 1 : static_cast<size_t>(c.byte));
    ASSERT_LT(at, bytes.size());
    bytes[at] ^= 0x5A;
    target.Restore(bytes);
    const testing::AssertionResult intact = target.BorderIntact();
    EXPECT_EQ(!intact, c.outside);
    if (c.outside) {
      EXPECT_NE(std::string(intact.message()).find("sentinel byte " + std::to_string(at) + " "), std::string::npos)
          << intact.message();
    }
  }
}

TEST(SentinelTargetTest, TheLowestChangedByteIsNamed) {
  SentinelTarget target(1, 5, 4, 3);
  std::vector<uint8_t> bytes = target.Snapshot();
  bytes[bytes.size() - 1] ^= 1;
  bytes[7] ^= 1;
  target.Restore(bytes);
  const testing::AssertionResult intact = target.BorderIntact();
  ASSERT_FALSE(intact);
  EXPECT_NE(std::string(intact.message()).find("sentinel byte 7 "), std::string::npos) << intact.message();
}

}  // namespace
