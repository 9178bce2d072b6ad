// The story and endless runs on the GL device and on the software renderer at
// once (the software run in a child process), the engine drawing only chosen
// frames: the title, a wave, each boss, a dialogue page, the staff roll and the
// endless run's busiest frame. Each is drawn with the nearest filter forced,
// and the frame after it as the game sets the filter (bilinear).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "e2e_facts.h"
#include "platform/d3d9/gl_support.h"
#include "wait_support.h"

namespace {

// Nearest against nearest, per pixel: a channel within 2 (the chained
// truncations of brightness and blend against one rounding), or some software
// pixel within one pixel that is (texel choice on turned and scaled sprites).
// A game frame stacks draws, each within that: the background alone is two
// (up to 3 apart), and the additive effects pile up dozens. So the frame check
// is that few pixels are beyond 32, and that the means stay small.
constexpr int kChannelTolerance = 2;
constexpr int kStackedTolerance = 32;
constexpr double kStackedShare = 0.0025;  // of the frame's pixels
constexpr double kNearestMeanBound = 5.0;
// Text is drawn differently by design: its rectangles are compared by mean.
constexpr double kTextMeanBound = 8.0;
// Bilinear (both as the game sets it), whole frame, per channel.
constexpr double kBilinearMeanBound = 5.0;

int Channel(uint32_t p, int c) { return static_cast<int>(p >> (8 * c) & 0xFF); }

bool Within(uint32_t a, uint32_t b, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(Channel(a, c) - Channel(b, c)) > tolerance) return false;
  return true;
}

// The pixel, or one of its neighbours in the other picture, within tolerance.
bool NearMatch(const KeptPicture& gl, const KeptPicture& sw, int x, int y, int tolerance) {
  const uint32_t g = gl.pixels[static_cast<size_t>(y) * gl.width + x];
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < sw.width && ny < sw.height &&
          Within(g, sw.pixels[static_cast<size_t>(ny) * sw.width + nx], tolerance))
        return true;
    }
  return false;
}

struct Comparison {
  long beyond = 0;          // pixels outside text beyond the per-draw tolerance
  long beyond_stacked = 0;  // and beyond the stacked one
  int first_x = -1, first_y = -1;
  uint32_t first_gl = 0, first_sw = 0;  // the first beyond the stacked one
  int text_max = 0;         // largest channel difference inside text
  double text_mean = 0;     // mean channel difference inside text
  double mean[3] = {};      // whole frame, per channel (blue, green, red)
};

// diff: where set, red beyond the per-draw tolerance, yellow beyond the stacked
// one, blue for text.
Comparison Compare(const KeptPicture& gl, const KeptPicture& sw, std::vector<uint32_t>* diff = nullptr) {
  Comparison out;
  const int w = gl.width, h = gl.height;
  if (diff) diff->assign(static_cast<size_t>(w) * h, 0);
  std::vector<uint8_t> text(static_cast<size_t>(w) * h, 0);
  for (const KeptPicture* k : {&gl, &sw})
    for (const auto& r : k->text)
      for (int y = std::max(r[1], 0); y < std::min(r[3], h); ++y)
        for (int x = std::max(r[0], 0); x < std::min(r[2], w); ++x) text[static_cast<size_t>(y) * w + x] = 1;
  double sum[3] = {}, text_sum = 0;
  long text_n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const uint32_t g = gl.pixels[i], s = sw.pixels[i];
      for (int c = 0; c < 3; ++c) sum[c] += std::abs(Channel(g, c) - Channel(s, c));
      if (text[i]) {
        if (diff) (*diff)[i] = 0x000040;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(Channel(g, c) - Channel(s, c));
          out.text_max = std::max(out.text_max, d);
          text_sum += d;
        }
        text_n += 3;
        continue;
      }
      if (NearMatch(gl, sw, x, y, kChannelTolerance)) continue;
      out.beyond += 1;
      if (diff) (*diff)[i] = 0x800000;
      if (NearMatch(gl, sw, x, y, kStackedTolerance)) continue;
      if (out.beyond_stacked++ == 0) out.first_x = x, out.first_y = y, out.first_gl = g, out.first_sw = s;
      if (diff) (*diff)[i] = 0xFFFF00;
    }
  }
  for (int c = 0; c < 3; ++c) out.mean[c] = sum[c] / (static_cast<double>(w) * h);
  out.text_mean = text_n ? text_sum / static_cast<double>(text_n) : 0;
  return out;
}

// The kept pictures as a file: per picture its name, size, text rectangles and
// pixels, native byte order (one machine).
bool Save(const std::string& path, const std::map<std::string, KeptPicture>& pictures) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const auto& [name, p] : pictures) {
    const int32_t head[4] = {static_cast<int32_t>(name.size()), p.width, p.height, static_cast<int32_t>(p.text.size())};
    ok = ok && std::fwrite(head, sizeof head, 1, f) == 1 && std::fwrite(name.data(), 1, name.size(), f) == name.size();
    for (const auto& r : p.text) ok = ok && std::fwrite(r.data(), sizeof(int), 4, f) == 4;
    ok = ok && std::fwrite(p.pixels.data(), 4, p.pixels.size(), f) == p.pixels.size();
  }
  return std::fclose(f) == 0 && ok;
}

