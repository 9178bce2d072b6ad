// Movie handles on the Theora player: timing on the virtual clock or the sound
// track, stop at the end, looping, pause and resume all, and the fall-back of
// files the player refuses.
#include <gtest/gtest.h>

#include "core/services.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/winproc.h"
#include "platform/os/os.h"
#include "sound/movie_fixture.h"
#include "sound/movie_internal.h"
#include "sound/movie_service.h"
#include "sound/movie_support.h"
#include "sound/movie_theora_internal.h"
#include "sound/sound_hooks.h"
#include "sound/sound_support.h"
#include "sound/theora_encode.h"

namespace {

// Frames handed to the callback, read back from the converted image.
std::vector<int> g_shown;

void RecordFrame(MovieView* movie, int) {
  ConvertTheoraFrame(movie->player, 1, 0, 0);
  g_shown.push_back(FrameShown(movie->currentImage));
}

class MovieHandles : public MovieEngine {
 protected:
  // No sound thread: the tests refill the sound track themselves, so that its
  // position follows the manual output alone.
  void SetUp() override {
    SetSoundThreadDisabled(1);
    ASSERT_NO_FATAL_FAILURE(MovieEngine::SetUp());
    ASSERT_EQ(CheckMovieModuleReady(), 0);
    g_shown.clear();
  }
  void TearDown() override {
    MovieEngine::TearDown();
    SetSoundThreadDisabled(0);
  }
  int Open(const TheoraMovieSpec& spec, const char* name = "movie.ogv") {
    const int h = OpenMovieHandle(nullptr, WriteFile(name, EncodeTheoraMovie(spec)).c_str(), &w_, &h_, 0, 0);
    if (h >= 0) SetMovieFrameCallback(h, RecordFrame, 0);
    return h;
  }
  // Moves the clock to t microseconds after play started and refreshes.
  int ShownAt(int h, uint64_t t) {
    const uint64_t now = GetTimeUs(), target = Record(h)->startTime + t;
    if (target > now) VirtualClockAdvanceUs(target - now);
    RefreshMovieFrame(h, 0);
    return g_shown.back();
  }
  int w_ = 0, h_ = 0;
};

TEST_F(MovieHandles, OpensStoppedWithItsSize) {
  const int h = Open(TheoraMovieSpec{.width = 80, .height = 40, .frames = 10});
  ASSERT_GE(h, 0);
  EXPECT_EQ(w_, 80);
  EXPECT_EQ(h_, 48);  // the coded size
  MovieView* view = GetMovieRecord(h);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->theora, 1);
  EXPECT_EQ(view->currentImage, GetTheoraFrameImage(view->player));
  EXPECT_EQ(Record(h)->stopped, 1);
  EXPECT_EQ(Record(h)->playing, 0);
  EXPECT_EQ(Record(h)->soundHandle, -1);  // no Vorbis stream in the file
  EXPECT_EQ(RefreshMovieFrame(h, 0), 0);   // stopped: the callback still runs
  EXPECT_EQ(g_shown, std::vector<int>{0});
  EXPECT_EQ(GetMovieRecord(h + 1), nullptr);
  EXPECT_EQ(MarkMovieSurfaceLost(h), 0);
  EXPECT_EQ(view->player->surfaceLost.load(), 1);
  EXPECT_EQ(MarkMovieSurfaceLost(-1), -1);
}

// On the virtual clock, each refresh shows the frame that elapsed time asks
// for; without a sound track the movie stops on its last frame.
TEST_F(MovieHandles, PlaysOnTheClockAndStopsOnItsLastFrame) {
  const int h = Open(TheoraMovieSpec{.frames = 40, .fpsNum = 20});
  ASSERT_GE(h, 0);
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  for (uint64_t t = 0; t < 1900000; t += 37000) {
    const int expected = static_cast<int>(t * 20 / 1000000);
    EXPECT_NEAR(ShownAt(h, t), expected, 2) << t;
  }
  EXPECT_EQ(ShownAt(h, 2500000), 39);
  EXPECT_EQ(Record(h)->stopped, 0);
  EXPECT_EQ(ShownAt(h, 2600000), 39);  // the same last frame again: the end
  EXPECT_EQ(Record(h)->stopped, 1);
  EXPECT_EQ(Record(h)->playing, 0);
  VirtualClockAdvanceUs(1000000);
  RefreshMovieFrame(h, 0);
  EXPECT_EQ(g_shown.back(), 39);
}

