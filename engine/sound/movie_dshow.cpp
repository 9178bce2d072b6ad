// Movies that the Theora player does not take: a media graph ending in the
// movie renderer, opened from the file or from a temporary copy of it (a file
// inside an archive), its frames handed to the movie's callback.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base.h"
#include "core/diskfile.h"
#include "core/log.h"
#include "core/memory.h"
#include "sound/movie_internal.h"
#include "sound/movie_renderer.h"

namespace {

constexpr uint32_t kCopyChunk = 1048576;
constexpr REFERENCE_TIME kZeroDuration = 166666;
int64_t g_writeLimit = -1;

// Engine path -> native path in UTF-16.
bool ToRenderPath(const char* enginePath, char16_t* out, size_t outChars) {
  char native[FILE_PATH_MAX];
  if (!FsToNativePath(enginePath, native, sizeof native)) return false;
  return MultiByteToWideChar(65001, native, -1, out, static_cast<int>(outChars)) > 0;
}

void RemoveTempCopy(MovieRecord* m) {
  if (!m->tempCopy) return;
  char native[FILE_PATH_MAX];
  if (FsToNativePath(m->tempPath, native, sizeof native)) std::remove(native);
  m->tempCopy = 0;
  m->tempPath[0] = 0;
}

// The file through the engine's file layer into a temporary file; false when
// anything fails (a short write included), leaving no copy.
bool CopyToTemp(MovieRecord* m, const char* path) {
  FileHandle src = FileOpen(path, 0, 0, 0);
  if (!src) return false;
  FileSeek(src, 0, 2);
  int64_t left = FileTell(src);
  FileSeek(src, 0, 0);
  auto* buffer = static_cast<uint8_t*>(TrackedAlloc(kCopyChunk, __FILE__, __LINE__));
  FsFile* out = buffer && left >= 0 ? CreateTempFile(m->tempPath) : nullptr;
  if (!out) {
    if (buffer) TrackedFree(buffer);
    FileClose(src);
    return false;
  }
  m->tempCopy = 1;
  bool ok = ToRenderPath(m->tempPath, m->renderPath, FILE_PATH_MAX);
  int64_t written = 0;
  while (ok && left > 0) {
    const uint32_t n = left < kCopyChunk ? static_cast<uint32_t>(left) : kCopyChunk;
    const uint32_t got = FileRead(buffer, 1, n, src);
    size_t want = got;
    if (g_writeLimit >= 0 && written + static_cast<int64_t>(want) > g_writeLimit)
      want = static_cast<size_t>(g_writeLimit > written ? g_writeLimit - written : 0);
    const int64_t put = want ? FsWrite(out, buffer, want) : 0;
    if (got != n || put != static_cast<int64_t>(got)) ok = false;  // a short read or write
    written += put > 0 ? put : 0;
    left -= n;
  }
  if (!FsClose(out)) ok = false;
  FileClose(src);
  TrackedFree(buffer);
  if (!ok) RemoveTempCopy(m);
  return ok;
}

int Fail(MovieRecord* m, const std::string& message) {
  ReleaseDirectShowMovie(m);
  WriteLog(message.c_str());
  return -1;
}

}  // namespace

void SetMovieCopyWriteLimitForTest(int64_t bytes) { g_writeLimit = bytes; }

int OpenDirectShowMovie(MovieRecord* m, const char* path, int* w, int* h) {
  m->frameImage.pixels = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m->graph)))) {
    m->graph = nullptr;
    return Fail(m, "CLSID_FilterGraph の作成に失敗しました\n");
  }
  HRESULT hr = S_OK;
  MovieRenderer* renderer = CreateMovieRenderer(nullptr, &hr);
  if (!renderer || FAILED(m->graph->AddFilter(renderer, u"MovieRenderer"))) {
    if (renderer) {  // never held: this frees it
      renderer->AddRef();
      renderer->Release();
    }
    return Fail(m, "Could not add renderer filter to graph!\n");
  }
  m->renderer = renderer;
  if (FAILED(m->graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m->audio))))
    return Fail(m, "BasicAudio インターフェースの取得に失敗しました\n");
  if (FAILED(m->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m->control))))
    return Fail(m, "IID_IMediaControlインターフェイスの取得に失敗しました\n");
  if (FAILED(m->graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m->seeking))))
    return Fail(m, "IID_IMediaSeekingインターフェイスの取得に失敗しました\n");

  const std::string cannotOpen = std::string("ファイル:") + path + " が開けませんでした\n";
  if (!ToRenderPath(path, m->renderPath, FILE_PATH_MAX) || FAILED(m->graph->RenderFile(m->renderPath, nullptr))) {
    // Not a plain file (an archive member, say): render a temporary copy.
    if (m->tempCopy || !CopyToTemp(m, path)) return Fail(m, cannotOpen);
    if (FAILED(m->graph->RenderFile(m->renderPath, nullptr))) {
      RemoveTempCopy(m);
      return Fail(m, cannotOpen);
    }
  }
  m->duration = 0;
  m->seeking->GetDuration(&m->duration);
  if (m->duration == 0) m->duration = kZeroDuration;
  m->stopPosition = 0;
  m->seeking->GetStopPosition(&m->stopPosition);
  m->renderer->LockFrame();
  const int fw = m->renderer->width, fh = m->renderer->height;
  m->renderer->UnlockFrame();
  if (w) *w = fw;
  if (h) *h = fh;
  return 0;
}

void RefreshDirectShowMovie(MovieRecord* m) {
  MovieRenderer* r = m->renderer;
  if (r) {
    r->LockFrame();
    const bool fresh = r->newFrame.exchange(0) != 0 && m->callback;
    if (fresh) {
      r->SwapShownFrame();
      BaseImage& img = m->frameImage;
      if (r->format == MovieRGB24) {
        SetColorFormatRGB8(&img.format);
      } else {
        SetColorFormatXRGB8(&img.format);
      }
      img.width = r->width;
      img.height = r->height;
      img.pitch = r->pitch;
      img.pixels = r->shownStore;
      img.mipCount = 0;
      m->frameBorrowed = 1;
      m->view.currentImage = &img;
    }
    r->UnlockFrame();
    if (fresh) {
      // No lock held: the callback (or a message pump under it) may pause,
      // stop, seek or delete this movie or another. The renderer, and with it
      // the shown frame, stays until the callback is done.
      const int handle = m->head.handle;
      r->AddRef();
      m->callback(&m->view, m->user);
      r->Release();
      if (GetMovieRecordFull(handle) != m) return;  // deleted
    }
  }
  if (m->seeking && m->control) {
    REFERENCE_TIME now = 0;
    if (SUCCEEDED(m->seeking->GetCurrentPosition(&now)) && now >= m->stopPosition) {
      if (m->playMode & 2) {
        REFERENCE_TIME zero = 0;
        m->seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        m->control->Run();
      } else {
        m->playing = 0;
        m->stopped = 1;
      }
    }
  }
}

void ReleaseDirectShowMovie(MovieRecord* m) {
  if (m->audio) m->audio->Release();
  if (m->seeking) m->seeking->Release();
  if (m->control) m->control->Release();
  if (m->graph) m->graph->Release();  // stops the graph, joins its threads; the renderer goes with it
  m->audio = nullptr;
  m->seeking = nullptr;
  m->control = nullptr;
  m->graph = nullptr;
  m->renderer = nullptr;
  RemoveTempCopy(m);
}
