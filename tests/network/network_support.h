// Test support for the network layer: a started layer listening on 127.0.0.1,
// plain blocking peers made with the system's sockets, and pumping on a deadline.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/log_support.h"
#include "network/network.h"
#include "wait_support.h"

constexpr NetIPv4 kLoopback = {{127, 0, 0, 1}};

// Runs the pump until done() holds; past the wait bound it fails the test,
// naming what, and gives false.
bool PumpUntil(const char* what, const std::function<bool()>& done,
               WaitSite where = WaitSite::current());
// Runs the pump a fixed number of passes (for what needs no outside event).
void PumpPasses(int passes);

// A blocking system socket connected to 127.0.0.1:port (sends and receives
// give up after the wait bound); -1 on failure.
int RawConnect(int port);
// A non-blocking system socket listening on 127.0.0.1 at a free port.
int RawListen(int* port);
// Accepts on a RawListen socket while pumping; -1 when nothing comes in time.
int RawAcceptPumping(int listenFd);
bool RawSendAll(int fd, const std::string& bytes);
// Reads exactly n bytes while pumping the engine between tries; what came
// (shorter when the peer closed or nothing more came in time).
std::string RawReadPumping(int fd, size_t n);
// True once the peer has closed (end of stream or reset), pumping meanwhile.
bool RawSeesClosePumping(int fd);
// The local port of a system socket.
int RawLocalPort(int fd);
// A u32 little-endian length prefix.
std::string Prefix(uint32_t length);
// n bytes of a pattern that depends on seed.
std::string Pattern(size_t n, uint32_t seed);

NetworkRecord* NetRecord(Handle handle);

// The layer started (the log in a fresh folder) and listening on 127.0.0.1.
class NetworkTest : public LogFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A connection made by the engine to its own listener: the connecting handle
  // and the accepted one.
  void ConnectPair(Handle* client, Handle* server);
  // A system peer connected to the listener and the engine's accepted handle.
  int ConnectRawPeer(Handle* server);
  // Pumps until the handle holds at least n ready bytes, then takes exactly n.
  std::string ReceiveExactly(Handle handle, int n);
  bool LogHas(const char* text) const { return LogText().find(text) != std::string::npos; }
  int port_ = -1;
};
