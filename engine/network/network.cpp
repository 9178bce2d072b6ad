#include "network/network.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/base.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/syslib.h"
#include "platform/net/net.h"
#include "platform/os/bytes.h"

namespace {

struct NetworkState {
  Handle listenHandle = -1;
  int inRecv = 0;  // re-entry flags
  int inSend = 0;
};

NetworkState g_net;
std::atomic<int> g_networkStarted{0};
std::atomic<int> g_plainStream{0};
std::atomic<int> g_autoDeleteOff{0};

// Holds the network kind's critical section; only while the layer runs.
class KindLock {
 public:
  KindLock() : m_(GetHandleKindManager(KindNetwork)) { EnterLock(&m_->lock); }
  ~KindLock() { LeaveLock(&m_->lock); }
  KindLock(const KindLock&) = delete;
  KindLock& operator=(const KindLock&) = delete;

 private:
  HandleKindManager* m_;
};

NetworkRecord* RecordOf(Handle handle) { return reinterpret_cast<NetworkRecord*>(CheckHandle(KindNetwork, handle)); }

int CreateNetworkRecord(HandleHead* head) {
  NetworkRecord* r = reinterpret_cast<NetworkRecord*>(head);
  r->socket = INVALID_SOCKET;
  InitRingBuffer(&r->recvRing);
  InitRingBuffer(&r->sendRing);
  return 0;
}

int DeleteNetworkRecord(HandleHead* head) {
  NetworkRecord* r = reinterpret_cast<NetworkRecord*>(head);
  if (r->socket != INVALID_SOCKET) {
    closesocket(r->socket);
    r->socket = INVALID_SOCKET;
  }
  FreeRingBuffer(&r->recvRing);
  FreeRingBuffer(&r->sendRing);
  if (g_net.listenHandle == head->handle) g_net.listenHandle = -1;
  return 0;
}

// The error state: receive and send refuse the handle, its socket reports no
// more events, and the pump deletes it.
void SetErrorState(NetworkRecord* r) {
  r->error = 1;
  if (r->socket != INVALID_SOCKET) WsSelectEvents(r->socket, 0);
}

// Receives up to the packet's missing bytes into the ring at its write position,
// in two pieces across the end of the storage. The ring was reserved for the
// whole packet when it began. Bytes received, or -1 on a socket error.
int64_t ReceiveMissing(NetworkRecord* r) {
  RingBuffer* ring = &r->recvRing;
  int64_t total = 0;
  while (r->recvMissing > 0) {
    RingBufferWrapPositions(ring);
    const int64_t room = static_cast<int64_t>(ring->capacity) - ring->writePos;
    const int64_t free = static_cast<int64_t>(ring->capacity) - ring->stored;
    int64_t want = r->recvMissing;
    if (want > room) want = room;
    if (want > free) want = free;
    if (want <= 0) break;  // cannot happen while the reservation holds
    const int n = WsRecv(r->socket, ring->data + ring->writePos, static_cast<int>(want), 0);
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) break;
      return LogNetworkError("recvに失敗しました");
    }
    if (n == 0) break;  // the peer has closed; its event follows
    ring->writePos += n;
    ring->stored += n;
    r->recvMissing -= n;
    total += n;
    if (n < want) break;
  }
  RingBufferWrapPositions(ring);
  return total;
}

int ReceivePackets(NetworkRecord* r) {
  for (;;) {
    int64_t arrived = 0;
    bool completed = false;
    if (r->recvMissing == 0) {
      uint8_t prefix[4];
      const int peeked = WsRecv(r->socket, prefix, 4, MSG_PEEK);
      if (peeked < 0) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
        return LogNetworkError("recvに失敗しました");
      }
      if (peeked < 4) return 0;
      if (WsRecv(r->socket, prefix, 4, 0) != 4) return LogNetworkError("recvに失敗しました");
      arrived += 4;
      const int32_t length = static_cast<int32_t>(Le32(prefix));
      if (length < 0 || length > NETWORK_PACKET_MAX) {
        WriteLogF("受信したパケットのデータサイズが不正です(データサイズ %d byte)", length);
        SetErrorState(r);
        return -1;
      }
      if (static_cast<int64_t>(r->recvRing.stored) + length > INT32_MAX ||
          ReserveRingBuffer(&r->recvRing, length) != 0) {
        WriteLogF("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %d byte)", length);
        if (!r->recvRing.data) r->recvCompleted = 0;  // the storage went with the failure
        SetErrorState(r);
        return -1;
      }
      r->recvPacketSize = length;
      r->recvMissing = length;
      if (length == 0) completed = true;
    }
    if (r->recvMissing > 0) {
      const int64_t got = ReceiveMissing(r);
      if (got < 0) return -1;
      arrived += got;
      if (r->recvMissing == 0) {
        r->recvCompleted += r->recvPacketSize;
        completed = true;
      }
    }
    if (!completed || arrived == 0) return 0;
  }
}

