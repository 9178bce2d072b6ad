// The Theora player: headers, the page index, the decode thread, seeking and close.
#include <time.h>

#include <cstring>
#include <new>
#include <thread>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/image/imageload.h"
#include "platform/os/os.h"
#include "sound/movie_theora_internal.h"

std::atomic<int> g_theoraPlaneAllocsBeforeFailure{-1};
std::atomic<int> g_theoraPlaneAllocFailures{0};
std::atomic<int> g_theoraDecodeInitFails{0};
std::atomic<int64_t> g_theoraCodedBytesCap{kImageMaxBytes};

namespace {

constexpr int kOggReadChunk = 4096;
constexpr int kIndexStep = 1000;

// The thread's waits are real-time: under the virtual clock Sleep would move the
// clock instead of waiting.
void RealSleepUs(long us) {
  const timespec pause{0, us * 1000};
  nanosleep(&pause, nullptr);
}

void SetState(TheoraPlayer* p, int state) {
  if (p->state.exchange(state) != state) SetOsEvent(p->changed);
}

// The main thread's waits for the thread: real time, the clock left alone.
void WaitForChange(TheoraPlayer* p) { WaitOsEvent(p->changed, INFINITE); }

int ReadTheoraData(TheoraPlayer* p) {
  char* buffer = ogg_sync_buffer(&p->sync, kOggReadChunk);
  if (!buffer) return 0;
  const uint32_t n = p->files.read(buffer, 1, kOggReadChunk, p->file);
  ogg_sync_wrote(&p->sync, static_cast<long>(n));
  return static_cast<int>(n);
}

// The next page, reading as needed; 0 at the end of the file. skipped (when
// given) receives the bytes the sync layer passed over before the page.
int NextPage(TheoraPlayer* p, int64_t* skipped) {
  for (;;) {
    const long r = ogg_sync_pageseek(&p->sync, &p->page);
    if (r > 0) return 1;
    if (r < 0) {
      if (skipped) *skipped += -r;
      continue;
    }
    if (ReadTheoraData(p) == 0) return 0;
  }
}

void ResetStreams(TheoraPlayer* p) {
  ogg_sync_reset(&p->sync);
  if (p->streamReady) ogg_stream_reset(&p->stream);
}

int ReadTheoraHeaders(TheoraPlayer* p) {
  // Beginning-of-stream pages: find the Theora stream.
  for (;;) {
    if (!NextPage(p, nullptr)) return -1;
    if (!ogg_page_bos(&p->page)) {
      if (p->streamReady) ogg_stream_pagein(&p->stream, &p->page);
      break;
    }
    if (p->streamReady) continue;  // another stream's first page
    ogg_stream_state scratch;
    ogg_stream_init(&scratch, ogg_page_serialno(&p->page));
    ogg_stream_pagein(&scratch, &p->page);
    ogg_packet packet;
    if (ogg_stream_packetout(&scratch, &packet) == 1 && theora_decode_header(&p->info, &p->comment, &packet) == 0) {
      p->serial = ogg_page_serialno(&p->page);
      p->headerCount = 1;
      p->stream = scratch;
      p->streamReady = 1;
    } else {
      ogg_stream_clear(&scratch);
    }
  }
  if (!p->streamReady) return -1;
  while (p->headerCount < 3) {
    const int r = ogg_stream_packetout(&p->stream, &p->packet);
    if (r < 0) return -1;
    if (r == 1) {
      if (theora_decode_header(&p->info, &p->comment, &p->packet) != 0) return -1;
      ++p->headerCount;
      continue;
    }
    if (!NextPage(p, nullptr)) return -1;
    ogg_stream_pagein(&p->stream, &p->page);  // other streams' pages are refused
  }
  return 0;
}

template <typename T>
bool Grow(T** block, int* capacity, int count) {
  if (count < *capacity) return true;
  const size_t bytes = sizeof(T) * static_cast<size_t>(*capacity + kIndexStep);
  T* grown = static_cast<T*>(TrackedRealloc(*block, bytes, "movie_theora", __LINE__));
  if (!grown) return false;
  *block = grown;
  *capacity += kIndexStep;
  return true;
}

// Indexes every page that completes a video packet; skipped bytes between
// pages count into the offsets, so that they are true file positions.
int IndexTheoraFile(TheoraPlayer* p) {
  int64_t offset = 0, pageOffset = 0;
  int newPage = 0;
  for (;;) {
    const int r = ogg_stream_packetout(&p->stream, &p->packet);
    if (r == 0) {
      if (!NextPage(p, &offset)) return 0;
      pageOffset = offset;
      newPage = 1;
      offset += p->page.header_len + p->page.body_len;
      ogg_stream_pagein(&p->stream, &p->page);
      continue;
    }
    if (r < 0) continue;
    const int key = theora_packet_iskeyframe(&p->packet);
    if (key < 0) continue;
    if (p->frameCount >= INT32_MAX - 1) return 0;
    if (newPage) {
      if (!Grow(&p->pages, &p->pageCapacity, p->pageCount)) return -1;
      p->pages[p->pageCount++] = TheoraPageEntry{pageOffset, static_cast<int>(p->frameCount), 0, 0};
      newPage = 0;
    }
    if (!Grow(&p->keyFlags, &p->keyCapacity, static_cast<int>(p->frameCount))) return -2;
    p->keyFlags[p->frameCount] = key == 1 ? 1 : 0;
    if (key == 1) p->pages[p->pageCount - 1].key = 1;
    ++p->frameCount;
    ++p->pages[p->pageCount - 1].frames;
  }
}

// The next video packet of the stream; 0 at the end of the file.
int NextVideoPacket(TheoraPlayer* p) {
  for (;;) {
    const int r = ogg_stream_packetout(&p->stream, &p->packet);
    if (r == 1) {
      if (theora_packet_iskeyframe(&p->packet) < 0) continue;  // a header
      return 1;
    }
    if (r < 0) continue;  // a hole in the data
    if (!NextPage(p, nullptr)) return 0;
    ogg_stream_pagein(&p->stream, &p->page);
  }
}

void Feed(TheoraPlayer* p, int frame) {
  if (p->firstFedFrame.load() < 0) p->firstFedFrame.store(frame);
  theora_decode_packetin(&p->decoder, &p->packet);
  p->packetsFed.fetch_add(1);
}

// Decodes the next n frames, skipping packets before the last key frame among
// them: -1 at the end of the file, -2 on the exit request, else 0.
int DecodeTheoraFrames(TheoraPlayer* p, int n) {
  const int first = p->lastDecoded.load() + 1;
  int key = -1;
  for (int f = first + n - 1; f >= first; --f) {
    if (f < p->frameCount && p->keyFlags[f]) {
      key = f;
      break;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (p->exitRequest.load()) return -2;
    if (!NextVideoPacket(p)) return -1;
    const int frame = p->lastDecoded.load() + 1;
    if (key > frame) {
      p->packetsSkipped.fetch_add(1);
    } else {
      Feed(p, frame);
    }
    p->lastDecoded.store(frame);
  }
  return 0;
}

uint8_t* AllocPlane(size_t bytes) {
  if (g_theoraPlaneAllocsBeforeFailure.load() >= 0 && g_theoraPlaneAllocsBeforeFailure.fetch_sub(1) <= 0) {
    g_theoraPlaneAllocsBeforeFailure.store(0);
    const int fails = g_theoraPlaneAllocFailures.load();
    if (fails != 0) {
      if (fails > 0 && g_theoraPlaneAllocFailures.fetch_sub(1) == 1) g_theoraPlaneAllocsBeforeFailure.store(-1);
      return nullptr;
    }
  }
  return static_cast<uint8_t*>(TrackedAlloc(bytes ? bytes : 1, "movie_theora", __LINE__));
}

void FreePlanes(TheoraFrameSlot* s) {
  TrackedFree(s->y);
  TrackedFree(s->u);
  TrackedFree(s->v);
  s->y = s->u = s->v = nullptr;
}

// Rows are copied one by one: the decoder may give its picture through a
// negative stride.
void CopyPlane(uint8_t* dst, int dstStride, const unsigned char* src, int srcStride, int width, int height) {
  for (int r = 0; r < height; ++r)
    std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstStride, src + static_cast<ptrdiff_t>(r) * srcStride,
                static_cast<size_t>(width));
}

// Stores the decoder's picture into a free slot as the last decoded frame; -1
// when a plane cannot be allocated (the slot stays free).
int StoreFrame(TheoraPlayer* p, TheoraFrameSlot* s) {
  yuv_buffer yuv;
  if (theora_decode_YUVout(&p->decoder, &yuv) != 0) return -1;
  const int yStride = yuv.y_stride < 0 ? -yuv.y_stride : yuv.y_stride;
  const int cStride = yuv.uv_stride < 0 ? -yuv.uv_stride : yuv.uv_stride;
  if (yuv.y_width < 0 || yuv.y_height < 0 || yuv.uv_width < 0 || yuv.uv_height < 0 || yuv.y_width > yStride ||
      yuv.uv_width > cStride)
    return -1;
  if (s->yWidth != yuv.y_width || s->yHeight != yuv.y_height || s->yStride != yStride) {
    TrackedFree(s->y);
    s->y = nullptr;
  }
  if (s->cWidth != yuv.uv_width || s->cHeight != yuv.uv_height || s->cStride != cStride) {
    TrackedFree(s->u);
    TrackedFree(s->v);
    s->u = s->v = nullptr;
  }
  s->yWidth = yuv.y_width;
  s->yHeight = yuv.y_height;
  s->yStride = yStride;
  s->cWidth = yuv.uv_width;
  s->cHeight = yuv.uv_height;
  s->cStride = cStride;
  const size_t ySize = static_cast<size_t>(yStride) * static_cast<size_t>(yuv.y_height);
  const size_t cSize = static_cast<size_t>(cStride) * static_cast<size_t>(yuv.uv_height);
  if (!s->y) s->y = AllocPlane(ySize);
  if (!s->u) s->u = AllocPlane(cSize);
  if (!s->v) s->v = AllocPlane(cSize);
  if (!s->y || !s->u || !s->v) return -1;
  CopyPlane(s->y, yStride, yuv.y, yuv.y_stride, yuv.y_width, yuv.y_height);
  CopyPlane(s->u, cStride, yuv.u, yuv.uv_stride, yuv.uv_width, yuv.uv_height);
  CopyPlane(s->v, cStride, yuv.v, yuv.uv_stride, yuv.uv_width, yuv.uv_height);
  s->frame = p->lastDecoded.load();
  s->used.store(1);
  SetOsEvent(p->changed);
  return 0;
}

TheoraFrameSlot* SlotHolding(TheoraPlayer* p, int frame) {
  for (int i = 0; i < p->slotCount; ++i)
    if (p->slots[i].used.load() && p->slots[i].frame == frame) return &p->slots[i];
  return nullptr;
}

TheoraFrameSlot* FreeSlot(TheoraPlayer* p) {
  for (int i = 0; i < p->slotCount; ++i)
    if (!p->slots[i].used.load()) return &p->slots[i];
  return nullptr;
}

// Frees every slot outside the N frames from the current frame on, counted
// across the wrap. The frame conversion is reading stays (pinned).
void RecycleSlots(TheoraPlayer* p, int c) {
  const int64_t count = p->frameCount;
  for (int i = 0; i < p->slotCount; ++i) {
    TheoraFrameSlot& s = p->slots[i];
    if (!s.used.load()) continue;
    const int64_t ahead = ((s.frame - static_cast<int64_t>(c)) % count + count) % count;
    if (ahead < p->slotCount) continue;
    s.used.store(0);
    if (p->pinnedFrame.load() == s.frame) {
      s.used.store(1);
      SetOsEvent(p->changed);
    }
  }
}

bool InWindow(const TheoraPlayer* p, int frame, int c) {
  const int64_t count = p->frameCount;
  const int64_t ahead = ((frame - static_cast<int64_t>(c)) % count + count) % count;
  return ahead < p->slotCount;
}

void SetEndOfData(TheoraPlayer* p) {
  p->endOfData.store(1);
  SetOsEvent(p->changed);
}

// Positions the decoder on the seek target; false when the thread must end.
bool RunSeek(TheoraPlayer* p) {
  SetState(p, kTheoraSeeking);
  const int target = p->seekTarget.load();
  int e = 0;
  while (e < p->pageCount && p->pages[e].firstFrame + p->pages[e].frames <= target) ++e;
  if (e == p->pageCount) return false;
  if (e > 0) {
    --e;
    while (e > 0 && !p->pages[e].key) --e;
    if (e > 0) --e;
  }
  ResetStreams(p);
  p->files.seek(p->file, p->pages[e].offset, 0);
  int counter = p->pages[e].firstFrame;
  if (e > 0) {
    if (NextPage(p, nullptr)) {
      if (ogg_page_continued(&p->page)) ++counter;
      ogg_stream_pagein(&p->stream, &p->page);
    }
  }
  p->lastDecoded.store(counter - 1);
  p->firstFedFrame.store(-1);
  bool ranOut = false;
  while (p->lastDecoded.load() < target) {
    if (p->exitRequest.load()) return false;
    if (!NextVideoPacket(p)) {
      ranOut = true;
      break;
    }
    Feed(p, p->lastDecoded.load() + 1);
    p->lastDecoded.fetch_add(1);
  }
  for (int i = 0; i < p->slotCount; ++i) p->slots[i].used.store(0);
  p->storeFailures = 0;
  p->seekRequest.store(0);
  if (ranOut) {
    SetEndOfData(p);
  } else {
    p->endOfData.store(0);
  }
  return true;
}

void StoreOrGiveUp(TheoraPlayer* p, TheoraFrameSlot* s) {
  if (StoreFrame(p, s) == 0) {
    p->storeFailures = 0;
    return;
  }
  // The next pass retries the store; a second failure in a row ends the data,
  // so that conversion does not wait for the frame for ever.
  if (++p->storeFailures >= 2 && !p->endOfData.load()) {
    WriteLog("Theora ムービーのフレームを格納するメモリの確保に失敗しました\n");
    SetEndOfData(p);
  }
}

void DecodeAhead(TheoraPlayer* p) {
  const int c = p->currentFrame.load();
  if (!p->endOfData.load()) RecycleSlots(p, c);
  TheoraFrameSlot* free = FreeSlot(p);
  if (!free) {
    SetState(p, kTheoraStockFull);
    std::this_thread::yield();
    RealSleepUs(200);
    return;
  }
  if (p->endOfData.load() && p->storeFailures >= 2) {
    RealSleepUs(1000);  // a plane that never allocates: wait for a seek or the end
    return;
  }
  SetState(p, kTheoraDecoding);
  const int last = p->lastDecoded.load();
  if (!SlotHolding(p, last) && last >= 0 && InWindow(p, last, c)) {
    StoreOrGiveUp(p, free);
    return;
  }
  const int n = (!SlotHolding(p, c) && c > last) ? c - last : 1;
  if (last + static_cast<int64_t>(n) < p->frameCount) {
    const int r = DecodeTheoraFrames(p, n);
    if (r == -2) return;
    if (r == -1) {
      SetEndOfData(p);
      RealSleepUs(1000);
      return;
    }
  } else {
    const int w = static_cast<int>(last + static_cast<int64_t>(n) - p->frameCount);
    ResetStreams(p);
    p->files.seek(p->file, 0, 0);
    p->lastDecoded.store(-1);
    p->firstFedFrame.store(-1);
    p->wraps.fetch_add(1);
    const int r = DecodeTheoraFrames(p, w + 1);
    if (r == -2) return;
    if (r == -1) {
      SetEndOfData(p);
      RealSleepUs(1000);
      return;
    }
  }
  StoreOrGiveUp(p, free);
}

void DecodeTheoraThread(void* arg) {
  auto* p = static_cast<TheoraPlayer*>(arg);
  while (!p->exitRequest.load()) {
    const int pause = p->pauseRequest.load();
    if (pause) {
      SetState(p, kTheoraPaused);
      if (p->pauseAck.exchange(pause) != pause) SetOsEvent(p->changed);
      RealSleepUs(1000);
      continue;
    }
    if (p->seekRequest.load()) {
      if (!RunSeek(p)) break;
      continue;
    }
    if (p->frameCount <= 0) break;
    DecodeAhead(p);
    std::this_thread::yield();
  }
  SetState(p, kTheoraEnded);
  SetOsEvent(p->changed);
}

void LogAndClose(TheoraPlayer* p, const char* message) {
  WriteLog(message);
  CloseTheoraPlayer(p);
}

}  // namespace

