// The game program in a real SDL window: a virtual X server on a free display,
// the program in a child process on its generated data (SDL's dummy audio
// driver, the real clock), and the window read back until it shows the title
// picture: where the window opens, how the picture fills it, and that a normal
// run writes nothing to the terminal. A second copy ends with one line that says
// why. Every process is ended by its pid, also when the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/log_support.h"
#include "platform/d3d9/gl_support.h"
#include "wait_support.h"

// Last: Xlib defines short macro names (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr uint32_t kBoundMs = 60000;

// An executable named name on PATH; empty when there is none.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string full = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(full.c_str(), X_OK) == 0) return full;
    start = end + 1;
  }
  return {};
}

uint32_t RemainingMs(uint64_t start_ns) {
  const uint64_t waited_ms = (RealMonotonicNs() - start_ns) / 1000000ull;
  return waited_ms >= kBoundMs ? 0 : static_cast<uint32_t>(kBoundMs - waited_ms);
}

// A child process, killed and reaped when it goes out of scope.
struct Child {
  pid_t pid = -1;
  ~Child() { Stop(SIGKILL); }
  void Stop(int sig) {
    if (pid <= 0) return;
    kill(pid, sig);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // The exit status, or -1 while it runs.
  int Exited() {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return -1;
    pid = -1;
    return status;
  }
};

// In a child before exec: standard output and error go to path, and the child
// gets signal sig should the test program die.
void PrepareChild(const std::string& path, int sig) {
  prctl(PR_SET_PDEATHSIG, sig);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  dup2(fd, 1);
  dup2(fd, 2);
  close(fd);
}

struct Picture {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top to bottom

