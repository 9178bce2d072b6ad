// Stream sounds on the manual output without a sound thread: each pass renders
// 10 ms and runs the refill. Ramp sounds show every frame played: the first
// fill, the data kept ahead, the end in silence, loop jumps, play, stop and
// from-start, the pause, long music with a loop start, keep modes and a refused
// stream buffer.
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_stream_support.h"

namespace {

class StreamRamp : public StreamEngine {};

int64_t Same(int64_t n) { return n; }

TEST_F(StreamRamp, FirstFillThenTheDataAheadStaysBetweenThreeQuartersAndSevenEighths) { CaseFirstFillAndAhead(); }

TEST_F(StreamRamp, PlayStopAndFromStart) { CasePlayStopAndFromStart(); }


// A late pass finds 0.3 s ahead and tops it up to 0.375 s at once; later
// passes keep it topped up there, within 1/512 s, without a frame lost. After
// an underrun (the cursor past W) passes write nothing until the cursor comes
// round to S.
TEST_F(StreamRamp, LatePassTopsUpAndUnderrunWaitsForTheSafePosition) {
  Handle h = LoadRamp(44100 * 10, 2, 44100);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  std::vector<int16_t> out = Render(19845);  // 0.45 s
  for (int n = 0; n < 19845; n += 49) ASSERT_EQ(out[2 * n], n);
  RefillAllStreamSounds();
  // 132300 - 79380 ahead is T = 153/512 s: (192 - 153) x 176400 / 512, in blocks.
  EXPECT_EQ(State(h).writePos, 132300 + 13436);
  ASSERT_TRUE(PlayAndCheck(h, 19845, 44100, Same, [&](int64_t) {
    EXPECT_GE(Ahead(h), 66150 - 4);
    EXPECT_LT(Ahead(h), 66150 + 345);
  }));
  Render((Ahead(h) + 20000) / 4);  // 20000 bytes past W
  const int w = State(h).writePos, s = State(h).safePos;
  EXPECT_EQ(RefillStreamSound(h, 0), -1);
  int passes = 0;
  while (!InStreamWindow(static_cast<int>(Cursor(h, 0)), s, w)) {
    ASSERT_LT(++passes, 40);
    EXPECT_EQ(State(h).writePos, w);
    Pass(h);
  }
  Pass(h);
  EXPECT_NE(State(h).writePos, w);
}

// The first fill holds the whole short sound; the next pass writes the end and
// silence; the stream stops itself once the end has played, at position 0, and
// plays again from the start.
TEST_F(StreamRamp, ShortSoundEndsInSilenceStopsItselfAndPlaysAgain) {
  Handle h = LoadRamp(22050, 2, 44100);  // 0.5 s
  ASSERT_NE(h, -1);
  EXPECT_EQ(Record(h)->writePos, 22050 * 4);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
    ASSERT_TRUE(PlayAndCheck(h, 0, 22050 + 441 * 4, [](int64_t n) { return n < 22050 ? n : 0; }));
    EXPECT_EQ(CheckSoundPlaying(h), 0);
    EXPECT_EQ(Record(h)->active, 0);
    EXPECT_EQ(GetSoundPosition(h), 0);
    EXPECT_EQ(GetSoundTimeMs(h), 0);
  }
}

// An empty stream has played its end when it is written: the first pass stops it.
TEST_F(StreamRamp, EmptyStreamStopsAtTheFirstPass) {
  Handle h = LoadRamp(0, 2, 44100);
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetSoundLengthSamples(h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  Pass(h);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  EXPECT_EQ(GetSoundPosition(h), 0);
}

// A 1-s sound looping from 250 ms: every frame, and the position after every
// pass is the loop start plus the distance played since the jump.
TEST_F(StreamRamp, LoopJumpIsFrameExactAndThePositionFollowsIt) {
  Handle h = LoadRamp(44100, 2, 44100, 0);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Record(h)->streamFlag, 0);
  ASSERT_EQ(SetSoundLoopStartMs(250, h), 0);
  SoundRecord* r = Record(h);
  ASSERT_EQ(r->streamFlag, 1);
  EXPECT_EQ(r->sources[0].type, 0);
  EXPECT_EQ(r->sources[0].loopCount, 255);
  EXPECT_EQ(r->sources[0].loopStart, 11025);
  auto at = [](int64_t n) { return n < 44100 ? n : 11025 + (n - 44100) % (44100 - 11025); };
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 4 * 44100, at, [&](int64_t n) { ASSERT_EQ(GetSoundPosition(h), at(n) * 4) << n; }));
  EXPECT_EQ(CheckSoundPlaying(h), 1);
}

