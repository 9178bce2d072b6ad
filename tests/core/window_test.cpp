// The main window: creation, class and caption, window mode and full screen,
// scale, the client rectangle, the double-start check and window end.
#include <cstdio>

#include "core/log.h"
#include "core/log_support.h"
#include "window_fixture.h"

namespace {

using WindowTest = WindowFixture;

TEST_F(WindowTest, TitleNamesTheClassAndTheCaption) {
  SetWindowTitle("もぐロッカ Ver1.20b");
  Start();
  EXPECT_STREQ(GetWindowClassName(), "もぐロッカ Ver1.20b");
  char caption[256];
  GetWindowTextA(GetMainWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "もぐロッカ Ver1.20b");
  EXPECT_EQ(FindWindowA("もぐロッカ Ver1.20b", nullptr), GetMainWindow());
  EXPECT_EQ(IsWindowActive(), 1);
}

TEST_F(WindowTest, WithoutTitleTheClassIsD123987XAndTheCaptionZarvo) {
  Start();
  EXPECT_STREQ(GetWindowClassName(), "D123987X");
  char caption[256];
  GetWindowTextA(GetMainWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Zarvo");
}

TEST_F(WindowTest, SecondInstanceOfTheClassIsRefused) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Other";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND first = CreateWindowExA(0, "Other", "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  SetWindowTitle("Other");
  SetWindowModeFlag(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartWindow(), -1);
  // One line on standard error, the log's text in UTF-8.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            reinterpret_cast<const char*>(u8"二重起動されています、ソフトを終了します\n"));
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_EQ(GetQuitFlag(), 1);
  EXPECT_EQ(IsQuitRequested(), 1);
}

struct PlacementCase {
  int desktopW, desktopH;
  double scale;
  int clientW, clientH;
  int left, top;  // of the client
  double used;    // the scale the window has: the largest that fits the display
};

std::ostream& operator<<(std::ostream& os, const PlacementCase& c) {
  return os << c.scale << " on " << c.desktopW << "x" << c.desktopH;
}

// Every listed scale on two desktops: the first window's client is centred on the
// display; a scale whose client would not fit drops to the largest that fits,
// and the log says so. Both ways of starting:
// the game's (window mode asked for before start, the window made visible) and
// the restyle at the end of start-up.
class FirstWindowTest : public WindowFixture, public ::testing::WithParamInterface<std::tuple<PlacementCase, bool>> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
    ASSERT_EQ(StartLog(), 0);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    SetLogFolder("");
    RemoveFolder(folder_);
  }
  std::string folder_;
};

TEST_P(FirstWindowTest, ClientIsTheScreenTimesTheScaleCentredInsideTheDisplay) {
  const PlacementCase& c = std::get<0>(GetParam());
  const bool visibleAtCreation = std::get<1>(GetParam());
  SetHeadlessDesktop(c.desktopW, c.desktopH, 32);
  SetWindowScale(c.scale, c.scale);
  if (visibleAtCreation) {
    ASSERT_EQ(ChangeWindowMode(1), 0);
    SetAlwaysRun(1);
    ASSERT_EQ(StartWindow(), 0);
    Drain();
  } else {
    Start();
  }
  RECT client = Client();
  EXPECT_EQ(client.right - client.left, c.clientW);
  EXPECT_EQ(client.bottom - client.top, c.clientH);
  EXPECT_EQ(client.left, c.left);
  EXPECT_EQ(client.top, c.top);
  POINT origin = {0, 0};
  ClientToScreen(GetMainWindow(), &origin);
  EXPECT_EQ(origin.x, c.left);
  EXPECT_EQ(origin.y, c.top);
  EXPECT_GE(client.left, 0);
  EXPECT_GE(client.top, 0);
  if (c.clientW <= c.desktopW) {
    EXPECT_LE(client.right, c.desktopW);
  }
  if (c.clientH <= c.desktopH) {
    EXPECT_LE(client.bottom, c.desktopH);
  }
  double x = 0, y = 0;
  EXPECT_EQ(GetWindowScale(&x, &y), c.used);
  EXPECT_EQ(y, c.used);
  const std::string log = ReadFileBytes(folder_ + "/Log.txt");
  char line[200];
  std::snprintf(line, sizeof line,
                "Window scale %g x %g makes a client larger than the display's usable area (%d x %d): %g x %g\r\n",
                c.scale, c.scale, c.desktopW, c.desktopH, c.used, c.used);
  EXPECT_EQ(log.find(line) != std::string::npos, c.used != c.scale) << log;
  EXPECT_EQ(Count(log, "Window scale"), c.used != c.scale ? 1 : 0) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FirstWindowTest,
    ::testing::Combine(::testing::Values(PlacementCase{1280, 1024, 1.0, 640, 480, 320, 272, 1.0},
                                         PlacementCase{1280, 1024, 1.5, 960, 720, 160, 152, 1.5},
                                         PlacementCase{1280, 1024, 1.6, 1024, 768, 128, 128, 1.6},
                                         PlacementCase{1280, 1024, 2.0, 1280, 960, 0, 32, 2.0},
                                         PlacementCase{1280, 1024, 2.5, 1280, 960, 0, 32, 2.0},
                                         PlacementCase{1920, 1080, 1.0, 640, 480, 640, 300, 1.0},
                                         PlacementCase{1920, 1080, 1.5, 960, 720, 480, 180, 1.5},
                                         PlacementCase{1920, 1080, 1.6, 1024, 768, 448, 156, 1.6},
                                         PlacementCase{1920, 1080, 2.0, 1280, 960, 320, 60, 2.0},
                                         PlacementCase{1920, 1080, 2.5, 1440, 1080, 240, 0, 2.25},
                                         PlacementCase{600, 400, 1.5, 640, 480, 0, 0, 1.0}),
                       ::testing::Bool()));

