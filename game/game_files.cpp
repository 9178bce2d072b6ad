#include "game_files.h"

#include <unistd.h>

#include <cstdio>

#include "game_files_hooks.h"
#include "game_state.h"
#include "zarvo.h"

namespace {

const char kConfigPath[] = "system/config.hsd";
const char kRecordPath[] = "rec.hsd";
const char kRecordTemp[] = "rec.hsd.tmp";

int write_fault_countdown = 0;
void (*save_step_hook)(int) = nullptr;

void SaveStep(int step) {
  if (save_step_hook) save_step_hook(step);
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

bool WriteAll(std::FILE* f, const uint8_t* data, size_t size) {
  if (write_fault_countdown > 0 && --write_fault_countdown == 0) return false;
  return std::fwrite(data, 1, size, f) == size;
}

size_t ReadUpTo(const char* path, uint8_t* buf, size_t cap, bool* found) {
  std::FILE* f = std::fopen(path, "rb");
  *found = f != nullptr;
  if (!f) return 0;
  const size_t n = std::fread(buf, 1, cap, f);
  std::fclose(f);
  return n;
}

// Button words count from 0; outside 0 to 7 no pad button serves the game button.
int32_t ButtonFromWord(int32_t word) { return word >= 0 && word <= 7 ? word + 1 : 0; }

}  // namespace

void SetGameFileWriteFault(int n) { write_fault_countdown = n > 0 ? n : 0; }
void SetSaveRecordStepHook(void (*hook)(int step)) { save_step_hook = hook; }

void config_defaults(GameConfig* c) {
  c->window_mode = 1;
  c->vsync_wait = 0;
  c->reserved_flag = 1;
  c->colour32 = 1;
  c->scale_index = 0;
  for (int b = 0; b < 5; ++b) c->buttons[b] = b + 1;
}

void parse_config(const uint8_t* data, size_t size, GameConfig* c) {
  config_defaults(c);
  const size_t words = (size < kConfigBytes ? size : kConfigBytes) / 4;
  for (size_t w = 0; w < words && w < 15; ++w) {
    const int32_t v = Le32(data + 4 * w);
    switch (w) {
      case 2: c->window_mode = v == 1; break;
      case 3: c->vsync_wait = v == 1; break;
      case 4: c->reserved_flag = v == 1; break;
      case 5: c->colour32 = v == 1; break;
      case 9: c->scale_index = v; break;
      case 10: case 11: case 12: case 13: case 14: c->buttons[w - 10] = ButtonFromWord(v); break;
      default: break;
    }
  }
}

void encode_default_config(uint8_t out[kConfigBytes]) {
  GameConfig c;
  config_defaults(&c);
  const int32_t words[16] = {65535, 65535, c.window_mode, c.vsync_wait, c.reserved_flag, c.colour32,
                             65535, 65535, 65535, c.scale_index, 0, 1, 2, 3, 4, 65535};
  for (int w = 0; w < 16; ++w) PutLe32(out + 4 * w, words[w]);
}

bool load_config(GameConfig* c) {
  uint8_t buf[kConfigBytes];
  bool found = false;
  const size_t n = ReadUpTo(kConfigPath, buf, sizeof buf, &found);
  if (found) {
    parse_config(buf, n, c);
    return true;
  }
  config_defaults(c);
  std::FILE* f = std::fopen(kConfigPath, "wb");
  if (!f) return false;
  encode_default_config(buf);
  const bool written = WriteAll(f, buf, sizeof buf);
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  std::remove(kConfigPath);
  return false;
}

int32_t parse_record(const uint8_t* data, size_t size) { return size < 8 ? 0 : Le32(data + 4); }

int32_t record_check(int32_t high_score, int32_t salt) {
  // Wraps as the stored files do, without signed overflow.
  const uint32_t sum = static_cast<uint32_t>(high_score) * 1234u + static_cast<uint32_t>(salt);
  return static_cast<int32_t>(sum) % 123456;
}

void encode_record(int32_t high_score, int32_t salt, uint8_t out[kRecordBytes]) {
  PutLe32(out, kRecordMagic);
  PutLe32(out + 4, high_score);
  PutLe32(out + 8, salt);
  PutLe32(out + 12, record_check(high_score, salt));
}

int32_t load_high_score() {
  uint8_t buf[kRecordBytes];
  bool found = false;
  const size_t n = ReadUpTo(kRecordPath, buf, sizeof buf, &found);
  return parse_record(buf, n);
}

bool save_record() {
  SaveStep(kSaveStepOpen);
  std::FILE* f = std::fopen(kRecordTemp, "wb");
  if (!f) return false;
  const int32_t salt = RandomUpTo(30000000) + 30000000;
  uint8_t buf[kRecordBytes];
  encode_record(G().stage.high_score, salt, buf);
  bool ok = true;
  for (int w = 0; ok && w < 4; ++w) {
    SaveStep(kSaveStepWord0 + w);
    ok = WriteAll(f, buf + 4 * w, 4);
  }
  if (ok) SaveStep(kSaveStepFlush);
  ok = ok && std::fflush(f) == 0;
  if (ok) SaveStep(kSaveStepSync);
  ok = ok && fsync(fileno(f)) == 0;
  SaveStep(kSaveStepClose);
  ok = (std::fclose(f) == 0) && ok;
  if (ok) SaveStep(kSaveStepRename);
  ok = ok && std::rename(kRecordTemp, kRecordPath) == 0;
  if (!ok) std::remove(kRecordTemp);
  if (ok) SaveStep(kSaveStepDone);
  return ok;
}
