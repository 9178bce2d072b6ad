// The window stand-in on the headless backend: message order, filters,
// timers, paint, destruction, geometry messages and clipboard blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({w, m, wp, lp});
  return DefWindowProcA(w, m, wp, lp);
}

std::vector<uintptr_t> g_timerCalls;
void TimerProc(HWND, UINT, uintptr_t id, DWORD) { g_timerCalls.push_back(id); }

class PlatformWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Rec";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    w_ = CreateWindowExA(0, "Rec", "title", WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 200, 150, nullptr,
                         nullptr, nullptr, nullptr);
    ASSERT_NE(w_, nullptr);
    g_seen.clear();
    g_timerCalls.clear();
  }
  void TearDown() override {
    SetHeadlessOutputSize(0, 0);
    ShutdownWindowSystem();
  }

  // Takes and dispatches everything that is there; the messages seen by PeekMessageA.
  static std::vector<UINT> PumpAll() {
    std::vector<UINT> taken;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      taken.push_back(m.message);
      if (m.message == WM_QUIT) break;
      DispatchMessageA(&m);
    }
    return taken;
  }

  HWND w_ = nullptr;
};

TEST_F(PlatformWindowTest, WindowRectIsTheClientInflatedByTheFrame) {
  RECT wr, cr;
  GetWindowRect(w_, &wr);
  GetClientRect(w_, &cr);
  RECT adj = {0, 0, cr.right, cr.bottom};
  AdjustWindowRectEx(&adj, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0);
  EXPECT_EQ(wr.right - wr.left, adj.right - adj.left);
  EXPECT_EQ(wr.bottom - wr.top, adj.bottom - adj.top);
  POINT p = {0, 0};
  ClientToScreen(w_, &p);
  EXPECT_EQ(p.x, 100 - adj.left);
  EXPECT_EQ(p.y, 100 - adj.top);
  RECT full = {0, 0, 640, 480};
  AdjustWindowRectEx(&full, WS_POPUP, 0, WS_EX_TOPMOST);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.bottom, 480);
}

// System-sent messages reach the procedure first and are never returned; then
// posted messages in order, WM_QUIT, paint and due timers.
TEST_F(PlatformWindowTest, MessageOrder) {
  ShowWindow(w_, SW_SHOW);  // activates the window and asks for a paint
  g_seen.clear();
  SetTimer(w_, 7, 10, nullptr);
  VirtualClockAdvanceUs(20000);
  PostMessageA(w_, WM_USER + 1, 0, 0);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  SendSystemMessage(w_, WM_USER + 3, 0, 0);
  std::vector<UINT> taken;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(m.message);
    DispatchMessageA(&m);
    if (m.message == WM_TIMER) break;
  }
  std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER};
  EXPECT_EQ(taken, expected);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0].message, WM_USER + 3u);
  PostQuitMessage(3);
  PostMessageA(w_, WM_USER + 4, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 4u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(PlatformWindowTest, WindowFilterAndNoRemove) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);
  PostMessageA(w_, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, w_, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageA(&m, HWND_THREAD_MESSAGES, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(GetQueuedMessageCount(), 1);
  EXPECT_FALSE(PeekMessageA(&m, HWND_THREAD_MESSAGES, 0, 0, PM_REMOVE));
}

TEST_F(PlatformWindowTest, PaintStaysUntilTheWindowIsPainted) {
  ShowWindow(w_, SW_SHOW);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  PAINTSTRUCT ps;
  ASSERT_NE(BeginPaint(w_, &ps), nullptr);
  RECT cr;
  GetClientRect(w_, &cr);
  EXPECT_EQ(ps.rcPaint.right, cr.right);
  EndPaint(w_, &ps);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  RECT a = {10, 10, 20, 20}, b = {30, 5, 40, 15};
  InvalidateRect(w_, &a, 0);
  InvalidateRect(w_, &b, 0);
  BeginPaint(w_, &ps);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 40);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
}

TEST_F(PlatformWindowTest, TimersFireOnTheClockAndCallTheirProcedure) {
  SetTimer(w_, 32767, 32, TimerProc);
  std::vector<UINT> taken = PumpAll();
  EXPECT_TRUE(taken.empty());
  VirtualClockAdvanceUs(31000);
  EXPECT_TRUE(PumpAll().empty());
  VirtualClockAdvanceUs(2000);
  PumpAll();
  ASSERT_EQ(g_timerCalls.size(), 1u);
  EXPECT_EQ(g_timerCalls[0], 32767u);
  EXPECT_TRUE(PumpAll().empty());  // next one 32 ms later
  VirtualClockAdvanceUs(33000);
  PumpAll();
  EXPECT_EQ(g_timerCalls.size(), 2u);
  EXPECT_TRUE(KillTimer(w_, 32767));
  VirtualClockAdvanceUs(100000);
  PumpAll();
  EXPECT_EQ(g_timerCalls.size(), 2u);
  EXPECT_FALSE(KillTimer(w_, 32767));
}