TEST_F(MovieHandles, LoopingWrapsToFrameZero) {
  const int h = Open(TheoraMovieSpec{.frames = 12, .fpsNum = 12});
  ASSERT_GE(h, 0);
  ASSERT_EQ(PlayMovieHandle(h, 3, 0), 0);
  EXPECT_EQ(ShownAt(h, 950000), 11);
  EXPECT_EQ(ShownAt(h, 1010000), 0);
  EXPECT_EQ(ShownAt(h, 1350000), 4);
  EXPECT_EQ(ShownAt(h, 3000000), 0);
  EXPECT_EQ(Record(h)->stopped, 0);
}

// With a sound track the picture follows the sound and holds the last frame
// while the sound plays on; the movie never stops by itself.
TEST_F(MovieHandles, SoundTrackTimesThePictureAndHoldsTheLastFrame) {
  const int h = Open(TheoraMovieSpec{.frames = 20, .fpsNum = 20, .soundTrack = true, .soundSeconds = 1.5});
  ASSERT_GE(h, 0);
  const int sound = Record(h)->soundHandle;
  ASSERT_GE(sound, 0);
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  for (int i = 0; i < 28; ++i) {
    Render(2205);  // 50 ms at 44100 Hz
    RefillAllStreamSounds();
    RefreshMovieFrame(h, 0);
    const int ms = GetSoundTimeMs(sound);
    const int expected = std::min(19, ms * 20 / 1000);
    EXPECT_NEAR(g_shown.back(), expected, 2) << i;
  }
  EXPECT_EQ(CheckSoundPlaying(sound), 1);
  EXPECT_EQ(std::vector<int>(g_shown.end() - 8, g_shown.end()), std::vector<int>(8, 19));
  EXPECT_EQ(Record(h)->stopped, 0);
}

TEST_F(MovieHandles, ResumeAllRestartsOnlyTheMoviesThatPlayed) {
  const int running = Open(TheoraMovieSpec{.frames = 10}, "a.ogv");
  const int paused = Open(TheoraMovieSpec{.frames = 10}, "b.ogv");
  const int never = Open(TheoraMovieSpec{.frames = 10}, "c.ogv");
  ASSERT_GE(never, 0);
  PlayMovieHandle(running, 3, 0);
  PlayMovieHandle(paused, 3, 0);
  PauseMovieHandle(paused, 0);
  ASSERT_EQ(PauseAllMovies(), 0);
  EXPECT_EQ(Record(running)->stopped, 1);
  EXPECT_EQ(Record(running)->playing, 1);
  ASSERT_EQ(ResumeAllMovies(), 0);
  EXPECT_EQ(Record(running)->stopped, 0);
  EXPECT_EQ(Record(paused)->stopped, 1);
  EXPECT_EQ(Record(never)->stopped, 1);
  EXPECT_EQ(Record(running)->playMode, 3);
}

// Core's activation handler pauses and resumes movies through the registered table.
TEST_F(MovieHandles, DeactivationPausesAndActivationResumesThroughCore) {
  const int h = Open(TheoraMovieSpec{.frames = 10});
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  EXPECT_EQ(Services().movies.PauseAllMovies, &PauseAllMovies);
  HandleActivation(WA_INACTIVE, 0);
  EXPECT_EQ(Record(h)->stopped, 1);
  HandleActivation(WA_ACTIVE, 0);
  EXPECT_EQ(Record(h)->stopped, 0);
}

// The movie's frame kept across a pause: resuming continues from it.
TEST_F(MovieHandles, PauseKeepsThePosition) {
  const int h = Open(TheoraMovieSpec{.frames = 30, .fpsNum = 10});
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  EXPECT_EQ(ShownAt(h, 1250000), 12);
  PauseMovieHandle(h, 0);
  VirtualClockAdvanceUs(5000000);
  RefreshMovieFrame(h, 0);
  EXPECT_EQ(g_shown.back(), 12);
  PlayMovieHandle(h, -1, 0);
  EXPECT_EQ(ShownAt(h, 1550000), 15);
}

