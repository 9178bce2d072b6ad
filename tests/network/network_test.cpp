#include "network/network.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/syslib.h"
#include "network/network_support.h"
#include "platform/net/net.h"

namespace {

// ---- start-up and the layer that does not run ----

class NetworkOff : public LogFileTest {};

TEST_F(NetworkOff, EntryPointsAnswerAtOnceWhenTheLayerDoesNotRun) {
  EXPECT_EQ(IsNetworkStarted(), 0);
  EXPECT_EQ(AcceptNetWork(), -1);
  EXPECT_EQ(RecvSocket(0x28010000), -1);
  EXPECT_EQ(SendSocket(0x28010000), -1);
  EXPECT_EQ(PumpNetworkMessages(1), 0);
  EXPECT_EQ(HandleSocketEvent(0x100, FD_READ, 0), 0);
  EXPECT_EQ(EndNetwork(), 0);
  EXPECT_EQ(ConnectNetWork(kLoopback, 80), -1);
  EXPECT_EQ(ListenNetWork(0, &kLoopback), -1);
  EXPECT_EQ(CreateHandle(KindNetwork, -1), -1);  // the kind is not registered
  EXPECT_EQ(LogText().find("ネットワーク"), std::string::npos);
}

TEST_F(NetworkOff, StartNeedsTheSocketLibraryAndHappensOnce) {
  SetSysLibForcedAbsent(SYSLIB_WS2_32, 1);
  EXPECT_EQ(InitNetwork(), -1);
  EXPECT_EQ(IsNetworkStarted(), 0);
  SetSysLibForcedAbsent(SYSLIB_WS2_32, 0);
  ASSERT_EQ(InitNetwork(), 0);
  EXPECT_EQ(InitNetwork(), -1);
  EXPECT_EQ(IsNetworkStarted(), 1);
  EXPECT_EQ(EndNetwork(), 0);
  EXPECT_EQ(IsNetworkStarted(), 0);
  const std::string log = StripTimeStamps(LogText());
  EXPECT_NE(log.find("ネットワーク関連の終了処理を行います \r\nネットワーク関連の終了処理は完了しました\r\n"), std::string::npos)
      << log;
}

// ---- connections ----

TEST_F(NetworkTest, AcceptedConnectionsComeInArrivalOrderWithTheirPeerAddress) {
  const int a = RawConnect(port_);
  const int b = RawConnect(port_);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  std::vector<Handle> accepted;
  ASSERT_TRUE(PumpUntil("two accepted connections", [&] {
    const Handle h = GetNewAcceptNetWork();
    if (h != -1) accepted.push_back(h);
    return accepted.size() == 2;
  }));
  EXPECT_EQ(GetNewAcceptNetWork(), -1);
  const int ports[2] = {RawLocalPort(a), RawLocalPort(b)};
  for (int i = 0; i < 2; i++) {
    NetworkRecord* r = NetRecord(accepted[i]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->valid, 1u);
    EXPECT_EQ(r->connected, 1u);
    EXPECT_EQ(r->udp, 0u);
    EXPECT_EQ(r->packetMode, 1u);
    EXPECT_EQ(r->autoDelete, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r->peerIPv4), 4), std::string("\x7f\x00\x00\x01", 4));
    EXPECT_EQ(r->peerPort, ports[i]);
    EXPECT_EQ(GetNetWorkConnectState(accepted[i]), 1);
  }
  close(a);
  close(b);
}

TEST_F(NetworkTest, ConnectionToAClosedPortFailsAndIsClearedAway) {
  // A port that was free a moment ago and has nobody listening.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const int deadPort = RawLocalPort(probe);
  close(probe);

  const Handle h = ConnectNetWork(kLoopback, deadPort);
  if (h != -1) {
    EXPECT_TRUE(PumpUntil("the failed connection to be cleared away",
                          [&] { return GetNetWorkConnectState(h) == -1 && NetRecord(h) == nullptr; }));
  }
  EXPECT_TRUE(LogHas("ネットワークログ。connectに失敗しました[10061]")) << LogText();
}

TEST_F(NetworkTest, UnknownSocketIsACommunicationError) {
  EXPECT_EQ(HandleSocketEvent(0x7FFFFFF0, FD_READ, 0), 0);
  EXPECT_NE(StripTimeStamps(LogText()).find("通信エラー No.1\r\n"), std::string::npos);
}

