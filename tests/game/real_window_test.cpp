// The game program in a real SDL window: a virtual X server on a free display,
// the program in a child process on its generated data (SDL's dummy audio
// driver, the real clock), and the window read back until it shows the title
// picture. Both processes are ended by their pids, also when the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "core/log_support.h"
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
  int width = 0, height = 0;
  int lit_percent = 0;
  size_t colours = 0;
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The largest viewable top-level window of the display, read back.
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
  std::unordered_set<unsigned long> colours;
  long lit = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
      colours.insert(p);
      lit += p != 0;
    }
  XDestroyImage(image);
  out->width = a.width;
  out->height = a.height;
  out->lit_percent = static_cast<int>(lit * 100 / (static_cast<long>(a.width) * a.height));
  out->colours = colours.size();
  return true;
}

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    game_.Stop(SIGKILL);
    // The server gets a chance to remove its lock and socket.
    if (server_.pid > 0) {
      kill(server_.pid, SIGTERM);
      WaitUntil("the X server to end", [&] { return server_.Exited() != -1; }, {}, 10000);
    }
    server_.Stop(SIGKILL);
    if (HasFailure()) {
      std::fprintf(stderr, "X server:\n%s\ngame:\n%s\n", ReadFileBytes(folder_ + "/xvfb.out").c_str(),
                   ReadFileBytes(folder_ + "/game.out").c_str());
    }
    RemoveFolder(folder_);
  }

  // Starts the server on a free display, which it reports on a pipe.
  void StartServer(const std::string& xvfb, uint64_t start_ns) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::fflush(nullptr);
    server_.pid = fork();
    ASSERT_GE(server_.pid, 0);
    if (server_.pid == 0) {
      // The write end stays open over exec, as the fd the server writes to.
      const int out = dup(fds[1]);
      PrepareChild(folder_ + "/xvfb.out", SIGTERM);
      const std::string fd = std::to_string(out);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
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
    display_name_ = ":" + number;
    XSetErrorHandler(IgnoreXError);
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr) << display_name_;
  }

  // Starts the program in the folder, with links to the generated data.
  void StartGame() {
    ASSERT_EQ(mkdir((folder_ + "/system").c_str(), 0755), 0);
    const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
    for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"})
      ASSERT_EQ(symlink((data + name).c_str(), (folder_ + "/" + name).c_str()), 0);
    std::fflush(nullptr);
    game_.pid = fork();
    ASSERT_GE(game_.pid, 0);
    if (game_.pid == 0) {
      PrepareChild(folder_ + "/game.out", SIGKILL);
      if (chdir(folder_.c_str()) != 0) _exit(126);
      // The user's defaults, but for the dummy sound card; the single-instance
      // lock lives in the folder.
      for (const char* name : {"ZARVO_D3D", "ZARVO_INPUT", "ZARVO_CAPTURE", "ZARVO_SIMD", "WAYLAND_DISPLAY"})
        unsetenv(name);
      setenv("DISPLAY", display_name_.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("ZARVO_VIDEO", "sdl", 1);
      setenv("ZARVO_AUDIO", "sdl", 1);
      setenv("ZARVO_CLOCK", "real", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
      setenv("TMPDIR", folder_.c_str(), 1);
      execl(ZARVO_GAME_PROGRAM, "mogurokka", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  std::string folder_, display_name_;
  Display* display_ = nullptr;
  Child server_, game_;
};

// The boot logo lights only the middle of the screen; the title picture fills it.
TEST_F(RealWindowTest, TheTitleShowsInAnSdlWindow) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on PATH: the real-window test needs the xvfb package (scripts/deps.sh)";
  const uint64_t start = RealMonotonicNs();
  ASSERT_NO_FATAL_FAILURE(StartServer(xvfb, start));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  Picture seen;
  int game_status = -1;
  const bool title = WaitUntil(
      "the title picture in the window",
      [&] {
        if ((game_status = game_.Exited()) != -1) return true;
        Picture p;
        if (ReadLargestWindow(display_, &p)) seen = p;
        return seen.lit_percent >= 80 && seen.colours >= 64;
      },
      [] {
        const timespec pause{0, 100000000};
        nanosleep(&pause, nullptr);
      },
      RemainingMs(start));
  ASSERT_TRUE(title) << "last seen: " << seen.width << " x " << seen.height << ", " << seen.lit_percent << "% lit, "
                     << seen.colours << " colours";
  ASSERT_EQ(game_status, -1) << "the program ended early";
  EXPECT_EQ(seen.width, 640);
  EXPECT_EQ(seen.height, 480);
  EXPECT_GE(seen.lit_percent, 80);
  EXPECT_GE(seen.colours, 64u);
}

}  // namespace
