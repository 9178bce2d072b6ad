// Movies through a media graph: a raw AVI rendered into the movie renderer,
// frames handed to the callback, looping by seeking, the temporary copy of a
// file inside an archive, the open's failures, and frame callbacks (and the
// message pump under them) that pause, stop, seek or delete movies.
#include <gtest/gtest.h>
#include <dirent.h>

#include "core/archivefile.h"
#include "core/services.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/archive_support.h"
#include "core/window.h"
#include "d3d9/display_fake_support.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/dsound/dsound_hooks.h"
#include "platform/dshow/avi_writer.h"
#include "sound/movie_fixture.h"
#include "sound/movie_internal.h"
#include "sound/movie_renderer.h"
#include "sound/movie_service.h"
#include "sound/sound_support.h"
#include "sound/theora_encode.h"
#include "wait_support.h"

namespace {

std::vector<int> g_frames;  // the first byte of each frame handed over (its number)

void KeepFrame(MovieView* view, int) {
  const BaseImage* img = view->currentImage;
  g_frames.push_back(img->pixels[0]);
}

// Frame i: every pixel (i, 255 - i, 40 + i), bottom-up RGB24 rows, the top row red.
AviVideo Clip(int frames, int w = 5, int h = 4) {
  AviVideo v;
  v.bitCount = 24;
  v.width = w;
  v.height = h;
  v.rate = 30;
  const int pitch = (w * 3 + 3) & ~3;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> f(static_cast<size_t>(pitch * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &f[static_cast<size_t>(y * pitch + x * 3)];
        p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(255 - i), p[2] = static_cast<uint8_t>(40 + i);
        if (y == h - 1) p[0] = static_cast<uint8_t>(i), p[1] = 0, p[2] = 255;  // the top row, stored last
      }
    v.frames.push_back(f);
  }
  return v;
}

class DshowMovies : public MovieEngine {
 protected:
  void SetUp() override {
    MovieEngine::SetUp();
    g_frames.clear();
  }
  void TearDown() override {
    SetMovieCopyWriteLimitForTest(-1);
    MovieEngine::TearDown();
  }
  // Refreshes until the callback has seen n frames.
  void PlayUntil(int h, size_t n) {
    WaitUntil("movie frames", [&] { return g_frames.size() >= n; }, [&] { RefreshMovieFrame(h, 0); });
  }
  int TempFiles() const {
    int n = 0;
    if (DIR* d = opendir(folder_.c_str())) {
      while (dirent* e = readdir(d)) n += std::strncmp(e->d_name, "tmp", 3) == 0;
      closedir(d);
    }
    return n;
  }
};

TEST_F(DshowMovies, RawAviPlaysItsFramesTopDownAndLoops) {
  const AviVideo clip = Clip(6);
  int w = 0, hgt = 0;
  const int h = OpenMovieHandle(nullptr, WriteFile("clip.avi", AviWriter::Write(&clip, nullptr)).c_str(), &w, &hgt, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(hgt, 4);
  MovieRecord* m = Record(h);
  EXPECT_EQ(m->view.theora, 0);
  EXPECT_EQ(m->view.currentImage, &m->frameImage);
  EXPECT_EQ(m->duration, 6 * UNITS / 30);
  EXPECT_EQ(m->tempCopy, 0);
  ASSERT_EQ(SetMovieFrameCallback(h, KeepFrame, 0), 0);
  ASSERT_EQ(PlayMovieHandle(h, 3, 0), 0);
  // Until it has wrapped: a frame number lower than the one before.
  WaitUntil("the movie to loop", [&] {
    for (size_t i = 1; i < g_frames.size(); ++i)
      if (g_frames[i] < g_frames[i - 1]) return true;
    return false;
  }, [&] { RefreshMovieFrame(h, 0); });
  const BaseImage& img = m->frameImage;
  EXPECT_EQ(m->frameBorrowed, 1);
  EXPECT_EQ(img.width, 5);
  EXPECT_EQ(img.pitch, 16);
  // Top-down: the file's last row (red) comes first.
  m->renderer->LockFrame();
  EXPECT_EQ(img.pixels[1], 0);
  EXPECT_EQ(img.pixels[2], 255);
  EXPECT_EQ(img.pixels[16 + 2], 40 + img.pixels[16]);
  // For a person to look at.
  WritePngFile(std::string(ZARVO_BINARY_DIR) + "/movie_avi_frame.png", img.width, img.height, 3, [&](int x, int y) {
    const uint8_t* p = img.pixels + y * img.pitch + x * 3;
    return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
  });
  m->renderer->UnlockFrame();
  EXPECT_EQ(PauseMovieHandle(h, 0), 0);
  EXPECT_EQ(m->stopped, 1);
  EXPECT_EQ(DeleteHandle(h), 0);  // joins the graph's threads
}

TEST_F(DshowMovies, ZeroDurationGivesOneSixtiethOfASecond) {
  AviVideo clip = Clip(2);
  clip.lengthOverride = 0;
  const int h = OpenMovieHandle(nullptr, WriteFile("zero.avi", AviWriter::Write(&clip, nullptr)).c_str(), nullptr,
                                nullptr, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Record(h)->duration, 166666);
}

TEST_F(DshowMovies, PcmTrackPlaysThroughTheMixerAtTheVolumeAndBalanceSet) {
  ASSERT_STREQ(GetDsOutputName(), "manual");  // the engine's device
  const AviVideo clip = Clip(15);  // half a second
  AviAudio a;
  a.rate = 22050;
  for (int i = 0; i < 15; ++i) {
    std::vector<uint8_t> chunk(735 * 2);
    for (size_t k = 0; k < chunk.size(); k += 2) chunk[k] = 0x40, chunk[k + 1] = 0x1F;  // 8000
    a.chunks.push_back(chunk);
  }
  const int h = OpenMovieHandle(nullptr, WriteFile("sound.avi", AviWriter::Write(&clip, &a)).c_str(), nullptr,
                                nullptr, 0, 0);
  ASSERT_GE(h, 0);
  MovieRecord* m = Record(h);
  ASSERT_EQ(m->audio->put_Volume(-600), S_OK);
  ASSERT_EQ(m->audio->put_Balance(-2000), S_OK);  // the right channel 20 dB down
  int32_t v = 0;
  EXPECT_EQ(m->audio->get_Volume(&v), S_OK);
  EXPECT_EQ(v, -600);
  const WAVEFORMATEX mix = GetDsMixFormat();
  ASSERT_EQ(mix.nChannels, 2);
  ASSERT_EQ(mix.wBitsPerSample, 16);
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  std::vector<int16_t> capture;
  size_t loud = 0;
  WaitUntil("the track in the capture", [&] { return loud >= 22050 / 2; }, [&] {
    for (int16_t s : Render(512)) {
      capture.push_back(s);
      loud += s != 0;
    }
    RefreshMovieFrame(h, 0);
  });
  // 8000 at -6 dB (the mixer's gain of 10^(-600/2000)) on the left, 20 dB less on the right.
  int16_t left = 0, right = 0;
  for (size_t i = 0; i + 1 < capture.size(); i += 2) {
    left = std::max(left, capture[i]);
    right = std::max(right, capture[i + 1]);
  }
  EXPECT_NEAR(left, 8000 * std::pow(10.0, -0.3), 3);
  EXPECT_NEAR(right, 8000 * std::pow(10.0, -1.3), 3);
  EXPECT_EQ(*std::min_element(capture.begin(), capture.end()), 0);
  EXPECT_EQ(DeleteHandle(h), 0);
}

TEST_F(DshowMovies, PausedSoundStandsStillAndResumesWithNothingLost) {
  const AviVideo clip = Clip(15);
  AviAudio a;
  a.rate = 22050;
  for (int i = 0; i < 15; ++i) {
    std::vector<uint8_t> chunk(735 * 2);
    for (size_t k = 0; k < chunk.size(); k += 2) chunk[k] = 0x40, chunk[k + 1] = 0x1F;
    a.chunks.push_back(chunk);
  }
  const int h = OpenMovieHandle(nullptr, WriteFile("pause.avi", AviWriter::Write(&clip, &a)).c_str(), nullptr,
                                nullptr, 0, 0);
  ASSERT_GE(h, 0);
  MovieRecord* m = Record(h);
  const WAVEFORMATEX mix = GetDsMixFormat();
  ASSERT_EQ(mix.nChannels, 2);
  size_t loud = 0;
  // The output at about real speed, as the renderer follows the play cursor
  // in real time.
  auto step = [&] {
    const std::vector<int16_t> got = Render(441);
    for (size_t i = 0; i < got.size(); i += 2) loud += got[i] != 0;
    const timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  };
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  WaitUntil("some sound", [&] { return loud >= mix.nSamplesPerSec / 10; }, step);
  ASSERT_EQ(PauseMovieHandle(h, 0), 0);
  const size_t before = loud;
  for (int i = 0; i < 8; ++i) step();
  EXPECT_LE(loud - before, 441u);  // what the mixer held when it stopped, at most
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  // Half a second of sound at the mixer's rate, once: nothing lost, nothing repeated.
  const double whole = mix.nSamplesPerSec * 0.5;
  WaitUntil("the whole track", [&] { return loud >= whole - 500; }, [&] {
    step();
    RefreshMovieFrame(h, 0);
  });
  for (int i = 0; i < 60; ++i) step();
  EXPECT_NEAR(static_cast<double>(loud), whole, 500.0);
  (void)m;
  EXPECT_EQ(DeleteHandle(h), 0);
}

// Two seconds at 15 frames a second, 161 x 121: frame i has blue i, green
// across and red down; 16-bit mono PCM at 22,050 Hz, one chunk a frame, the
// source sample k holding 1000 + k / 2, so that the track is twice as long as
// the audio renderer's one-second buffer.
std::vector<uint8_t> LongSoundClip() {
  AviVideo v;
  v.width = 161;
  v.height = 121;
  v.rate = 15;
  const int pitch = (v.width * 3 + 3) & ~3;
  AviAudio a;
  a.rate = 22050;
  for (int i = 0; i < 30; ++i) {
    std::vector<uint8_t> f(static_cast<size_t>(pitch * v.height), 0);
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        uint8_t* p = &f[static_cast<size_t>(y * pitch + x * 3)];
        p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(x * 255 / 160), p[2] = static_cast<uint8_t>(y * 2);
      }
    v.frames.push_back(f);
    std::vector<uint8_t> chunk;
    for (int k = i * 1470; k < (i + 1) * 1470; ++k) {
      const int s = 1000 + k / 2;
      chunk.push_back(static_cast<uint8_t>(s)), chunk.push_back(static_cast<uint8_t>(s >> 8));
    }
    a.chunks.push_back(chunk);
  }
  return AviWriter::Write(&v, &a);
}

class LongSound : public DshowMovies {
 protected:
  // Opens and plays the clip with the output stalled (nothing rendered), until
  // the sound buffer holds its second and the sound's delivery waits for room.
  int PlayUntilTheBufferIsFull() {
    const int h = OpenMovieHandle(nullptr, WriteFile("long.avi", LongSoundClip()).c_str(), nullptr, nullptr, 0, 0);
    EXPECT_GE(h, 0);
    if (h < 0) return h;
    IMediaSeeking* audio = nullptr;
    EXPECT_EQ(Record(h)->audio->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&audio)), S_OK);
    EXPECT_EQ(SetMovieFrameCallback(h, KeepFrame, 0), 0);
    EXPECT_EQ(PlayMovieHandle(h, 1, 0), 0);
    // The buffer's second of sound rendered, and the next sound chunk finds no
    // room; the video, delivered apart, goes on past frame 15.
    WaitUntil("a full sound buffer", [&] {
      REFERENCE_TIME end = 0;
      audio->GetCurrentPosition(&end);
      return end >= UNITS && !g_frames.empty() && g_frames.back() >= 15;
    }, [&] { RefreshMovieFrame(h, 0); });
    audio->Release();
    // Time for the streaming thread to reach its wait; what follows must hold
    // wherever it is.
    const timespec settle{0, 100000000};
    nanosleep(&settle, nullptr);
    return h;
  }
};

