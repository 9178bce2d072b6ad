// The window stand-in's message queue: posted messages (from any thread),
// messages the system sends, scheduled messages, WM_QUIT, paint and timer
// messages, and the default window procedure.
#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window/window_internal.h"

namespace {

struct TimerRecord {
  HWND window;
  uintptr_t id;
  UINT period;
  DWORD due;
  TIMERPROC proc;
};

struct ScheduledMessage {
  DWORD due;
  MSG msg;
  bool sent;
};

struct QueueState {
  std::deque<MSG> sent;
  std::vector<TimerRecord> timers;
  std::vector<ScheduledMessage> scheduled;
  uintptr_t nextTimerId = 1;
  bool quitPending = false;
  int quitCode = 0;
};

QueueState& Q() {
  static QueueState q;
  return q;
}

// Posted messages may come from any thread.
std::mutex g_postLock;
std::deque<MSG> g_posted;

DWORD Now() { return timeGetTime(); }

bool FilterMatches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (first != 0 || last != 0) {
    if (m.message < first || m.message > last) return false;
  }
  if (!filter) return true;
  if (filter == HWND_THREAD_MESSAGES) return m.hwnd == nullptr;
  return m.hwnd == filter;
}

void DeliverScheduled() {
  QueueState& s = Q();
  if (s.scheduled.empty()) return;
  DWORD now = Now();
  std::vector<ScheduledMessage> due;
  for (size_t i = 0; i < s.scheduled.size();) {
    if (static_cast<int32_t>(now - s.scheduled[i].due) >= 0) {
      due.push_back(s.scheduled[i]);
      s.scheduled.erase(s.scheduled.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (auto& d : due) {
    if (d.sent) {
      s.sent.push_back(d.msg);
    } else {
      std::lock_guard<std::mutex> g(g_postLock);
      g_posted.push_back(d.msg);
    }
  }
}

void DeliverSent() {
  QueueState& s = Q();
  while (!s.sent.empty()) {
    MSG m = s.sent.front();
    s.sent.pop_front();
    if (WindowObject* w = FindWindowObject(m.hwnd)) CallWindowProcOf(w, m.message, m.wParam, m.lParam);
  }
}

}  // namespace

void FillMsg(MSG* out, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  out->hwnd = w;
  out->message = message;
  out->wParam = wParam;
  out->lParam = lParam;
  out->time = Now();
  POINT p = {0, 0};
  if (WindowSystem().backend) WindowSystem().backend->GetCursorPos(&p);
  out->pt = p;
}

void DropWindowMessages(HWND w) {
  QueueState& q = Q();
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [w](const TimerRecord& t) { return t.window == w; }),
                 q.timers.end());
  q.sent.erase(std::remove_if(q.sent.begin(), q.sent.end(), [w](const MSG& m) { return m.hwnd == w; }), q.sent.end());
  std::lock_guard<std::mutex> g(g_postLock);
  g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [w](const MSG& m) { return m.hwnd == w; }),
                 g_posted.end());
}

void ResetMessageQueue() {
  QueueState& q = Q();
  q.sent.clear();
  q.timers.clear();
  q.scheduled.clear();
  q.quitPending = false;
  std::lock_guard<std::mutex> g(g_postLock);
  g_posted.clear();
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return 0;
  WindowBackend* be = CurrentWindowBackend();
  if (!IsMainQueueThread()) return 0;
  be->PumpEvents();
  DeliverScheduled();
  DeliverSent();
  QueueState& s = Q();
  {
    std::lock_guard<std::mutex> g(g_postLock);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if (!FilterMatches(*it, window, first, last)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) g_posted.erase(it);
      return 1;
    }
  }
  if (s.quitPending && (window == nullptr || window == HWND_THREAD_MESSAGES) &&
      ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
    FillMsg(msg, nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
    if (remove & PM_REMOVE) s.quitPending = false;
    return 1;
  }
  if (window != HWND_THREAD_MESSAGES && ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))) {
    for (auto& w : WindowSystem().windows) {
      if (!w->alive || !w->needsPaint || !w->visible || w->minimized) continue;
      if (window && window != w.get()) continue;
      FillMsg(msg, w.get(), WM_PAINT, 0, 0);
      return 1;  // stays until the window is painted
    }
  }
  if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last)) {
    DWORD now = Now();
    for (auto& t : s.timers) {
      if (static_cast<int32_t>(now - t.due) < 0) continue;
      if (window == HWND_THREAD_MESSAGES ? t.window != nullptr : (window && window != t.window)) continue;
      FillMsg(msg, t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
      if (remove & PM_REMOVE) t.due = now + t.period;
      return 1;
    }
  }
  return 0;
}

BOOL TranslateMessage(const MSG* msg) {
  // The backends queue WM_CHAR themselves (typed text and the control keys).
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a timer that is still set may run its callback.
    bool live = false;
    for (auto& t : Q().timers)
      if (t.window == msg->hwnd && t.id == msg->wParam) live = true;
    if (!live) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Now());
    return 0;
  }
  WindowObject* w = FindWindowObject(msg->hwnd);
  if (!w) return 0;
  return CallWindowProcOf(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  m.pt = {0, 0};
  std::lock_guard<std::mutex> g(g_postLock);
  g_posted.push_back(m);
  return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcOf(FindWindowObject(window), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  Q().quitPending = true;
  Q().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) PostMessageA(window, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(window, SW_MINIMIZE);
      return 0;
    case WM_IME_COMPOSITION:
      // Without an IME-aware window procedure the result arrives as typed characters.
      if (lParam & GCS_RESULTSTR) {
        for (unsigned char c : ImeResultText()) PostMessageA(window, WM_CHAR, c, 1);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- timers (served from PeekMessageA) ----
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  QueueState& s = Q();
  if (window && !FindWindowObject(window)) return 0;
  if (!window) id = s.nextTimerId++;
  UINT period = std::max<UINT>(elapseMs, 10);
  for (auto& t : s.timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = Now() + period;
      t.proc = proc;
      return id ? id : 1;
    }
  }
  s.timers.push_back(TimerRecord{window, id, period, Now() + period, proc});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, uintptr_t id) {
  QueueState& s = Q();
  for (size_t i = 0; i < s.timers.size(); ++i) {
    if (s.timers[i].window == window && s.timers[i].id == id) {
      s.timers.erase(s.timers.begin() + static_cast<long>(i));
      return 1;
    }
  }
  return 0;
}

BOOL SendSystemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowObject(window)) return 0;
  MSG m;
  FillMsg(&m, window, message, wParam, lParam);
  Q().sent.push_back(m);
  return 1;
}

BOOL ScheduleMessage(DWORD delayMs, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL sent) {
  ScheduledMessage m;
  m.due = Now() + delayMs;
  FillMsg(&m.msg, window, message, wParam, lParam);
  m.sent = sent != 0;
  Q().scheduled.push_back(m);
  return 1;
}

int GetQueuedMessageCount() {
  std::lock_guard<std::mutex> g(g_postLock);
  return static_cast<int>(g_posted.size());
}
