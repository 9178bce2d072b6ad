// Network handles (kind 10): TCP connections that carry length-prefixed packets
// (a u32 little-endian length, then that many bytes), served by a poll of the
// engine's sockets that the message pump runs each pass.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "core/ringbuffer.h"
#include "platform/window/window.h"

// Largest packet taken from a peer; a longer (or negative) length puts the
// connection in its error state. Longer outgoing data goes out as several packets.
constexpr int32_t NETWORK_PACKET_MAX = 16 * 1024 * 1024;
constexpr int NETWORK_HANDLE_MAX = 8192;

struct NetIPv4 {
  uint8_t d[4];
};

struct NetworkRecord {
  HandleHead head;
  uint32_t udp;
  uint32_t valid;       // connected or accepted
  uint32_t ipv6;
  uint32_t error;       // refuses receive and send; the pump deletes the handle
  uint32_t connecting;  // a connect is under way (cleared on connection)
  uint32_t connected;
  uint32_t newAccept;   // accepted and not yet taken by GetNewAcceptNetWork
  uint32_t packetMode;  // 0: a plain byte stream
  uint32_t autoDelete;  // the pump deletes the handle once the peer has closed
  uintptr_t socket;
  int32_t recvMissing;  // bytes still missing of the packet being received
  RingBuffer recvRing;
  int32_t recvPacketSize;
  int32_t recvCompleted;  // bytes of completed packets, ready to be taken
  RingBuffer sendRing;
  int32_t sendLeft;        // bytes still to send of the current packet (also its length prefix)
  int32_t sendPrefixLeft;  // bytes of that prefix still to send
  uint8_t peerIPv4[4];
  uint16_t peerIPv6[8];
  int32_t peerPort;
  uint32_t udpReadable;
  uint32_t udpWritable;
};

// Start-up: the socket library (ws2_32 must be present) and the handle kind.
// 0, or -1. Starting twice is refused.
int InitNetwork();
// Closes every network handle and the socket library; 0 (also when not started).
int EndNetwork();
int IsNetworkStarted();

// Settings taken by the handles made afterwards.
int SetNetWorkPlainStream(int flag);   // 1: no packet framing
int SetNetWorkAutoDeleteOff(int flag);  // 1: closed connections stay until closed by the caller

// Listens on the port (0: a free one) at the address (NULL: every address).
// 0, or -1 (also when already listening).
int ListenNetWork(int port, const NetIPv4* address);
int StopListenNetWork();
int GetListenNetWorkPort();  // -1 when not listening
// Starts a connection; the handle, or -1. It becomes connected in a later poll.
Handle ConnectNetWork(NetIPv4 ip, int port);
// The oldest accepted connection not yet taken, or -1.
Handle GetNewAcceptNetWork();
// 1 connected, 0 not (yet or any more), -1 for an invalid handle or one in its error state.
int GetNetWorkConnectState(Handle handle);
// Queues bytes (at least one) for sending and sends what the socket takes now.
// 0, or -1.
int NetWorkSend(Handle handle, const void* data, int size);
// Bytes received and ready (whole packets only in packet mode).
int GetNetWorkDataLength(Handle handle);
// Bytes queued and not yet sent.
int GetNetWorkSendDataLength(Handle handle);
// Takes size ready bytes; -1 when fewer are ready.
int NetWorkRecv(Handle handle, void* dest, int size);
// Sends what it can of the queued bytes, then deletes the handle.
int CloseNetWork(Handle handle);

// The event handler: one socket notification (an FD_ bit and its error code).
// 1, the accept result, or 0 when no handle has the socket.
int HandleSocketEvent(uintptr_t socket, int event, int error);
// The window procedure's turn for a socket notification message: the socket in
// wParam, the event in the low and the error code in the high 16 bits of lParam.
LRESULT HandleSocketMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Accepts one waiting connection on the listening handle; 1, or -1.
int AcceptNetWork();
// Takes what has arrived on the connection into its receive ring; 0, or -1.
int RecvSocket(Handle handle);
// Sends what the socket takes of the queued bytes; 0, or -1.
int SendSocket(Handle handle);
// The message pump's turn: with deleteClosed 1, handles in their error state
// and closed ones with auto-delete are deleted (not while they hold bytes ready
// to be taken); then every socket event due is handled. 0.
int PumpNetworkMessages(int deleteClosed = 1);
// Logs "ネットワークログ。<text>[<last socket error>]"; -1.
int LogNetworkError(const char* format, ...) __attribute__((format(printf, 1, 2)));