TEST_F(NetworkTest, DatagramSocketsOnlyRaiseTheirFlags) {
  const Handle h = CreateHandle(KindNetwork, -1);
  ASSERT_NE(h, -1);
  NetworkRecord* r = NetRecord(h);
  r->udp = 1;
  r->socket = WsSocket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(r->socket, INVALID_SOCKET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(WsBind(r->socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int len = sizeof a;
  ASSERT_EQ(WsGetSockName(r->socket, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(WsSelectEvents(r->socket, FD_READ | FD_WRITE), 0);

  ASSERT_TRUE(PumpUntil("the datagram socket's write notification", [&] { return r->udpWritable == 1; }));
  EXPECT_EQ(r->udpReadable, 0u);
  const int peer = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
  EXPECT_TRUE(PumpUntil("the datagram socket's read notification", [&] { return r->udpReadable == 1; }));
  EXPECT_EQ(RecvSocket(h), -1);  // datagram handles carry no packets
  close(peer);
  EXPECT_EQ(DeleteHandle(h), 0);
}

// ---- packets ----

TEST_F(NetworkTest, PacketsCrossBothWaysInOrder) {
  Handle client, server;
  ConnectPair(&client, &server);
  const std::string up = Pattern(1, 1) + Pattern(300, 2) + Pattern(70000, 3);
  ASSERT_EQ(NetWorkSend(client, up.data(), 1), 0);
  ASSERT_EQ(NetWorkSend(client, up.data() + 1, 300), 0);
  ASSERT_EQ(NetWorkSend(client, up.data() + 301, 70000), 0);
  EXPECT_EQ(NetWorkSend(client, up.data(), 0), 0);  // nothing to send
  EXPECT_EQ(ReceiveExactly(server, static_cast<int>(up.size())), up);

  const std::string down = Pattern(5000, 4);
  ASSERT_EQ(NetWorkSend(server, down.data(), 5000), 0);
  EXPECT_EQ(ReceiveExactly(client, 5000), down);
  EXPECT_EQ(GetNetWorkDataLength(client), 0);
  EXPECT_EQ(GetNetWorkSendDataLength(client), 0);
  EXPECT_EQ(GetNetWorkSendDataLength(server), 0);
  char c;
  EXPECT_EQ(NetWorkRecv(client, &c, 1), -1);  // nothing is ready

  // Bytes queued just before closing still go out.
  ASSERT_EQ(NetWorkSend(client, "last", 4), 0);
  EXPECT_EQ(CloseNetWork(client), 0);
  EXPECT_EQ(NetRecord(client), nullptr);
  EXPECT_EQ(ReceiveExactly(server, 4), "last");
  // Closed, and deleted by itself.
  EXPECT_TRUE(PumpUntil("the closed handle to be deleted", [&] { return NetRecord(server) == nullptr; }));
}

// Each send takes only a few bytes: the length prefix and the body go out in
// pieces, each piece after the write notification of the one before.
TEST_F(NetworkTest, PartialSendsKeepTheFramingOnTheWire) {
  int rawPort = 0;
  const int listenFd = RawListen(&rawPort);
  ASSERT_GE(listenFd, 0);
  const Handle h = ConnectNetWork(kLoopback, rawPort);
  ASSERT_NE(h, -1);
  const int peer = RawAcceptPumping(listenFd);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil("the connection to the raw listener", [&] { return GetNetWorkConnectState(h) == 1; }));

  WsSetSendLimit(1);
  ASSERT_EQ(NetWorkSend(h, "abc", 3), 0);
  EXPECT_EQ(NetRecord(h)->sendPrefixLeft, 3);  // one prefix byte went out
  // Queued after the packet began: it forms the next packet.
  ASSERT_EQ(NetWorkSend(h, "de", 2), 0);
  EXPECT_EQ(NetRecord(h)->sendLeft, 3);
  const std::string wire = RawReadPumping(peer, 13);
  EXPECT_EQ(wire, Prefix(3) + "abc" + Prefix(2) + "de");
  EXPECT_EQ(GetNetWorkSendDataLength(h), 0);

  WsSetSendLimit(4093);
  const std::string big = Pattern(300000, 9);
  ASSERT_EQ(NetWorkSend(h, big.data(), static_cast<int>(big.size())), 0);
  EXPECT_EQ(RawReadPumping(peer, big.size() + 4), Prefix(300000) + big);
  close(peer);
  close(listenFd);
}

TEST_F(NetworkTest, LargePacketsBetweenEngineHandles) {
  Handle client, server;
  ConnectPair(&client, &server);
  // Larger than the socket buffers: the sends are partial by themselves.
  const std::string big = Pattern(6 * 1024 * 1024, 5);
  ASSERT_EQ(NetWorkSend(client, big.data(), static_cast<int>(big.size())), 0);
  EXPECT_EQ(ReceiveExactly(server, static_cast<int>(big.size())), big);
  EXPECT_EQ(GetNetWorkSendDataLength(client), 0);
}

TEST_F(NetworkTest, OutgoingDataAboveTheLimitGoesAsSeveralPackets) {
  int rawPort = 0;
  const int listenFd = RawListen(&rawPort);
  const Handle h = ConnectNetWork(kLoopback, rawPort);
  const int peer = RawAcceptPumping(listenFd);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil("the connection to the raw listener", [&] { return GetNetWorkConnectState(h) == 1; }));
  const std::string data = Pattern(static_cast<size_t>(NETWORK_PACKET_MAX) + 10, 6);
  ASSERT_EQ(NetWorkSend(h, data.data(), static_cast<int>(data.size())), 0);
  const std::string wire = RawReadPumping(peer, data.size() + 8);
  ASSERT_EQ(wire.size(), data.size() + 8);
  EXPECT_EQ(wire.substr(0, 4), Prefix(NETWORK_PACKET_MAX));
  EXPECT_TRUE(wire.compare(4, NETWORK_PACKET_MAX, data, 0, NETWORK_PACKET_MAX) == 0);
  EXPECT_EQ(wire.substr(4 + NETWORK_PACKET_MAX, 4), Prefix(10));
  EXPECT_EQ(wire.substr(8 + NETWORK_PACKET_MAX), data.substr(NETWORK_PACKET_MAX));
  close(peer);
  close(listenFd);
}

// The rings are used across the end of their storage: 600 bytes make a ring of
// 1600; after 500 are taken, a 1400-byte packet wraps in both rings.
TEST_F(NetworkTest, RingsWrapAcrossTheEndOfTheirStorage) {
  Handle client, server;
  ConnectPair(&client, &server);
  const std::string a = Pattern(600, 7), b = Pattern(1400, 8);
  ASSERT_EQ(NetWorkSend(client, a.data(), 600), 0);
  EXPECT_EQ(ReceiveExactly(server, 500), a.substr(0, 500));
  ASSERT_EQ(NetWorkSend(client, b.data(), 1400), 0);
  EXPECT_TRUE(PumpUntil("1500 ready bytes", [&] { return GetNetWorkDataLength(server) == 1500; }));
  const NetworkRecord* s = NetRecord(server);
  const NetworkRecord* c = NetRecord(client);
  EXPECT_EQ(s->recvRing.capacity, 1600);
  EXPECT_EQ(s->recvRing.readPos, 500);
  EXPECT_EQ(s->recvRing.writePos, 400);
  EXPECT_EQ(c->sendRing.capacity, 1600);
  EXPECT_EQ(c->sendRing.readPos, 400);
  EXPECT_EQ(ReceiveExactly(server, 1500), a.substr(500) + b);
}

struct SplitCase {
  const char* name;
  std::vector<std::string> pieces;
  // After each piece: bytes ready and bytes still missing of the packet in progress.
  std::vector<std::pair<int, int>> after;
  std::string ready;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class NetworkSplit : public NetworkTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(NetworkSplit, ArrivingPieces) {
  const SplitCase& c = GetParam();
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  NetworkRecord* r = NetRecord(server);
  for (size_t i = 0; i < c.pieces.size(); i++) {
    ASSERT_TRUE(RawSendAll(peer, c.pieces[i]));
    const auto [ready, missing] = c.after[i];
    EXPECT_TRUE(PumpUntil("the piece to be taken in",
                          [&, ready = ready, missing = missing] {
                            return r->recvCompleted == ready && r->recvMissing == missing;
                          }))
        << "piece " << i << ": ready " << r->recvCompleted << " missing " << r->recvMissing;
    PumpPasses(20);  // and nothing further happens with what has come
    EXPECT_EQ(r->recvCompleted, ready) << "piece " << i;
    EXPECT_EQ(r->recvMissing, missing) << "piece " << i;
  }
  EXPECT_EQ(ReceiveExactly(server, static_cast<int>(c.ready.size())), c.ready);
  EXPECT_EQ(r->error, 0u);
  close(peer);
}

INSTANTIATE_TEST_SUITE_P(
    Network, NetworkSplit,
    ::testing::Values(
        SplitCase{"SplitLengthPrefix",
                  {std::string("\x05\x00", 2), std::string("\x00\x00he", 4), "llo"},
                  {{0, 0}, {0, 3}, {5, 0}},
                  "hello"},
        SplitCase{"PrefixOneByteAtATime",
                  {std::string("\x02", 1), std::string("\x00", 1), std::string("\x00", 1),
                   std::string("\x00", 1), "xy"},
                  {{0, 0}, {0, 0}, {0, 0}, {0, 2}, {2, 0}},
                  "xy"},
        SplitCase{"BodyInPieces", {Prefix(4) + "a", "bc", "d"}, {{0, 3}, {0, 1}, {4, 0}}, "abcd"},
        SplitCase{"SeveralPacketsInOneWrite", {Prefix(2) + "ab" + Prefix(1) + "c" + Prefix(3) + "d"},
                  {{3, 2}}, "abc"},
        SplitCase{"EmptyPacketsCarryNothing", {Prefix(0) + Prefix(2) + "xy" + Prefix(0)}, {{2, 0}}, "xy"}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer's length prefix is refused when it is negative or above the limit:
// the handle goes to its error state and is cleared away, closing the connection.
struct HostileCase {
  const char* name;
  uint32_t length;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class NetworkHostile : public NetworkTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(NetworkHostile, LengthIsRefused) {
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(RawSendAll(peer, Prefix(2) + "ok" + Prefix(GetParam().length) + "junk"));
  ASSERT_TRUE(PumpUntil("the error state", [&] { return GetNetWorkConnectState(server) == -1; }));
  NetworkRecord* r = NetRecord(server);
  ASSERT_NE(r, nullptr);  // kept: the packet before the bad one is still to be taken
  EXPECT_EQ(r->error, 1u);
  EXPECT_EQ(r->recvRing.capacity, 1002);  // nothing was reserved for the bad length
  EXPECT_EQ(RecvSocket(server), -1);
  EXPECT_EQ(NetWorkSend(server, "x", 1), -1);
  char text[120];
  snprintf(text, sizeof text, "受信したパケットのデータサイズが不正です(データサイズ %d byte)",
           static_cast<int32_t>(GetParam().length));
  EXPECT_TRUE(LogHas(text)) << LogText();
  EXPECT_TRUE(LogHas("このネットワークハンドルにはエラーが発生しています in RecvSocket\r\n"));

  EXPECT_EQ(ReceiveExactly(server, 2), "ok");
  EXPECT_TRUE(PumpUntil("the handle in its error state to be deleted", [&] { return NetRecord(server) == nullptr; }));
  EXPECT_TRUE(RawSeesClosePumping(peer));
  close(peer);
}

INSTANTIATE_TEST_SUITE_P(Network, NetworkHostile,
                         ::testing::Values(HostileCase{"MinusOne", 0xFFFFFFFFu},
                                           HostileCase{"MostNegative", 0x80000000u},
                                           HostileCase{"LargestPositive", 0x7FFFFFFFu},
                                           HostileCase{"JustAboveTheLimit", NETWORK_PACKET_MAX + 1u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkTest, PacketOfTheLimitIsTaken) {
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(RawSendAll(peer, Prefix(NETWORK_PACKET_MAX) + "abc"));
  NetworkRecord* r = NetRecord(server);
  EXPECT_TRUE(PumpUntil("the start of the largest packet", [&] { return r->recvMissing == NETWORK_PACKET_MAX - 3; }));
  EXPECT_EQ(r->error, 0u);
  EXPECT_GE(r->recvRing.capacity, NETWORK_PACKET_MAX);
  close(peer);
}

// ---- a peer that closes ----

struct CloseCase {
  const char* name;
  int autoDeleteOff;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class NetworkPeerClose : public NetworkTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(NetworkPeerClose, PacketsSentBeforeTheCloseStayReadable) {
  SetNetWorkAutoDeleteOff(GetParam().autoDeleteOff);
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  // A whole packet, then the start of one that never ends.
  ASSERT_TRUE(RawSendAll(peer, Prefix(3) + "bye" + Prefix(9) + "x"));
  close(peer);
  ASSERT_TRUE(PumpUntil("the peer's close", [&] { return GetNetWorkConnectState(server) == 0; }));
  PumpPasses(20);
  ASSERT_NE(NetRecord(server), nullptr);
  EXPECT_EQ(GetNetWorkDataLength(server), 3);  // the cut packet does not count
  EXPECT_EQ(RecvSocket(server), -1);
  EXPECT_TRUE(LogHas("有効なネットワークハンドルではありません in RecvSocket\r\n"));
  EXPECT_EQ(ReceiveExactly(server, 3), "bye");
  PumpPasses(2);
  if (GetParam().autoDeleteOff) {
    EXPECT_NE(NetRecord(server), nullptr);
    EXPECT_EQ(GetNetWorkConnectState(server), 0);
    EXPECT_EQ(CloseNetWork(server), 0);
  }
  EXPECT_EQ(NetRecord(server), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Network, NetworkPeerClose,
                         ::testing::Values(CloseCase{"AutoDelete", 0}, CloseCase{"AutoDeleteOff", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkTest, PeerResetClosesTheHandle) {
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  linger lg{1, 0};  // close with a reset
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  close(peer);
  EXPECT_TRUE(PumpUntil("the reset handle to be deleted", [&] { return NetRecord(server) == nullptr; }));
}

// ---- plain streams, bad handles, the end ----

TEST_F(NetworkTest, PlainStreamCarriesBytesWithoutFraming) {
  SetNetWorkPlainStream(1);
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(NetRecord(server)->packetMode, 0u);
  const std::string bytes = Prefix(5) + "ab";
  ASSERT_TRUE(RawSendAll(peer, bytes));
  EXPECT_EQ(ReceiveExactly(server, 6), bytes);
  ASSERT_EQ(NetWorkSend(server, "xyz", 3), 0);
  EXPECT_EQ(RawReadPumping(peer, 3), "xyz");
  close(peer);
}

TEST_F(NetworkTest, ReceiveAndSendRefuseHandlesTheyCannotServe) {
  Handle client, server;
  ConnectPair(&client, &server);
  int listenHandle = -1;
  {
    HandleKindManager* m = GetHandleKindManager(KindNetwork);
    for (HandleNode* n = m->listHead.next; n != &m->listTail; n = n->next)
      if (static_cast<NetworkRecord*>(n->record)->valid == 0) listenHandle = n->handle;
  }
  ASSERT_NE(listenHandle, -1);
  const Handle refused[] = {-1, 0, listenHandle, client ^ (1 << 16) /* stale check number */};
  for (Handle h : refused) {
    EXPECT_EQ(RecvSocket(h), -1) << h;
    EXPECT_EQ(SendSocket(h), -1) << h;
    EXPECT_EQ(NetWorkSend(h, "x", 1), -1) << h;
    EXPECT_EQ(NetWorkRecv(h, nullptr, 0), h == listenHandle ? 0 : -1) << h;
  }
  const std::string log = StripTimeStamps(LogText());
  EXPECT_NE(log.find("有効なネットワークハンドルではありません in RecvSocket\r\n"), std::string::npos);
  EXPECT_NE(log.find("有効なネットワークハンドルではありません in SendSocket\r\n"), std::string::npos);
  EXPECT_EQ(NetWorkSend(client, nullptr, 4), -1);
  EXPECT_EQ(NetWorkSend(client, "x", -1), -1);
  char buf[4];
  EXPECT_EQ(NetWorkRecv(client, buf, -1), -1);

  NetRecord(client)->error = 1;
  EXPECT_EQ(SendSocket(client), -1);
  EXPECT_NE(StripTimeStamps(LogText()).find("このネットワークハンドルにはエラーが発生しています in SendSocket\r\n"),
            std::string::npos);
  PumpPasses(1);
  EXPECT_EQ(NetRecord(client), nullptr);  // the pump clears handles in their error state
}

TEST_F(NetworkTest, EndClosesEveryConnection) {
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(EndNetwork(), 0);
  EXPECT_EQ(IsNetworkStarted(), 0);
  EXPECT_EQ(NetRecord(server), nullptr);
  EXPECT_EQ(GetListenNetWorkPort(), -1);
  char c;
  EXPECT_EQ(recv(peer, &c, 1, 0), 0);  // the engine's side is gone
  close(peer);
  // Started again, it works afresh.
  ASSERT_EQ(InitNetwork(), 0);
  ASSERT_EQ(ListenNetWork(0, &kLoopback), 0);
  port_ = GetListenNetWorkPort();
  Handle client, again;
  ConnectPair(&client, &again);
  ASSERT_EQ(NetWorkSend(client, "hi", 2), 0);
  EXPECT_EQ(ReceiveExactly(again, 2), "hi");
}

TEST_F(NetworkTest, OnlyOneListener) {
  EXPECT_EQ(ListenNetWork(0, &kLoopback), -1);
  EXPECT_EQ(StopListenNetWork(), 0);
  EXPECT_EQ(GetListenNetWorkPort(), -1);
  EXPECT_EQ(StopListenNetWork(), -1);
  EXPECT_EQ(AcceptNetWork(), -1);
  EXPECT_EQ(ListenNetWork(70000, &kLoopback), -1);
  EXPECT_EQ(ListenNetWork(0, &kLoopback), 0);
}

}  // namespace
