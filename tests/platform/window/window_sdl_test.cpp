// The main window on the SDL backend under SDL's dummy video driver: a real
// SDL window, its title converted at the boundary, SDL events turned into
// messages for the window procedure, closing, and the single-instance lock.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/window_fixture.h"

namespace {

class SdlWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    SetClockMode(ClockMode::Virtual);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SelectWindowBackend("sdl");
    ASSERT_STREQ(GetWindowBackendName(), "sdl");
    LoadSysLibs();
    InstallFakeServices();
    // The single-instance lock is real here: tests running side by side each
    // need a title of their own.
    std::string title = std::string("zarvo ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SetWindowTitle(title.c_str());
  }

  static SDL_Window* Native() { return static_cast<SDL_Window*>(GetNativeWindow(GetMainWindow())); }

  static void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }

  static void PushWindowEvent(Uint8 event) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(Native());
    ev.window.event = event;
    Push(ev);
  }

  static void PushKey(SDL_Scancode sc) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = SDL_GetWindowID(Native());
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = sc;
    Push(ev);
  }

  static void PushText(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = SDL_GetWindowID(Native());
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    Push(ev);
  }

  static std::string TakeChars() {
    std::string got;
    char two[2];
    for (int n; (n = GetCharCode(two, 1)) > 0;) got.append(two, static_cast<size_t>(n));
    return got;
  }
};

TEST_F(SdlWindowTest, OpensTitlesPumpsEventsAndCloses) {
  SetWindowTitle("もぐロッカ Ver1.20b sdl");
  SetWindowScale(1.5, 1.5);
  Start(1, 1);
  ASSERT_NE(Native(), nullptr);
  // The caption reaches SDL as UTF-8.
  EXPECT_STREQ(SDL_GetWindowTitle(Native()), "\xe3\x82\x82\xe3\x81\x90\xe3\x83\xad\xe3\x83\x83\xe3\x82\xab Ver1.20b sdl");
  int w = 0, h = 0;
  SDL_GetWindowSize(Native(), &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(SDL_GetWindowFlags(Native()) & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(SDL_GetWindowFlags(Native()) & SDL_WINDOW_SHOWN);

  // Typed text arrives as code-page-932 bytes, keys as virtual keys.
  PushText("a\xe3\x81\x82");
  PushKey(SDL_SCANCODE_DELETE);
  PushKey(SDL_SCANCODE_RETURN);
  Drain();
  EXPECT_EQ(TakeChars(), "a\x82\xa0\x10\r");

  // Focus changes are activation changes.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Drain();
  EXPECT_EQ(IsWindowActive(), 0);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Drain();
  EXPECT_EQ(IsWindowActive(), 1);

  // The close button.
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  int result = 0;
  for (int i = 0; i < 5 && result == 0; ++i) result = PumpMessagesUnlocked();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(IsWindowDestroyed(), 1);
  EXPECT_EQ(GetNativeWindow(GetMainWindow()), nullptr);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
}

TEST_F(SdlWindowTest, FullScreenIsADesktopWindowWithTheLogicalClient) {
  Start(0, 1);
  ASSERT_NE(Native(), nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(Native()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  RECT client;
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  // Made with the display's size, which the picture fills with its shape kept.
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  int w = 0, h = 0;
  SDL_GetWindowSize(Native(), &w, &h);
  EXPECT_EQ(w, display.w);
  EXPECT_EQ(h, display.h);
  RECT pr{};
  ASSERT_TRUE(GetWindowPresentRect(GetMainWindow(), &pr));
  const RECT want = FitClientIntoOutput(640, 480, display.w, display.h, 1);
  EXPECT_EQ(pr.left, want.left);
  EXPECT_EQ(pr.top, want.top);
  EXPECT_EQ(pr.right, want.right);
  EXPECT_EQ(pr.bottom, want.bottom);
  EXPECT_EQ(ChangeWindowMode(1), 0);
  Drain();
  EXPECT_EQ(SDL_GetWindowFlags(Native()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  SDL_GetWindowSize(Native(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(SdlWindowTest, ClipboardGoesThroughSdlAsUtf8) {
  Start(1, 1);
  SetClipboardText("\x82\xa0z");  // "あz" in code page 932
  char* utf8 = SDL_GetClipboardText();
  ASSERT_NE(utf8, nullptr);
  std::string got = utf8;
  SDL_free(utf8);
  if (got.empty()) GTEST_SKIP() << "this video driver keeps no clipboard";
  EXPECT_EQ(got, "\xe3\x81\x82z");
  char buf[8];
  EXPECT_EQ(GetClipboardText(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "\x82\xa0z");
}

// With the IME enabled, SDL's text editing becomes composition messages and the
// finished text a composition result instead of typed characters.
TEST_F(SdlWindowTest, CompositionBecomesImeMessages) {
  Start(1, 1);
  WINNLSEnableIME(GetMainWindow(), 1);
  SDL_Event ev{};
  ev.type = SDL_TEXTEDITING;
  ev.edit.windowID = SDL_GetWindowID(Native());
  SDL_strlcpy(ev.edit.text, "\xe3\x81\x8b", sizeof ev.edit.text);  // "ka"
  ev.edit.start = 1;
  Push(ev);
  Drain();
  EXPECT_EQ(GetImeState()->composing, 1);  // WM_IME_STARTCOMPOSITION
  EXPECT_STREQ(GetImeState()->composition, "\x82\xa9");  // WM_IME_COMPOSITION
  HIMC imc = ImmGetContext(GetMainWindow());
  char comp[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(imc, GCS_COMPSTR, comp, sizeof comp), 2);
  EXPECT_STREQ(comp, "\x82\xa9");
  EXPECT_EQ(ImmGetCompositionStringA(imc, GCS_CURSORPOS, nullptr, 0), 2);  // bytes
  EXPECT_EQ(GetImeState()->cursor, 1);                                   // characters
  PushText("\xe3\x81\x8b");
  Drain();
  EXPECT_EQ(GetImeState()->composing, 0);  // WM_IME_ENDCOMPOSITION
  char result[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(imc, GCS_RESULTSTR, result, sizeof result), 2);
  EXPECT_EQ(TakeChars(), "\x82\xa9");  // the character-input module queues the result once
}

// Another program holding the title's lock is a running instance.
TEST_F(SdlWindowTest, InstanceLockRefusesASecondStartAndIsReleasedAtEnd) {
  char path[512];
  ASSERT_NE(GetInstanceLockPath("zarvo lock test", path, sizeof path), nullptr);
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  SetWindowTitle("zarvo lock test");
  SetWindowModeFlag(1);
  EXPECT_EQ(StartWindow(), -1);
  EXPECT_EQ(GetQuitFlag(), 1);
  flock(fd, LOCK_UN);

  Start(1, 1);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);  // the window holds it
  EndWindow();
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace
