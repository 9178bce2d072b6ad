// The movie record, for the module and its tests.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "core/handle.h"
#include "graphics/image/baseimage.h"
#include "platform/dshow/dshow.h"
#include "sound/movie.h"

class MovieRenderer;

struct MovieRecord {
  HandleHead head;
  MovieView view;
  int playMode;         // 1 background, 3 background and looping
  uint64_t startTime;   // microseconds at which frame 0 would have been shown
  FileHandle file;      // the Theora source
  int soundHandle;      // the sound track, or -1
  int width, height;
  int playing;          // the playing mark
  int stopped;
  int pausing;          // a Theora pause is in its refresh (and the frame callback)
  BaseImage frameImage;
  int frameBorrowed;
  MovieFrameCallback callback;
  int user;
  // A movie played by a media graph.
  IGraphBuilder* graph;
  IMediaControl* control;
  IMediaSeeking* seeking;
  IBasicAudio* audio;
  MovieRenderer* renderer;  // held by the graph
  REFERENCE_TIME duration;
  REFERENCE_TIME stopPosition;
  int tempCopy;
  char16_t renderPath[FILE_PATH_MAX];  // the native path given to RenderFile
  char tempPath[FILE_PATH_MAX];        // the temporary copy's engine path
};

MovieRecord* GetMovieRecordFull(int handle);
struct SoundLoadSettings;
// The file's Vorbis stream as a sound handle, or -1.
int LoadMovieSoundTrack(const SoundLoadSettings* settings, const char* file);

// The graph side of a movie: open (0, or -1 with its message logged and
// nothing held), refresh (the frame callback may delete the movie), play,
// pause and release.
int OpenDirectShowMovie(MovieRecord* m, const char* path, int* w, int* h);
void RefreshDirectShowMovie(MovieRecord* m);
void ReleaseDirectShowMovie(MovieRecord* m);
// Test hook: writes of the temporary copy stop short after this many bytes in
// all (-1: no limit).
void SetMovieCopyWriteLimitForTest(int64_t bytes);
