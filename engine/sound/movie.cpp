// Movie handles on the Theora player.
#include <new>

#include "core/file.h"
#include "core/log.h"
#include "core/timer.h"
#include "sound/converter.h"
#include "sound/movie_internal.h"
#include "sound/movie_theora.h"
#include "sound/sound.h"

namespace {

constexpr int kMaxMovies = 100;
constexpr int kStockSlots = 10;

int g_ready = 0;
uint32_t g_movieLoadSetting = 0;

int CreateMovieRecord(HandleHead*) { return 0; }

int DeleteMovieRecord(HandleHead* head) {
  auto* m = reinterpret_cast<MovieRecord*>(head);
  if (m->view.theora) {
    CloseTheoraPlayer(m->view.player);
    m->view.player = nullptr;
    if (m->file) FileClose(m->file);
    m->file = 0;
    if (m->soundHandle >= 0) DeleteHandle(m->soundHandle);
    m->soundHandle = -1;
    m->view.theora = 0;
  }
  if (m->frameImage.pixels && !m->frameBorrowed) ReleaseBaseImage(&m->frameImage);
  m->frameImage.pixels = nullptr;
  ReleaseDirectShowMovie(m);
  return 0;
}

// Frames per second and frame count of a Theora movie; false when either is unusable.
bool TheoraTiming(const MovieRecord* m, double* fps, int* count) {
  TheoraMovieInfo info{};
  if (GetTheoraMovieInfo(m->view.player, &info) != 0) return false;
  *fps = info.framesPerSecond;
  *count = info.frameCount;
  return *fps > 0.0 && *count > 0;
}

using MovieVisitor = int (*)(int handle);

int ForEachMovie(MovieVisitor visit) {
  HandleKindManager* k = GetHandleKindManager(KindMovie);
  if (!g_ready || !k || !k->initialized) return -1;
  for (int i = k->lowIndex; i <= k->highIndex && i < k->maxCount; ++i) {
    HandleHead* head = k->slots[i];
    if (head) visit(head->handle);
  }
  return 0;
}

}  // namespace

MovieRecord* GetMovieRecordFull(int handle) {
  if (!g_ready) return nullptr;
  return reinterpret_cast<MovieRecord*>(CheckHandle(KindMovie, handle));
}

int InitMovieModule() {
  if (g_ready) return -1;
  if (InitHandleKind(KindMovie, sizeof(MovieRecord), kMaxMovies, CreateMovieRecord, DeleteMovieRecord,
                     "ムービー") != 0)
    return -1;
  g_ready = 1;
  return 0;
}

int TermMovieModule() {
  if (!g_ready) return -1;
  EndHandleKind(KindMovie);
  g_ready = 0;
  return 0;
}

int CheckMovieModuleReady() { return g_ready ? 0 : -1; }

void CopyMovieLoadSettings(uint32_t* out) {
  if (out) *out = g_movieLoadSetting;
}

int OpenMovieHandle(const uint32_t* settings, const char* file, int* w, int* h, int option, int async) {
  (void)option;
  if (!g_ready || !file) return -1;
  const Handle handle = CreateHandle(KindMovie, -1);
  if (handle < 0) return -1;
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  m->view.setting = settings ? settings[0] : 0;
  m->soundHandle = -1;

  TheoraPlayer* player = nullptr;
  FileHandle source = FileOpen(file, 0, 0, 0);
  if (source) {
    player = OpenTheoraPlayer(GetFileFuncTable(), source, kStockSlots, async);
    if (!player) FileClose(source);
  }
  if (player) {
    m->view.player = player;
    m->file = source;
    double fps = 0.0;
    int count = 0;
    // A movie without frames or with a zero frame-rate term cannot be timed.
    if (!TheoraTiming(m, &fps, &count)) {
      CloseTheoraPlayer(player);
      FileClose(source);
      m->view.player = nullptr;
      m->file = 0;
      player = nullptr;
    }
  }
  if (player) {
    SoundLoadSettings sound;
    GetSoundLoadSettings(&sound);
    sound.keepMode = 3;
    sound.converterMask = (kConvertWave | kConvertWaveAcm | kConvertOgg | kConvertMp3 | kConvertGraph) & ~kConvertOgg;
    sound.olderDecoder = 1;
    m->soundHandle = LoadMovieSoundTrack(&sound, file);
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(player, &info);
    m->width = info.width;
    m->height = info.height;
    if (w) *w = info.width;
    if (h) *h = info.height;
    m->view.theora = 1;
    m->view.currentImage = GetTheoraFrameImage(player);
  } else {
    m->tempCopy = 0;
    if (OpenDirectShowMovie(m, file, w, h) != 0) {
      WriteLog("ムービーファイルオープン処理時にエラーが発生しました");
      DeleteHandle(handle);
      return -1;
    }
    m->view.currentImage = &m->frameImage;
  }
  m->stopped = 1;
  m->playMode = 1;
  m->playing = 0;
  return handle;
}