// A loop start 8 bytes before the end: the seek back to it is within 16 bytes
// of the converter's position at the end, yet the two frames sound again after
// the end instead of the buffer's old contents.
TEST_F(StreamRamp, LoopStartJustBeforeTheEndIsPlayed) {
  Handle h = LoadRamp(1000, 2, 44100, 0);
  ASSERT_NE(h, -1);
  ASSERT_EQ(SetSoundLoopStartSample(998, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 1002, [](int64_t n) { return n < 1000 ? n : 998 + (n - 1000); }));
}


// Deactivation pauses the stream: nothing is written or played while paused,
// and the frames go on where they stopped.
TEST_F(StreamRamp, PauseOnDeactivationIsSeamless) {
  Handle h = LoadRamp(44100 * 3, 2, 44100);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 30, Same));
  SetSoundHandlesPaused(1);
  const int w = Record(h)->writePos;
  std::vector<int16_t> quiet;
  for (int i = 0; i < 20; ++i) Pass(h, 441, &quiet);
  EXPECT_EQ(Record(h)->writePos, w);
  EXPECT_EQ(quiet, std::vector<int16_t>(quiet.size(), 0));
  SetSoundHandlesPaused(0);
  ASSERT_TRUE(PlayAndCheck(h, 441 * 30, 44100, Same));
  // Stopped while paused: the end of the pause does not start it again.
  SetSoundHandlesPaused(1);
  ASSERT_EQ(StopSoundHandle(h), 0);
  SetSoundHandlesPaused(0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
}

// Game music: 100 s of WAVE, loaded into memory, given a loop start of 2000 ms,
// played as a loop: it becomes a one-source stream and jumps back to 2 s at
// each end.
TEST_F(StreamRamp, HundredSecondMusicWithALoopStart) {
  const int64_t length = 100 * 44100, loop = 2 * 44100;
  Handle h = LoadRamp(static_cast<int>(length), 2, 44100, 0, "music.wav");
  ASSERT_NE(h, -1);
  ASSERT_EQ(Record(h)->streamFlag, 0);
  ASSERT_EQ(SetSoundVolume255(128, h), 0);
  ASSERT_EQ(SetSoundLoopStartMs(2000, h), 0);
  SoundRecord* r = Record(h);
  ASSERT_EQ(r->streamFlag, 1);
  EXPECT_EQ(r->sourceCount, 1);
  EXPECT_EQ(r->sources[0].type, 0);
  EXPECT_EQ(r->sources[0].loopCount, 255);
  EXPECT_EQ(r->sources[0].loopStart, loop);
  EXPECT_EQ(GetSoundLengthSamples(h), length);
  EXPECT_EQ(r->volume, -299);  // kept over the change
  ASSERT_EQ(SetSoundVolume255(255, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  auto at = [&](int64_t n) { return n < length ? n : loop + (n - length) % (length - loop); };
  ASSERT_TRUE(PlayAndCheck(h, 0, static_cast<int>(2 * length), at));
  EXPECT_EQ(GetSoundPosition(h), at(2 * length) * 4);
}

// Music with a one-second intro and a two-second body looped from 1000 ms,
// played for eight seconds and written to sound-loop.wav in the build folder
// for a person to hear the seamless loop. Every frame is the track's frame at
// the looped position.
TEST_F(StreamRamp, MusicPastItsLoopPointToAFile) {
  constexpr int kRate = 44100;
  std::vector<int16_t> track(kRate * 3 * 2);
  for (int i = 0; i < kRate * 3; ++i) {
    double v;
    if (i < kRate) {
      const double t = static_cast<double>(i) / kRate;
      v = std::sin(2 * M_PI * 440.0 * t) * t * 0.5;
    } else {
      // Whole cycles over the body: its end runs on into its start.
      const double t = static_cast<double>(i - kRate) / kRate;
      const double notes[3] = {220.0, 275.0, 330.0};
      v = 0;
      for (int k = 0; k < 3; ++k) v += std::sin(2 * M_PI * notes[k] * t) * (k == (i / (kRate / 2)) % 3 ? 0.6 : 0.25);
    }
    track[2 * i] = track[2 * i + 1] = static_cast<int16_t>(v * 9000);
  }
  std::vector<uint8_t> pcm(track.size() * 2);
  std::memcpy(pcm.data(), track.data(), pcm.size());
  Handle h = LoadSoundFile(
      WriteFile("music.wav", BuildWav({{"fmt ", FmtBody(1, 2, kRate, 16)}, {"data", pcm}})).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(SetSoundLoopStartMs(1000, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  std::vector<int16_t> out;
  while (out.size() < static_cast<size_t>(kRate * 8 * 2)) Pass(h, 441, &out);
  std::vector<uint8_t> bytes(out.size() * 2);
  std::memcpy(bytes.data(), out.data(), bytes.size());
  std::vector<uint8_t> file = BuildWav({{"fmt ", FmtBody(1, 2, kRate, 16)}, {"data", bytes}});
  std::ofstream(std::string(ZARVO_BINARY_DIR) + "/sound-loop.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  for (size_t n = 0; n < out.size() / 2; ++n) {
    const size_t at = n < 3u * kRate ? n : kRate + (n - 3u * kRate) % (2u * kRate);
    ASSERT_EQ(out[2 * n], track[2 * at]) << n;
    ASSERT_EQ(out[2 * n + 1], track[2 * at + 1]) << n;
  }
}

TEST_F(StreamRamp, KeepModeThreeHoldsItsFile) { CaseKeepModes(); }


// A first fill whose lock fails is done again by the play; a play whose first
// fill fails does not start the stale buffer.
TEST_F(StreamRamp, FailedFirstFillIsDoneAgain) {
  SetDsFault(DsOp::Lock, 1);
  Handle h = LoadRamp(44100, 2, 44100);
  ASSERT_NE(h, -1);
  EXPECT_EQ(State(h).writePos, kStreamNotFilled);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 10, Same));
  SetDsFault(DsOp::Lock, 1);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), -1);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 10, Same));
}

