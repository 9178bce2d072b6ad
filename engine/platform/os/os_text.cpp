#include "platform/os/os.h"

#include <iconv.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* IconvName(int codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

// Converts len bytes; false when the input is invalid in the source set.
bool Convert(const char* to, const char* from, const char* src, size_t len, std::vector<char>& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(len * 4 + 16, 0);
  char* in = const_cast<char*>(src);
  size_t inLeft = len;
  char* o = out.data();
  size_t outLeft = out.size();
  bool ok = true;
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(o - out.data());
      out.resize(out.size() * 2);
      o = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    ok = false;
    break;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  iconv_close(cd);
  return ok;
}

size_t Len16(const char16_t* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

}  // namespace

int MultiByteToWideChar(int codePage, const char* src, int srcLen, char16_t* out, int outSize) {
  const char* name = IconvName(codePage);
  if (!name || !src || outSize < 0) return 0;
  size_t len = srcLen < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::vector<char> buf;
  if (!Convert("UTF-16LE", name, src, len, buf)) return 0;
  size_t units = buf.size() / 2;
  if (units > INT_MAX) return 0;
  if (outSize == 0) return static_cast<int>(units);
  if (!out || units > static_cast<size_t>(outSize)) return 0;
  for (size_t i = 0; i < units; i++) {
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(buf[2 * i]) | (static_cast<uint8_t>(buf[2 * i + 1]) << 8));
  }
  return static_cast<int>(units);
}

int WideCharToMultiByte(int codePage, const char16_t* src, int srcLen, char* out, int outSize) {
  const char* name = IconvName(codePage);
  if (!name || !src || outSize < 0) return 0;
  size_t len = srcLen < 0 ? Len16(src) + 1 : static_cast<size_t>(srcLen);
  std::vector<char> in(len * 2);
  for (size_t i = 0; i < len; i++) {
    in[2 * i] = static_cast<char>(src[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(src[i] >> 8);
  }
  std::vector<char> buf;
  if (!Convert(name, "UTF-16LE", in.data(), in.size(), buf)) return 0;
  if (buf.size() > INT_MAX) return 0;
  if (outSize == 0) return static_cast<int>(buf.size());
  if (!out || buf.size() > static_cast<size_t>(outSize)) return 0;
  std::memcpy(out, buf.data(), buf.size());
  return static_cast<int>(buf.size());
}

std::string CodePageToUtf8(int codePage, const char* src) {
  const char* name = IconvName(codePage);
  if (!src || !name) return std::string();
  std::vector<char> buf;
  if (!Convert("UTF-8", name, src, std::strlen(src), buf)) return std::string();
  return std::string(buf.begin(), buf.end());
}

std::string Utf8ToCodePage(int codePage, const char* src) {
  const char* name = IconvName(codePage);
  if (!src || !name) return std::string();
  std::vector<char> buf;
  if (!Convert(name, "UTF-8", src, std::strlen(src), buf)) return std::string();
  return std::string(buf.begin(), buf.end());
}

// ---- files and folders ----
std::string MakeTempFile(const char* prefix) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir && *dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += (prefix && *prefix) ? prefix : "zarvo";
  path += "XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return std::string();
  close(fd);
  return std::string(buf.data());
}

std::string GetCurrentFolder() {
  std::vector<char> buf(PATH_MAX + 1);
  if (!getcwd(buf.data(), buf.size())) return std::string();
  return std::string(buf.data());
}

bool SetCurrentFolder(const char* path) { return path && chdir(path) == 0; }

namespace {
std::atomic<int (*)(const char*)> g_logWriter{nullptr};
std::atomic<int (*)(const char*)> g_noticeWriter{nullptr};
}  // namespace

void SetPlatformLogWriter(int (*writer)(const char* text)) { g_logWriter.store(writer); }

void PlatformLog(const char* text) {
  if (int (*writer)(const char*) = g_logWriter.load()) writer(text);
}

void SetPlatformNoticeWriter(int (*writer)(const char* text)) { g_noticeWriter.store(writer); }

void PlatformNotice(const char* text) {
  if (int (*writer)(const char*) = g_noticeWriter.load()) writer(text);
}
