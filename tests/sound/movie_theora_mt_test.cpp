// The Theora player with its decode thread, on movies made by the encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/os/os.h"
#include "sound/movie_support.h"
#include "sound/movie_theora_internal.h"
#include "sound/theora_encode.h"
#include "wait_support.h"

namespace {

// A movie in memory and a player on it.
class Movie {
 public:
  explicit Movie(std::vector<uint8_t> bytes, int slots = 10) : bytes_(std::move(bytes)) {
    BuildYuvToRgbTables();
    stream_ = OpenMemStream(bytes_.data(), bytes_.size());
    player_ = OpenTheoraPlayer(MemoryFileFuncs(), reinterpret_cast<FileHandle>(stream_), slots, 0);
  }
  explicit Movie(const TheoraMovieSpec& spec, int slots = 10) : Movie(EncodeTheoraMovie(spec), slots) {}
  ~Movie() {
    Close();
    CloseMemStream(stream_);
  }
  void Close() {
    CloseTheoraPlayer(player_);
    player_ = nullptr;
  }
  TheoraPlayer* operator->() const { return player_; }
  TheoraPlayer* get() const { return player_; }
  // Converts the current frame and returns the frame number the image shows.
  int Shown() {
    ConvertTheoraFrame(player_, 1, 0, 0);
    return FrameShown(GetTheoraFrameImage(player_));
  }
  // Waits until the stock holds frames c .. c + N - 1 and the thread rests.
  void WaitStockFull() {
    WaitUntil("a full stock", [&] {
      if (player_->state.load() != kTheoraStockFull) return false;
      for (int i = 0; i < player_->slotCount; ++i)
        if (!player_->slots[i].used.load()) return false;
      return true;
    });
  }

 private:
  std::vector<uint8_t> bytes_;
  MemStream* stream_ = nullptr;
  TheoraPlayer* player_ = nullptr;
};

TEST(TheoraPlayer, RefusesWhatIsNoTheoraFile) {
  const std::vector<uint8_t> oggVorbis = JoinPages(EncodeOggPages(SinePcm(4000, 22050, {440.0}), 22050, 1));
  std::vector<uint8_t> truncated = EncodeTheoraMovie(TheoraMovieSpec{});
  truncated.resize(60);  // inside the first page: no headers
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"short", {'O', 'g', 'g'}},
      {"not Ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"Ogg Vorbis", oggVorbis},
      {"truncated header", truncated},
  };
  for (const Case& c : cases) {
    Movie m(c.bytes);
    EXPECT_EQ(m.get(), nullptr) << c.name;
  }
}

// A file from another writer plays frame by frame.
TEST(TheoraPlayer, PlaysAFileOfAnotherWriter) {
  FILE* f = std::fopen(ZARVO_FIXTURES "/movies/flat.ogv", "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  Movie m(std::move(bytes));
  ASSERT_NE(m.get(), nullptr);
  TheoraMovieInfo info{};
  GetTheoraMovieInfo(m.get(), &info);
  EXPECT_EQ(info.frameCount, 24);
  EXPECT_DOUBLE_EQ(info.framesPerSecond, 24.0);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_GE(GreyAt(GetTheoraFrameImage(m.get()), 3, 3), 250);
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_EQ(m.Shown(), frame % 24);
    AdvanceTheoraFrame(m.get(), 1);
  }
}

TEST(TheoraPlayer, OpensOnFrameZeroTopDown) {
  Movie m(TheoraMovieSpec{.width = 64, .height = 48, .frames = 30, .fpsNum = 25, .fpsDen = 2});
  ASSERT_NE(m.get(), nullptr);
  TheoraMovieInfo info{};
  ASSERT_EQ(GetTheoraMovieInfo(m.get(), &info), 0);
  EXPECT_EQ(info.frameCount, 30);
  EXPECT_DOUBLE_EQ(info.framesPerSecond, 12.5);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(GetTheoraCurrentFrame(m.get()), 0);
  const BaseImage* image = GetTheoraFrameImage(m.get());
  EXPECT_EQ(FrameShown(image), 0);  // converted by the open
  EXPECT_GE(GreyAt(image, 10, 2), 250);  // the band is on top
  EXPECT_LE(GreyAt(image, 10, image->height - 2), 5);
}