TheoraPlayer* OpenTheoraPlayer(const FileFuncTable* files, FileHandle file, int slotCount, int async) {
  if (!files || !files->read || !files->seek || !files->eof || slotCount < 1) return nullptr;
  char magic[4];
  if (files->read(magic, 1, 4, file) != 4 || std::memcmp(magic, "OggS", 4) != 0) return nullptr;
  files->seek(file, 0, 0);

  void* block = TrackedCalloc(sizeof(TheoraPlayer), "movie_theora", __LINE__);
  if (!block) {
    WriteLog("Theora ムービーデコード処理用のメモリ確保に失敗しました\n");
    return nullptr;
  }
  auto* p = new (block) TheoraPlayer();
  p->currentFrame.store(-1);
  p->lastDecoded.store(-1);
  p->pinnedFrame.store(-1);
  p->firstFedFrame.store(-1);
  ogg_sync_init(&p->sync);
  theora_info_init(&p->info);
  theora_comment_init(&p->comment);
  p->files = *files;
  p->file = file;

  if (ReadTheoraHeaders(p) != 0) {
    CloseTheoraPlayer(p);
    return nullptr;
  }
  // A header of a few bytes may ask for any frame size: the image limits hold.
  const int64_t w = p->info.width, h = p->info.height;
  if (w < 1 || h < 1 || w > kImageMaxSide || h > kImageMaxSide || w * h * 4 > kImageMaxBytes ||
      w * h * 4 > g_theoraCodedBytesCap.load()) {
    CloseTheoraPlayer(p);
    return nullptr;
  }

  p->changed = CreateOsEvent(false, false);
  p->pauseSerial = 1;
  p->pauseRequest.store(p->pauseSerial);
  p->state.store(kTheoraStockFull);
  p->thread = p->changed ? CreateOsThread(DecodeTheoraThread, p, false) : nullptr;
  if (!p->thread) {
    LogAndClose(p, "Theora ムービーデコード用スレッドの作成に失敗しました\n");
    return nullptr;
  }

  const int initFails = g_theoraDecodeInitFails.exchange(0);
  if (initFails || theora_decode_init(&p->decoder, &p->info) != 0) {
    LogAndClose(p, "Theora ムービーデコーダの初期化に失敗しました\n");
    return nullptr;
  }
  p->decoderReady = 1;
  ResetStreams(p);
  p->files.seek(p->file, 0, 0);

  if (!Grow(&p->pages, &p->pageCapacity, 0)) {
    LogAndClose(p, "Theora ページ情報格納用メモリの確保に失敗しました\n");
    return nullptr;
  }
  if (!Grow(&p->keyFlags, &p->keyCapacity, 0)) {
    LogAndClose(p, "Theora キーフレーム情報格納用メモリの確保に失敗しました\n");
    return nullptr;
  }
  const int scanned = IndexTheoraFile(p);
  if (scanned == -1) {
    LogAndClose(p, "Theora ページ情報格納用メモリの確保に失敗しました\n");
    return nullptr;
  }
  if (scanned == -2) {
    LogAndClose(p, "Theora キーフレーム情報格納用メモリの確保に失敗しました\n");
    return nullptr;
  }
  if (p->pageCount > 0) p->pages[0].offset = 0;

  CreateTheoraSurface(p, async);
  if (CreateBaseImageXRGB8(static_cast<int>(w), static_cast<int>(h), &p->image) != 0) {
    LogAndClose(p, "Theora ムービーデコードフレームストック用画像バッファの確保に失敗しました\n");
    return nullptr;
  }
  p->slots = static_cast<TheoraFrameSlot*>(
      TrackedCalloc(sizeof(TheoraFrameSlot) * static_cast<size_t>(slotCount), "movie_theora", __LINE__));
  if (!p->slots) {
    LogAndClose(p, "Theora ムービーデコードフレームストック用のメモリ確保に失敗しました\n");
    return nullptr;
  }
  for (int i = 0; i < slotCount; ++i) new (&p->slots[i]) TheoraFrameSlot();
  p->slotCount = slotCount;

  SeekTheoraFrame(p, 0);
  ConvertTheoraFrame(p, 1, 1, async);
  return p;
}

