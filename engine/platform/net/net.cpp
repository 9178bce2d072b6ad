#include "platform/net/net.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

struct SocketEntry {
  int fd = -1;
  int type = SOCK_STREAM;
  long events = 0;
  bool listening = false;
  bool connecting = false;    // a connect has been started and not yet reported
  bool connected = false;     // stream: accepted or connect finished
  bool writeArmed = false;    // FD_WRITE is due once the socket takes bytes
  bool closeReported = false; // FD_CLOSE went out: nothing more to report
  bool dead = false;          // a connect failed: nothing more to report
};

// Guards the table; every call on a socket runs under it, so a number never
// reaches a descriptor that another thread has closed. No call blocks.
std::mutex g_mutex;
std::map<SOCKET, SocketEntry> g_sockets;
SOCKET g_nextSocket = 0x100;  // numbers are never reused
int g_startCount = 0;
std::atomic<int> g_sendLimit{0};
thread_local int t_lastError = 0;

int ErrorFromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case EPIPE: case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

int Fail(int error) {
  t_lastError = error;
  return SOCKET_ERROR;
}

int FailErrno() { return Fail(ErrorFromErrno(errno)); }

// The entry of an open socket (the table's lock held), or NULL with the last
// error set.
SocketEntry* Find(SOCKET s) {
  if (g_startCount == 0) {
    t_lastError = WSANOTINITIALISED;
    return nullptr;
  }
  auto it = g_sockets.find(s);
  if (it == g_sockets.end()) {
    t_lastError = WSAENOTSOCK;
    return nullptr;
  }
  return &it->second;
}

int PendingError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return ErrorFromErrno(errno);
  return ErrorFromErrno(err);
}

SOCKET AddEntry(const SocketEntry& entry) {
  const SOCKET s = g_nextSocket++;
  g_sockets.emplace(s, entry);
  return s;
}

void Emit(std::vector<WsEvent>* out, SOCKET s, int event, int error) { out->push_back(WsEvent{s, event, error}); }

}  // namespace

int WSAStartup(uint16_t version, WSADATA* data) {
  if (!data) return WSAEFAULT;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_startCount++;
  data->wVersion = version;
  data->wHighVersion = 0x0202;
  return 0;
}

int WSACleanup() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_startCount == 0) return Fail(WSANOTINITIALISED);
  if (--g_startCount == 0) {
    for (auto& [s, entry] : g_sockets) close(entry.fd);
    g_sockets.clear();
  }
  return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

SOCKET WsSocket(int family, int type, int protocol) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_startCount == 0) {
    t_lastError = WSANOTINITIALISED;
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    t_lastError = WSAEINVAL;
    return INVALID_SOCKET;
  }
  const int fd = socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  SocketEntry entry;
  entry.fd = fd;
  entry.type = type;
  return AddEntry(entry);
}

int closesocket(SOCKET s) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  close(e->fd);
  g_sockets.erase(s);
  return 0;
}

int WsBind(SOCKET s, const sockaddr* address, int length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!address || length <= 0) return Fail(WSAEFAULT);
  if (bind(e->fd, address, static_cast<socklen_t>(length)) != 0) return FailErrno();
  return 0;
}

int WsListen(SOCKET s, int backlog) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (e->type != SOCK_STREAM) return Fail(WSAEINVAL);
  if (listen(e->fd, backlog) != 0) return FailErrno();
  e->listening = true;
  return 0;
}

SOCKET WsAccept(SOCKET s, sockaddr* address, int* length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return INVALID_SOCKET;
  if (!e->listening) {
    t_lastError = WSAEINVAL;
    return INVALID_SOCKET;
  }
  sockaddr_storage peer{};
  socklen_t peerLen = sizeof peer;
  const int fd = accept4(e->fd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  if (address && length) {
    if (*length < 0 || static_cast<socklen_t>(*length) < peerLen) {
      close(fd);
      t_lastError = WSAEFAULT;
      return INVALID_SOCKET;
    }
    for (socklen_t i = 0; i < peerLen; i++) reinterpret_cast<uint8_t*>(address)[i] = reinterpret_cast<uint8_t*>(&peer)[i];
    *length = static_cast<int>(peerLen);
  }
  // The new socket takes the listening socket's events, as the library does.
  SocketEntry entry;
  entry.fd = fd;
  entry.type = SOCK_STREAM;
  entry.events = e->events;
  entry.connected = true;
  entry.writeArmed = (entry.events & FD_WRITE) != 0;
  return AddEntry(entry);
}

int WsConnect(SOCKET s, const sockaddr* address, int length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!address || length <= 0) return Fail(WSAEFAULT);
  if (e->type != SOCK_STREAM) {
    if (connect(e->fd, address, static_cast<socklen_t>(length)) != 0) return FailErrno();
    return 0;
  }
  if (e->connected || e->connecting || e->listening) return Fail(e->connecting ? WSAEALREADY : WSAEISCONN);
  if (connect(e->fd, address, static_cast<socklen_t>(length)) == 0) {
    e->connecting = true;  // FD_CONNECT still reports the end
    return 0;
  }
  if (errno == EINPROGRESS) {
    e->connecting = true;
    return Fail(WSAEWOULDBLOCK);
  }
  return FailErrno();
}