TEST_F(PlatformWindowTest, ScheduledMessagesArriveWhenDue) {
  ScheduleMessage(50, w_, WM_USER + 9, 0, 0, 0);
  EXPECT_TRUE(PumpAll().empty());
  Sleep(50);
  std::vector<UINT> taken = PumpAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], WM_USER + 9u);
}

TEST_F(PlatformWindowTest, DestroyedWindowIsGoneWithItsMessagesAndTimers) {
  SetTimer(w_, 1, 10, TimerProc);
  PostMessageA(w_, WM_USER, 0, 0);
  SendSystemMessage(w_, WM_USER + 1, 0, 0);
  EXPECT_EQ(FindWindowA("rec", nullptr), w_);  // class names ignore case
  EXPECT_TRUE(DestroyWindow(w_));
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(w_));
  EXPECT_EQ(FindWindowA("Rec", nullptr), nullptr);
  EXPECT_EQ(GetQueuedMessageCount(), 0);
  VirtualClockAdvanceUs(20000);
  g_seen.clear();
  EXPECT_TRUE(PumpAll().empty());
  EXPECT_TRUE(g_seen.empty());
  EXPECT_TRUE(g_timerCalls.empty());
  EXPECT_FALSE(DestroyWindow(w_));
  EXPECT_EQ(SendMessageA(w_, WM_USER, 0, 0), 0);
  RECT r;
  EXPECT_FALSE(GetWindowRect(w_, &r));
  EXPECT_TRUE(UnregisterClassA("Rec", nullptr));
}

TEST_F(PlatformWindowTest, GeometryChangesSendMoveAndSize) {
  RECT wr;
  GetWindowRect(w_, &wr);
  MoveWindow(w_, wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top, 1);
  EXPECT_TRUE(g_seen.empty());  // nothing changed
  MoveWindow(w_, wr.left + 5, wr.top, wr.right - wr.left + 10, wr.bottom - wr.top, 1);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_MOVE);
  EXPECT_EQ(g_seen[1].message, WM_SIZE);
  RECT cr;
  GetClientRect(w_, &cr);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(g_seen[1].lParam)), cr.right);
  EXPECT_EQ(cr.right, 194 + 10);
}

TEST_F(PlatformWindowTest, ShowingActivatesAndMinimisingReportsTheSize) {
  ShowWindow(w_, SW_SHOW);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(g_seen[1].message, WM_ACTIVATE);
  EXPECT_EQ(g_seen[1].wParam, WA_ACTIVE);
  EXPECT_EQ(GetActiveWindow(), w_);
  g_seen.clear();
  ShowWindow(w_, SW_MINIMIZE);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_SIZE);
  EXPECT_EQ(g_seen[0].wParam, SIZE_MINIMIZED);
  g_seen.clear();
  SetApplicationActive(w_, 0);
  PumpAll();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(g_seen[0].wParam), WA_INACTIVE);
  EXPECT_EQ(HIWORD(g_seen[0].wParam), 1u);  // minimised
  EXPECT_EQ(g_seen[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(g_seen[1].wParam, 0u);
}

TEST_F(PlatformWindowTest, ClipboardNeedsToBeOpenAndOwnsWhatItIsGiven) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), "xyz", 4);
  GlobalUnlock(h);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(w_));
  EXPECT_FALSE(OpenClipboard(w_));  // already open
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  EXPECT_EQ(GlobalSize(h), 0u);  // the clipboard took the block
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GlobalSize(data), 4u);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "xyz");
  EXPECT_EQ(GetClipboardData(2), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  int junk = 0;
  EXPECT_EQ(GlobalLock(&junk), nullptr);  // not a block
  EXPECT_EQ(GlobalSize(&junk), 0u);
  EXPECT_EQ(GlobalFree(&junk), &junk);
}

