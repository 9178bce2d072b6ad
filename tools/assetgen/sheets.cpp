// The sprite sheets: each cut of the table gets a picture drawn into its cell.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assetgen.h"
#include "paint.h"
#include "res_table.h"

namespace assetgen {

namespace {

// Which picture a cell of a given sprite index shows.
void PaintCut(Canvas& c, int index) {
  if (index == 19) return PaintDot(c);
  if (index >= 24 && index <= 27) return PaintPlayer(c, index - 24);
  if (index >= 28 && index <= 32) return PaintPlayerEntry(c, index - 28);
  if (index >= 37 && index <= 52) return PaintDrone(c, index - 37);
  if (index >= 53 && index <= 84) return PaintFairy(c, (index - 53) / 4, (index - 53) % 4);
  if (index >= 85 && index <= 100) return PaintMine(c, (index - 85) / 4, (index - 85) % 4);
  if (index >= 101 && index <= 104) return PaintPod(c, (index - 101) / 2, (index - 101) % 2);
  if (index >= 105 && index <= 106) return PaintCapsule(c, index - 105);
  if (index >= 107 && index <= 110) return PaintSaucer(c, index - 107);
  if (index >= 111 && index <= 116) return PaintBeetle(c, (index - 111) / 2, (index - 111) % 2);
  if (index >= 117 && index <= 132) return PaintBoss(c, (index - 117) / 4, (index - 117) % 4);
  if (index == 133) return PaintShot(c);
  if (index >= 134 && index <= 139) return PaintMagicCircle(c, index - 134);
  if (index >= 140 && index <= 143) return PaintPortrait(c, 0, index - 140);
  if (index >= 144 && index <= 148) return PaintFace(c, index - 144);
  if (index >= 152 && index <= 183) return PaintStarBullet(c, (index - 152) / 4, (index - 152) % 4);
  if (index >= 184 && index <= 247) return PaintBullet(c, ((index - 184) / 8) + 1, (index - 184) % 4);
  if (index >= 248 && index <= 311) return PaintBullet(c, ((index - 248) / 8) + 1, (index - 248) % 4);
  if (index >= 376 && index <= 383) return PaintSparkle(c, index - 376);
  if (index == 384) return PaintLifeItem(c);
  if (index >= 386 && index <= 425) return PaintPuff(c, (index - 386) / 10, (index - 386) % 10);
  if (index >= 446 && index <= 453) return PaintRing(c, index - 446);
  if (index >= 454 && index <= 461) return PaintFlare(c, index - 454);
  if (index >= 462 && index <= 469) return PaintBigGlow(c, index - 462);
  if (index >= 470 && index <= 477) return PaintShockwave(c, index - 470);
  if (index >= 478 && index <= 481) return PaintFlame(c, index - 478);
  if (index == 482) return PaintAura(c);
  if (index == 483) return PaintSparkle(c, 8);
  if (index == 484 || index == 485) return PaintWindow(c, index == 485);
  if (index == 486) return PaintGround(c);
  if (index == 503) return PaintMist(c);
  if (index >= 490 && index <= 499) {
    const int i = index - 490;
    return PaintPortrait(c, 1 + i / 4, i % 4);
  }
  if (index == 507) return PaintPanel(c);
  if (index >= 508 && index <= 522) return PaintPanelPart(c, index);
  if (index >= 523 && index <= 530) return PaintBossBar(c, index - 523);
  if (index == 531) return PaintCursor(c);
  if (index >= 532 && index <= 539) return PaintMenuItem(c, (index - 532) / 2, (index - 532) % 2 == 1);
  if (index == 540) return PaintTitle(c);
  if (index == 570) return PaintTitleLine(c);
  PaintDot(c);
}

}  // namespace

Canvas DrawSheet(int sheet_id) {
  const SheetFile& sheet = kSheets[sheet_id];
  Canvas canvas(sheet.width, sheet.height);
  if (sheet_id == kSheetStm0x) {
    PaintLogo(canvas);
    return canvas;
  }
  std::vector<SpriteCut> cuts;
  for (const SpriteCut& c : sprite_cuts())
    if (c.sheet == sheet_id) cuts.push_back(c);
  // Larger cells first, so that a cell lying inside another is drawn over it; a
  // cell that two sprites share is drawn once, for the first of them.
  std::stable_sort(cuts.begin(), cuts.end(),
                   [](const SpriteCut& a, const SpriteCut& b) { return a.w * a.h > b.w * b.h; });
  std::vector<SpriteCut> done;
  for (const SpriteCut& c : cuts) {
    const bool again = std::any_of(done.begin(), done.end(), [&](const SpriteCut& d) {
      return d.x == c.x && d.y == c.y && d.w == c.w && d.h == c.h;
    });
    if (again) continue;
    done.push_back(c);
    canvas.SetCell(c.x, c.y, c.w, c.h);
    canvas.ClearCell();
    PaintCut(canvas, c.index);
  }
  return canvas;
}

}  // namespace assetgen