int WsSend(SOCKET s, const void* data, int length, int flags) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (length < 0 || (!data && length > 0)) return Fail(WSAEFAULT);
  size_t n = static_cast<size_t>(length);
  const int limit = g_sendLimit.load();
  if (limit > 0 && n > static_cast<size_t>(limit)) n = static_cast<size_t>(limit);
  const ssize_t r = send(e->fd, data, n, (flags & MSG_OOB) | MSG_NOSIGNAL | MSG_DONTWAIT);
  if (r < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) e->writeArmed = true;
    return FailErrno();
  }
  if (r < length) e->writeArmed = true;
  return static_cast<int>(r);
}

int WsRecv(SOCKET s, void* buffer, int length, int flags) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  const ssize_t r = recv(e->fd, buffer, static_cast<size_t>(length), (flags & MSG_PEEK) | MSG_DONTWAIT);
  if (r < 0) return FailErrno();
  return static_cast<int>(r);
}

int WsShutdown(SOCKET s, int how) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  const int mode = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : how == SD_BOTH ? SHUT_RDWR : -1;
  if (mode < 0) return Fail(WSAEINVAL);
  if (shutdown(e->fd, mode) != 0) return FailErrno();
  return 0;
}

int WsGetSockName(SOCKET s, sockaddr* address, int* length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!address || !length || *length < 0) return Fail(WSAEFAULT);
  socklen_t len = static_cast<socklen_t>(*length);
  if (getsockname(e->fd, address, &len) != 0) return FailErrno();
  *length = static_cast<int>(len);
  return 0;
}

int WsGetPeerName(SOCKET s, sockaddr* address, int* length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!address || !length || *length < 0) return Fail(WSAEFAULT);
  socklen_t len = static_cast<socklen_t>(*length);
  if (getpeername(e->fd, address, &len) != 0) return FailErrno();
  *length = static_cast<int>(len);
  return 0;
}

int WsSelectEvents(SOCKET s, long events) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SocketEntry* e = Find(s);
  if (!e) return SOCKET_ERROR;
  e->events = events;
  // A socket that can send already gets its FD_WRITE.
  if ((events & FD_WRITE) && (e->type == SOCK_DGRAM || e->connected)) e->writeArmed = true;
  return 0;
}

int WsIsSocket(SOCKET s) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_startCount > 0 && g_sockets.count(s) ? 1 : 0;
}

void WsSetSendLimit(int bytes) { g_sendLimit.store(bytes > 0 ? bytes : 0); }

int WsPollEvents(std::vector<WsEvent>* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_startCount == 0) return 0;
  const size_t before = out->size();

  std::vector<pollfd> fds;
  std::vector<std::pair<SOCKET, SocketEntry*>> polled;
  fds.reserve(g_sockets.size());
  polled.reserve(g_sockets.size());
  for (auto& [s, e] : g_sockets) {
    if (e.events == 0 || e.dead || e.closeReported) continue;
    short want = 0;
    if (e.listening) {
      want = POLLIN;
    } else if (e.type == SOCK_DGRAM) {
      want = POLLIN | (e.writeArmed ? POLLOUT : 0);
    } else if (e.connecting) {
      want = POLLOUT;
    } else if (e.connected) {
      want = POLLIN | POLLRDHUP | (e.writeArmed ? POLLOUT : 0);
    } else {
      continue;  // a stream socket that is neither listening nor connected
    }
    fds.push_back(pollfd{e.fd, want, 0});
    polled.emplace_back(s, &e);
  }
  if (fds.empty()) return 0;
  if (poll(fds.data(), fds.size(), 0) <= 0) return 0;

  for (size_t i = 0; i < fds.size(); i++) {
    const short rev = fds[i].revents;
    if (rev == 0) continue;
    const SOCKET s = polled[i].first;
    SocketEntry& e = *polled[i].second;

    if (e.listening) {
      if ((rev & POLLIN) && (e.events & FD_ACCEPT)) Emit(out, s, FD_ACCEPT, 0);
      continue;
    }
    if (e.type == SOCK_DGRAM) {
      if ((rev & POLLIN) && (e.events & FD_READ)) Emit(out, s, FD_READ, 0);
      if (e.writeArmed && (rev & POLLOUT) && (e.events & FD_WRITE)) {
        e.writeArmed = false;
        Emit(out, s, FD_WRITE, 0);
      }
      continue;
    }
    if (e.connecting) {
      if (!(rev & (POLLOUT | POLLERR | POLLHUP))) continue;
      const int err = PendingError(e.fd);
      e.connecting = false;
      if (e.events & FD_CONNECT) Emit(out, s, FD_CONNECT, err);
      if (err != 0) {
        e.dead = true;
        continue;
      }
      e.connected = true;
      if ((e.events & FD_WRITE) && (rev & POLLOUT)) {
        Emit(out, s, FD_WRITE, 0);
      } else {
        e.writeArmed = (e.events & FD_WRITE) != 0;
      }
      continue;
    }

    const bool peerGone = (rev & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    if ((rev & POLLIN) && (e.events & FD_READ)) {
      int avail = 0;
      if (ioctl(e.fd, FIONREAD, &avail) == 0 && avail > 0) Emit(out, s, FD_READ, 0);
    }
    if (e.writeArmed && (rev & POLLOUT) && !(rev & (POLLHUP | POLLERR)) && (e.events & FD_WRITE)) {
      e.writeArmed = false;
      Emit(out, s, FD_WRITE, 0);
    }
    if (peerGone && (e.events & FD_CLOSE)) {
      const int err = (rev & POLLERR) ? PendingError(e.fd) : 0;
      e.closeReported = true;
      Emit(out, s, FD_CLOSE, err);
    }
  }
  return static_cast<int>(out->size() - before);
}
