// Stand-in for the socket library: non-blocking BSD sockets behind opaque
// SOCKET numbers, with the library's error codes and its asynchronous event
// bits. There is no notification window: the sockets chosen with WsSelectEvents
// are polled by WsPollEvents, which reports what the library would have posted.
//
// Reported as the library reports them:
// - FD_ACCEPT while a listening socket has a connection waiting;
// - FD_READ while received bytes wait (never after FD_CLOSE);
// - FD_CONNECT once when a connect ends, with its error code;
// - FD_WRITE once after a connect, after selecting on a connected socket, and
//   after a send that would have blocked (refused or taken in part), as soon as
//   the socket can take bytes again;
// - FD_CLOSE once when the peer has closed or reset the connection (after the
//   last FD_READ, in the same poll), with 0 or the error code.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <vector>

using SOCKET = uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

// Event bits (the low 16 bits of a notification).
constexpr int FD_READ = 0x01;
constexpr int FD_WRITE = 0x02;
constexpr int FD_OOB = 0x04;
constexpr int FD_ACCEPT = 0x08;
constexpr int FD_CONNECT = 0x10;
constexpr int FD_CLOSE = 0x20;

// Error codes.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

struct WSADATA {
  uint16_t wVersion;
  uint16_t wHighVersion;
};

// Start and end are counted; the sockets work between the first start and the
// last end. The last end closes every socket left open.
int WSAStartup(uint16_t version, WSADATA* data);  // 0 or an error code
int WSACleanup();                                 // 0, or SOCKET_ERROR without a start
// The calling thread's last error code.
int WSAGetLastError();
void WSASetLastError(int error);

// A failing call returns INVALID_SOCKET or SOCKET_ERROR and sets the last error.
// Every socket is non-blocking; no call waits.
SOCKET WsSocket(int family, int type, int protocol);
int closesocket(SOCKET s);
int WsBind(SOCKET s, const sockaddr* address, int length);
int WsListen(SOCKET s, int backlog);
// address may be NULL; length is in and out.
SOCKET WsAccept(SOCKET s, sockaddr* address, int* length);
// SOCKET_ERROR with WSAEWOULDBLOCK while the connection is being made; FD_CONNECT
// reports its end.
int WsConnect(SOCKET s, const sockaddr* address, int length);
// Bytes sent (possibly fewer than asked), or SOCKET_ERROR (WSAEWOULDBLOCK when
// nothing can be taken now). Never raises SIGPIPE.
int WsSend(SOCKET s, const void* data, int length, int flags);
// Bytes received, 0 when the peer has closed, or SOCKET_ERROR (WSAEWOULDBLOCK
// when nothing waits). flags: 0 or MSG_PEEK.
int WsRecv(SOCKET s, void* buffer, int length, int flags);
int WsShutdown(SOCKET s, int how);
int WsGetSockName(SOCKET s, sockaddr* address, int* length);
int WsGetPeerName(SOCKET s, sockaddr* address, int* length);

// Chooses the events reported for the socket (0 stops them); stands in for the
// asynchronous select, which names a window and a message.
int WsSelectEvents(SOCKET s, long events);
struct WsEvent {
  SOCKET socket;
  int event;  // one FD_ bit
  int error;  // 0 or an error code
};
// Appends the events due now to out, in socket order; returns how many.
int WsPollEvents(std::vector<WsEvent>* out);
// 1 while the number names an open socket.
int WsIsSocket(SOCKET s);

// Test switch: every send takes at most this many bytes (0: no limit).
void WsSetSendLimit(int bytes);