// Every chroma layout decodes; 4:2:0 takes the table path, the others the
// per-pixel path, and both give the colour of the frame's chroma.
TEST(TheoraPlayer, EveryChromaLayoutPlays) {
  for (th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
    Movie m(TheoraMovieSpec{.frames = 12, .format = format, .u = 90, .v = 200});
    ASSERT_NE(m.get(), nullptr) << format;
    for (int f = 1; f < 12; ++f) {
      AdvanceTheoraFrame(m.get(), 1);
      ASSERT_EQ(ConvertTheoraFrame(m.get(), 1, 0, 0), 1);
      const BaseImage* image = GetTheoraFrameImage(m.get());
      const uint8_t* p = image->pixels + static_cast<ptrdiff_t>(image->height / 2 + 8) * image->pitch + 40;
      const float t = 1.164f * static_cast<float>(MovieFrameLuma(f) - 16);
      EXPECT_NEAR(p[2], t + 1.596f * 72, 6) << format << " frame " << f;
      EXPECT_NEAR(p[0], std::max(0.0f, t + 2.018f * -38), 6) << format << " frame " << f;
    }
  }
}

TEST(TheoraPlayer, PlaysFrameByFrameAndWraps) {
  Movie m(TheoraMovieSpec{.frames = 20});
  ASSERT_NE(m.get(), nullptr);
  for (int step = 1; step <= 45; ++step) {
    AdvanceTheoraFrame(m.get(), 1);
    ASSERT_EQ(m.Shown(), step % 20) << "step " << step;
  }
  EXPECT_GE(m->wraps.load(), 2);
}

// After a wrap, frame 0 is decoded again from the file's first page: its own
// picture, not the last one held over.
TEST(TheoraPlayer, LoopShowsFrameZeroFromTheFirstPage) {
  Movie m(TheoraMovieSpec{.frames = 12, .keyInterval = 64, .framesPerPage = 3}, 4);
  ASSERT_NE(m.get(), nullptr);
  for (int f = 1; f <= 11; ++f) {
    AdvanceTheoraFrame(m.get(), 1);
    ASSERT_EQ(m.Shown(), f);
  }
  // The stock can still read full from before the last advance: wait for the
  // restart first.
  WaitUntil("the restart", [&] { return m->wraps.load() >= 1; });
  m.WaitStockFull();  // frames 11, 0, 1 and 2, after a restart from the first page
  EXPECT_EQ(m->wraps.load(), 1);
  EXPECT_EQ(m->firstFedFrame.load(), 0);
  AdvanceTheoraFrame(m.get(), 1);
  EXPECT_EQ(GetTheoraCurrentFrame(m.get()), 0);
  EXPECT_EQ(m.Shown(), 0);
}

TEST(TheoraPlayer, JumpDecodesFromTheLastKeyFrameBeforeIt) {
  Movie m(TheoraMovieSpec{.frames = 90, .keyInterval = 16, .framesPerPage = 2});
  ASSERT_NE(m.get(), nullptr);
  m.WaitStockFull();  // frames 0 .. 9
  int key = -1;
  for (int f = 10; f <= 50; ++f)
    if (m->keyFlags[f]) key = f;
  ASSERT_GT(key, 10);
  const int64_t skipped = m->packetsSkipped.load();
  const int64_t fed = m->packetsFed.load();
  AdvanceTheoraFrame(m.get(), 50);
  EXPECT_EQ(m.Shown(), 50);
  m.WaitStockFull();  // frames 50 .. 59
  EXPECT_EQ(m->packetsSkipped.load() - skipped, key - 10);
  EXPECT_EQ(m->packetsFed.load() - fed, 60 - key);
}

// A seek lands on its frame through the page index, also across pages that
// continue packets and with bytes between pages.
TEST(TheoraPlayer, SeeksThroughTheIndex) {
  std::vector<uint8_t> bytes = EncodeTheoraMovie(TheoraMovieSpec{.frames = 80, .keyInterval = 8, .framesPerPage = 3});
  // Junk after the headers' pages shifts every later page.
  size_t at = 0;
  for (int page = 0; page < 4; ++page) at += 27 + bytes[at + 26] + [&] {
      size_t body = 0;
      for (int i = 0; i < bytes[at + 26]; ++i) body += bytes[at + 27 + i];
      return body;
    }();
  bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), 300, 0x5A);
  Movie m(std::move(bytes));
  ASSERT_NE(m.get(), nullptr);
  for (int target : {70, 5, 41, 79, 0, 33}) {
    SeekTheoraFrame(m.get(), target);
    EXPECT_EQ(m.Shown(), target);
  }
  SeekTheoraFrame(m.get(), 500);
  EXPECT_EQ(GetTheoraCurrentFrame(m.get()), 79);
  EXPECT_EQ(m.Shown(), 79);
}

// The current frame wraps while the decoder is still before the end with a
// full stock of the old pass: the stock is freed and decoding goes on.
TEST(TheoraPlayer, StallThenWrapKeepsDecoding) {
  Movie m(TheoraMovieSpec{.frames = 30});
  ASSERT_NE(m.get(), nullptr);
  AdvanceTheoraFrame(m.get(), 5);
  ASSERT_EQ(m.Shown(), 5);
  m.WaitStockFull();  // frames 5 .. 14
  AdvanceTheoraFrame(m.get(), 28);
  ASSERT_EQ(GetTheoraCurrentFrame(m.get()), 3);
  EXPECT_EQ(m.Shown(), 3);
  AdvanceTheoraFrame(m.get(), 1);
  EXPECT_EQ(m.Shown(), 4);
}