// A restyle after start-up keeps the engine's rule (the client where the
// centred frame would start) and only keeps the client inside the display.
TEST_F(WindowTest, RestyleAfterStartKeepsTheRuleInsideTheDisplay) {
  struct Case {
    double scale;
    int left, top;
  };
  const Case cases[] = {
      {1.5, (1280 - 970) / 2, (1024 - 752) / 2},
      {2.0, 0, (1024 - 992) / 2},  // by the rule 5 columns left of the display
      {2.5, 0, (1024 - 992) / 2},  // dropped to 2.0, the largest that fits
      {1.0, (1280 - 650) / 2, (1024 - 512) / 2},
  };
  SetHeadlessDesktop(1280, 1024, 32);
  Start();
  for (const Case& c : cases) {
    SetWindowScale(c.scale, c.scale);
    Drain();
    RECT client = Client();
    EXPECT_EQ(client.left, c.left) << c.scale;
    EXPECT_EQ(client.top, c.top) << c.scale;
    POINT origin = {0, 0};
    ClientToScreen(GetMainWindow(), &origin);
    EXPECT_EQ(origin.x, c.left) << c.scale;
    EXPECT_EQ(origin.y, c.top) << c.scale;
  }
}

TEST_F(WindowTest, FullScreenIgnoresTheScale) {
  SetWindowScale(2.0, 2.0);
  Start(0);
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  RECT frame;
  GetWindowRect(GetMainWindow(), &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(GetMainWindow(), GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(GetMainWindow(), GWL_EXSTYLE)) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  double x = 0, y = 0;
  EXPECT_EQ(GetWindowScale(&x, &y), 1.0);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 1.0);
}

TEST_F(WindowTest, ScaleSetterRules) {
  SetWindowModeFlag(1);
  SetWindowScale(2.0, -1.0);
  double x = 0, y = 0;
  GetWindowScale(&x, &y);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(y, 2.0);
  SetWindowScale(0, 0);
  GetWindowScale(&x, &y);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(GetWindowScale(nullptr, nullptr), 1.0);
}

TEST_F(WindowTest, ScaleChangeAfterStartResizesTheWindow) {
  Start();
  SetWindowScale(1.5, 1.5);
  Drain();
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 960);
  EXPECT_EQ(client.bottom, 720);
}

TEST_F(WindowTest, WindowModeStyleIsRowZeroMadeVisible) {
  Start();
  DWORD style, ex;
  GetWindowStyleRow(0, &style, &ex);
  EXPECT_EQ(style, 0x80CA0000u);
  EXPECT_EQ(ex, 0x00000300u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(GetMainWindow(), GWL_STYLE)), style | WS_VISIBLE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(GetMainWindow(), GWL_EXSTYLE)), ex);
}

