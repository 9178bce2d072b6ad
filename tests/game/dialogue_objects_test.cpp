// Dialogue windows and portraits driven by the talk record: opening and closing
// ramps, reopening, the end of the scene, pictures by speaker, set and
// expression, and their quit tags.
#include "dialogue_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"

namespace {

class Dialogue : public WorldTest {
 protected:
  static TalkState& Talk() { return G().stage.talk; }
  static ObjRecord* Window(int speaker) {
    ObjRecord* r = &G().fc[vacant_fc()];
    SK_KAW_n(r, speaker);
    return r;
  }
  static ObjRecord* Portrait(int speaker) {
    ObjRecord* r = &G().fc[vacant_fc()];
    SK_TAC_n(r, speaker);
    return r;
  }
};

TEST_F(Dialogue, WindowOpensTo192In20FramesAndScale1In18) {
  ObjRecord* w = Window(1);
  EXPECT_EQ(w->sprite, 485);
  EXPECT_EQ(w->layer, 1);
  Step();
  EXPECT_EQ(w->visible, 0);
  Talk().event_mode = 1;
  Talk().talking(1) = 1;
  update_all();  // hidden -> opening
  update_all();  // opening -> shown
  EXPECT_EQ(w->visible, 1);
  EXPECT_EQ(w->blend_value, 0.0);
  for (int n = 1; n <= 17; ++n) update_all();
  EXPECT_LT(w->scale, 1.0);
  update_all();
  EXPECT_EQ(w->scale, 1.0);
  update_all();
  EXPECT_EQ(w->blend_value, 190.0);
  update_all();
  EXPECT_EQ(w->blend_value, 192.0);
  EXPECT_EQ(w->fparam[0], 100.0);
  for (int n = 1; n <= 40; ++n) update_all();
  EXPECT_EQ(w->fparam[0], 255.0);
  EXPECT_EQ(w->blend_value, 192.0);
}

TEST_F(Dialogue, WindowDrawsItsPictureAndTheSpeakersThreeLines) {
  ObjRecord* w = Window(2);
  Talk().event_mode = 1;
  Talk().talking(2) = 1;
  Talk().line(2, 0) = "one";
  Talk().line(2, 2) = "three";
  for (int n = 1; n <= 4; ++n) update_all();  // alpha 20, text 10
  w->x = 210.5;
  trace_clear();
  draw_objects();
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_NE(blits[0].find("sprite=484 x=211 y=385 scale=0.2 angle=0 blend=1/20 "), std::string::npos) << blits[0];
  const auto text = Lines("DrawFontText");
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0], "DrawFontText x=26 y=340 font21 colour=160,224,192 edge=32,10,32 blend=1/10 one");
  EXPECT_EQ(text[1], "DrawFontText x=26 y=370 font21 colour=160,224,192 edge=32,10,32 blend=1/10 ");
  EXPECT_EQ(text[2], "DrawFontText x=26 y=400 font21 colour=160,224,192 edge=32,10,32 blend=1/10 three");

  ObjRecord* w1 = Window(1);
  Talk().talking(1) = 1;
  update_all();
  update_all();
  trace_clear();
  draw_objects();
  EXPECT_NE(Lines("DrawFontText")[3].find("colour=224,192,160 edge=10,32,32"), std::string::npos);
  EXPECT_EQ(w1->sprite, 485);
}

// States: 0 hidden, 1 opening, 2 shown, 3 and 4 closing, 5 closed.
TEST_F(Dialogue, WindowClosesAndReopensOnlyAfterClosing) {
  ObjRecord* w = Window(1);
  Talk().event_mode = 1;
  Talk().talking(1) = 1;
  for (int n = 1; n <= 30; ++n) update_all();
  Talk().talking(1) = 0;
  update_all();
  EXPECT_EQ(w->state.value, 3);
  update_all();
  EXPECT_EQ(w->state.value, 4);
  Talk().talking(1) = 1;  // talks again while closing
  for (int n = 1; n <= 9; ++n) update_all();
  EXPECT_EQ(w->state.value, 4);
  EXPECT_EQ(w->blend_value, 12.0);
  EXPECT_EQ(w->fparam[0], 0.0);  // the text fades out first
  update_all();
  EXPECT_EQ(w->state.value, 5);
  EXPECT_EQ(w->blend_value, 0.0);
  update_all();  // closed, and back to opening
  EXPECT_EQ(w->visible, 0);
  EXPECT_EQ(w->state.value, 1);
  update_all();
  EXPECT_EQ(w->state.value, 2);
  EXPECT_EQ(w->visible, 1);
  EXPECT_EQ(w->scale, 0.1);
}

TEST_F(Dialogue, SwitchingSpeakersShowsBothWindowsForAFewFrames) {
  ObjRecord* w1 = Window(1);
  ObjRecord* w2 = Window(2);
  Talk().event_mode = 1;
  Talk().talking(1) = 1;
  for (int n = 1; n <= 30; ++n) update_all();
  Talk().talking(1) = 0;
  Talk().talking(2) = 1;
  int both = 0;
  for (int n = 1; n <= 30; ++n) {
    update_all();
    both += w1->visible && w2->visible;
  }
  EXPECT_EQ(both, 11);  // the second opens while the first fades by 20
  EXPECT_EQ(w1->visible, 0);
  EXPECT_EQ(w2->visible, 1);
}

