// Frame drawing from the trace: the fade, the side panel's numbers and boss bar
// with their work_value writes, the pause pictures, the caption, the staff
// roll, the overlays and the notices.
#include "frame_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_port.h"
#include "world_fixture.h"

namespace {

class FrameDrawTest : public WorldTest {
 protected:
  // The text of a text line of the trace: what follows the settings.
  static std::string TextOf(const std::string& line) {
    const size_t at = line.find("blend=");
    const size_t space = line.find(' ', at);
    return line.substr(space + 1);
  }
  static std::vector<std::string> Texts(const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(call)) out.push_back(TextOf(l));
    return out;
  }
};

TEST_F(FrameDrawTest, FadeBoxBelow254AndTheRateTextAboveIt) {
  struct Case {
    double fade;
    const char* box;  // the box's trace line, or null
  } cases[] = {
      {255.0, nullptr},
      {254.0, nullptr},
      {253.9, "DrawRectangle 0 0 640 480 colour=1,1,1 blend=1/1"},
      {128.5, "DrawRectangle 0 0 640 480 colour=1,1,1 blend=1/126"},
      {0.0, "DrawRectangle 0 0 640 480 colour=1,1,1 blend=1/255"},
  };
  for (const Case& c : cases) {
    trace_clear();
    G().stage.fade = c.fade;
    draw_frame();
    const std::vector<std::string>& t = trace_lines();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), "ClearDrawingTarget ");
    const std::vector<std::string> boxes = Lines("DrawRectangle");
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u) << c.fade;
      EXPECT_EQ(boxes[0], c.box);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.fade;
    }
    // The frame rate comes last, unblended.
    EXPECT_EQ(t.back(), "DrawFontTextFormat x=550 y=460 font16 colour=160,160,160 blend=0/255 FPS = 0.00");
  }
}

TEST_F(FrameDrawTest, RecordInvalidNoticeFrom5000SlowFrames) {
  for (int slow : {4999, 5000}) {
    trace_clear();
    G().stage.slow_frames = slow;
    draw_frame();
    const std::vector<std::string> notes = Lines("DrawFontText");
    EXPECT_EQ(notes.size(), slow >= 5000 ? 1u : 0u);
    if (!notes.empty()) {
      EXPECT_EQ(notes[0], "DrawFontText x=10 y=456 font24 colour=160,160,160 edge=0,0,0 blend=0/255 "
                          "処理落ちが激しいので記録は無効です。");
    }
  }
}

TEST_F(FrameDrawTest, PanelNumbersAndTheGaugeCap) {
  struct Case {
    int score;
    double gauge;
    const char* score_text;
    const char* gauge_text;
    double gauge_after;
  } cases[] = {
      {7, 1500.0, "0007", "1500", 1500.0},
      {123456, 12000.0, "123456", "9999", 9999.0},
      {0, 9999.9, "0000", "9999", 9999.0},
      {0, 9998.7, "0000", "9998", 9998.7},
      {0, 10000.0, "0000", "9999", 9999.0},
  };
  for (const Case& c : cases) {
    trace_clear();
    G().stage.score = c.score;
    G().pg.life_gauge = c.gauge;
    L2_draw_skn();
    const std::vector<std::string> lines = Lines("DrawFontTextFormat");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string("DrawFontTextFormat x=566 y=136 font20 colour=64,32,32 blend=0/255 ") + c.score_text);
    EXPECT_EQ(lines[1], std::string("DrawFontTextFormat x=564 y=135 font20 colour=236,255,224 blend=0/255 ") +
                            c.score_text);
    EXPECT_EQ(lines[2], std::string("DrawFontTextFormat x=480 y=76 font32 colour=64,32,32 blend=0/255 ") + c.gauge_text);
    EXPECT_EQ(lines[3], std::string("DrawFontTextFormat x=478 y=75 font32 colour=236,255,224 blend=0/255 ") +
                            c.gauge_text);
    EXPECT_EQ(G().pg.life_gauge, c.gauge_after);
  }
}

TEST_F(FrameDrawTest, FaceAndPanelPictures) {
  G().sprites[144].graph = 44;
  G().sprites[145].graph = 45;
  G().sprites[507].graph = 7;
  L2_draw_skn();
  G().pg.no_hit_timer = 3;
  L2_draw_skn();
  EXPECT_EQ(Lines("BlitGraph"), (std::vector<std::string>{
                                    "BlitGraph sprite=144 x=438 y=64 blend=0/255 graph=44 trans=1",
                                    "BlitGraph sprite=507 x=420 y=0 blend=0/255 graph=7 trans=1",
                                    "BlitGraph sprite=145 x=438 y=64 blend=0/255 graph=45 trans=1",
                                    "BlitGraph sprite=507 x=420 y=0 blend=0/255 graph=7 trans=1",
                                }));
  EXPECT_EQ(Lines("SetDrawingClip"), (std::vector<std::string>{"SetDrawingClip 0 0 640 480", "SetDrawingClip 0 0 640 480"}));
}