  // Percent of the pixels in rows [top, bottom) that are not black.
  int LitPercent(int top, int bottom) const {
    if (top >= bottom || width <= 0) return 0;
    long lit = 0;
    for (int row = top; row < bottom; ++row)
      for (int col = 0; col < width; ++col) lit += pixels[static_cast<size_t>(row) * width + col] != 0;
    return static_cast<int>(lit * 100 / (static_cast<long>(bottom - top) * width));
  }
  size_t Colours() const { return std::unordered_set<uint32_t>(pixels.begin(), pixels.end()).size(); }
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The largest viewable top-level window of the display, read back into out,
// whose pixel buffer is reused; out is left as it was when there is none.
bool ReadLargestWindow(Display* dpy, Picture* out) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return false;
  Window best = 0;
  int best_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    if (a.width * a.height > best_area) best = children[i], best_area = a.width * a.height;
  }
  if (children) XFree(children);
  if (!best) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, best, &a)) return false;
  XImage* image = XGetImage(dpy, best, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  out->x = a.x;
  out->y = a.y;
  out->width = a.width;
  out->height = a.height;
  out->pixels.resize(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      out->pixels[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return true;
}

// The game's configuration: window mode or full screen and the scale word.
void WriteConfig(const std::string& path, bool window, int scaleWord) {
  int32_t words[16] = {0, 0, window ? 1 : 0, 0, 1, 1, 0, 0, 0, scaleWord, 0, 1, 2, 3, 4, 0};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  for (int32_t w : words)
    for (int k = 0; k < 4; ++k) std::fputc(static_cast<int>((static_cast<uint32_t>(w) >> (8 * k)) & 0xFF), f);
  std::fclose(f);
}

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(mkdir((folder_ + "/system").c_str(), 0755), 0);
    const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
    for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"})
      ASSERT_EQ(symlink((data + name).c_str(), (folder_ + "/" + name).c_str()), 0);
  }
  void TearDown() override {
    for (Display* d : displays_) XCloseDisplay(d);
    for (Child& c : games_) c.Stop(SIGKILL);
    // The servers get a chance to remove their locks and sockets.
    for (Child& server : servers_) {
      if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        WaitUntil("the X server to end", [&] { return server.Exited() != -1; }, {}, 10000);
      }
      server.Stop(SIGKILL);
    }
    if (HasFailure()) {
      for (size_t i = 0; i < servers_.size(); ++i)
        std::fprintf(stderr, "X server %zu:\n%s\n", i, ReadFileBytes(ServerOut(i)).c_str());
      for (size_t i = 0; i < games_.size(); ++i)
        std::fprintf(stderr, "game %zu:\n%s\n", i, ReadFileBytes(GameOut(i)).c_str());
    }
    RemoveFolder(folder_);
  }

  std::string ServerOut(size_t i) const { return folder_ + "/xvfb" + std::to_string(i) + ".out"; }
  std::string GameOut(size_t i) const { return folder_ + "/game" + std::to_string(i) + ".out"; }

  // Starts a server with a screen of the size ("1024x768") on a free display,
  // which it reports on a pipe; its name and connection go to names_ and displays_.
  void StartServer(const std::string& xvfb, const char* screen, uint64_t start_ns) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const std::string out_path = ServerOut(servers_.size());
    std::fflush(nullptr);
    servers_.emplace_back();
    Child& server = servers_.back();
    server.pid = fork();
    ASSERT_GE(server.pid, 0);
    if (server.pid == 0) {
      // The write end stays open over exec, as the fd the server writes to.
      const int out = dup(fds[1]);
      PrepareChild(out_path, SIGTERM);
      const std::string fd = std::to_string(out);
      const std::string depth = std::string(screen) + "x24";
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", depth.c_str(), "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      const uint32_t left = RemainingMs(start_ns);
      if (left == 0) break;
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "the X server reported no display";
    names_.push_back(":" + number);
    XSetErrorHandler(IgnoreXError);
    displays_.push_back(XOpenDisplay(names_.back().c_str()));
    ASSERT_NE(displays_.back(), nullptr) << names_.back();
  }

  // Starts a copy of the program in the folder on the display; all copies share
  // the folder and with it the single-instance lock.
  // Then each of env is set, or unset where its value is null.
  void StartGame(const std::string& display_name, const char* d3d = nullptr,
                 const std::vector<std::pair<const char*, const char*>>& env = {}) {
    const std::string out_path = GameOut(games_.size());
    // The system's D-Bus library, which SDL's X11 video opens, keeps a buffer
    // that a program ending at once leaves behind: not ours to free. Mesa's GL
    // and EGL libraries and drivers keep their own allocations to the end too.
    const std::string suppressions = folder_ + "/lsan.supp";
    if (FILE* f = std::fopen(suppressions.c_str(), "w")) {
      std::fputs("leak:libdbus-1.so\n", f);
      std::fputs(kMesaLeakSuppressions, f);
      std::fclose(f);
    }
    games_.emplace_back();
    std::fflush(nullptr);
    Child& game = games_.back();
    game.pid = fork();
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
      PrepareChild(out_path, SIGKILL);
      if (chdir(folder_.c_str()) != 0) _exit(126);
      // The user's defaults, but for the dummy sound card; the single-instance
      // lock lives in the folder.
      for (const char* name : {"ZARVO_D3D", "ZARVO_INPUT", "ZARVO_CAPTURE", "ZARVO_SIMD", "ZARVO_DEBUG_OUTPUT",
                               "WAYLAND_DISPLAY"})
        unsetenv(name);
      if (d3d) setenv("ZARVO_D3D", d3d, 1);
      setenv("DISPLAY", display_name.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("ZARVO_VIDEO", "sdl", 1);
      setenv("ZARVO_AUDIO", "sdl", 1);
      setenv("ZARVO_CLOCK", "real", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
      setenv("TMPDIR", folder_.c_str(), 1);
      setenv("LSAN_OPTIONS", ("print_suppressions=0:suppressions=" + suppressions).c_str(), 1);
      for (const auto& [name, value] : env) {
        if (value)
          setenv(name, value, 1);
        else
          unsetenv(name);
      }
      execl(ZARVO_GAME_PROGRAM, "mogurokka", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads the display's window back until it shows the title (most of the
  // picture rows lit, many colours) or the game ends: true for the title.
  bool WaitForTitle(Display* display, Child* game, uint64_t start_ns, int pictureTop, int pictureBottom,
                    Picture* seen) {
    int status = -1;
    const bool done = WaitUntil(
        "the title picture in the window",
        [&] {
          if ((status = game->Exited()) != -1) return true;
          ReadLargestWindow(display, seen);
          const int bottom = std::min(pictureBottom, seen->height);
          return seen->LitPercent(pictureTop, bottom) >= 80 && seen->Colours() >= 64;
        },
        [] {
          const timespec pause{0, 100000000};
          nanosleep(&pause, nullptr);
        },
        RemainingMs(start_ns));
    EXPECT_EQ(status, -1) << "the program ended early";
    return done && status == -1;
  }

  std::string folder_;
  std::vector<std::string> names_;
  std::vector<Display*> displays_;
  // Deques: a child, once started, never moves.
  std::deque<Child> servers_, games_;
};

struct ScreenCase {
  const char* name;
  const char* screen;
  bool window;
  int scaleWord;
  int x, y, width, height;         // the X window
  int pictureTop, pictureBottom;   // the rows the picture fills; black above and below
  const char* d3d = nullptr;       // ZARVO_D3D; unset by default
  int rasteriserThreads = -1;      // Mesa's llvmpipe threads in the game: 0 none, 1 some, -1 either
  bool brokenGL = false;           // Mesa's driver cannot load (LIBGL_DRIVERS_PATH leads nowhere)
  bool withoutEgl = false;         // EGL unusable, and the display-device line shown
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.name; }

class RealScreenTest : public RealWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

// The boot logo lights only the middle of the screen; the title picture fills
// it. A window opens centred (kept inside the screen), at the largest scale
// that fits; full screen covers the whole screen, the picture keeping its
// shape between black bars. Nothing is written to the terminal. The software
// renderer draws the first four cases by name and the next two by default (on
// Mesa's llvmpipe, without a GL context and so without its threads), and the
// next by default where EGL is unusable (the probe cannot answer, and the
// window's GLX context says llvmpipe); the GL device (a GLX context on the
// window) the next three; and the software renderer the last two, where GL
// fails on the display.
TEST_P(RealScreenTest, TheTitleShowsInAnSdlWindow) {
  const ScreenCase& c = GetParam();
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on PATH: the real-window test needs the xvfb package (scripts/deps.sh)";
  if (c.d3d && std::strcmp(c.d3d, "gl") == 0) ZARVO_NEED_GL();
  const uint64_t start = RealMonotonicNs();
  ASSERT_NO_FATAL_FAILURE(WriteConfig(folder_ + "/system/config.hsd", c.window, c.scaleWord));
  ASSERT_NO_FATAL_FAILURE(StartServer(xvfb, c.screen, start));
  std::vector<std::pair<const char*, const char*>> env;
  if (c.brokenGL) env = {{"LIBGL_DRIVERS_PATH", "/nonexistent"}, {"ZARVO_DEBUG_OUTPUT", "1"}};
  // EGL with no vendor library: unusable, while the window's GL (GLX) works.
  const std::string noEgl = folder_ + "/no-egl.json";
  if (c.withoutEgl) {
    if (FILE* f = std::fopen(noEgl.c_str(), "w")) {
      std::fputs("[]\n", f);
      std::fclose(f);
    }
    env = {{"__EGL_VENDOR_LIBRARY_FILENAMES", noEgl.c_str()}, {"ZARVO_DEBUG_OUTPUT", "1"}};
  }
  ASSERT_NO_FATAL_FAILURE(StartGame(names_[0], c.d3d, env));
  Picture seen;
  ASSERT_TRUE(WaitForTitle(displays_[0], &games_[0], start, c.pictureTop, c.pictureBottom, &seen))
      << "last seen: " << seen.width << " x " << seen.height << " at " << seen.x << "," << seen.y << ", "
      << seen.LitPercent(0, seen.height) << "% lit, " << seen.Colours() << " colours";
  EXPECT_EQ(seen.x, c.x);
  EXPECT_EQ(seen.y, c.y);
  EXPECT_EQ(seen.width, c.width);
  EXPECT_EQ(seen.height, c.height);
  EXPECT_EQ(seen.LitPercent(0, c.pictureTop), 0);
  EXPECT_EQ(seen.LitPercent(c.pictureBottom, c.height), 0);
  const std::string said = ReadFileBytes(GameOut(0));
  if (c.brokenGL) {
    // Mesa says what it cannot load; the log line, shown here, says what it
    // made of it.
    EXPECT_NE(said.find("GL failed on the window ("), std::string::npos) << said;
    EXPECT_NE(said.find("the software renderer draws"), std::string::npos) << said;
  } else if (c.withoutEgl) {
    // No probe answer: the renderer of the window's context decides, before the
    // first frame; Mesa's is a software rasteriser.
    const std::string start = "Display device: the software renderer draws, as the GL renderer \"";
    const std::string end = "\" is a software rasteriser (ZARVO_D3D=gl draws with it)\n";
    EXPECT_TRUE(said.size() > start.size() + end.size() && said.compare(0, start.size(), start) == 0 &&
                said.compare(said.size() - end.size(), end.size(), end) == 0 && said.find('\n') == said.size() - 1)
        << said;
  } else {
    EXPECT_EQ(said, "");
  }
  const int threads = RasteriserThreads(games_[0].pid);
  if (c.rasteriserThreads == 0) {
    EXPECT_EQ(threads, 0);
  }
  if (c.rasteriserThreads == 1 && GLContextForTest()) {
    EXPECT_GT(threads, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RealScreenTest,
    ::testing::Values(ScreenCase{"Window", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, "none"},
                      ScreenCase{"WindowAtScale2", "1280x1024", true, 3, 0, 32, 1280, 960, 0, 960, "none"},
                      // 2.5 would make 1600 x 1200: the largest scale that fits, 2.0.
                      ScreenCase{"WindowAtScale2_5", "1280x1024", true, 4, 0, 32, 1280, 960, 0, 960, "none"},
                      ScreenCase{"FullScreen", "1280x1024", false, 0, 0, 0, 1280, 1024, 32, 992, "none"},
                      ScreenCase{"WindowByDefault", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, nullptr, 0},
                      ScreenCase{"FullScreenByDefault", "1280x1024", false, 0, 0, 0, 1280, 1024, 32, 992, nullptr, 0},
                      ScreenCase{"WindowByDefaultWithoutEGL", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, nullptr,
                                 -1, false, true},
                      ScreenCase{"WindowOnGL", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, "gl", 1},
                      ScreenCase{"WindowAtScale2OnGL", "1280x1024", true, 3, 0, 32, 1280, 960, 0, 960, "gl", 1},
                      ScreenCase{"FullScreenOnGL", "1280x1024", false, 0, 0, 0, 1280, 1024, 32, 992, "gl", 1},
                      // A GL library without its driver fails on the window's
                      // display: SDL's renderer, or the window's visual for GL.
                      ScreenCase{"WindowOnBrokenGL", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, "none", 0, true},
                      ScreenCase{"WindowForGLOnBrokenGL", "1024x768", true, 0, 192, 144, 640, 480, 0, 480, "gl", 0,
                                 true}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The single-instance lock lives in the runtime folder, so a second copy on the
// same display or on another one ends at once: with its usual exit code and one
// line on standard error.
TEST_F(RealWindowTest, ASecondCopySaysWhyItEnds) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on PATH: the real-window test needs the xvfb package (scripts/deps.sh)";
  const uint64_t start = RealMonotonicNs();
  ASSERT_NO_FATAL_FAILURE(StartServer(xvfb, "1024x768", start));
  ASSERT_NO_FATAL_FAILURE(StartServer(xvfb, "1024x768", start));
  ASSERT_NO_FATAL_FAILURE(StartGame(names_[0]));
  Picture seen;
  ASSERT_TRUE(WaitForTitle(displays_[0], &games_[0], start, 0, 480, &seen));
  for (size_t display = 0; display < 2; ++display) {
    ASSERT_NO_FATAL_FAILURE(StartGame(names_[display]));
    Child& second = games_.back();
    int status = -1;
    ASSERT_TRUE(WaitUntil(
        "the second copy to end", [&] { return (status = second.Exited()) != -1; },
        [] {
          const timespec pause{0, 20000000};
          nanosleep(&pause, nullptr);
        },
        RemainingMs(start)))
        << "display " << display;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(GameOut(games_.size() - 1)),
              reinterpret_cast<const char*>(u8"二重起動されています、ソフトを終了します\n"))
        << "display " << display;
  }
  EXPECT_EQ(games_[0].Exited(), -1) << "the first copy ended";
  EXPECT_EQ(ReadFileBytes(GameOut(0)), "");
}

// Without any display the program does not run unseen: one line of its own
// says so (no message of a display library) and it ends with its usual exit
// code. No X server is needed.
TEST_F(RealWindowTest, WithoutADisplayOneLineSaysSoAndTheGameEnds) {
  const uint64_t start = RealMonotonicNs();
  ASSERT_NO_FATAL_FAILURE(WriteConfig(folder_ + "/system/config.hsd", true, 0));
  ASSERT_NO_FATAL_FAILURE(StartGame("", nullptr,
                                    {{"DISPLAY", nullptr},
                                     {"ZARVO_VIDEO", nullptr},
                                     {"SDL_VIDEODRIVER", nullptr},
                                     {"XDG_RUNTIME_DIR", nullptr}}));
  Child& game = games_.back();
  int status = -1;
  ASSERT_TRUE(WaitUntil(
      "the program to end", [&] { return (status = game.Exited()) != -1; },
      [] {
        const timespec pause{0, 20000000};
        nanosleep(&pause, nullptr);
      },
      RemainingMs(start)));
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string said = ReadFileBytes(GameOut(0));
  EXPECT_EQ(said.rfind("zarvo: no display could be opened (", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("ZARVO_VIDEO=headless"), std::string::npos) << said;
}

}  // namespace
