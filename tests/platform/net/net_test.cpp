// The socket stand-in: which notifications the poll reports, and when.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/net.h"
#include "wait_support.h"

namespace {

class SocketStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(0x0202, &d), 0);
    WsSetSendLimit(0);
  }
  void TearDown() override {
    WsSetSendLimit(0);
    WSACleanup();
  }

  // The events of a number of polls.
  static std::vector<WsEvent> Poll(int passes) {
    std::vector<WsEvent> events;
    for (int i = 0; i < passes; i++) WsPollEvents(&events);
    return events;
  }
  static int Count(const std::vector<WsEvent>& events, SOCKET s, int event) {
    int n = 0;
    for (const WsEvent& e : events) n += (e.socket == s && e.event == event);
    return n;
  }
  // Polls until the socket's event comes; the events of the pass that had it.
  static bool PollFor(const char* what, SOCKET s, int event, std::vector<WsEvent>* seen = nullptr) {
    std::vector<WsEvent> events;
    return WaitUntil(
        what,
        [&] {
          if (!Count(events, s, event)) return false;
          if (seen) *seen = events;
          return true;
        },
        [&] {
          events.clear();
          WsPollEvents(&events);
        });
  }
  // Polls until the socket's write notification comes, the peer taking every
  // byte that arrives meanwhile.
  void PollForWriteWhilePeerReads(const char* what) {
    std::vector<char> sink(1 << 20);
    std::vector<WsEvent> events;
    WaitUntil(
        what, [&] { return Count(events, client_, FD_WRITE) == 1; },
        [&] {
          while (WsRecv(accepted_, sink.data(), static_cast<int>(sink.size()), 0) > 0) {
          }
          events.clear();
          WsPollEvents(&events);
        });
  }

  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  // A listener, a connected client and the accepted socket, all selected for
  // their events, with the first notifications consumed.
  void MakePair() {
    listener_ = WsSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(WsBind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int len = sizeof a;
    ASSERT_EQ(WsGetSockName(listener_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ASSERT_EQ(WsListen(listener_, 4), 0);
    ASSERT_EQ(WsSelectEvents(listener_, FD_ACCEPT), 0);

    client_ = WsSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WsSelectEvents(client_, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    EXPECT_EQ(Count(Poll(5), client_, FD_WRITE), 0);  // not connected: nothing to write to
    const int r = WsConnect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK);

    std::vector<WsEvent> seen;
    ASSERT_TRUE(PollFor("the connect notification", client_, FD_CONNECT, &seen));
    for (const WsEvent& e : seen) {
      if (e.socket == client_ && e.event == FD_CONNECT) {
        EXPECT_EQ(e.error, 0);
      }
    }
    // The write notification follows the connect, in the same poll or the next.
    if (!Count(seen, client_, FD_WRITE)) {
      EXPECT_EQ(Count(Poll(1), client_, FD_WRITE), 1);
    }

    ASSERT_TRUE(PollFor("the accept notification", listener_, FD_ACCEPT));
    accepted_ = WsAccept(listener_, nullptr, nullptr);
    ASSERT_NE(accepted_, INVALID_SOCKET);
    ASSERT_EQ(WsSelectEvents(accepted_, FD_READ | FD_WRITE | FD_CLOSE), 0);
    const auto first = Poll(1);
    EXPECT_EQ(Count(first, accepted_, FD_WRITE), 1);  // it can send at once
    EXPECT_EQ(Count(first, listener_, FD_ACCEPT), 0);  // nobody else waits
  }

  SOCKET listener_ = INVALID_SOCKET, client_ = INVALID_SOCKET, accepted_ = INVALID_SOCKET;
};

TEST_F(SocketStandIn, WriteIsReportedAfterConnectAndAfterASendThatWouldHaveBlocked) {
  MakePair();
  // Once only: a socket that can send is not reported again.
  auto later = Poll(20);
  EXPECT_EQ(Count(later, client_, FD_WRITE), 0);
  EXPECT_EQ(Count(later, accepted_, FD_WRITE), 0);
  ASSERT_EQ(WsSend(client_, "x", 1, 0), 1);  // taken whole: nothing to report
  EXPECT_EQ(Count(Poll(20), client_, FD_WRITE), 0);

  // Fill the connection until a send is refused.
  std::string chunk(65536, 'z');
  int error = 0;
  ASSERT_TRUE(WaitUntil("a send to be refused", [&] {
    if (WsSend(client_, chunk.data(), static_cast<int>(chunk.size()), 0) != SOCKET_ERROR) return false;
    error = WSAGetLastError();
    return true;
  }));
  ASSERT_EQ(error, WSAEWOULDBLOCK);
  EXPECT_EQ(Count(Poll(20), client_, FD_WRITE), 0);  // still full
  // The peer reads: the socket takes bytes again, and that is reported once.
  PollForWriteWhilePeerReads("the write notification after the peer read");
  EXPECT_EQ(Count(Poll(20), client_, FD_WRITE), 0);

  // A send taken only in part is one that would have blocked.
  WsSetSendLimit(3);
  EXPECT_EQ(WsSend(client_, "0123456789", 10, 0), 3);
  PollForWriteWhilePeerReads("the write notification after a partial send");
}

TEST_F(SocketStandIn, ReadWhileBytesWaitThenCloseOnce) {
  MakePair();
  EXPECT_EQ(Count(Poll(5), accepted_, FD_READ), 0);
  ASSERT_EQ(WsSend(client_, "abcd", 4, 0), 4);
  ASSERT_TRUE(PollFor("the read notification", accepted_, FD_READ));
  EXPECT_EQ(Count(Poll(3), accepted_, FD_READ), 3);  // until they are taken
  char buf[8];
  EXPECT_EQ(WsRecv(accepted_, buf, 2, MSG_PEEK), 2);
  EXPECT_EQ(WsRecv(accepted_, buf, 8, 0), 4);
  EXPECT_EQ(Count(Poll(5), accepted_, FD_READ), 0);
  EXPECT_EQ(WsRecv(accepted_, buf, 8, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  // The last bytes and the close come in one poll, the bytes first.
  ASSERT_EQ(WsSend(client_, "ef", 2, 0), 2);
  ASSERT_EQ(closesocket(client_), 0);
  std::vector<WsEvent> seen;
  ASSERT_TRUE(PollFor("the close notification", accepted_, FD_CLOSE, &seen));
  int readAt = -1, closeAt = -1;
  for (size_t i = 0; i < seen.size(); i++) {
    if (seen[i].socket != accepted_) continue;
    if (seen[i].event == FD_READ) readAt = static_cast<int>(i);
    if (seen[i].event == FD_CLOSE) {
      closeAt = static_cast<int>(i);
      EXPECT_EQ(seen[i].error, 0);
    }
  }
  EXPECT_GE(readAt, 0);
  EXPECT_LT(readAt, closeAt);
  EXPECT_EQ(Poll(10).size(), 0u);  // nothing more about it
  EXPECT_EQ(WsRecv(accepted_, buf, 8, 0), 2);
  EXPECT_EQ(WsRecv(accepted_, buf, 8, 0), 0);
}

TEST_F(SocketStandIn, RefusedConnectIsReportedWithItsError) {
  SOCKET probe = WsSocket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  ASSERT_EQ(WsBind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int len = sizeof a;
  ASSERT_EQ(WsGetSockName(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
  closesocket(probe);

  SOCKET s = WsSocket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(WsSelectEvents(s, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
  if (WsConnect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    return;
  }
  std::vector<WsEvent> seen;
  ASSERT_TRUE(PollFor("the refused connect's notification", s, FD_CONNECT, &seen));
  for (const WsEvent& e : seen) {
    if (e.socket != s) continue;
    EXPECT_EQ(e.event, FD_CONNECT);  // and nothing else: no write after a failed connect
    EXPECT_EQ(e.error, WSAECONNREFUSED);
  }
  EXPECT_EQ(Poll(10).size(), 0u);
}

TEST_F(SocketStandIn, NumbersAreCheckedAndNeverReused) {
  SOCKET a = WsSocket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(a, INVALID_SOCKET);
  EXPECT_EQ(WsIsSocket(a), 1);
  ASSERT_EQ(closesocket(a), 0);
  EXPECT_EQ(WsIsSocket(a), 0);
  EXPECT_EQ(closesocket(a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  char c;
  EXPECT_EQ(WsRecv(a, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WsSend(a, &c, 1, 0), SOCKET_ERROR);
  SOCKET b = WsSocket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(b, a);
  EXPECT_EQ(WsSocket(AF_INET, SOCK_RAW, 0), INVALID_SOCKET);
}

TEST(SocketStandInOff, NothingWorksBeforeStart) {
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WsSocket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  std::vector<WsEvent> events;
  EXPECT_EQ(WsPollEvents(&events), 0);

  // The last cleanup closes what was left open.
  WSADATA d;
  ASSERT_EQ(WSAStartup(0x0202, &d), 0);
  ASSERT_EQ(WSAStartup(0x0202, &d), 0);
  SOCKET s = WsSocket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WsIsSocket(s), 1);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WsIsSocket(s), 0);
}

}  // namespace