// Plain stream: whatever has arrived is ready at once. At most 1 MiB a call;
// the next poll brings the rest.
int ReceivePlain(NetworkRecord* r) {
  constexpr int32_t kChunk = 65536;
  RingBuffer* ring = &r->recvRing;
  for (int64_t total = 0; total < (1 << 20);) {
    if (static_cast<int64_t>(ring->stored) + kChunk > INT32_MAX || ReserveRingBuffer(ring, kChunk) != 0) {
      WriteLogF("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %d byte)", kChunk);
      if (!ring->data) r->recvCompleted = 0;
      SetErrorState(r);
      return -1;
    }
    RingBufferWrapPositions(ring);
    int64_t want = static_cast<int64_t>(ring->capacity) - ring->stored;
    const int64_t room = static_cast<int64_t>(ring->capacity) - ring->writePos;
    if (want > room) want = room;
    const int n = WsRecv(r->socket, ring->data + ring->writePos, static_cast<int>(want), 0);
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
      return LogNetworkError("recvに失敗しました");
    }
    if (n == 0) return 0;
    ring->writePos += n;
    ring->stored += n;
    r->recvCompleted += n;
    RingBufferWrapPositions(ring);
    total += n;
    if (n < want) return 0;
  }
  return 0;
}

// Sends up to limit queued bytes from the ring's read position (two pieces
// across the end of the storage). Bytes sent, or -1 on a socket error.
int64_t SendFromRing(NetworkRecord* r, int64_t limit) {
  RingBuffer* ring = &r->sendRing;
  int64_t total = 0;
  while (limit > 0 && ring->stored > 0) {
    RingBufferWrapPositions(ring);
    int64_t want = static_cast<int64_t>(ring->capacity) - ring->readPos;
    if (want > ring->stored) want = ring->stored;
    if (want > limit) want = limit;
    const int n = WsSend(r->socket, ring->data + ring->readPos, static_cast<int>(want), 0);
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) break;
      return LogNetworkError("sendに失敗しました");
    }
    if (n == 0) break;
    ring->readPos += n;
    ring->stored -= n;
    limit -= n;
    total += n;
    if (n < want) break;
  }
  RingBufferWrapPositions(ring);
  return total;
}

int SendPackets(NetworkRecord* r) {
  for (;;) {
    if (r->sendLeft == 0 && r->sendPrefixLeft == 0) {
      if (r->sendRing.stored == 0) return 0;
      r->sendLeft = r->sendRing.stored < NETWORK_PACKET_MAX ? r->sendRing.stored : NETWORK_PACKET_MAX;
      r->sendPrefixLeft = 4;
    }
    if (r->sendPrefixLeft > 0) {
      uint8_t prefix[4];
      PutLe32(prefix, static_cast<uint32_t>(r->sendLeft));
      const int n = WsSend(r->socket, prefix + (4 - r->sendPrefixLeft), r->sendPrefixLeft, 0);
      if (n < 0) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
        return LogNetworkError("sendに失敗しました");
      }
      r->sendPrefixLeft -= n;
      if (r->sendPrefixLeft > 0) return 0;
    }
    const int64_t sent = SendFromRing(r, r->sendLeft);
    if (sent < 0) return -1;
    r->sendLeft -= static_cast<int32_t>(sent);
    if (sent == 0 || r->sendLeft > 0 || r->sendRing.stored == 0) return 0;
  }
}

// Checks shared by receive and send; the record, or NULL after logging.
NetworkRecord* UsableRecord(Handle handle, const char* where) {
  NetworkRecord* r = RecordOf(handle);
  char text[160];
  if (!r || !r->valid || !r->connected || r->udp) {
    FormatStrN(text, sizeof text, "有効なネットワークハンドルではありません in %s\n", where);
    WriteLog(text);
    return nullptr;
  }
  if (r->error) {
    FormatStrN(text, sizeof text, "このネットワークハンドルにはエラーが発生しています in %s\n", where);
    WriteLog(text);
    return nullptr;
  }
  return r;
}

