#include "core/log.h"
#include "core/log_hooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/base.h"
#include "core/memory.h"
#include "core/syslib.h"
#include "core/timer.h"
#include "zarvo.h"

namespace {

constexpr size_t kFolderSize = 4096;
constexpr char kFileName[] = "Log.txt";
constexpr size_t kShortText = 255;  // longer texts get a heap copy

// Guards everything below; a whole WriteLog call goes out under it, so calls from
// several threads never mix within a line and none is lost.
std::mutex g_logMutex;
std::atomic<int> g_logOff{0};
char g_folder[kFolderSize];
// The file's path for the system (UTF-8, "/"), made when the folder is set.
char g_nativePath[3 * kFolderSize + sizeof(kFileName) + 1];
int g_startTime = 0;
int g_indent = 0;
int g_midLine = 0;

bool EndsWithSeparator(const char* folder, size_t len) {
  if (len == 0) return false;
  const char last = folder[len - 1];
  if (last == '/') return true;
  // A "\" may be the trail byte of a double-byte character.
  return last == '\\' && GetCharKindAt(folder, static_cast<int>(len - 1), GetCharSet()) != 2;
}

std::string MakeNativePath(const char* folder) {
  std::string path(folder);
  if (!EndsWithSeparator(folder, path.size())) path += '\\';
  path += kFileName;
  std::string native = CodePageToUtf8(932, path.c_str());
  if (native.empty()) native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

bool DebugOutputOn() {
  const char* v = std::getenv("ZARVO_DEBUG_OUTPUT");
  return v && std::strcmp(v, "1") == 0;
}

void WriteAll(int fd, const char* data, size_t len) {
  while (fd >= 0 && len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

// A piece goes to the file and to the debugger output.
void Emit(int fd, bool debug, const char* data, size_t len) {
  WriteAll(fd, data, len);
  if (debug && len > 0) {
    std::fwrite(data, 1, len, stderr);
    std::fflush(stderr);
  }
}

// Line feeds become CR LF until the first one that already follows a CR; from there
// the text is copied unchanged. out holds 2 x len + 1 bytes.
size_t ConvertLineEnds(const char* text, size_t len, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < len; i++) {
    if (text[i] == '\n') {
      if (i > 0 && text[i - 1] == '\r') {
        std::memcpy(out + o, text + i, len - i);
        o += len - i;
        break;
      }
      out[o++] = '\r';
    }
    out[o++] = text[i];
  }
  out[o] = 0;
  return o;
}

}  // namespace

int SetLogEnabled(int flag) {
  g_logOff.store(flag == 0 ? 1 : 0);
  return 0;
}

int SetLogFolder(const char* folder) {
  if (!folder) folder = "";
  const size_t len = std::strlen(folder);
  if (len >= kFolderSize) return -1;
  const std::string native = len ? MakeNativePath(folder) : std::string();
  if (native.size() >= sizeof(g_nativePath)) return -1;
  std::lock_guard<std::mutex> lk(g_logMutex);
  std::memcpy(g_folder, folder, len + 1);
  std::memcpy(g_nativePath, native.c_str(), native.size() + 1);
  return 0;
}

const char* GetLogFolder() { return g_folder; }

int StartLog() {
  std::lock_guard<std::mutex> lk(g_logMutex);
  int result = 0;
  if (!g_logOff.load() && g_folder[0] != 0) {
    ::unlink(g_nativePath);
    int fd = ::open(g_nativePath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) result = -1;
    else ::close(fd);
  }
  g_indent = 0;
  g_midLine = 0;
  g_startTime = GetTimeMs();
  return result;
}

std::atomic<void (*)(const char*)> g_textHook{nullptr};

void SetLogTextHook(void (*hook)(const char* text)) { g_textHook.store(hook); }

int WriteLog(const char* text) {
  if (auto* hook = g_textHook.load(); hook && text) hook(text);
  if (!text || !IsSysLibLoaded(SYSLIB_WINMM)) return -1;
  if (g_logOff.load()) return -1;
  const size_t len = std::strlen(text);
  char local[2 * kShortText + 1];
  char* copy = local;
  if (len > kShortText) {
    copy = static_cast<char*>(TrackedAlloc(2 * len + 1, nullptr, -1));
    if (!copy) return -1;
  }
  const size_t outLen = ConvertLineEnds(text, len, copy);
  {
    std::lock_guard<std::mutex> lk(g_logMutex);
    if (g_folder[0] != 0) {
      const bool debug = DebugOutputOn();
      const int fd = ::open(g_nativePath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (!g_midLine) {
        char stamp[32];
        const int n = FormatStrN(stamp, sizeof(stamp), "%d:", GetTimeMs() - g_startTime);
        Emit(fd, debug, stamp, n > 0 ? static_cast<size_t>(n) : 0);
        if (g_indent > 0) {
          std::string tabs(static_cast<size_t>(g_indent), '\t');
          Emit(fd, debug, tabs.data(), tabs.size());
        }
      }
      Emit(fd, debug, copy, outLen);
      // An empty text at line start has still opened the line with its time stamp.
      if (outLen > 0) g_midLine = copy[outLen - 1] != '\n';
      else g_midLine = 1;
      if (fd >= 0) ::close(fd);
    }
  }
  if (copy != local) TrackedFree(copy);
  return -1;
}

int WriteLogNotice(const char* text) {
  WriteLog(text);
  if (text && g_logOff.load() && DebugOutputOn()) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  return -1;
}

int WriteLogF(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  // Room is kept for the line feed.
  int n = FormatStrNV(buffer, sizeof(buffer) - 1, format, ap);
  va_end(ap);
  size_t len = n > 0 ? static_cast<size_t>(n) : 0;
  buffer[len] = '\n';
  buffer[len + 1] = 0;
  return WriteLog(buffer);
}

int IndentLog() {
  std::lock_guard<std::mutex> lk(g_logMutex);
  g_indent++;
  return 0;
}

int OutdentLog() {
  std::lock_guard<std::mutex> lk(g_logMutex);
  if (g_indent > 0) g_indent--;
  return 0;
}