bool Load(const std::string& path, std::map<std::string, KeptPicture>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int32_t head[4];
  bool ok = true;
  while (ok && std::fread(head, sizeof head, 1, f) == 1) {
    if (head[0] < 0 || head[0] > 64 || head[1] < 0 || head[2] < 0 || head[1] > 4096 || head[2] > 4096 ||
        head[3] < 0 || head[3] > 100000) {
      ok = false;
      break;
    }
    std::string name(static_cast<size_t>(head[0]), '\0');
    KeptPicture p;
    p.width = head[1], p.height = head[2];
    p.text.resize(static_cast<size_t>(head[3]));
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    ok = std::fread(name.data(), 1, name.size(), f) == name.size();
    for (auto& r : p.text) ok = ok && std::fread(r.data(), sizeof(int), 4, f) == 4;
    ok = ok && std::fread(p.pixels.data(), 4, p.pixels.size(), f) == p.pixels.size();
    (*out)[name] = std::move(p);
  }
  std::fclose(f);
  return ok;
}

struct GlFramesCase {
  const char* name;
  RunKind kind;
  std::vector<const char*> moments;
};

std::ostream& operator<<(std::ostream& os, const GlFramesCase& c) { return os << c.name; }

class GlFrames : public E2eRun, public ::testing::WithParamInterface<GlFramesCase> {};

TEST_P(GlFrames, ChosenFramesMatchTheSoftwareRenderer) {
  const GlFramesCase& c = GetParam();
  const char* no_gl = std::getenv("ZARVO_NO_GL");
  if (kSanitizerRun || (no_gl && std::strcmp(no_gl, "1") == 0)) GTEST_SKIP() << "GL frames: normal build only";
  const std::string exchange = folder_ + "/software.frames";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The software run, in a folder of its own.
    setenv("ZARVO_D3D", "none", 1);
    EnterFreshFolder();
    keep_chosen_frames_ = "sw_";
    const bool played = !HasFailure() && (Play(c.kind), !HasFailure());
    const bool saved = played && Save(exchange, result_.pictures);
    const std::string own = folder_;
    if (chdir("/") != 0) _exit(3);
    RemoveFolder(own);
    _exit(saved ? 0 : 1);
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{child};
  ZARVO_NEED_GL();
  setenv("ZARVO_D3D", "gl", 1);
  keep_chosen_frames_ = "gl_";
  const RunResult& r = Play(c.kind);
  EXPECT_TRUE(r.stop.empty()) << r.stop;
  EXPECT_EQ(GetLastPresentedFrame().call, PresentCall::StretchDIBits) << "not presented by the GL device";
  int status = -1;
  ASSERT_TRUE(WaitUntil(
      "the software run", [&] { return waitpid(child, &status, WNOHANG) == child; },
      [] {
        const timespec pause{0, 50000000};
        nanosleep(&pause, nullptr);
      },
      1800000));
  reap.pid = -1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the software run failed: " << status;
  std::map<std::string, KeptPicture> loaded;
  ASSERT_TRUE(Load(exchange, &loaded));
  const std::map<std::string, KeptPicture>& software = loaded;
  for (const char* moment : c.moments) {
    for (const char* filter : {"_nearest", "_bilinear"}) {
      const std::string name = std::string(moment) + filter;
      SCOPED_TRACE(name);
      const auto g = r.pictures.find(name), s = software.find(name);
      ASSERT_TRUE(g != r.pictures.end() && s != software.end()) << "not kept";
      const KeptPicture &gl = g->second, &sw = s->second;
      ASSERT_GT(gl.width, 0);
      ASSERT_EQ(gl.width, sw.width);
      ASSERT_EQ(gl.height, sw.height);
      std::vector<uint32_t> diff;
      const char* png_dir = std::getenv("ZARVO_E2E_PNG_DIR");
      const Comparison d = Compare(gl, sw, png_dir ? &diff : nullptr);
      if (png_dir) WriteXrgbPng((std::string(png_dir) + "/diff_" + name + ".png").c_str(), diff.data(), gl.width, gl.height);
      std::printf("%s: mean %.3f %.3f %.3f (b g r); %ld pixels beyond %d, %ld beyond %d; text max %d mean %.3f\n",
                  name.c_str(), d.mean[0], d.mean[1], d.mean[2], d.beyond, kChannelTolerance, d.beyond_stacked,
                  kStackedTolerance, d.text_max, d.text_mean);
      if (std::strcmp(filter, "_nearest") == 0) {
        EXPECT_LE(static_cast<double>(d.beyond_stacked), kStackedShare * gl.width * gl.height)
            << "first at " << d.first_x << "," << d.first_y << std::hex << ": gl " << d.first_gl << " software "
            << d.first_sw;
        for (double m : d.mean) EXPECT_LE(m, kNearestMeanBound);
        EXPECT_LE(d.text_mean, kTextMeanBound);
      } else {
        for (double m : d.mean) EXPECT_LE(m, kBilinearMeanBound);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GlFrames,
    ::testing::Values(GlFramesCase{"Story", RunKind::Story,
                                   {"title", "wave", "dialogue", "boss_a", "boss_b", "boss_c", "boss_d", "boss_e",
                                    "staff"}},
                      GlFramesCase{"Endless", RunKind::Endless,
                                   {"title", "wave", "boss_a", "boss_b", "boss_c", "boss_d", "boss_e", "busiest"}}),
    [](const ::testing::TestParamInfo<GlFramesCase>& info) { return std::string(info.param.name); });

}  // namespace