// Two sources play one after the other without a gap; a third of another
// format and a loop point are refused.
TEST_F(StreamRamp, SourcesPlayInTurn) {
  const std::vector<uint8_t> ramp = RampPcm16(30000, 2);
  auto wav = [&](size_t from, size_t to, int rate) {
    return BuildWav({{"fmt ", FmtBody(1, 2, rate, 16)},
                     {"data", std::vector<uint8_t>(ramp.begin() + from * 4, ramp.begin() + to * 4)}});
  };
  const std::vector<uint8_t> a = wav(0, 10000, 44100), b = wav(10000, 30000, 44100), c = wav(0, 100, 22050);
  Handle h = CreateHandle(KindSound, -1);
  SoundLoadSettings s{2, 0, 2, 0};
  ASSERT_EQ(AddStreamSoundMemory(&s, a.data(), static_cast<int>(a.size()), 0, h, 2, -1, 0), 0);
  ASSERT_EQ(AddStreamSoundMemory(&s, b.data(), static_cast<int>(b.size()), 0, h, 2, -1, 0), 0);
  EXPECT_EQ(AddStreamSoundMemory(&s, c.data(), static_cast<int>(c.size()), 0, h, 2, -1, 0), -1);
  EXPECT_EQ(GetSoundLengthSamples(h), 30000);
  EXPECT_EQ(SetSoundLoopStartMs(100, h), 0);
  EXPECT_EQ(Record(h)->sources[0].loopCount, 0);
  EXPECT_TRUE(LinesInOrder(LogLines(), {"フォーマットの違う音声データは同時に使うことは出来ません",
                                        "二つ以上の音声ファイルから作成されたサウンドハンドルにループポイントを指定する事は出来ません"}))
      << Log();
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 30000 + 441 * 4, [](int64_t n) { return n < 30000 ? n : 0; }));
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  DeleteHandle(h);
}

TEST_F(StreamRamp, RefusedStreamBufferEndsTheProgram) {
  const std::string path = WriteFile("s.wav", RampWav(4410, 2, 44100));
  EXPECT_EXIT(
      {
        SetDsFault(DsOp::CreateSoundBuffer, 1);
        SetSoundKeepMode(2);
        LoadSoundFile(path.c_str(), 1, -1);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_TRUE(LinesInOrder(LogLines(), {"ストリーム風サウンドバッファの作成に失敗しました", "Alloc memory dump"})) << Log();
}

}  // namespace