TEST(FitClientIntoOutput, PlacesTheClientByModeAndOutputSize) {
  struct Case {
    int cw, ch, ow, oh;
    bool full;
    RECT want;
  };
  const Case cases[] = {
      {640, 480, 640, 480, true, {0, 0, 640, 480}},            // same size: as it is
      {640, 480, 640, 480, false, {0, 0, 640, 480}},
      {640, 480, 1280, 1024, true, {0, 32, 1280, 992}},        // 2x, bars above and below
      {640, 480, 1920, 1080, true, {240, 0, 1680, 1080}},      // 2.25x, bars left and right
      {640, 480, 800, 600, true, {0, 0, 800, 600}},            // 1.25x, no bars
      {960, 720, 1280, 1024, false, {160, 152, 1120, 872}},    // window: the scale kept, centred
      {640, 480, 1280, 1024, false, {320, 272, 960, 752}},
      {1280, 960, 640, 600, false, {0, 60, 640, 540}},         // smaller output: fitted
      {1280, 960, 1280, 800, false, {107, 0, 1173, 800}},
      {640, 480, 0, 480, true, {0, 0, 0, 0}},                  // no output
      {0, 0, 800, 600, true, {0, 0, 800, 600}},                // no client: the whole output
  };
  for (const Case& c : cases) {
    const RECT r = FitClientIntoOutput(c.cw, c.ch, c.ow, c.oh, c.full);
    EXPECT_EQ(r.left, c.want.left) << c.cw << "x" << c.ch << " in " << c.ow << "x" << c.oh << " full " << c.full;
    EXPECT_EQ(r.top, c.want.top) << c.cw << "x" << c.ch << " in " << c.ow << "x" << c.oh << " full " << c.full;
    EXPECT_EQ(r.right, c.want.right) << c.cw << "x" << c.ch << " in " << c.ow << "x" << c.oh << " full " << c.full;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.cw << "x" << c.ch << " in " << c.ow << "x" << c.oh << " full " << c.full;
  }
}

TEST_F(PlatformWindowTest, PresentRectFollowsTheOutputTheWindowReallyHas) {
  HWND full = CreateWindowExA(WS_EX_TOPMOST, "Rec", "f", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(IsWindowFullScreen(full));
  auto rectOf = [](HWND w) {
    RECT r{-1, -1, -1, -1};
    EXPECT_TRUE(GetWindowPresentRect(w, &r));
    return r;
  };
  // Without a stand-in the output is the client: no scaling, whatever the desktop.
  int ow = 0, oh = 0;
  ASSERT_TRUE(GetWindowOutputSize(full, &ow, &oh));
  EXPECT_EQ(ow, 640);
  EXPECT_EQ(oh, 480);
  EXPECT_EQ(rectOf(full).right, 640);
  EXPECT_EQ(rectOf(w_).right, 200 - 2 * 3);

  SetHeadlessOutputSize(1280, 1024);
  ASSERT_TRUE(GetWindowOutputSize(full, &ow, &oh));
  EXPECT_EQ(ow, 1280);
  EXPECT_EQ(oh, 1024);
  RECT r = rectOf(full);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 32);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 992);
  SetHeadlessOutputSize(0, 0);
  EXPECT_EQ(rectOf(full).bottom, 480);

  EXPECT_FALSE(GetWindowOutputSize(nullptr, &ow, &oh));
  RECT area{};
  ASSERT_TRUE(GetDisplayWorkArea(nullptr, &area));
  EXPECT_EQ(area.right, 1920);
  EXPECT_EQ(area.bottom, 1080);
  DestroyWindow(full);
  EXPECT_FALSE(GetDisplayWorkArea(full, &area));
}

TEST_F(PlatformWindowTest, DesktopFactsAndInstanceLockPath) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetDesktopColorBits(), 32);
  EXPECT_STREQ(GetWindowBackendName(), "headless");
  char a[512], b[512];
  ASSERT_NE(GetInstanceLockPath("Title", a, sizeof a), nullptr);
  ASSERT_NE(GetInstanceLockPath("TITLE", b, sizeof b), nullptr);
  EXPECT_STREQ(a, b);
  ASSERT_NE(GetInstanceLockPath("Other", b, sizeof b), nullptr);
  EXPECT_STRNE(a, b);
  char tiny[8];
  EXPECT_EQ(GetInstanceLockPath("Title", tiny, sizeof tiny), nullptr);
}

TEST_F(PlatformWindowTest, CreationNeedsARegisteredClass) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "REC";
  EXPECT_EQ(RegisterClassExA(&wc), 0);  // the same class in other letters
  EXPECT_FALSE(UnregisterClassA("Rec", nullptr));  // a window still uses it
}

}  // namespace
