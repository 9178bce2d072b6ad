// The window stand-in's single-instance lock: a top-level window of the SDL
// backend holds an exclusive lock on a file named after its class, so that
// another program looking for the class finds it running.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window/window_internal.h"

namespace {

uint64_t Fnv1a(const char* text) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);  // class names ignore case
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

int OpenLockFile(const char* className) {
  char path[512];
  if (!GetInstanceLockPath(className, path, sizeof path)) return -1;
  return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

void TakeInstanceLock(WindowObject* w) {
  int fd = OpenLockFile(w->className.c_str());
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  w->lockFd = fd;
}

void ReleaseInstanceLock(WindowObject* w) {
  if (w->lockFd < 0) return;
  flock(w->lockFd, LOCK_UN);
  close(w->lockFd);
  w->lockFd = -1;
}

bool InstanceLockHeldElsewhere(const char* className) {
  int fd = OpenLockFile(className);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) flock(fd, LOCK_UN);
  close(fd);
  return held;
}

const char* GetInstanceLockPath(const char* className, char* out, size_t size) {
  if (!className || !out || size == 0) return nullptr;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir || access(dir, W_OK) != 0) {
    dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
  }
  int n = std::snprintf(out, size, "%s/zarvo-%016llx.lock", dir, static_cast<unsigned long long>(Fnv1a(className)));
  if (n < 0 || static_cast<size_t>(n) >= size) return nullptr;
  return out;
}
