// The bosses' names and dialogue lines; "" where a page leaves a line empty.
#pragma once

extern const char* const kBossAName;
// Boss A's intro and defeat pages, three lines each.
extern const char* const kBossAIntro[6][3];
extern const char* const kBossADefeat[6][3];
