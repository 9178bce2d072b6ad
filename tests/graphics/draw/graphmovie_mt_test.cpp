// Movie graphs: a Theora file loaded as a graph shows each due frame, brought
// up to date by the draw road; on a device the YUV surface is stretched onto the
// graph, or the frame image is transferred in the alpha layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/timer.h"
#include "graphics/draw/draw_fixture.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/graphmovie.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/os/os.h"
#include "sound/movie.h"
#include "sound/movie_internal.h"
#include "sound/movie_support.h"
#include "sound/movie_theora_internal.h"
#include "sound/theora_encode.h"

namespace {

class MovieGraph : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    BuildYuvToRgbTables();
    InitPerfCounter();  // the movie clock
    ASSERT_EQ(IsPerfCounterInUse(), 1);
    ASSERT_EQ(InitMovieModule(), 0);
  }
  void TearDown() override {
    EndHandleKind(KindGraph);  // deletes the graphs' movies
    TermMovieModule();
    DrawTest::TearDown();
  }
  int Load(const TheoraMovieSpec& spec) {
    const std::string path = folder_ + "/movie.ogv";
    EXPECT_TRUE(WriteBytesFile(path, EncodeTheoraMovie(spec)));
    return LoadGraphFromFile(path.c_str(), 0);
  }
  int Movie(int graph) { return Graph(graph)->movieHandle; }
  // Draws the graph at t microseconds after play started.
  void DrawAt(int graph, uint64_t t) {
    const uint64_t now = GetTimeUs(), target = GetMovieRecordFull(Movie(graph))->startTime + t;
    if (target > now) VirtualClockAdvanceUs(target - now);
    ASSERT_EQ(BlitGraph(0, 0, graph, 0), 0);
  }
  int GraphFrame(int graph) {
    const MEMIMG& v = Graph(graph)->view;
    const uint8_t* p = v.pixels + static_cast<ptrdiff_t>(v.height / 2 + 8) * v.body->pitch + v.width * 2;
    return MovieFrameFromGrey(p[2]);
  }
};

TEST_F(MovieGraph, SoftwareGraphGetsEachDueFrame) {
  StartSoftware(64, 48, 32);
  const int g = Load(TheoraMovieSpec{.width = 64, .height = 48, .frames = 30, .fpsNum = 24});
  ASSERT_NE(g, -1);
  ASSERT_NE(Movie(g), -1);
  EXPECT_EQ(Graph(g)->w, 64);
  EXPECT_EQ(Graph(g)->h, 48);
  ASSERT_EQ(PlayMovieHandle(Movie(g), 1, 0), 0);
  for (int frame : {0, 3, 12, 13, 24, 29}) {
    DrawAt(g, static_cast<uint64_t>(frame) * 1000000 / 24 + 1000);
    EXPECT_EQ(GraphFrame(g), frame);
    if (frame % 12 == 0) {
      const MEMIMG& v = Graph(g)->view;
      const std::string path = std::string(ZARVO_BINARY_DIR) + "/movie_graph_frame" + std::to_string(frame) + ".png";
      EXPECT_TRUE(WritePngFile(path, v.width, v.height, 3, [&](int x, int y) {
        const uint8_t* p = v.pixels + static_cast<ptrdiff_t>(y) * v.body->pitch + x * 4;
        return static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
      }));
    }
  }
  const MEMIMG& v = Graph(g)->view;
  const uint8_t* p = v.pixels + 40 * v.body->pitch + 32 * 4;
  EXPECT_EQ(Screen(32, 40) & 0xFFFFFF, static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));  // drawn
}

// A 16-bit screen: no straight row copy; the frame is converted into the graph.
TEST_F(MovieGraph, SixteenBitGraphIsConverted) {
  StartSoftware(64, 48, 16);
  const int g = Load(TheoraMovieSpec{.width = 64, .height = 48, .frames = 10});
  ASSERT_NE(g, -1);
  ASSERT_EQ(PlayMovieHandle(Movie(g), 1, 0), 0);
  DrawAt(g, 5 * 1000000 / 30 + 1000);
  const MEMIMG& v = Graph(g)->view;
  const uint16_t pixel = *reinterpret_cast<const uint16_t*>(v.pixels + 30 * v.body->pitch + 20);
  const int grey = static_cast<int>(GetTheoraFrameImage(GetMovieRecord(Movie(g))->player)->pixels[30 * 64 * 4 + 40 + 2]);
  EXPECT_EQ(MovieFrameFromGrey(grey), 5);
  EXPECT_EQ(pixel >> 11, grey >> 3);
}

TEST_F(MovieGraph, FileThatIsNeitherImageNorMovieFails) {
  StartSoftware();
  const std::string path = folder_ + "/notes.ogv";
  ASSERT_TRUE(WriteBytesFile(path, {'t', 'e', 'x', 't'}));
  EXPECT_EQ(LoadGraphFromFile(path.c_str(), 0), -1);
  EXPECT_NE(LogText().find("右記のグラフィックファイルのロードに失敗しました：" + path), std::string::npos);
  EXPECT_EQ(GetHandleKindManager(KindGraph)->count, 0);
}

// The graph load settings take the movie module's setting word.
TEST_F(MovieGraph, LoadSettingsCarryTheMovieWord) {
  ImageLoadSettings settings;
  std::memset(&settings, 0xFF, sizeof settings);
  MakeLoadSettings(&settings);
  EXPECT_EQ(settings.movieLoadSetting, 0u);
}

class MovieGraphDevice : public MovieGraph {
 protected:
  void Start() {
    StartDevice(&device);
    const int g = Load(TheoraMovieSpec{.width = 64, .height = 32, .frames = 10});
    ASSERT_NE(g, -1);
    graph = g;
    ASSERT_EQ(PlayMovieHandle(Movie(g), 1, 0), 0);
    AdvanceTheoraFrame(GetMovieRecord(Movie(g))->player, 1);
    device.Clear();
  }
  RecordingDisplayDevice device;
  int graph = -1;
};

TEST_F(MovieGraphDevice, SurfaceIsStretchedOntoTheGraph) {
  Start();
  UpdateMovieGraph(GetMovieRecord(Movie(graph)), graph);
  ASSERT_EQ(device.Find("LockSurfaceOnMainThread").size(), 1u);
  const auto stretch = device.Find("D3D9DevStretchRect");
  ASSERT_EQ(stretch.size(), 1u);
  EXPECT_EQ(stretch[0]->Arg("src"), 1);  // a surface
  EXPECT_TRUE(device.Find("TransferImageToD3D9Texture").empty());
  device.Clear();
  UpdateMovieGraph(GetMovieRecord(Movie(graph)), graph);  // the same frame: nothing more
  EXPECT_TRUE(device.Find("D3D9DevStretchRect").empty());
}

TEST_F(MovieGraphDevice, AlphaLayoutTransfersTheImage) {
  Start();
  MovieView* view = GetMovieRecord(Movie(graph));
  view->alphaLayout = 1;
  UpdateMovieGraph(view, graph);
  EXPECT_TRUE(device.Find("D3D9DevStretchRect").empty());
  EXPECT_EQ(view->player->surfaceUpToDate, 0);  // the YUV surface left alone
  // The graph is a draw target: its transfer goes through an offscreen surface.
  EXPECT_FALSE(device.Find("TransferImageToD3D9Texture").empty() &&
               device.Find("CreateOffscreenSurfaceOnMainThread").empty());
  EXPECT_EQ(FrameShown(view->currentImage), 1);
}

}  // namespace
