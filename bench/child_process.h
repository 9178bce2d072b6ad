// Runs a piece of a benchmark in a forked process of its own, so that one
// program can time several engines (one engine per process).
#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace benchchild {

// Runs body in a child process; the bytes it returns come back (empty when the
// child failed).
template <typename Body>
std::vector<uint8_t> InChild(Body body) {
  std::vector<uint8_t> out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::vector<uint8_t> result = body();
    size_t at = 0;
    while (at < result.size()) {
      const ssize_t n = write(fds[1], result.data() + at, result.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  if (pid > 0) {
    uint8_t buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return out;
}

inline std::vector<uint8_t> Bytes(const std::vector<double>& v) {
  std::vector<uint8_t> out(v.size() * sizeof(double));
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}
inline std::vector<double> Doubles(const std::vector<uint8_t>& b) {
  std::vector<double> v(b.size() / sizeof(double));
  if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(double));
  return v;
}

// The cores this process may run on.
inline int AllowedCores() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

}  // namespace benchchild