void CloseTheoraPlayer(TheoraPlayer* p) {
  if (!p) return;
  if (p->thread) {
    p->exitRequest.store(1);
    while (p->state.load() != kTheoraEnded) WaitForChange(p);
    JoinOsThread(p->thread);
    p->thread = nullptr;
  }
  if (p->slots) {
    for (int i = 0; i < p->slotCount; ++i) FreePlanes(&p->slots[i]);
    TrackedFree(p->slots);
    p->slots = nullptr;
  }
  ReleaseTheoraSurface(p, 0);
  TrackedFree(p->pages);
  TrackedFree(p->keyFlags);
  if (p->image.pixels) ReleaseBaseImage(&p->image);
  if (p->streamReady) ogg_stream_clear(&p->stream);
  if (p->decoderReady) theora_clear(&p->decoder);
  theora_comment_clear(&p->comment);
  theora_info_clear(&p->info);
  ogg_sync_clear(&p->sync);
  if (p->changed) CloseOsEvent(p->changed);
  p->~TheoraPlayer();
  TrackedFree(p);
}

int GetTheoraMovieInfo(const TheoraPlayer* p, TheoraMovieInfo* out) {
  if (!p || !out) return -1;
  const uint32_t num = p->info.fps_numerator, den = p->info.fps_denominator;
  out->framesPerSecond = den ? static_cast<double>(num) / static_cast<double>(den) : 0.0;
  out->frameCount = static_cast<int>(p->frameCount);
  out->width = static_cast<int>(p->info.width);
  out->height = static_cast<int>(p->info.height);
  return 0;
}

