// Character input: start-up and the ring of typed character bytes that the
// window procedure fills. The IME and the key-input fields have sources of their own.
#include "core/charinput_internal.h"

#include <cstring>

#include "core/base.h"
#include "core/log.h"

const uint8_t CtrlCodeTable[10][2] = {
    {VK_DELETE, CTRL_CODE_DEL}, {VK_LEFT, CTRL_CODE_LEFT}, {VK_RIGHT, CTRL_CODE_RIGHT},
    {VK_UP, CTRL_CODE_UP},      {VK_DOWN, CTRL_CODE_DOWN}, {VK_HOME, CTRL_CODE_HOME},
    {VK_END, CTRL_CODE_END},    {VK_PRIOR, CTRL_CODE_PAGE_UP}, {VK_NEXT, CTRL_CODE_PAGE_DOWN},
    {0, 0}};

CharInputState g_ci = {};
Handle g_active = -1;

namespace {

constexpr int kBlinkPeriodMs = 500;

int CharSet() { return GetCharSet(); }

int RingFree() { return (g_ci.readPos - g_ci.writePos - 1 + CHAR_RING_SIZE) % CHAR_RING_SIZE; }

}  // namespace

bool IsLead(uint8_t b) { return IsLeadByte(b, CharSet()) != 0; }

// Queues text without splitting a double-byte character; line breaks (and any
// other single-byte control code when dropControls is set) are left out.
void QueueText(const char* text, int size, bool dropControls) {
  for (int i = 0; i < size && text[i] != 0;) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (IsLead(b)) {
      if (i + 1 >= size || text[i + 1] == 0) break;  // a lead byte without its trail
      if (RingFree() >= 2) {
        PutCharCode(b);
        PutCharCode(static_cast<uint8_t>(text[i + 1]));
      }
      i += 2;
      continue;
    }
    ++i;
    if (b == '\r' || b == '\n') continue;
    if (dropControls && b < 0x20) continue;
    PutCharCode(b);
  }
}

int InitCharInput() {
  WriteLog("文字コードバッファの初期化を行います... ");
  for (KeyInputRecord& r : g_ci.records)
    if (r.inUse) FreeKeyInputRecord(&r);
  FreeCandidates();
  const uint32_t check = g_ci.checkCounter;
  std::memset(&g_ci, 0, sizeof g_ci);
  g_ci.checkCounter = check;
  g_ci.colors = kDefaultColors;
  g_active = -1;
  g_ci.blinkPeriod = kBlinkPeriodMs;
  g_ci.blinkVisible = 1;
  WriteLog("完了しました\n");
  return 0;
}

// ---- the character ring ----

int PutCharCode(uint8_t code) {
  const int next = (g_ci.writePos + 1) % CHAR_RING_SIZE;
  if (next == g_ci.readPos) return -1;
  g_ci.ring[g_ci.writePos] = code;
  g_ci.writePos = next;
  return 0;
}

int GetCharCode(char out[2], int consume) {
  if (g_ci.readPos == g_ci.writePos) return 0;
  int pos = g_ci.readPos;
  const uint8_t first = g_ci.ring[pos];
  pos = (pos + 1) % CHAR_RING_SIZE;
  int n = 1;
  if (!IsControlCharCode(first) && IsLead(first)) {
    if (pos == g_ci.writePos) return 0;
    out[1] = static_cast<char>(g_ci.ring[pos]);
    pos = (pos + 1) % CHAR_RING_SIZE;
    n = 2;
  }
  out[0] = static_cast<char>(first);
  if (consume) g_ci.readPos = pos;
  return n;
}

int IsControlCharCode(uint8_t code) {
  for (int i = 0; CtrlCodeTable[i][0] != 0; ++i)
    if (CtrlCodeTable[i][1] == code) return 1;
  return 0;
}

int CountChars(const char* text, int bytes) {
  if (!text) return 0;
  int count = 0;
  for (int i = 0; i < bytes && text[i] != 0;) {
    ++count;
    if (!IsLead(static_cast<uint8_t>(text[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= bytes || text[i + 1] == 0) break;
    i += 2;
  }
  return count;
}

int GetCharRingCount() { return (g_ci.writePos - g_ci.readPos + CHAR_RING_SIZE) % CHAR_RING_SIZE; }