TEST(TheoraPlayer, ClosesMidDecode) {
  for (int jump : {0, 7, 55}) {
    Movie m(TheoraMovieSpec{.width = 160, .height = 120, .frames = 90, .keyInterval = 30});
    ASSERT_NE(m.get(), nullptr);
    AdvanceTheoraFrame(m.get(), jump);
    m.Close();
  }
}

// A stream with headers but no frames: the thread ends at the first seek, and
// conversion and close return at once.
TEST(TheoraPlayer, StreamWithoutFramesEndsItsThread) {
  Movie m(TheoraMovieSpec{.frames = 0});
  ASSERT_NE(m.get(), nullptr);
  WaitUntil("the thread's end", [&] { return m->state.load() == kTheoraEnded; });
  EXPECT_EQ(ConvertTheoraFrame(m.get(), 1, 1, 0), 0);
}

// The plane allocations of the first five slots pass, then they fail.
TEST(TheoraPlayer, PlaneThatNeverAllocatesEndsTheData) {
  g_theoraPlaneAllocFailures.store(-1);
  g_theoraPlaneAllocsBeforeFailure.store(15);
  Movie m(TheoraMovieSpec{.frames = 30});
  ASSERT_NE(m.get(), nullptr);
  WaitUntil("the end of the data", [&] { return m->endOfData.load() == 1; });
  for (int f = 1; f <= 4; ++f) {
    AdvanceTheoraFrame(m.get(), 1);
    EXPECT_EQ(m.Shown(), f);
  }
  AdvanceTheoraFrame(m.get(), 1);
  EXPECT_EQ(ConvertTheoraFrame(m.get(), 1, 0, 0), 0);
  EXPECT_EQ(FrameShown(GetTheoraFrameImage(m.get())), 4);  // stopped on its last frame
  g_theoraPlaneAllocsBeforeFailure.store(-1);
}

TEST(TheoraPlayer, PlaneThatFailsOnceIsRetried) {
  g_theoraPlaneAllocFailures.store(1);
  g_theoraPlaneAllocsBeforeFailure.store(15);
  Movie m(TheoraMovieSpec{.frames = 30});
  ASSERT_NE(m.get(), nullptr);
  m.WaitStockFull();
  for (int f = 1; f < 30; ++f) {
    AdvanceTheoraFrame(m.get(), 1);
    ASSERT_EQ(m.Shown(), f);
  }
  EXPECT_EQ(m->endOfData.load(), 0);
}

// The identification header's frame size in macroblocks.
std::vector<uint8_t> WithCodedSize(std::vector<uint8_t> bytes, int mbWide, int mbHigh) {
  return PatchFirstPage(std::move(bytes), 10,
                        {static_cast<uint8_t>(mbWide >> 8), static_cast<uint8_t>(mbWide),
                         static_cast<uint8_t>(mbHigh >> 8), static_cast<uint8_t>(mbHigh)});
}

TEST(TheoraPlayer, OpenRefusesWhatItCannotDecode) {
  const std::vector<uint8_t> movie = EncodeTheoraMovie(TheoraMovieSpec{.frames = 4});
  {
    Movie sane(WithCodedSize(movie, 4, 3));  // the encoded 64 x 48, rewritten: still opens
    EXPECT_NE(sane.get(), nullptr);
  }
  struct Case {
    const char* name;
    int mbWide, mbHigh;
  };
  for (const Case& c : {Case{"past the side limit", 2048, 1}, Case{"past the byte limit", 1024, 1024}}) {
    Movie m(WithCodedSize(movie, c.mbWide, c.mbHigh));
    EXPECT_EQ(m.get(), nullptr) << c.name;
  }
  g_theoraDecodeInitFails.store(1);
  Movie failed(movie);
  EXPECT_EQ(failed.get(), nullptr);
}

// The main thread's waits for the decode thread are real-time: the virtual
// clock stays where it was.
TEST(TheoraPlayer, WaitsLeaveTheVirtualClockAlone) {
  ASSERT_EQ(GetClockMode(), ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  Movie m(TheoraMovieSpec{.width = 320, .height = 240, .frames = 60, .keyInterval = 20});
  ASSERT_NE(m.get(), nullptr);
  const DWORD before = timeGetTime();
  AdvanceTheoraFrame(m.get(), 37);
  EXPECT_EQ(m.Shown(), 37);
  SeekTheoraFrame(m.get(), 12);
  EXPECT_EQ(m.Shown(), 12);
  m.Close();
  EXPECT_EQ(timeGetTime(), before);
}

}  // namespace
