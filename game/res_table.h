// The game's resources as data: the sprite sheets, every sprite's cell in its
// sheet with its animation, the sound-effect files and the music slots. Shared by
// the game's load routines and by tools/assetgen, which draws the sheets to fit;
// nothing here calls the engine.
#pragma once
#include <cstdint>
#include <span>

// Which routine loads a sheet (and makes its cuts).
enum class SheetSet : uint8_t { AllRes, Stage, Boot, Title };

struct SheetFile {
  int16_t entry;       // sprite entry that holds the whole sheet
  const char* file;    // path under the data folder
  const char* tag;     // quit tag when the sheet cannot be loaded
  int16_t width, height;
  SheetSet set;
};

// Sheets in load order within each set.
enum SheetId : uint8_t {
  kSheetEn1,
  kSheetEn2,
  kSheetEt1,
  kSheetFc1,
  kSheetEx1,
  kSheetSk1,
  kSheetSk2,
  kSheetSelMya,
  kSheetStg1a,
  kSheetStg1b,
  kSheetStm0x,
  kSheetStm1x,
  kSheetCount
};
extern const SheetFile kSheets[kSheetCount];

// One sprite cut from a sheet. A still cut has animated 0, frames 0 and next 0.
struct SpriteCut {
  int16_t index;   // sprite entry
  uint8_t sheet;   // SheetId
  int16_t x, y, w, h;
  uint8_t animated;
  int16_t frames;  // the cell shows for frames + 1 draws
  int16_t next;    // the following cell
};
// Every cut, grouped by sheet in load order; within a sheet in the order the
// loader cuts them (index order, except the title screen's own order).
std::span<const SpriteCut> sprite_cuts();

struct SoundFile {
  int16_t slot;
  const char* file;
};
constexpr int kSoundFileCount = 30;
extern const SoundFile kSoundFiles[kSoundFileCount];

// The five music slots in slot order.
enum BgmId : uint8_t { bgm_n1s1, bgm_n1b1, bgm_n1s2, bgm_n1b2, bgm_n1b3, kBgmCount };
struct BgmFile {
  const char* file;
  int32_t loop_ms;
};
extern const BgmFile kBgmFiles[kBgmCount];
// The title music goes into bgm_n1s1 with no loop point.
constexpr const char* kTitleMusicFile = "bgm/op1.mp3";
constexpr int kSampleRate = 44100;
// Sample where a loop point in milliseconds lands, truncated as the engine does.
constexpr int64_t loop_sample(int32_t ms) { return int64_t{kSampleRate} * ms / 1000; }