TEST_F(LongSound, DeletingAMovieWhoseSoundWaitsForRoomJoinsItsThreads) {
  const int h = PlayUntilTheBufferIsFull();
  ASSERT_GE(h, 0);
  HangGuard guard("deleting a movie whose sound waits for room");
  EXPECT_EQ(DeleteHandle(h), 0);
}

TEST_F(LongSound, PauseWhileTheSoundWaitsForRoomLosesAndRepeatsNothing) {
  const int h = PlayUntilTheBufferIsFull();
  ASSERT_GE(h, 0);
  {
    HangGuard guard("pausing a movie whose sound waits for room");
    ASSERT_EQ(PauseMovieHandle(h, 0), 0);
  }
  std::vector<int16_t> heard;  // the left channel's samples with sound
  auto step = [&](int frames) {
    const std::vector<int16_t> got = Render(frames);
    for (size_t i = 0; i < got.size(); i += 2)
      if (got[i] != 0) heard.push_back(got[i]);
  };
  step(4410);  // paused: at most what the mixer held when it stopped
  EXPECT_LE(heard.size(), 441u);
  ASSERT_EQ(PlayMovieHandle(h, 1, 0), 0);
  // The rest at about real speed, as the renderer follows the play cursor in real time.
  WaitUntil("the track's last sample", [&] { return !heard.empty() && heard.back() >= 1000 + 44099 / 2; }, [&] {
    step(441);
    RefreshMovieFrame(h, 0);
    const timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  });
  // The ramp from its first sample to its last: nothing repeated (never down),
  // nothing lost (never up by more than a step of the resampled ramp).
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 1000);
  size_t down = 0, skips = 0;
  for (size_t i = 1; i < heard.size(); ++i) {
    down += heard[i] < heard[i - 1];
    skips += heard[i] > heard[i - 1] + 1;
  }
  EXPECT_EQ(down, 0u);
  EXPECT_EQ(skips, 0u);
  HangGuard guard("deleting the movie");
  EXPECT_EQ(DeleteHandle(h), 0);
}

