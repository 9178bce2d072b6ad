// The configuration file "system/config.hsd" and the high-score file "rec.hsd":
// readers over bytes, and their file roads (C stdio, current folder).
#pragma once
#include <cstddef>
#include <cstdint>

struct GameConfig {
  uint8_t window_mode;
  uint8_t vsync_wait;
  uint8_t reserved_flag;
  uint8_t colour32;
  int32_t scale_index;
  int32_t buttons[5];  // attack, slow, bomb, pause, fifth; 1 to 8, 0 for none
};

constexpr size_t kConfigBytes = 64;
constexpr size_t kRecordBytes = 16;
constexpr int32_t kRecordMagic = 10915095;

void config_defaults(GameConfig* c);
// Defaults, then every whole word of the data as the file table reads it.
void parse_config(const uint8_t* data, size_t size, GameConfig* c);
// The sixteen words of the defaults.
void encode_default_config(uint8_t out[kConfigBytes]);
// Reads "system/config.hsd", or writes it with the defaults when missing.
// False when the missing file could not be written (the partial file is removed).
bool load_config(GameConfig* c);

// Word 1 of the data; 0 for data shorter than 8 bytes.
int32_t parse_record(const uint8_t* data, size_t size);
// The check word of a score and salt.
int32_t record_check(int32_t high_score, int32_t salt);
void encode_record(int32_t high_score, int32_t salt, uint8_t out[kRecordBytes]);
// The high score from "rec.hsd"; 0 without the file.
int32_t load_high_score();
// Writes "rec.hsd" from the stage's high score through a temporary file; the
// old file stays when any step fails, and the result is then false.
bool save_record();
