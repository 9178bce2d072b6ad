// The movie record, for the module and its tests.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "core/handle.h"
#include "graphics/image/baseimage.h"
#include "sound/movie.h"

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
  BaseImage frameImage;
  int frameBorrowed;
  MovieFrameCallback callback;
  int user;
};

MovieRecord* GetMovieRecordFull(int handle);
struct SoundLoadSettings;
// The file's Vorbis stream as a sound handle, or -1.
int LoadMovieSoundTrack(const SoundLoadSettings* settings, const char* file);
