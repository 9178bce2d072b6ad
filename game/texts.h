// The texts the player sees, in one table. They are code-page-932 bytes, and
// their byte lengths are behaviour (the caption's x, work_value).
#pragma once

extern const char kTextWindowTitle[];

// Title screen.
extern const char kTextPressAnyKey[];
// Help line of each menu item, 1 to 4 (index 0 unused).
extern const char* const kTextTitleHelp[5];

// Pause menu.
extern const char kTextPauseTitle[];
extern const char kTextPauseResume[];
extern const char kTextPauseToTitle[];
extern const char kTextPauseConfirm[];

// High-score screen.
extern const char kTextHiscoreTitle[];
extern const char kTextHiscoreValue[];  // format with the high score
extern const char kTextHiscoreBack[];

// Frame notices.
extern const char kTextFps[];  // format with the frame rate
extern const char kTextRecordInvalid[];

// The one line on standard error of a start that ends for a file the player
// must mend (ASCII: the same bytes in any terminal).
extern const char kTextNoConfigFile[];
extern const char kTextBadWindowScale[];  // format with the scale word
extern const char kTextNoPicture[];       // format with the picture's file name

// Music captions by track (the BgmId order: n1s1, n1b1, n1s2, n1b2, n1b3).
extern const char* const kTextBgmCaption[5];

// One line of the staff roll.
struct StaffText {
  const char* role;    // line 0: the title
  const char* name;    // line 0: the version
  const char* second;  // "" except on lines 5 and 7
};
constexpr int kStaffTextCount = 12;
extern const StaffText kTextStaff[kStaffTextCount];

// The bosses' names and dialogue pages, three lines per page, "" where a page
// leaves a line empty.
extern const char* const kBossAName;
extern const char* const kBossBName;
extern const char* const kBossCName;
extern const char* const kBossDName;
extern const char* const kBossEName;
extern const char* const kBossAIntro[6][3];
extern const char* const kBossADefeat[6][3];
extern const char* const kBossBIntro[3][3];
extern const char* const kBossBDefeat[9][3];
extern const char* const kBossCIntro[8][3];
extern const char* const kBossCDefeat[4][3];
extern const char* const kBossDIntro[8][3];
extern const char* const kBossDDefeat[6][3];
extern const char* const kBossEIntro[7][3];
extern const char* const kBossEDefeat[12][3];
