#include "platform/os/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct FsFile {
  int fd;
};

struct FsFind {
  std::vector<FsFindData> entries;
  size_t next;
};

namespace {

bool IsCp932Lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsAscii(const char* s) {
  for (; *s; s++) {
    if (static_cast<uint8_t>(*s) >= 0x80) return false;
  }
  return true;
}

bool CopyBounded(const std::string& s, char* out, size_t outSize) {
  if (!out || s.size() + 1 > outSize) return false;
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return true;
}

std::string NativeOf(const char* enginePath, bool* ok) {
  *ok = false;
  if (!enginePath) return std::string();
  std::string s;
  if (IsAscii(enginePath)) {
    s = enginePath;
  } else {
    s = CodePageToUtf8(932, enginePath);
    if (s.empty()) return s;  // not CP932
  }
  // After the conversion a 0x5C byte can only be a backslash of its own.
  std::replace(s.begin(), s.end(), '\\', '/');
  *ok = true;
  return s;
}

FILETIME TimeOf(int64_t sec, int64_t nsec) { return UnixTimeToFileTime(sec, nsec); }

// Fills size, attributes and times of the entry name inside the open folder dirFd.
bool StatEntry(int dirFd, const char* nativeName, FsFindData* d) {
  struct statx sx;
  unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (statx(dirFd, nativeName, AT_NO_AUTOMOUNT, mask, &sx) != 0 &&
      statx(dirFd, nativeName, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) {
    return false;
  }
  bool dir = S_ISDIR(sx.stx_mode);
  d->attributes = dir ? FS_ATTR_DIRECTORY : FS_ATTR_NORMAL;
  d->size = dir ? 0 : sx.stx_size;
  d->lastWrite = TimeOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  if (sx.stx_mask & STATX_BTIME) {
    d->creation = TimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    d->creation = d->lastWrite;
  }
  return true;
}

// ---- wildcard matching ----
enum TokKind : uint8_t { kLit, kStar, kDosStar, kDosQm, kDosDot };
struct Tok {
  TokKind kind;
  uint8_t len;  // literal bytes (1 or 2)
  uint8_t b[2];
};
struct Chr {
  uint8_t len;
  uint8_t b[2];
};

std::vector<Chr> SplitChars(const char* s) {
  std::vector<Chr> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
  while (*p) {
    Chr c{1, {p[0], 0}};
    if (IsCp932Lead(p[0]) && p[1]) {
      c.len = 2;
      c.b[1] = p[1];
    }
    out.push_back(c);
    p += c.len;
  }
  return out;
}

uint8_t FoldAscii(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }

bool SameChar(const Tok& t, const Chr& c) {
  if (t.len != c.len) return false;
  if (t.len == 1) return FoldAscii(t.b[0]) == FoldAscii(c.b[0]);
  return t.b[0] == c.b[0] && t.b[1] == c.b[1];
}

bool IsDot(const Chr& c) { return c.len == 1 && c.b[0] == '.'; }

}  // namespace

bool FsMatchWildcard(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  std::vector<Chr> pc = SplitChars(pattern);
  std::vector<Chr> nc = SplitChars(name);
  // The DOS forms of "*", "?" and ".", as the kernel reads a search pattern.
  std::vector<Tok> pt;
  for (size_t i = 0; i < pc.size(); i++) {
    const Chr& c = pc[i];
    bool nextIsDot = i + 1 < pc.size() && IsDot(pc[i + 1]);
    bool nextIsWild = i + 1 < pc.size() && pc[i + 1].len == 1 && (pc[i + 1].b[0] == '*' || pc[i + 1].b[0] == '?');
    Tok t{kLit, c.len, {c.b[0], c.b[1]}};
    if (c.len == 1 && c.b[0] == '*') t.kind = nextIsDot ? kDosStar : kStar;
    else if (c.len == 1 && c.b[0] == '?') t.kind = kDosQm;
    else if (IsDot(c) && (nextIsWild || i + 1 == pc.size())) t.kind = kDosDot;
    pt.push_back(t);
  }
  const size_t np = pt.size(), nn = nc.size();
  size_t lastDot = nn;  // none
  for (size_t i = 0; i < nn; i++) {
    if (IsDot(nc[i])) lastDot = i;
  }
  // m[p][n]: tokens from p match the name from n; filled from the back.
  std::vector<uint8_t> m((np + 1) * (nn + 1), 0);
  auto at = [&](size_t p, size_t n) -> uint8_t& { return m[p * (nn + 1) + n]; };
  at(np, nn) = 1;
  for (size_t p = np; p-- > 0;) {
    size_t runEnd = p;  // end of a run of DOS "?"s starting at p
    while (runEnd < np && pt[runEnd].kind == kDosQm) runEnd++;
    for (size_t n = nn + 1; n-- > 0;) {
      bool more = n < nn;
      bool r = false;
      switch (pt[p].kind) {
        case kLit:
          r = more && SameChar(pt[p], nc[n]) && at(p + 1, n + 1);
          break;
        case kStar:
          r = at(p + 1, n) || (more && at(p, n + 1));
          break;
        case kDosStar:
          r = at(p + 1, n) || (more && n != lastDot && at(p, n + 1));
          break;
        case kDosQm:
          if (more && !IsDot(nc[n])) r = at(p + 1, n + 1);
          else r = at(runEnd, n);
          break;
        case kDosDot:
          if (more) r = IsDot(nc[n]) && at(p + 1, n + 1);
          else r = at(p + 1, n);
          break;
      }
      at(p, n) = r ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

bool FsToNativePath(const char* enginePath, char* out, size_t outSize) {
  bool ok;
  std::string s = NativeOf(enginePath, &ok);
  if (!ok) return false;
  return CopyBounded(s, out, outSize);
}

bool FsToEnginePath(const char* nativePath, char* out, size_t outSize) {
  if (!nativePath) return false;
  if (IsAscii(nativePath)) return CopyBounded(nativePath, out, outSize);
  std::string s = Utf8ToCodePage(932, nativePath);
  if (s.empty()) return false;
  return CopyBounded(s, out, outSize);
}

FsFile* FsOpenRead(const char* enginePath) {
  bool ok;
  std::string native = NativeOf(enginePath, &ok);
  if (!ok || native.empty() || native.size() >= FS_PATH_MAX) return nullptr;
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  return new FsFile{fd};
}

FsFile* FsCreateTemp(const char* prefix, char* pathOut, size_t outSize) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir && *dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += (prefix && *prefix) ? prefix : "tmp";
  path += "XXXXXX";
  if (path.size() >= FS_PATH_MAX) return nullptr;
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back(0);
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (pathOut && !FsToEnginePath(buf.data(), pathOut, outSize)) {
    close(fd);
    unlink(buf.data());
    return nullptr;
  }
  return new FsFile{fd};
}

int64_t FsRead(FsFile* file, void* buffer, size_t bytes, int64_t offset) {
  if (!file || offset < 0 || (!buffer && bytes)) return -1;
  uint8_t* dst = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    ssize_t r = pread(file->fd, dst + done, bytes - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t FsWrite(FsFile* file, const void* data, size_t bytes) {
  if (!file || (!data && bytes)) return -1;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < bytes) {
    ssize_t r = write(file->fd, src + done, bytes - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<int64_t>(done) : -1;
    }
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t FsSize(FsFile* file) {
  if (!file) return -1;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FsClose(FsFile* file) {
  if (!file) return false;
  bool ok = close(file->fd) == 0;
  delete file;
  return ok;
}

size_t FsGetCurrentDir(char* out, size_t outSize) {
  std::string cwd = GetCurrentFolder();
  if (cwd.empty() || !FsToEnginePath(cwd.c_str(), out, outSize)) {
    if (out && outSize) out[0] = 0;
    return 0;
  }
  return std::strlen(out);
}

bool FsSetCurrentDir(const char* enginePath) {
  bool ok;
  std::string native = NativeOf(enginePath, &ok);
  if (!ok || native.empty()) return false;
  return SetCurrentFolder(native.c_str());
}

FsFind* FsFindFirst(const char* enginePattern, FsFindData* out) {
  bool ok;
  std::string native = NativeOf(enginePattern, &ok);
  if (!ok || native.empty() || native.size() >= FS_PATH_MAX) return nullptr;
  // The last segment is the name pattern; match it in CP932 form.
  size_t cut = native.rfind('/');
  std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : native.substr(0, cut));
  std::string namePattern = cut == std::string::npos ? native : native.substr(cut + 1);
  char enginePattern932[FS_PATH_MAX];
  if (namePattern.empty() || !FsToEnginePath(namePattern.c_str(), enginePattern932, sizeof(enginePattern932))) {
    return nullptr;
  }
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return nullptr;
  DIR* d = fdopendir(dirFd);
  if (!d) {
    close(dirFd);
    return nullptr;
  }
  FsFind* find = new FsFind;
  find->next = 0;
  while (struct dirent* e = readdir(d)) {
    FsFindData fd{};
    if (!FsToEnginePath(e->d_name, fd.name, sizeof(fd.name))) continue;
    if (!FsMatchWildcard(enginePattern932, fd.name)) continue;
    if (!StatEntry(dirfd(d), e->d_name, &fd)) continue;
    find->entries.push_back(fd);
  }
  closedir(d);
  auto rank = [](const char* n) { return std::strcmp(n, ".") == 0 ? 0 : std::strcmp(n, "..") == 0 ? 1 : 2; };
  std::sort(find->entries.begin(), find->entries.end(), [&](const FsFindData& a, const FsFindData& b) {
    int ra = rank(a.name), rb = rank(b.name);
    if (ra != rb) return ra < rb;
    for (size_t i = 0;; i++) {
      uint8_t ca = FoldAscii(static_cast<uint8_t>(a.name[i]));
      uint8_t cb = FoldAscii(static_cast<uint8_t>(b.name[i]));
      if (ca != cb) return ca < cb;
      if (!ca) return std::strcmp(a.name, b.name) < 0;
    }
  });
  if (find->entries.empty()) {
    delete find;
    return nullptr;
  }
  if (!FsFindNext(find, out)) {
    delete find;
    return nullptr;
  }
  return find;
}

bool FsFindNext(FsFind* find, FsFindData* out) {
  if (!find || find->next >= find->entries.size()) return false;
  if (out) *out = find->entries[find->next];
  find->next++;
  return true;
}

void FsFindClose(FsFind* find) { delete find; }