// The bar's length before the fill factor goes into work_value, then the
// caption's x does; the bar is drawn stretched at blend 192.
TEST_F(FrameDrawTest, BossBarAndCaptionWriteWorkValue) {
  BossState& b = G().stage.boss;
  b.present = 1;
  b.current_bar = 2;
  b.bar_hp[2] = 200.0;
  b.shown_hp = 100.0;
  b.bar_fill = 50.0;
  b.caption = "ボス";
  G().sprites[524].graph = 24;
  L2_draw_skn();
  EXPECT_EQ(G().pg.work_value, 192.5);
  EXPECT_EQ(Lines("BlitGraphStretched"),
            (std::vector<std::string>{"BlitGraphStretched sprite=524 20 10 116 24 blend=1/192 graph=24 trans=0"}));
  EXPECT_EQ(Lines("DrawFontText"),
            (std::vector<std::string>{"DrawFontText x=5 y=30 font13 colour=255,224,192 edge=0,0,0 blend=0/255 ボス"}));

  show_bgm_caption(&G().stage, "0123456789");
  trace_clear();
  L2_draw_skn();
  EXPECT_EQ(G().pg.work_value, 330.0);
  const std::vector<std::string> caption = Lines("DrawFontText");
  ASSERT_EQ(caption.size(), 2u);
  EXPECT_EQ(caption[1], "DrawFontText x=330 y=460 font16 colour=236,255,200 edge=0,0,0 blend=0/255 0123456789");
}

TEST_F(FrameDrawTest, BossBarPicturesByBarNumber) {
  struct Case {
    int bar;
    int sprite;  // -1: nothing drawn
    const char* tag;
  } cases[] = {
      {1, 523, nullptr}, {8, 530, nullptr}, {9, 523, nullptr}, {10, -1, nullptr}, {0, -1, "L2_draw_skn"},
      {11, -1, "L2_draw_skn"},
  };
  for (const Case& c : cases) {
    SetUp();
    BossState& b = G().stage.boss;
    b.present = 1;
    b.current_bar = c.bar;
    b.bar_hp[1] = b.bar_hp[8] = b.bar_hp[9] = 10.0;
    b.shown_hp = 10.0;
    b.bar_fill = 100.0;
    L2_draw_skn();
    const std::vector<std::string> bars = Lines("BlitGraphStretched");
    if (c.sprite < 0) {
      EXPECT_TRUE(bars.empty()) << c.bar;
    } else {
      ASSERT_EQ(bars.size(), 1u) << c.bar;
      EXPECT_EQ(bars[0].rfind("BlitGraphStretched sprite=" + std::to_string(c.sprite) + " 20 10 405 24 ", 0), 0u)
          << bars[0];
    }
    EXPECT_EQ(G().quit_flag, c.tag ? 1 : 0) << c.bar;
    if (c.tag) {
      EXPECT_STREQ(G().exit_tag, c.tag);
    }
  }
}

// A bar with no hit points would divide by zero: it is drawn with no length.
TEST_F(FrameDrawTest, BossBarWithoutHitPointsHasNoLength) {
  BossState& b = G().stage.boss;
  b.present = 1;
  b.current_bar = 3;
  b.bar_hp[3] = 0.0;
  b.shown_hp = 50.0;
  b.bar_fill = 100.0;
  L2_draw_skn();
  const std::vector<std::string> bars = Lines("BlitGraphStretched");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].rfind("BlitGraphStretched sprite=525 20 10 20 24 ", 0), 0u) << bars[0];
}

TEST_F(FrameDrawTest, PausePages) {
  const std::string resume = "決定(攻撃)…休憩終了", back = "取消(低速)…タイトルへ戻る", sure = "本当に！？（最終確認です！）";
  struct Case {
    int page;
    std::vector<std::string> lines;
  } cases[] = {
      {0,
       {"x=155 y=200 font32 colour=235,235,192 edge=32,16,16 blend=0/255 休憩中",
        "x=70 y=260 font20 colour=192,235,192 edge=20,16,16 blend=0/255 " + resume,
        "x=70 y=290 font20 colour=192,235,192 edge=20,16,16 blend=0/255 " + back}},
      {1,
       {"x=155 y=200 font32 colour=235,235,192 edge=32,16,16 blend=0/255 休憩中",
        "x=70 y=260 font20 colour=192,235,192 edge=20,16,16 blend=0/255 " + resume,
        "x=70 y=290 font20 colour=255,0,0 edge=20,16,16 blend=0/255 " + back,
        "x=70 y=320 font20 colour=255,0,0 edge=20,16,16 blend=0/255 " + sure}},
      {2, {"x=155 y=200 font32 colour=235,235,192 edge=32,16,16 blend=0/255 休憩中"}},
  };
  for (const Case& c : cases) {
    trace_clear();
    G().stage.pause = 1;
    G().stage.pause_page = c.page;
    L2_draw_skn();
    std::vector<std::string> want;
    for (const std::string& l : c.lines) want.push_back("DrawFontText " + l);
    EXPECT_EQ(Lines("DrawFontText"), want) << "page " << c.page;
    EXPECT_EQ(Lines("DrawRectangle"), (std::vector<std::string>{"DrawRectangle 0 0 640 480 colour=1,1,1 blend=1/192"}));
  }
}

