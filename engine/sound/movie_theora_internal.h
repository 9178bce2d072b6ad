// The Theora player's record, shared by the player, the frame conversion and
// their tests.
#pragma once
#include <ogg/ogg.h>
#include <theora/theora.h>

#include <atomic>
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "sound/movie_theora.h"

struct OsThread;
struct OsEvent;

// Decode thread states.
enum : int {
  kTheoraStockFull = 0,
  kTheoraDecoding = 1,
  kTheoraSeeking = 2,
  kTheoraEnded = 3,
  kTheoraPaused = 4,
};

struct TheoraPageEntry {
  int64_t offset;   // of the page from the start of the file
  int firstFrame;   // first frame completed in or after the page
  int key;          // 1 when a key frame was counted into the entry
  int frames;       // frames counted into the entry
};

// Planes are stored top-down with a positive stride.
// The frame number is written after the planes and read without the used flag's
// guard, so it is atomic too.
struct TheoraFrameSlot {
  std::atomic<int> used;
  std::atomic<int> frame;
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int yWidth, yHeight, yStride;
  int cWidth, cHeight, cStride;
};

struct TheoraPlayer {
  std::atomic<int> state;
  std::atomic<int> pauseRequest;  // 0, or the serial of the pause asked for
  std::atomic<int> pauseAck;      // the serial the thread last paused for
  std::atomic<int> exitRequest;
  std::atomic<int> seekRequest;
  std::atomic<int> seekTarget;
  std::atomic<int> endOfData;
  int pauseSerial;

  OsThread* thread;
  OsEvent* changed;  // set by the thread at every state change, stored frame and end

  FileFuncTable files;
  FileHandle file;

  ogg_sync_state sync;
  ogg_page page;
  ogg_stream_state stream;
  ogg_packet packet;
  theora_info info;
  theora_comment comment;
  theora_state decoder;
  int serial;
  int streamReady;   // the stream state is set up
  int decoderReady;  // theora_decode_init succeeded

  TheoraPageEntry* pages;
  int pageCount, pageCapacity;
  uint8_t* keyFlags;
  int keyCapacity;
  int64_t frameCount;

  std::atomic<int> currentFrame;  // -1 until the first seek
  std::atomic<int> lastDecoded;
  int headerCount;

  TheoraFrameSlot* slots;
  int slotCount;
  std::atomic<int> pinnedFrame;  // the frame conversion is reading, or -1

  BaseImage image;
  void* surface;
  uint32_t fourcc;
  std::atomic<int> surfaceLost;
  int imageUpToDate;
  int surfaceUpToDate;

  int storeFailures;  // consecutive stores that failed (thread only)

  // What the thread did, for tests.
  std::atomic<int64_t> packetsFed;     // packets given to the decoder
  std::atomic<int64_t> packetsSkipped;  // video packets passed over before a key frame
  std::atomic<int> wraps;               // restarts from the first page
  std::atomic<int> firstFedFrame;       // frame of the first packet fed since the last seek or wrap
};

// Test hooks: plane allocations that pass before failures start (-1: none
// fail), how many fail then (-1: all); theora_decode_init to fail.
extern std::atomic<int> g_theoraPlaneAllocsBeforeFailure;
extern std::atomic<int> g_theoraPlaneAllocFailures;
extern std::atomic<int> g_theoraDecodeInitFails;
// A tighter bound on the coded frame's XRGB bytes than the image limit (the fuzz target's memory).
extern std::atomic<int64_t> g_theoraCodedBytesCap;

// The conversion of one stocked frame (exposed for tests): the table path for
// 4:2:0, the per-pixel path otherwise.
void ConvertYuvSlotToImage(const TheoraFrameSlot& slot, BaseImage* image);
// Packs a 4:2:0 frame into a locked surface of the FourCC; nothing for other layouts.
void PackYuvSlot(const TheoraFrameSlot& slot, uint32_t fourcc, uint8_t* bits, int pitch);
