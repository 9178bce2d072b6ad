// The pictures of the sheets, one painter per kind of sprite. Each draws into the
// canvas's current cell, in cell coordinates; frame numbers count from 0.
#pragma once
#include <cstdint>

#include "canvas.h"

namespace assetgen {

// Deterministic pseudo-random values.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
float Rand01(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// The eight bullet colours, 1 to 8.
Colour BulletColour(int colour);

// Game objects (paint_objects.cpp).
void PaintDot(Canvas& c);
void PaintPlayer(Canvas& c, int frame);
void PaintPlayerEntry(Canvas& c, int frame);
void PaintDrone(Canvas& c, int variant);
void PaintFairy(Canvas& c, int group, int frame);
void PaintMine(Canvas& c, int group, int frame);
void PaintPod(Canvas& c, int group, int frame);
void PaintCapsule(Canvas& c, int frame);
void PaintSaucer(Canvas& c, int frame);
void PaintBeetle(Canvas& c, int group, int frame);
void PaintBoss(Canvas& c, int boss, int frame);
void PaintShot(Canvas& c);
void PaintBullet(Canvas& c, int colour, int frame);
void PaintStarBullet(Canvas& c, int group, int frame);

// Effects (paint_effects.cpp).
void PaintMagicCircle(Canvas& c, int variant);
void PaintSparkle(Canvas& c, int variant);
void PaintLifeItem(Canvas& c);
void PaintPuff(Canvas& c, int row, int cell);
void PaintRing(Canvas& c, int variant);
void PaintFlare(Canvas& c, int variant);
void PaintBigGlow(Canvas& c, int variant);
void PaintShockwave(Canvas& c, int variant);
void PaintFlame(Canvas& c, int frame);
void PaintAura(Canvas& c);

// People, panels, screens and backgrounds (paint_screens.cpp).
void PaintPortrait(Canvas& c, int person, int expression);
void PaintFace(Canvas& c, int mood);
void PaintWindow(Canvas& c, bool hero);
void PaintGround(Canvas& c);
void PaintMist(Canvas& c);
void PaintPanel(Canvas& c);
void PaintPanelPart(Canvas& c, int index);
void PaintBossBar(Canvas& c, int bar);
void PaintCursor(Canvas& c);
void PaintMenuItem(Canvas& c, int item, bool lit);
void PaintTitle(Canvas& c);
void PaintTitleLine(Canvas& c);
void PaintLogo(Canvas& c);

}  // namespace assetgen