TEST_F(FrameDrawTest, CaptionStandsThenSinksAndMovesOnlyWhenDrawn) {
  StageState& s = G().stage;
  show_bgm_caption(&s, "abc");
  std::vector<double> ys;
  int frames = 0;
  while (s.caption_on && frames < 1000) {
    ys.push_back(s.caption_y);
    L2_draw_skn();
    frames++;
  }
  // 281 frames at 460, then half a pixel per frame past 580.
  EXPECT_EQ(ys[280], 460.0);
  EXPECT_EQ(ys[281], 460.0);
  EXPECT_EQ(ys[282], 460.5);
  EXPECT_EQ(frames, 281 + 241);
  // With the panel off (no draw) the caption stays where it is.
  show_bgm_caption(&s, "abc");
  s.hud_on = 0;
  for (int i = 0; i < 400; ++i) draw_frame();
  EXPECT_EQ(s.caption_timer, 0);
}

TEST_F(FrameDrawTest, StaffLinesRunInHoldAndLeave) {
  ASSERT_TRUE(staff_roll_add(0, "スタッフ", "", "終"));
  ASSERT_TRUE(staff_roll_add(29, "a", "b", "c"));
  EXPECT_FALSE(staff_roll_add(30, "x", "y", "z"));
  EXPECT_FALSE(staff_roll_add(-1, "x", "y", "z"));
  StaffLine& l = G().staff[0];
  G().staff[29].mode = 1;
  L2_draw_skn();
  // Each text twice, the shadow first.
  const std::vector<std::string> texts = Lines("DrawFontTextFormat");
  ASSERT_EQ(texts.size(), 4u + 12u);
  EXPECT_EQ(texts[4], "DrawFontTextFormat x=30 y=-10 font20 colour=64,32,32 blend=0/255 スタッフ");
  EXPECT_EQ(texts[5], "DrawFontTextFormat x=28 y=-11 font20 colour=236,255,224 blend=0/255 スタッフ");
  EXPECT_EQ(texts[8], "DrawFontTextFormat x=47 y=50 font20 colour=64,32,32 blend=0/255 終");
  EXPECT_EQ(texts[9], "DrawFontTextFormat x=45 y=49 font20 colour=236,255,224 blend=0/255 終");
  for (int i = 1; i < 85; ++i) L2_draw_skn();
  EXPECT_EQ(l.y, 160.0);
  // Paused: the roll is neither drawn nor moved.
  G().stage.pause = 1;
  for (int i = 0; i < 50; ++i) L2_draw_skn();
  EXPECT_EQ(l.y, 160.0);
  G().stage.pause = 0;
  int frames = 85;
  while (l.alive && frames < 2000) {
    L2_draw_skn();
    frames++;
  }
  EXPECT_FALSE(l.alive);
  EXPECT_GT(frames, 85 + 300);
  EXPECT_LT(frames, 85 + 500);
  // Mode 1 stays in the band.
  EXPECT_TRUE(G().staff[29].alive);
  EXPECT_GT(G().staff[29].y, 200.0);
  EXPECT_LT(G().staff[29].y, 215.0);
}

TEST_F(FrameDrawTest, OverlaysAndMenuActors) {
  StageState& s = G().stage;
  s.overlay_on = 1;
  s.overlay_kind = 10;
  G().sprites[14].graph = 14;
  init_menu_actor(&G().act[0], 2, 320.0, 240.0, 14, 1, 127.5);
  G().act[0].angle = 0.25;
  draw_frame();
  EXPECT_EQ(Lines("BlitGraphRotated"),
            (std::vector<std::string>{"BlitGraphRotated sprite=14 x=320 y=240 scale=1 rad=0.25 blend=1/128 graph=14 trans=1"}));
  EXPECT_EQ(Lines("SetDrawingFilter").back(), "SetDrawingFilter 1");

  struct Case {
    int kind, draw_kind;
    const char* tag;
  } cases[] = {{13, 1, "L2_draw_oth"}, {10, 3, "act_draw_mn"}};
  for (const Case& c : cases) {
    SetUp();
    s.overlay_on = 1;
    s.overlay_kind = c.kind;
    init_menu_actor(&G().act[0], c.draw_kind, 1.0, 2.0, 14, 0, 255.0);
    draw_frame();
    EXPECT_STREQ(G().exit_tag, c.tag);
    // The rest of the frame is still drawn.
    EXPECT_EQ(Lines("DrawFontTextFormat").size(), 1u);
  }
}

}  // namespace