// The end of the scene resets the state after the state step; the object hides
// in the update after.
TEST_F(Dialogue, EndingTheSceneHidesEverythingNextUpdate) {
  ObjRecord* w = Window(1);
  ObjRecord* p = Portrait(1);
  Talk().event_mode = 1;
  Talk().talking(1) = 1;
  Talk().portrait_shown(1) = 1;
  Talk().highlight(1) = 1;
  Talk().expression(1) = 1;
  for (int n = 1; n <= 30; ++n) update_all();
  ASSERT_EQ(w->visible, 1);
  ASSERT_EQ(p->visible, 1);
  Talk().event_mode = 0;
  update_all();
  EXPECT_EQ(w->state.value, 0);
  EXPECT_EQ(p->state.value, 0);
  update_all();
  EXPECT_EQ(w->visible, 0);
  EXPECT_EQ(p->visible, 0);
  trace_clear();
  draw_objects();
  EXPECT_TRUE(Lines("BlitGraphRotated").empty());
}

TEST_F(Dialogue, PortraitSlidesInBrightensStepsBackAndDims) {
  ObjRecord* p = Portrait(1);
  EXPECT_EQ(p->sprite, 140);
  EXPECT_EQ(p->blend_value, 128.0);
  Talk().event_mode = 1;
  Talk().portrait_shown(1) = 1;
  Talk().highlight(1) = 1;
  Talk().expression(1) = 2;
  update_all();  // to state 1
  update_all();  // picture, to state 2
  EXPECT_EQ(p->sprite, 141);
  EXPECT_EQ(p->x, 50.0);
  for (int n = 1; n <= 10; ++n) update_all();
  const double rad = -10.0 * kPi / 180.0;
  EXPECT_NEAR(p->x, 50.0 + 50.0 * std::cos(rad), 1e-9);
  EXPECT_NEAR(p->y, 270.0 + 50.0 * std::sin(rad), 1e-9);
  EXPECT_EQ(p->blend_value, 228.0);
  const double front_x = p->x;
  Talk().expression(1) = 3;  // no effect while in front
  for (int n = 1; n <= 10; ++n) update_all();
  EXPECT_EQ(p->x, front_x);
  EXPECT_EQ(p->blend_value, 244.0);
  EXPECT_EQ(p->sprite, 141);
  Talk().highlight(1) = 0;
  update_all();  // to state 3
  update_all();  // picture, to state 4
  EXPECT_EQ(p->sprite, 142);
  EXPECT_EQ(p->blend_value, 128.0);
  for (int n = 1; n <= 20; ++n) update_all();
  EXPECT_NEAR(p->x, 50.0, 1e-9);
  EXPECT_NEAR(p->y, 270.0, 1e-9);
  EXPECT_EQ(p->blend_value, 128.0);
  trace_clear();
  draw_objects();
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_NE(blits[0].find("sprite=142 x=50 y=270 scale=1 angle=0 blend=1/128"), std::string::npos) << blits[0];
}

// Pictures of speaker 2 by set and expression, chosen coming to the front and
// going back, and the tags of values outside the table.
TEST_F(Dialogue, OpponentPicturesAndTheirQuitTags) {
  struct Row {
    int set, expression;
    bool going;
    int sprite;
    const char* tag;
  } rows[] = {
      {1, 1, false, 490, ""},
      {1, 4, false, 493, ""},
      {2, 1, false, 494, ""},
      {2, 4, true, 497, ""},
      {3, 1, false, 498, ""},
      {3, 4, true, 498, ""},
      {4, 2, false, 499, ""},
      {1, 5, false, 488, "SK_TAC_m11"},
      {3, 0, false, 488, "SK_TAC_m13"},
      {4, 9, false, 488, "SK_TAC_m14"},
      {5, 1, false, 488, "SK_TAC_m2ss"},
      {0, 1, false, 488, "SK_TAC_m2ss"},
      {2, 5, true, 490, "SK_TAC_m 22"},
      {1, 0, true, 490, "SK_TAC_m 21"},
      {9, 1, true, 490, "SK_TAC_mss"},
  };
  for (const Row& row : rows) {
    reset_game();
    trace_enable(true);
    ObjRecord* p = Portrait(2);
    Talk().event_mode = 1;
    Talk().portrait_shown(2) = 1;
    Talk().highlight(2) = 1;
    // Going back rows come to the front with set 1, expression 1 first.
    G().stage.opponent_set = row.going ? 1 : row.set;
    Talk().expression(2) = row.going ? 1 : row.expression;
    update_all();
    update_all();
    if (row.going) {
      G().stage.opponent_set = row.set;
      Talk().expression(2) = row.expression;
      Talk().highlight(2) = 0;
      update_all();
      update_all();
    }
    EXPECT_EQ(p->sprite, row.sprite) << row.set << " " << row.expression;
    EXPECT_STREQ(G().exit_tag, row.tag) << row.set << " " << row.expression;
  }
}

TEST_F(Dialogue, HeroExpressionOutsideTheTableAndTheStartLookOfTheOpponent) {
  ObjRecord* hero = Portrait(1);
  ObjRecord* opponent = Portrait(2);
  EXPECT_EQ(opponent->sprite, 488);
  EXPECT_EQ(opponent->x, 0.0);
  Step();
  Talk().event_mode = 1;
  Talk().portrait_shown(1) = Talk().portrait_shown(2) = 1;
  Talk().expression(1) = 0;
  Talk().expression(2) = 1;
  G().stage.opponent_set = 1;
  for (int n = 1; n <= 3; ++n) Step();
  EXPECT_STREQ(G().exit_tag, "SK_TAC_m1");
  EXPECT_EQ(hero->sprite, 140);
  EXPECT_EQ(opponent->sprite, 490);
  // The start look is never drawn.
  for (const std::string& l : Lines("BlitGraphRotated")) EXPECT_EQ(l.find("sprite=488 "), std::string::npos) << l;
}

}  // namespace
