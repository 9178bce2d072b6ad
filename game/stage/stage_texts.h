// The stage's texts: the two music captions and the twelve staff-roll lines.
#pragma once

struct StaffText {
  const char* role;    // line 0: the title
  const char* name;    // line 0: the version
  const char* second;  // empty except on lines 5 and 7
};

constexpr int kStaffTextCount = 12;

// Caption 1 (the first stage track) or 2 (the second); "" for any other.
const char* bgm_caption_text(int n);
// Line 0 to 11; nullptr outside.
const StaffText* staff_text(int k);
