// Display modes of the window stand-in: the fixed list and the mode check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"

namespace {

class DisplayModes : public ::testing::Test {
 protected:
  void SetUp() override { SelectWindowBackend("headless"); }
  static std::vector<std::string> List() {
    std::vector<std::string> out;
    DEVMODEA m{};
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &m); ++i)
      out.push_back(std::to_string(m.dmPelsWidth) + "x" + std::to_string(m.dmPelsHeight) + "x" +
                    std::to_string(m.dmBitsPerPel) + "@" + std::to_string(m.dmDisplayFrequency));
    return out;
  }
};

TEST_F(DisplayModes, FixedSizesAndTheDesktopAtBothDepths) {
  SetHeadlessDesktop(1920, 1080, 32);
  EXPECT_EQ(List(), (std::vector<std::string>{"640x480x16@60", "640x480x32@60", "800x600x16@60", "800x600x32@60",
                                              "1024x768x16@60", "1024x768x32@60", "1920x1080x16@60",
                                              "1920x1080x32@60"}));
  // A desktop of a listed size is not listed twice.
  SetHeadlessDesktop(800, 600, 16);
  EXPECT_EQ(List().size(), 6u);
  DEVMODEA current{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmPelsWidth, 800u);
  EXPECT_EQ(current.dmBitsPerPel, 16u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
}

TEST_F(DisplayModes, ChangeSucceedsOnlyForAListedMode) {
  SetHeadlessDesktop(1280, 720, 32);
  struct Case {
    DWORD fields, w, h, bits, rate;
    LONG expected;
  };
  const DWORD wh = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  for (const Case& c : {Case{wh, 640, 480, 16, 0, DISP_CHANGE_SUCCESSFUL},
                        Case{wh | DM_DISPLAYFREQUENCY, 800, 600, 32, 60, DISP_CHANGE_SUCCESSFUL},
                        Case{wh | DM_DISPLAYFREQUENCY, 800, 600, 32, 0, DISP_CHANGE_SUCCESSFUL},
                        Case{wh | DM_DISPLAYFREQUENCY, 800, 600, 32, 75, DISP_CHANGE_BADMODE},
                        Case{wh, 1280, 720, 16, 0, DISP_CHANGE_SUCCESSFUL},
                        Case{wh, 320, 240, 16, 0, DISP_CHANGE_BADMODE},
                        Case{wh, 640, 480, 24, 0, DISP_CHANGE_BADMODE},
                        Case{DM_PELSWIDTH | DM_PELSHEIGHT, 1024, 768, 8, 0, DISP_CHANGE_SUCCESSFUL}}) {
    DEVMODEA m{};
    m.dmSize = sizeof m;
    m.dmFields = c.fields;
    m.dmPelsWidth = c.w;
    m.dmPelsHeight = c.h;
    m.dmBitsPerPel = c.bits;  // left out: the desktop's 32
    m.dmDisplayFrequency = c.rate;
    EXPECT_EQ(ChangeDisplaySettingsA(&m, CDS_FULLSCREEN), c.expected) << c.w << "x" << c.h << "x" << c.bits << "@"
                                                                      << c.rate;
  }
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

}  // namespace
