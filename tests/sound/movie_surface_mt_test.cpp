// Theora frames into the display device's YUV surfaces, on the recording fake.
#include <gtest/gtest.h>

#include "d3d9/display_fake_support.h"
#include "sound/movie_support.h"
#include "sound/movie_theora_internal.h"
#include "sound/theora_encode.h"

namespace {

class MovieSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildYuvToRgbTables();
    device_.Install();
    device_.SetupDisplayDevice();
  }
  void TearDown() override {
    CloseTheoraPlayer(player_);
    if (stream_) CloseMemStream(stream_);
    EXPECT_TRUE(device_.yuvSurfaces.empty());  // released with the player
  }
  TheoraPlayer* Open(const TheoraMovieSpec& spec = {.width = 64, .height = 32, .frames = 20}) {
    bytes_ = EncodeTheoraMovie(spec);
    stream_ = OpenMemStream(bytes_.data(), bytes_.size());
    player_ = OpenTheoraPlayer(MemoryFileFuncs(), reinterpret_cast<FileHandle>(stream_), 10, 0);
    return player_;
  }
  FakeYuvSurface* Surface() const { return device_.YuvSurface(GetTheoraYuvSurface(player_)); }
  // Index of the first logged call of that name after position from, or -1.
  int CallAt(const std::string& name, size_t from = 0) const {
    for (size_t i = from; i < device_.calls.size(); ++i)
      if (device_.calls[i].name == name) return static_cast<int>(i);
    return -1;
  }

  RecordingDisplayDevice device_;
  std::vector<uint8_t> bytes_;
  MemStream* stream_ = nullptr;
  TheoraPlayer* player_ = nullptr;
};

// The first FourCC the device makes, in the order YV12, YUY2, UYVY.
TEST_F(MovieSurface, FormatFallsBackInOrder) {
  struct Case {
    std::vector<uint32_t> refused;
    uint32_t made;
  };
  const Case cases[] = {{{}, kFourCcYV12},
                        {{kFourCcYV12}, kFourCcYUY2},
                        {{kFourCcYV12, kFourCcYUY2}, kFourCcUYVY},
                        {{kFourCcYV12, kFourCcYUY2, kFourCcUYVY}, 0}};
  for (const Case& c : cases) {
    device_.refusedFourCcs = c.refused;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(player_->fourcc, c.made);
    if (c.made) {
      ASSERT_NE(Surface(), nullptr);
      EXPECT_EQ(Surface()->w, 64);
      EXPECT_EQ(Surface()->h, 32);
    } else {
      EXPECT_EQ(GetTheoraYuvSurface(player_), nullptr);
    }
    CloseTheoraPlayer(player_);
    player_ = nullptr;
    CloseMemStream(stream_);
    stream_ = nullptr;
  }
}

// Each frame is packed at the surface's (odd) pitch.
TEST_F(MovieSurface, FramesArePackedIntoTheSurface) {
  device_.yuvPitch = 67;
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(Surface(), nullptr);
  for (int f = 1; f < 6; ++f) {
    AdvanceTheoraFrame(player_, 1);
    ASSERT_EQ(ConvertTheoraFrame(player_, 0, 1, 0), 1);
    const FakeYuvSurface* s = Surface();
    EXPECT_NEAR(s->bits[20 * 67 + 5], MovieFrameLuma(f), 2) << f;
    EXPECT_NEAR(s->bits[3 * 67 + 60], kMovieBandLuma, 2) << f;
    EXPECT_EQ(s->bits[20 * 67 + 64], 0) << "past the row";
    EXPECT_NEAR(s->bits[32 * 67 + 33 * 3 + 10], 128, 2) << "chroma at half pitch";
    EXPECT_EQ(ConvertTheoraFrame(player_, 0, 1, 0), 0);  // up to date
  }
}

TEST_F(MovieSurface, LostSurfaceIsMadeAgainBeforeTheLock) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(Surface(), nullptr);
  MarkTheoraSurfaceLost(player_);
  AdvanceTheoraFrame(player_, 1);
  device_.Clear();
  ASSERT_EQ(ConvertTheoraFrame(player_, 0, 1, 0), 1);
  const int release = CallAt("ReleaseD3D9Object");
  const int create = CallAt("D3D9DevCreateOffscreenPlainSurface");
  const int lock = CallAt("LockSurfaceOnMainThread");
  ASSERT_GE(release, 0);
  EXPECT_EQ(device_.yuvSurfaces.size(), 1u);  // the old one went
  EXPECT_GT(create, release);
  EXPECT_GT(lock, create);
  EXPECT_EQ(player_->surfaceLost.load(), 0);
  ASSERT_NE(Surface(), nullptr);
  EXPECT_EQ(Surface()->locks, 1);
}

// A lock that keeps failing: three attempts, each followed by a new surface;
// the image is converted all the same.
TEST_F(MovieSurface, RefusedLockGivesUpAfterThreeAttempts) {
  ASSERT_NE(Open(), nullptr);
  device_.refuseYuvLock = 1;
  AdvanceTheoraFrame(player_, 2);
  device_.Clear();
  EXPECT_EQ(ConvertTheoraFrame(player_, 1, 1, 0), 1);
  EXPECT_EQ(device_.Find("LockSurfaceOnMainThread").size(), 3u);
  EXPECT_EQ(device_.Find("D3D9DevCreateOffscreenPlainSurface").size(), 3u);
  EXPECT_EQ(player_->surfaceUpToDate, 0);
  EXPECT_EQ(FrameShown(GetTheoraFrameImage(player_)), 2);
}

TEST_F(MovieSurface, NoSurfaceWithoutTheDeviceAndNothingToDo) {
  device_.TermDisplayDevice();
  hardwareMode = 0;
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(device_.Find("D3D9DevCreateOffscreenPlainSurface").empty());
  AdvanceTheoraFrame(player_, 1);
  EXPECT_EQ(ConvertTheoraFrame(player_, 0, 1, 0), 0);  // only the absent surface asked for
  EXPECT_EQ(FrameShown(GetTheoraFrameImage(player_)), 0);
  EXPECT_EQ(ConvertTheoraFrame(player_, 1, 1, 0), 1);
  EXPECT_EQ(FrameShown(GetTheoraFrameImage(player_)), 1);
}

// The software device answers "no device" and makes no surface.
TEST(SoftwareDevice, MakesNoOffscreenPlainSurface) {
  SetDisplayDevice(nullptr);
  void* surface = &surface;
  EXPECT_EQ(D3D9DevCreateOffscreenPlainSurface(64, 32, static_cast<D3DFORMAT>(kFourCcYV12), 0, &surface,
                                               nullptr),
            -1);
  EXPECT_EQ(surface, nullptr);
}

}  // namespace