MovieView* GetMovieRecord(int handle) {
  MovieRecord* m = GetMovieRecordFull(handle);
  return m ? &m->view : nullptr;
}

int SetMovieFrameCallback(int handle, MovieFrameCallback callback, int user) {
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  m->callback = callback;
  m->user = user;
  return 0;
}

int RefreshMovieFrame(int handle, int reserved) {
  (void)reserved;
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  double fps = 0.0;
  int count = 0;
  if (m->view.theora && !m->stopped && TheoraTiming(m, &fps, &count)) {
    int64_t frame;
    if (m->soundHandle >= 0) {
      const int ms = GetSoundTimeMs(m->soundHandle);
      const double t = static_cast<double>(ms < 0 ? 0 : ms) * 1000.0;
      frame = static_cast<int64_t>(t * fps / 1000000.0);
      if (frame > count - 1) frame = count - 1;
    } else {
      const double t = static_cast<double>(GetTimeUs() - m->startTime);
      frame = static_cast<int64_t>(t * fps / 1000000.0);
      if (frame >= count) frame = (m->playMode & 2) ? frame % count : count - 1;
    }
    const int current = GetTheoraCurrentFrame(m->view.player);
    if (frame != current) {
      AdvanceTheoraFrame(m->view.player, static_cast<int>(frame > current ? frame - current : count - current + frame));
    } else if (frame == count - 1 && !(m->playMode & 2) && m->soundHandle < 0) {
      m->playing = 0;
      m->stopped = 1;
    }
  }
  if (!m->view.theora) {
    RefreshDirectShowMovie(m);
    return 0;
  }
  if (m->callback) m->callback(&m->view, m->user);
  return 0;
}

int PlayMovieHandle(int handle, int playMode, int resume) {
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  int mode = playMode == -1 ? m->playMode : playMode;
  if (mode == 0) mode = 1;
  if (!m->stopped || (resume == 1 && !m->playing)) return 0;
  double fps = 0.0;
  int count = 0;
  if (m->view.theora && TheoraTiming(m, &fps, &count)) {
    const int current = GetTheoraCurrentFrame(m->view.player);
    m->startTime = GetTimeUs() - static_cast<uint64_t>(1000000.0 / fps * current);
    if (m->soundHandle >= 0) PlaySoundHandle(m->soundHandle, mode, 0);
  } else if (!m->view.theora && m->control) {
    m->control->Run();
  }
  m->stopped = 0;
  m->playMode = mode;
  m->playing = 1;
  return 0;
}

int PauseMovieHandle(int handle, int keepMark) {
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  if (m->stopped) return 0;
  if (m->view.theora) {
    if (m->pausing) {  // from the frame callback of this movie's pause
      if (keepMark != 1) m->playing = 0;
      return 0;
    }
    if (m->soundHandle >= 0) StopSoundHandle(m->soundHandle);
    m->pausing = 1;
    RefreshMovieFrame(handle, 0);
    if (GetMovieRecordFull(handle) != m) return 0;  // deleted by the frame callback
    m->pausing = 0;
  } else if (m->control) {
    m->control->Pause();
  } else {
    return 0;
  }
  m->stopped = 1;
  if (keepMark != 1) m->playing = 0;
  return 0;
}

int PauseAllMovies() {
  return ForEachMovie([](int handle) { return PauseMovieHandle(handle, 1); });
}

int ResumeAllMovies() {
  return ForEachMovie([](int handle) { return PlayMovieHandle(handle, -1, 1); });
}

int MarkMovieSurfaceLost(int handle) {
  MovieRecord* m = GetMovieRecordFull(handle);
  if (!m) return -1;
  if (m->view.theora) MarkTheoraSurfaceLost(m->view.player);
  return 0;
}