TEST_F(DshowMovies, AviFromAnotherWriterShowsItsPicture) {
  const std::string path = std::string(ZARVO_FIXTURES) + "/movies/bars-bgr24-pcm.avi";
  int w = 0, hgt = 0;
  const int h = OpenMovieHandle(nullptr, path.c_str(), &w, &hgt, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(hgt, 24);
  MovieRecord* m = Record(h);
  EXPECT_EQ(m->duration, 6 * UNITS / 10);
  SetMovieFrameCallback(h, KeepFrame, 0);
  PlayMovieHandle(h, 1, 0);
  PlayUntil(h, 1);
  m->renderer->LockFrame();
  const BaseImage& img = m->frameImage;
  ASSERT_EQ(img.pitch, 96);
  const uint8_t* band = img.pixels;                   // row 0: red
  const uint8_t* body = img.pixels + 12 * img.pitch;  // 0x3060C0 as B, G, R
  EXPECT_NEAR(band[2], 255, 4);
  EXPECT_NEAR(band[0], 0, 4);
  EXPECT_NEAR(body[0], 0xC0, 4);
  EXPECT_NEAR(body[1], 0x60, 4);
  EXPECT_NEAR(body[2], 0x30, 4);
  WritePngFile(std::string(ZARVO_BINARY_DIR) + "/movie_bars_frame.png", img.width, img.height, 3, [&](int x, int y) {
    const uint8_t* p = img.pixels + y * img.pitch + x * 3;
    return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
  });
  m->renderer->UnlockFrame();
  // It runs to its end and stops there.
  WaitUntil("the movie's end", [&] { return m->stopped == 1; }, [&] {
    Render(256);
    RefreshMovieFrame(h, 0);
  });
  EXPECT_EQ(m->playing, 0);
  EXPECT_EQ(DeleteHandle(h), 0);
}

class ArchivedMovie : public DshowMovies {
 protected:
  void SetUp() override {
    DshowMovies::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    oldTmp_ = tmp ? tmp : "";
    setenv("TMPDIR", folder_.c_str(), 1);  // the temporary copy lands here
    const AviVideo clip = Clip(3);
    zvapack::Node tree = archtest::Folder("", {archtest::File("clip.avi", AviWriter::Write(&clip, nullptr))});
    WriteFile("mov.hsd", archtest::Build(tree, archtest::Version(5)));
    SetArchiveExtension("hsd");
    SetUseArchive(1);
    path_ = folder_ + "/mov/clip.avi";
  }
  void TearDown() override {
    setenv("TMPDIR", oldTmp_.c_str(), 1);
    SetArchiveExtension(nullptr);
    DshowMovies::TearDown();
  }
  std::string oldTmp_, path_;
};

TEST_F(ArchivedMovie, OpensThroughATemporaryCopyThatGoesWithTheMovie) {
  const int h = OpenMovieHandle(nullptr, path_.c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Record(h)->tempCopy, 1);
  EXPECT_EQ(TempFiles(), 1);
  SetMovieFrameCallback(h, KeepFrame, 0);
  PlayMovieHandle(h, 1, 0);
  PlayUntil(h, 1);
  EXPECT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(ArchivedMovie, ShortWriteFailsTheOpenWithItsMessageAndLeavesNoCopy) {
  SetMovieCopyWriteLimitForTest(100);
  EXPECT_EQ(OpenMovieHandle(nullptr, path_.c_str(), nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(TempFiles(), 0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(LinesInOrder(lines, {"ファイル:" + path_ + " が開けませんでした", "ムービーファイルオープン処理時にエラーが発生しました"}));
  EXPECT_EQ(GetHandleKindManager(KindMovie)->count, 0);
}

// ---- frame callbacks that act on movies ----

enum class Act { kPauseOwn, kStopOwn, kSeekOwn, kDeleteOwn, kPauseAll, kDeleteOther };

struct ActCase {
  const char* name;
  Act act;
};

struct Acting {
  Act act = Act::kPauseOwn;
  int own = -1, other = -1;
  int result = 1;           // what the act returned
  std::vector<int> frames;  // the frame number of each call
};
Acting g_acting;
constexpr REFERENCE_TIME kSeekTo = 10 * UNITS;  // frame 150

// Sleeps past two frame intervals of a 15 frames-a-second movie, so that the
// streaming thread renders the next frame meanwhile; then acts.
void TakeLongAndAct() {
  SleepRealMs(150);
  Acting& a = g_acting;
  MovieRecord* m = GetMovieRecordFull(a.own);
  REFERENCE_TIME to = kSeekTo;
  switch (a.act) {
    case Act::kPauseOwn:
      a.result = PauseMovieHandle(a.own, 0);
      break;
    case Act::kStopOwn:
      a.result = m->control->Stop();
      break;
    case Act::kSeekOwn:
      a.result = m->seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
      break;
    case Act::kDeleteOwn:
      a.result = DeleteHandle(a.own);
      break;
    case Act::kPauseAll:
      a.result = PauseAllMovies();
      break;
    case Act::kDeleteOther:
      a.result = DeleteHandle(a.other);
      break;
  }
}

void SlowActingCallback(MovieView* view, int) {
  g_acting.frames.push_back(view->currentImage->pixels[0]);
  if (g_acting.frames.size() == 1) TakeLongAndAct();
}

// 200 frames at 15 frames a second: long enough to play on through the
// slowest of the cases.
std::vector<uint8_t> FifteenFps() {
  AviVideo clip = Clip(200);
  clip.rate = 15;
  return AviWriter::Write(&clip, nullptr);
}

// On the real clock: the movies play while the callback sleeps.
class CallbackActs : public DshowMovies, public ::testing::WithParamInterface<ActCase> {
 protected:
  void SetUp() override {
    DshowMovies::SetUp();
    SetClockMode(ClockMode::Real);
  }
  void TearDown() override {
    DshowMovies::TearDown();
    SetClockMode(ClockMode::Virtual);
  }
};

TEST_P(CallbackActs, OnItsOwnMovieOrAnotherAndEveryMoviePlaysOn) {
  Acting& a = g_acting;
  a = Acting{};
  a.act = GetParam().act;
  a.own = OpenMovieHandle(nullptr, WriteFile("own.avi", FifteenFps()).c_str(), nullptr, nullptr, 0, 0);
  a.other = OpenMovieHandle(nullptr, WriteFile("other.avi", FifteenFps()).c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(a.own, 0);
  ASSERT_GE(a.other, 0);
  ASSERT_EQ(SetMovieFrameCallback(a.own, SlowActingCallback, 0), 0);
  ASSERT_EQ(SetMovieFrameCallback(a.other, KeepFrame, 0), 0);
  ASSERT_EQ(PlayMovieHandle(a.other, 1, 0), 0);
  ASSERT_EQ(PlayMovieHandle(a.own, 1, 0), 0);
  auto refresh = [&] {
    RefreshMovieFrame(a.own, 0);
    RefreshMovieFrame(a.other, 0);
  };
  {
    HangGuard guard("a frame callback that acts on a movie");
    WaitUntil("the callback's act", [&] { return a.result != 1; }, refresh);
  }
  // Past the waits' own bound, so that a wait that gives up says what it awaited.
  HangGuard guard("the movies after the act", 2 * kWaitBoundMs);
  MovieRecord* own = Record(a.own);
  MovieRecord* other = Record(a.other);
  switch (a.act) {
    case Act::kPauseOwn:
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(own->stopped, 1);
      EXPECT_EQ(own->playing, 0);
      ASSERT_EQ(PlayMovieHandle(a.own, 1, 0), 0);
      break;
    case Act::kStopOwn: {
      EXPECT_EQ(a.result, S_OK);
      FILTER_STATE state = State_Running;
      EXPECT_EQ(own->control->GetState(0, &state), S_OK);
      EXPECT_EQ(state, State_Stopped);
      ASSERT_EQ(own->control->Run(), S_OK);
      break;
    }
    case Act::kSeekOwn: {
      EXPECT_EQ(a.result, S_OK);
      REFERENCE_TIME now = 0;
      EXPECT_EQ(own->seeking->GetCurrentPosition(&now), S_OK);
      EXPECT_GE(now, kSeekTo);
      // Frame 150 or later next, after at most the one rendered while the
      // callback slept.
      WaitUntil("a frame after the seek", [&] { return a.frames.back() >= 150; }, refresh);
      EXPECT_LE(a.frames.size(), 3u);
      break;
    }
    case Act::kDeleteOwn:
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(own, nullptr);
      EXPECT_EQ(RefreshMovieFrame(a.own, 0), -1);
      break;
    case Act::kPauseAll:
      EXPECT_EQ(a.result, 0);
      for (MovieRecord* m : {own, other}) {
        EXPECT_EQ(m->stopped, 1);
        EXPECT_EQ(m->playing, 1);  // kept for the resumption
      }
      ASSERT_EQ(ResumeAllMovies(), 0);
      break;
    case Act::kDeleteOther:
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(other, nullptr);
      break;
  }
  // Whatever is left plays on to frames not yet handed over.
  const size_t ownSeen = a.frames.size(), otherSeen = g_frames.size();
  if (Record(a.own))
    WaitUntil("more frames of the acting movie", [&] { return a.frames.size() > ownSeen + 1; }, refresh);
  if (Record(a.other))
    WaitUntil("more frames of the other movie", [&] { return g_frames.size() > otherSeen + 1; }, refresh);
  for (int h : {a.own, a.other}) {
    if (Record(h)) {
      EXPECT_EQ(DeleteHandle(h), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Acts, CallbackActs,
                         ::testing::Values(ActCase{"PausesItsOwnMovie", Act::kPauseOwn},
                                           ActCase{"StopsItsOwnGraph", Act::kStopOwn},
                                           ActCase{"SeeksItsOwnMovie", Act::kSeekOwn},
                                           ActCase{"DeletesItsOwnMovie", Act::kDeleteOwn},
                                           ActCase{"PausesAllMovies", Act::kPauseAll},
                                           ActCase{"DeletesAnotherMovie", Act::kDeleteOther}),
                         [](const ::testing::TestParamInfo<ActCase>& info) { return std::string(info.param.name); });

// ---- a movie graph on the display device ----

// The texture slot for a frame's transfer comes only at the second asking:
// the first takes two frame intervals and more, and meanwhile the window is
// deactivated, which the transfer's message pump applies (pausing every movie).
class SlowSlotDevice : public RecordingDisplayDevice {
 public:
  int AcquirePieceMemTexture(OriginalImagePiece* piece, int allowLoading, OriginalImage* image) override {
    if (deactivateOnNextSlot) {
      deactivateOnNextSlot = false;
      PostMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
      VirtualClockAdvanceUs(150000);
      SleepRealMs(150);
      return -1;
    }
    return RecordingDisplayDevice::AcquirePieceMemTexture(piece, allowLoading, image);
  }
  bool deactivateOnNextSlot = false;
};

using MovieGraphOnDevice = ScreenFixture;

TEST_F(MovieGraphOnDevice, DeactivationWhileAFrameWaitsForATextureSlotPausesTheMovie) {
  SlowSlotDevice device;
  device.Install();
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 1);
  ASSERT_TRUE(WriteBytesFile(Path("movie.avi"), FifteenFps()));
  const int graph = LoadGraphFromFile(Path("movie.avi").c_str(), 0);
  ASSERT_NE(graph, -1);
  const int movie = GetGraphRecord(graph, 0)->movieHandle;
  ASSERT_GE(movie, 0);
  ASSERT_EQ(PlayMovieHandle(movie, 1, 0), 0);
  device.Clear();
  device.deactivateOnNextSlot = true;
  {
    HangGuard guard("a frame transfer whose message pump pauses the movie");
    WaitUntil("the frame's transfer", [&] { return !device.Find("TransferImageToD3D9Texture").empty(); },
              [&] {
                VirtualClockAdvanceUs(1000);
                BlitGraph(0, 0, graph, 0);
              });
  }
  EXPECT_FALSE(device.deactivateOnNextSlot);
  EXPECT_EQ(IsWindowActive(), 0);
  const MovieRecord* m = GetMovieRecordFull(movie);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stopped, 1);
  EXPECT_EQ(m->playing, 1);  // kept for the resumption
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(m->stopped, 0);
}

}  // namespace