TEST_F(WindowTest, ChangeWindowModeBeforeStartOnlySetsTheFlag) {
  SetWindowModeFlag(1);
  EXPECT_EQ(ChangeWindowMode(0), 0);
  EXPECT_EQ(GetWindowModeFlag(), 0);
  EXPECT_EQ(ServiceTrace().find("ChangeScreenMode"), std::string::npos);
}

TEST_F(WindowTest, ChangeToFullScreenRestylesAndRebuildsTheScreen) {
  SetWindowScale(1.5, 1.5);
  Start();
  EXPECT_EQ(ChangeWindowMode(0), 0);
  EXPECT_NE(ServiceTrace().find("ChangeScreenMode(-1,-1,-1,1,-1)"), std::string::npos);
  RECT frame;
  GetWindowRect(GetMainWindow(), &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.right, 640);
  EXPECT_EQ(frame.bottom, 480);
  EXPECT_TRUE(IsWindowFullScreen(GetMainWindow()));
  ClearServiceTrace();
  EXPECT_EQ(ChangeWindowMode(1), 0);
  Drain();
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 960);
  EXPECT_FALSE(IsWindowFullScreen(GetMainWindow()));
}

TEST_F(WindowTest, FullScreenWithoutSuchDisplayModeIsRefused) {
  FakeServices().screenWidth = 800;
  FakeServices().screenHeight = 600;
  Start();
  EXPECT_EQ(ChangeWindowMode(0), -1);
  EXPECT_EQ(GetWindowModeFlag(), 1);
  EXPECT_EQ(ServiceTrace().find("ChangeScreenMode"), std::string::npos);
}

TEST_F(WindowTest, FullScreen320x240RunsEmulatedAt640x480) {
  FakeServices().screenWidth = 320;
  FakeServices().screenHeight = 240;
  Start();
  EXPECT_EQ(ChangeWindowMode(0), 0);
  EXPECT_EQ(FakeServices().emulate320x240, 1);
  EXPECT_EQ(FakeServices().screenWidth, 640);
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
}

// A window manager that grants a client of at most 800 x 600: asking for 960 x 720
// once more after its answer is fine, asking again and again is a resize loop.
TEST_F(WindowTest, RefusedSizeDoesNotStartAnEndlessResizeLoop) {
  SetHeadlessClientLimit(800, 600);
  SetWindowScale(1.5, 1.5);
  SetWindowModeFlag(1);
  SetAlwaysRun(1);
  ASSERT_EQ(StartWindow(), 0);
  int pumps = 0;
  while (GetQueuedMessageCount() > 0 && pumps < 100) {
    PumpMessagesUnlocked();
    ++pumps;
  }
  EXPECT_LT(pumps, 10);
  for (int i = 0; i < 5; ++i) PumpMessagesUnlocked();
  EXPECT_EQ(GetQueuedMessageCount(), 0);
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  SetHeadlessClientLimit(0, 0);
}

TEST_F(WindowTest, EndWindowDestroysTheWindowAndUnregistersTheClass) {
  SetWindowTitle("EndTest");
  Start();
  HWND w = GetMainWindow();
  EXPECT_EQ(EndWindow(), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(IsWindowDestroyed(), 1);
  EXPECT_EQ(FindWindowA("EndTest", nullptr), nullptr);
  EXPECT_EQ(UnregisterClassA("EndTest", nullptr), 0);  // already gone
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
}

TEST_F(WindowTest, DesktopInfoIsCapturedAtStart) {
  int w = 0, h = 0, bits = 0;
  GetDesktopInfo(&w, &h, &bits);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(bits, 32);
  Start();
  SetHeadlessDesktop(1024, 768, 16);
  GetDesktopInfo(&w, &h, &bits);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(bits, 32);
  GetDesktopInfo(nullptr, nullptr, nullptr);
}

TEST_F(WindowTest, MoveUpdatesTheClientRectangle) {
  Start();
  RECT frame;
  GetWindowRect(GetMainWindow(), &frame);
  MoveWindow(GetMainWindow(), 10, 20, frame.right - frame.left, frame.bottom - frame.top, 1);
  RECT client = Client();
  POINT origin = {0, 0};
  ClientToScreen(GetMainWindow(), &origin);
  EXPECT_EQ(client.left, origin.x);
  EXPECT_EQ(client.top, origin.y);
  EXPECT_EQ(client.right - client.left, 640);
}

}  // namespace