int GetTheoraCurrentFrame(const TheoraPlayer* p) { return p ? p->currentFrame.load() : -1; }
BaseImage* GetTheoraFrameImage(TheoraPlayer* p) { return p ? &p->image : nullptr; }
void* GetTheoraYuvSurface(TheoraPlayer* p) { return p ? p->surface : nullptr; }

int MarkTheoraSurfaceLost(TheoraPlayer* p) {
  if (!p) return -1;
  p->surfaceLost.store(1);
  return 0;
}

int AdvanceTheoraFrame(TheoraPlayer* p, int frames) {
  if (!p || frames <= 0) return 0;
  int64_t c = static_cast<int64_t>(p->currentFrame.load()) + frames;
  if (c >= p->frameCount) c -= p->frameCount;
  if (c < 0 || c >= p->frameCount) c = 0;
  p->currentFrame.store(static_cast<int>(c));
  p->imageUpToDate = 0;
  p->surfaceUpToDate = 0;
  return 0;
}

int SeekTheoraFrame(TheoraPlayer* p, int frame) {
  if (!p || frame == p->currentFrame.load()) return 0;
  p->imageUpToDate = 0;
  p->surfaceUpToDate = 0;
  if (p->thread) {
    const int serial = ++p->pauseSerial;
    p->pauseRequest.store(serial);
    while (p->pauseAck.load() != serial && p->state.load() != kTheoraEnded) WaitForChange(p);
  }
  const int64_t last = p->frameCount - 1;
  const int target = frame < 0 ? 0 : (frame > last ? static_cast<int>(last > 0 ? last : 0) : frame);
  p->currentFrame.store(target);
  p->seekTarget.store(target);
  p->seekRequest.store(1);
  p->pauseRequest.store(0);
  return 0;
}

// Shared with the conversion.
TheoraFrameSlot* FindAndPinTheoraFrame(TheoraPlayer* p) {
  const int c = p->currentFrame.load();
  for (;;) {
    const int state = p->state.load();
    // A seek asked for and not yet done counts as seeking.
    if (state == kTheoraSeeking || (state == kTheoraPaused && p->seekRequest.load())) {
      WaitForChange(p);
      continue;
    }
    if (state == kTheoraEnded) return nullptr;
    p->pinnedFrame.store(c);
    if (TheoraFrameSlot* s = SlotHolding(p, c)) return s;
    p->pinnedFrame.store(-1);
    if (p->endOfData.load()) return nullptr;
    WaitForChange(p);
  }
}
