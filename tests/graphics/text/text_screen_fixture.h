// Text on a software screen: the draw fixture's 32-bit screen filled with grey,
// the software display device set up (software mode, the font gate open), the
// fake glyph source, fonts connected to the real draw settings and the font
// kind started with its default font.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base.h"
#include "d3d9/display.h"
#include "graphics/draw/draw_fixture.h"
#include "graphics/text/font.h"
#include "graphics/text/font_frontend.h"
#include "platform/gdi/font_hooks.h"
#include "platform/gdi/glyph_source.h"

constexpr uint32_t kGrey = 0x00808080;

class TextScreenTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    SetGlyphSourceForTests(&glyphs_);
    SetCharSet(CHARSET_SHIFTJIS);
  }
  void TearDown() override {
    EndFontKind();
    TermDisplayDevice();
    SetGlyphSourceForTests(nullptr);
    ResetFontFrontEnd();
    DrawTest::TearDown();
  }
  void Start(int w, int h, bool display = true) {
    StartSoftware(w, h, 32);
    screen_->Fill(kGrey);
    ConnectFontToDrawing();
    if (!display) return;
    ASSERT_EQ(SetupDisplayDevice(), 0);
    ASSERT_EQ(InitFontKind(), 0);
  }
  // Rows of the screen from y0 to y1 (exclusive), x from 0 to w: '.' grey,
  // '#' white, 'o' black, '?' anything else.
  std::vector<std::string> Rows(int y0, int y1, int w) const {
    std::vector<std::string> out;
    for (int y = y0; y < y1; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        const uint32_t v = Screen(x, y) & 0xFFFFFF;
        row += v == kGrey ? '.' : v == 0xFFFFFF ? '#' : v == 0 ? 'o' : '?';
      }
      out.push_back(row);
    }
    return out;
  }
  // Pixels that are not grey, in rows y0..y1.
  int Changed(int y0, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < screen_->View()->width; ++x) n += (Screen(x, y) & 0xFFFFFF) != kGrey;
    return n;
  }

  FakeGlyphSource glyphs_;
};
