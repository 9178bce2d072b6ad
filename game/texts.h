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
