// The network layer with other threads: a peer that writes at its own pace, and
// sends queued from a second thread while the pump serves the same connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "network/network.h"
#include "network/network_support.h"
#include "platform/net/net.h"

namespace {

using NetworkThreads = NetworkTest;

// Packet sizes 0..4999 from a fixed sequence.
int PacketSize(int i) { return static_cast<int>((static_cast<uint32_t>(i) * 2654435761u >> 7) % 5000); }

TEST_F(NetworkThreads, PeerWritingInOddPiecesFromItsOwnThread) {
  Handle server;
  const int peer = ConnectRawPeer(&server);
  ASSERT_GE(peer, 0);
  constexpr int kPackets = 400;
  std::string wire, payload;
  for (int i = 0; i < kPackets; i++) {
    const std::string body = Pattern(static_cast<size_t>(PacketSize(i)), static_cast<uint32_t>(i));
    wire += Prefix(static_cast<uint32_t>(body.size())) + body;
    payload += body;
  }
  std::atomic<bool> sentAll{false};
  std::thread writer([&] {
    // Pieces of 1 to 2999 bytes, cutting prefixes and bodies anywhere.
    size_t at = 0;
    uint32_t x = 1;
    bool ok = true;
    while (ok && at < wire.size()) {
      x = x * 1103515245u + 12345u;
      size_t n = 1 + (x >> 16) % 2999;
      if (n > wire.size() - at) n = wire.size() - at;
      ok = RawSendAll(peer, wire.substr(at, n));
      at += n;
    }
    sentAll = ok;
  });

  std::string got;
  PumpUntil("every packet the peer wrote", [&] {
    const int ready = GetNetWorkDataLength(server);
    if (ready > 0) {
      std::string part(static_cast<size_t>(ready), '\0');
      if (NetWorkRecv(server, part.data(), ready) == 0) got += part;
    }
    return got.size() >= payload.size();
  });
  writer.join();
  EXPECT_TRUE(sentAll.load());
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(got == payload);
  close(peer);
}

TEST_F(NetworkThreads, SendsFromAnotherThreadWhileThePumpServesTheConnection) {
  Handle client, server;
  ConnectPair(&client, &server);
  WsSetSendLimit(1500);  // partial sends: the pump's write notifications carry on
  constexpr int kChunks = 300;
  std::string expected;
  for (int i = 0; i < kChunks; i++) expected += Pattern(static_cast<size_t>(1 + PacketSize(i) * 3), 1000u + i);

  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    size_t at = 0;
    for (int i = 0; i < kChunks; i++) {
      const size_t n = static_cast<size_t>(1 + PacketSize(i) * 3);
      if (NetWorkSend(client, expected.data() + at, static_cast<int>(n)) != 0) failures++;
      at += n;
    }
    done = true;
  });

  std::string got;
  PumpUntil("every byte the other thread sent", [&] {
    const int ready = GetNetWorkDataLength(server);
    if (ready > 0) {
      std::string part(static_cast<size_t>(ready), '\0');
      if (NetWorkRecv(server, part.data(), ready) == 0) got += part;
    }
    return done.load() && got.size() >= expected.size();
  });
  sender.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(GetNetWorkSendDataLength(client), 0);
}

}  // namespace