// Files the player refuses, or that it cannot time, fail as if no filter graph
// could be made, with the open's log lines.
TEST_F(MovieHandles, RefusedFilesFallBackAndFail) {
  const std::vector<uint8_t> movie = EncodeTheoraMovie(TheoraMovieSpec{.frames = 4});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"text.ogv", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}},
      {"empty.ogv", EncodeTheoraMovie(TheoraMovieSpec{.frames = 0})},
      {"zero-rate.ogv", PatchFirstPage(movie, 22, {0, 0, 0, 0})},
      {"zero-denominator.ogv", PatchFirstPage(movie, 26, {0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenMovieHandle(nullptr, WriteFile(c.name, c.bytes).c_str(), nullptr, nullptr, 0, 0), -1) << c.name;
  }
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, "が開けませんでした"), 4);  // no graph renders them either
  EXPECT_EQ(CountContaining(lines, "ムービーファイルオープン処理時にエラーが発生しました"), 4);
  EXPECT_EQ(GetHandleKindManager(KindMovie)->count, 0);
}

TEST_F(MovieHandles, SettingWordAndLoadSettings) {
  const uint32_t settings[2] = {1, 99};
  const int h = OpenMovieHandle(settings, WriteFile("m.ogv", EncodeTheoraMovie(TheoraMovieSpec{.frames = 3})).c_str(),
                                nullptr, nullptr, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(GetMovieRecord(h)->setting, 1u);
  uint32_t word = 5;
  CopyMovieLoadSettings(&word);
  EXPECT_EQ(word, 0u);
}

// A frame callback may pause or delete its own movie, also when it runs in the
// refresh that a pause makes: one that pauses the movie whenever it shows
// frame 5 or later (so also from that refresh), one that deletes it there.
int g_acted = -1;  // the movie the callbacks act on
bool g_deleteOnNext = false;

void PauseFromFrameFive(MovieView* movie, int keepMark) {
  RecordFrame(movie, 0);
  if (g_shown.back() >= 5) PauseMovieHandle(g_acted, keepMark);
}

void DeleteWhenAsked(MovieView* movie, int) {
  RecordFrame(movie, 0);
  if (g_deleteOnNext) DeleteHandle(g_acted);
}

TEST_F(MovieHandles, CallbackPausesItsOwnMovieAlsoInThePausesRefresh) {
  for (int keepMark : {0, 1}) {
    g_acted = Open(TheoraMovieSpec{.frames = 30, .fpsNum = 10});
    ASSERT_GE(g_acted, 0);
    SetMovieFrameCallback(g_acted, PauseFromFrameFive, keepMark);
    ASSERT_EQ(PlayMovieHandle(g_acted, 1, 0), 0);
    EXPECT_EQ(ShownAt(g_acted, 450000), 4);
    EXPECT_EQ(ShownAt(g_acted, 650000), 6);
    EXPECT_EQ(Record(g_acted)->stopped, 1);
    EXPECT_EQ(Record(g_acted)->playing, keepMark);
    EXPECT_EQ(g_shown.back(), 6);  // the pause's refresh showed it once more
    EXPECT_EQ(DeleteHandle(g_acted), 0);
  }
}

TEST_F(MovieHandles, CallbackDeletesItsOwnMovieInThePausesRefresh) {
  g_acted = Open(TheoraMovieSpec{.frames = 30, .fpsNum = 10});
  const int other = Open(TheoraMovieSpec{.frames = 30, .fpsNum = 10}, "other.ogv");
  ASSERT_GE(other, 0);
  SetMovieFrameCallback(g_acted, DeleteWhenAsked, 0);
  ASSERT_EQ(PlayMovieHandle(g_acted, 1, 0), 0);
  ASSERT_EQ(PlayMovieHandle(other, 1, 0), 0);
  EXPECT_EQ(ShownAt(g_acted, 250000), 2);
  g_deleteOnNext = true;
  EXPECT_EQ(PauseAllMovies(), 0);
  g_deleteOnNext = false;
  EXPECT_EQ(Record(g_acted), nullptr);
  EXPECT_EQ(PauseMovieHandle(g_acted, 0), -1);
  EXPECT_EQ(Record(other)->stopped, 1);  // the walk went on
  EXPECT_EQ(Record(other)->playing, 1);
}

}  // namespace
