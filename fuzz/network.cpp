// The network layer's receive side over untrusted bytes from a peer. A system
// socket connects to the layer's listener on 127.0.0.1 for each input; the first
// byte picks packet framing (bit 0 clear: u32 length prefixes) or a plain
// stream, the rest is a script of steps:
//   op & 3 == 0: the peer sends the next (op >> 2) + 1 bytes of the input;
//   op & 3 == 1: RecvSocket on the accepted handle;
//   op & 3 == 2: NetWorkRecv of op >> 2 ready bytes (0: all of them);
//   op & 3 == 3: the peer ends its side of the stream.
// At the end everything sent is taken in. What the handle hands out must be the
// sent bytes (plain) or the payloads of the whole packets (framed), in order,
// and once all has arrived every whole packet must be ready.
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/syslib.h"
#include "network/network.h"

namespace {

constexpr NetIPv4 kLoopback = {{127, 0, 0, 1}};

int g_port = -1;

bool SetUp() {
  if (g_port > 0) return true;
  SetLogEnabled(0);
  LoadSysLibs();
  if (!IsNetworkStarted() && InitNetwork() != 0) return false;
  if (ListenNetWork(0, &kLoopback) != 0) return false;
  g_port = GetListenNetWorkPort();
  return g_port > 0;
}

uint64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

int ConnectPeer() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(g_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  // Closing resets the connection: no TIME_WAIT left behind per input.
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  return fd;
}

// The accepted handle of the peer's connection; -1 when it does not come.
Handle AcceptPeer() {
  const uint64_t deadline = NowNs() + 5000000000ull;
  while (NowNs() < deadline) {
    if (AcceptNetWork() == 1) return GetNewAcceptNetWork();
    usleep(100);
  }
  return -1;
}

// What the handle may hand out: every byte (plain), or the payloads of the whole
// packets sent so far (framed; parsing stops at a bad length as the layer does).
struct Model {
  bool framed = false;
  std::vector<uint8_t> sent;
  std::vector<uint8_t> ready;  // the bytes the handle may hand out, in order
  size_t parsed = 0;
  bool bad = false;

  void Add(const uint8_t* p, size_t n) {
    sent.insert(sent.end(), p, p + n);
    if (!framed) {
      ready.insert(ready.end(), p, p + n);
      return;
    }
    while (!bad && sent.size() - parsed >= 4) {
      const uint32_t length = static_cast<uint32_t>(sent[parsed]) | static_cast<uint32_t>(sent[parsed + 1]) << 8 |
                              static_cast<uint32_t>(sent[parsed + 2]) << 16 |
                              static_cast<uint32_t>(sent[parsed + 3]) << 24;
      if (static_cast<int32_t>(length) < 0 || length > static_cast<uint32_t>(NETWORK_PACKET_MAX)) {
        bad = true;
        break;
      }
      if (sent.size() - parsed - 4 < length) break;
      ready.insert(ready.end(), sent.begin() + parsed + 4, sent.begin() + parsed + 4 + length);
      parsed += 4 + length;
    }
  }
};

class Session {
 public:
  Session(int fd, Handle handle, bool framed) : fd_(fd), handle_(handle) { model_.framed = framed; }
  ~Session() {
    close(fd_);
    CloseNetWork(handle_);
  }

  void Send(const uint8_t* p, size_t n) {
    if (shut_) return;
    size_t done = 0;
    const uint64_t deadline = NowNs() + 5000000000ull;
    while (done < n && NowNs() < deadline) {
      const ssize_t k = send(fd_, p + done, n - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (k > 0) {
        model_.Add(p + done, static_cast<size_t>(k));
        done += static_cast<size_t>(k);
      } else {
        Receive();  // the layer's buffers are full: let it take some
        Take(0);
      }
    }
  }
  void Shut() {
    if (!shut_) shutdown(fd_, SHUT_WR);
    shut_ = true;
  }
  void Receive() { RecvSocket(handle_); }
  // Takes want ready bytes (0: all) and checks them against the model.
  void Take(int want) {
    const int ready = GetNetWorkDataLength(handle_);
    if (ready <= 0) return;
    const int n = want == 0 || want > ready ? ready : want;
    std::vector<uint8_t> buf(static_cast<size_t>(n));
    if (NetWorkRecv(handle_, buf.data(), n) != 0) std::abort();  // ready bytes must be takeable
    if (taken_ + buf.size() > model_.ready.size()) std::abort();  // more than was sent in whole packets
    for (size_t i = 0; i < buf.size(); i++)
      if (buf[i] != model_.ready[taken_ + i]) std::abort();  // corrupted or out of order
    taken_ += buf.size();
  }
  // Everything sent arrives: then every whole packet (every byte) is handed out.
  // Only a stall aborts: no progress for a minute of real time and over many
  // passes, so that a run starved of the processor is not taken for one.
  void Finish() {
    constexpr uint64_t kStallNs = 60000000000ull;
    constexpr int kStallPasses = 2000;
    uint64_t since = NowNs();
    size_t lastTaken = taken_;
    int passes = 0;
    while (!model_.bad && taken_ < model_.ready.size()) {
      const NetworkRecord* r = reinterpret_cast<const NetworkRecord*>(CheckHandle(KindNetwork, handle_));
      if (!r || r->error) std::abort();  // refused data that was sound
      Receive();
      Take(0);
      if (taken_ == model_.ready.size()) break;
      if (taken_ != lastTaken) {
        lastTaken = taken_;
        since = NowNs();
        passes = 0;
      } else if (++passes > kStallPasses && NowNs() - since > kStallNs) {
        std::abort();  // a whole packet was never handed out
      }
      usleep(20);
    }
  }

 private:
  int fd_;
  Handle handle_;
  Model model_;
  size_t taken_ = 0;
  bool shut_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !SetUp()) return 0;
  const bool framed = !(data[0] & 1);
  SetNetWorkPlainStream(framed ? 0 : 1);
  const int fd = ConnectPeer();
  if (fd < 0) return 0;
  const Handle handle = AcceptPeer();
  if (handle < 0) {
    close(fd);
    return 0;
  }
  Session s(fd, handle, framed);
  for (size_t i = 1; i < size;) {
    const uint8_t op = data[i++];
    switch (op & 3) {
      case 0: {
        size_t n = (op >> 2) + 1u;
        if (n > size - i) n = size - i;
        s.Send(data + i, n);
        i += n;
        break;
      }
      case 1:
        s.Receive();
        break;
      case 2:
        s.Take(op >> 2);
        break;
      default:
        s.Shut();
        break;
    }
  }
  s.Finish();
  return 0;
}