void StorePeerAddress(NetworkRecord* r, const sockaddr_storage& address) {
  if (address.ss_family == AF_INET6) {
    const sockaddr_in6* a = reinterpret_cast<const sockaddr_in6*>(&address);
    for (int i = 0; i < 8; i++)
      r->peerIPv6[i] = static_cast<uint16_t>(a->sin6_addr.s6_addr[2 * i] << 8 | a->sin6_addr.s6_addr[2 * i + 1]);
    r->peerPort = ntohs(a->sin6_port);
  } else {
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&address);
    std::memcpy(r->peerIPv4, &a->sin_addr.s_addr, 4);
    r->peerPort = ntohs(a->sin_port);
  }
}

// A new connection record with the current settings.
Handle CreateConnectionHandle() {
  const Handle handle = CreateHandle(KindNetwork, -1);
  if (handle < 0) return -1;
  NetworkRecord* r = RecordOf(handle);
  r->packetMode = g_plainStream.load() ? 0 : 1;
  r->autoDelete = g_autoDeleteOff.load() ? 0 : 1;
  return handle;
}

}  // namespace

int InitNetwork() {
  if (g_networkStarted.load()) return -1;
  if (!IsSysLibLoaded(SYSLIB_WS2_32)) {
    WriteLog("ws2_32.dll が読み込まれていないためネットワーク機能を開始できません\n");
    return -1;
  }
  WSADATA data;
  if (WSAStartup(0x0202, &data) != 0) {
    WriteLog("ソケットライブラリの初期化に失敗しました\n");
    return -1;
  }
  if (InitHandleKind(KindNetwork, static_cast<int>(sizeof(NetworkRecord)), NETWORK_HANDLE_MAX, CreateNetworkRecord,
                     DeleteNetworkRecord, "ネットワーク") != 0) {
    WSACleanup();
    return -1;
  }
  g_net = NetworkState{};
  g_networkStarted.store(1);
  return 0;
}

int EndNetwork() {
  if (!g_networkStarted.load()) return 0;
  WriteLog("ネットワーク関連の終了処理を行います \n");
  g_networkStarted.store(0);
  EndHandleKind(KindNetwork);
  g_net = NetworkState{};
  g_plainStream.store(0);
  g_autoDeleteOff.store(0);
  WSACleanup();
  WriteLog("ネットワーク関連の終了処理は完了しました\n");
  return 0;
}

int IsNetworkStarted() { return g_networkStarted.load(); }

int SetNetWorkPlainStream(int flag) {
  g_plainStream.store(flag ? 1 : 0);
  return 0;
}

int SetNetWorkAutoDeleteOff(int flag) {
  g_autoDeleteOff.store(flag ? 1 : 0);
  return 0;
}

