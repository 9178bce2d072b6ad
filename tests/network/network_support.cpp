#include "network/network_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/net.h"

bool PumpUntil(const char* what, const std::function<bool()>& done, WaitSite where) {
  return WaitUntil(what, done, [] { PumpNetworkMessages(1); }, kWaitBoundMs, where);
}

void PumpPasses(int passes) {
  for (int i = 0; i < passes; i++) PumpNetworkMessages(1);
}

namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

int RawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval tv{kWaitBoundMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const sockaddr_in a = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int RawListen(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a = LoopbackAddress(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  *port = RawLocalPort(fd);
  return fd;
}

int RawAcceptPumping(int listenFd) {
  int fd = -1;
  PumpUntil("a connection to the raw listener", [&] {
    fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    return fd >= 0;
  });
  if (fd >= 0) {
    timeval tv{kWaitBoundMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  return fd;
}

bool RawSendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string RawReadPumping(int fd, size_t n) {
  std::string out;
  bool closed = false;
  PumpUntil("bytes at the raw peer", [&] {
    char buf[65536];
    while (out.size() < n) {
      size_t want = n - out.size();
      if (want > sizeof buf) want = sizeof buf;
      const ssize_t r = recv(fd, buf, want, MSG_DONTWAIT);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        closed = true;
        break;
      }
      if (r < 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return closed || out.size() >= n;
  });
  return out;
}

bool RawSeesClosePumping(int fd) {
  return PumpUntil("the raw peer to see the close", [&] {
    char c;
    const ssize_t r = recv(fd, &c, 1, MSG_DONTWAIT);
    return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  });
}

int RawLocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

std::string Prefix(uint32_t length) {
  std::string p(4, '\0');
  for (int i = 0; i < 4; i++) p[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return p;
}

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

NetworkRecord* NetRecord(Handle handle) {
  return reinterpret_cast<NetworkRecord*>(CheckHandle(KindNetwork, handle));
}

void NetworkTest::SetUp() {
  LogFileTest::SetUp();
  WsSetSendLimit(0);
  ASSERT_EQ(InitNetwork(), 0);
  ASSERT_EQ(ListenNetWork(0, &kLoopback), 0);
  port_ = GetListenNetWorkPort();
  ASSERT_GT(port_, 0);
}

void NetworkTest::TearDown() {
  WsSetSendLimit(0);
  EndNetwork();
  SetNetWorkPlainStream(0);
  SetNetWorkAutoDeleteOff(0);
  LogFileTest::TearDown();
}

void NetworkTest::ConnectPair(Handle* client, Handle* server) {
  *server = -1;
  *client = ConnectNetWork(kLoopback, port_);
  ASSERT_NE(*client, -1);
  ASSERT_TRUE(PumpUntil("the engine's connection to its own listener", [&] {
    if (*server == -1) *server = GetNewAcceptNetWork();
    return *server != -1 && GetNetWorkConnectState(*client) == 1;
  }));
}

int NetworkTest::ConnectRawPeer(Handle* server) {
  const int fd = RawConnect(port_);
  EXPECT_GE(fd, 0);
  *server = -1;
  EXPECT_TRUE(PumpUntil("the raw peer's connection to be accepted", [&] {
    *server = GetNewAcceptNetWork();
    return *server != -1;
  }));
  return fd;
}

std::string NetworkTest::ReceiveExactly(Handle handle, int n) {
  EXPECT_TRUE(PumpUntil("ready bytes", [&] { return GetNetWorkDataLength(handle) >= n; }))
      << "ready " << GetNetWorkDataLength(handle) << " of " << n;
  std::string out(static_cast<size_t>(n), '\0');
  if (NetWorkRecv(handle, out.data(), n) != 0) return std::string();
  return out;
}