int ListenNetWork(int port, const NetIPv4* address) {
  if (!g_networkStarted.load() || port < 0 || port > 65535) return -1;
  KindLock lock;
  if (RecordOf(g_net.listenHandle)) return -1;
  const Handle handle = CreateHandle(KindNetwork, -1);
  if (handle < 0) return -1;
  NetworkRecord* r = RecordOf(handle);
  r->socket = WsSocket(AF_INET, SOCK_STREAM, 0);
  if (r->socket == INVALID_SOCKET) {
    LogNetworkError("socketの作成に失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (address) {
    std::memcpy(&a.sin_addr.s_addr, address->d, 4);
  } else {
    a.sin_addr.s_addr = htonl(INADDR_ANY);
  }
  if (WsBind(r->socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    LogNetworkError("bindに失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  if (WsListen(r->socket, SOMAXCONN) != 0) {
    LogNetworkError("listenに失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  if (WsSelectEvents(r->socket, FD_ACCEPT) != 0) {
    LogNetworkError("WSAAsyncSelectのエラー in ListenNetWork");
    DeleteHandle(handle);
    return -1;
  }
  g_net.listenHandle = handle;
  return 0;
}

int StopListenNetWork() {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  if (!RecordOf(g_net.listenHandle)) return -1;
  DeleteHandle(g_net.listenHandle);
  g_net.listenHandle = -1;
  return 0;
}

int GetListenNetWorkPort() {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(g_net.listenHandle);
  if (!r) return -1;
  sockaddr_in a{};
  int len = sizeof a;
  if (WsGetSockName(r->socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

Handle ConnectNetWork(NetIPv4 ip, int port) {
  if (!g_networkStarted.load() || port <= 0 || port > 65535) return -1;
  KindLock lock;
  const Handle handle = CreateConnectionHandle();
  if (handle < 0) return -1;
  NetworkRecord* r = RecordOf(handle);
  r->connecting = 1;
  std::memcpy(r->peerIPv4, ip.d, 4);
  r->peerPort = port;
  r->socket = WsSocket(AF_INET, SOCK_STREAM, 0);
  if (r->socket == INVALID_SOCKET) {
    LogNetworkError("socketの作成に失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  if (WsSelectEvents(r->socket, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
    LogNetworkError("WSAAsyncSelectのエラー in ConnectNetWork");
    DeleteHandle(handle);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&a.sin_addr.s_addr, ip.d, 4);
  if (WsConnect(r->socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    LogNetworkError("connectに失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

Handle GetNewAcceptNetWork() {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  HandleKindManager* m = GetHandleKindManager(KindNetwork);
  // The list runs newest first: walk it from the tail for the oldest.
  for (HandleNode* node = m->listTail.prev; node && node != &m->listHead; node = node->prev) {
    NetworkRecord* r = static_cast<NetworkRecord*>(node->record);
    if (r->newAccept) {
      r->newAccept = 0;
      return r->head.handle;
    }
  }
  return -1;
}

int GetNetWorkConnectState(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(handle);
  if (!r || r->error) return -1;
  return r->connected ? 1 : 0;
}

int NetWorkSend(Handle handle, const void* data, int size) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = UsableRecord(handle, "NetWorkSend");
  if (!r) return -1;
  if (size < 0 || (size > 0 && !data)) return -1;
  if (size == 0) return 0;
  RingBuffer* ring = &r->sendRing;
  const bool hadQueued = ring->stored > 0;
  if (static_cast<int64_t>(ring->stored) + size > INT32_MAX || ReserveRingBuffer(ring, size) != 0) {
    WriteLogF("送信データを保存するリングバッファのリサイズに失敗しました(データサイズ %d byte)", size);
    // The storage goes with a failed allocation: what was queued is lost, and
    // a packet under way can no longer be finished.
    if (!ring->data && (hadQueued || r->sendPrefixLeft > 0)) SetErrorState(r);
    return -1;
  }
  RingBufferWrapPositions(ring);
  const uint8_t* src = static_cast<const uint8_t*>(data);
  const int64_t room = static_cast<int64_t>(ring->capacity) - ring->writePos;
  if (size <= room) {
    std::memcpy(ring->data + ring->writePos, src, static_cast<size_t>(size));
  } else {
    std::memcpy(ring->data + ring->writePos, src, static_cast<size_t>(room));
    std::memcpy(ring->data, src + room, static_cast<size_t>(size - room));
  }
  ring->writePos = static_cast<int32_t>((static_cast<int64_t>(ring->writePos) + size) % ring->capacity);
  ring->stored += size;
  return SendSocket(handle);
}

int GetNetWorkDataLength(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(handle);
  return r ? r->recvCompleted : -1;
}

int GetNetWorkSendDataLength(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(handle);
  return r ? r->sendRing.stored : -1;
}

int NetWorkRecv(Handle handle, void* dest, int size) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(handle);
  if (!r || size < 0 || size > r->recvCompleted || (size > 0 && !dest)) return -1;
  if (size == 0) return 0;
  if (ReadRingBuffer(&r->recvRing, dest, size, 0) != 0) return -1;
  r->recvCompleted -= size;
  return 0;
}

int CloseNetWork(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* r = RecordOf(handle);
  if (!r) return -1;
  if (r->valid && r->connected && !r->error && r->sendRing.stored > 0) SendSocket(handle);
  return DeleteHandle(handle);
}

int HandleSocketEvent(uintptr_t socket, int event, int error) {
  if (!g_networkStarted.load()) return 0;
  KindLock lock;
  HandleKindManager* m = GetHandleKindManager(KindNetwork);
  NetworkRecord* r = nullptr;
  for (HandleNode* node = m->listHead.next; node && node != &m->listTail; node = node->next) {
    NetworkRecord* candidate = static_cast<NetworkRecord*>(node->record);
    if (candidate->socket == socket) {
      r = candidate;
      break;
    }
  }
  if (!r) {
    WriteLog("通信エラー No.1\n");
    return 0;
  }
  const Handle handle = r->head.handle;
  if (r->udp) {
    if (event == FD_READ) r->udpReadable = 1;
    if (event == FD_WRITE) r->udpWritable = 1;
    return 1;
  }
  switch (event) {
    case FD_READ:
      RecvSocket(handle);
      break;
    case FD_WRITE:
      SendSocket(handle);
      break;
    case FD_ACCEPT:
      return AcceptNetWork();
    case FD_CONNECT:
      r->connecting = 0;
      if (error == 0) {
        r->connected = 1;
        r->valid = 1;
      } else {
        // A connection that never came is an error, which the pump clears away.
        WSASetLastError(error);
        LogNetworkError("connectに失敗しました");
        SetErrorState(r);
      }
      break;
    case FD_CLOSE:
      r->connected = 0;
      break;
    default:
      break;
  }
  return 1;
}

int AcceptNetWork() {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  NetworkRecord* listener = RecordOf(g_net.listenHandle);
  if (!listener) return -1;
  const Handle handle = CreateConnectionHandle();
  if (handle < 0) {
    WriteLog("accept 用のハンドル作成に失敗しました \n");
    return -1;
  }
  NetworkRecord* r = RecordOf(handle);
  r->valid = 1;
  r->udp = 0;
  r->connected = 1;
  r->ipv6 = listener->ipv6;
  r->newAccept = 1;

  sockaddr_storage peer{};
  int length = listener->ipv6 ? 28 : 16;
  r->socket = WsAccept(listener->socket, reinterpret_cast<sockaddr*>(&peer), &length);
  if (r->socket == INVALID_SOCKET) {
    LogNetworkError("acceptに失敗しました");
    DeleteHandle(handle);
    return -1;
  }
  StorePeerAddress(r, peer);
  if (WsSelectEvents(r->socket, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    WriteLogF("WSAAsyncSelectのエラー in AcceptNetWork");
    DeleteHandle(handle);
    return -1;
  }
  return 1;
}

int RecvSocket(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  if (g_net.inRecv) return -1;
  g_net.inRecv = 1;
  int result = -1;
  if (NetworkRecord* r = UsableRecord(handle, "RecvSocket")) result = r->packetMode ? ReceivePackets(r) : ReceivePlain(r);
  g_net.inRecv = 0;
  return result;
}

int SendSocket(Handle handle) {
  if (!g_networkStarted.load()) return -1;
  KindLock lock;
  if (g_net.inSend) return -1;
  g_net.inSend = 1;
  int result = -1;
  if (NetworkRecord* r = UsableRecord(handle, "SendSocket")) {
    if (r->sendRing.stored == 0) {
      result = 0;
    } else if (r->packetMode) {
      result = SendPackets(r);
    } else {
      result = SendFromRing(r, r->sendRing.stored) < 0 ? -1 : 0;
    }
  }
  g_net.inSend = 0;
  return result;
}

LRESULT HandleSocketMessage(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  const uintptr_t packed = static_cast<uintptr_t>(lParam);
  return HandleSocketEvent(static_cast<uintptr_t>(wParam), LOWORD(packed), HIWORD(packed));
}

int PumpNetworkMessages(int deleteClosed) {
  if (!g_networkStarted.load()) return 0;
  KindLock lock;
  if (deleteClosed) {
    HandleKindManager* m = GetHandleKindManager(KindNetwork);
    std::vector<Handle> doomed;
    for (HandleNode* node = m->listHead.next; node && node != &m->listTail; node = node->next) {
      const NetworkRecord* r = static_cast<const NetworkRecord*>(node->record);
      const bool closed = r->valid && !r->connected && r->autoDelete;
      // Packets that arrived before the end stay until they are taken.
      if ((r->error || closed) && r->recvCompleted == 0) doomed.push_back(r->head.handle);
    }
    for (Handle h : doomed) DeleteHandle(h);
  }
  std::vector<WsEvent> events;
  WsPollEvents(&events);
  for (const WsEvent& e : events) {
    // A socket closed by an earlier event of this pass has nothing more to say.
    if (!WsIsSocket(e.socket)) continue;
    HandleSocketEvent(e.socket, e.event, e.error);
  }
  return 0;
}

int LogNetworkError(const char* format, ...) {
  const int code = WSAGetLastError();
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatStrNV(text, sizeof text, format, args);
  va_end(args);
  WriteLogF("ネットワークログ。%s[%d]", text, code);
  return -1;
}
