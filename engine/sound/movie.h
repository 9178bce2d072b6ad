// Movie handles (kind 6): a movie file played by the Theora player, its timing,
// play, pause and looping, the hand-over of frames to a callback, pausing while
// the window is inactive.
#pragma once
#include <cstdint>

#include "core/movie_view.h"

int InitMovieModule();
int TermMovieModule();
int CheckMovieModuleReady();
void CopyMovieLoadSettings(uint32_t* out);
// settings: the load-settings block (its first word is the movie setting) or null.
int OpenMovieHandle(const uint32_t* settings, const char* file, int* w, int* h, int option, int async);
MovieView* GetMovieRecord(int handle);
int SetMovieFrameCallback(int handle, MovieFrameCallback callback, int user);
int RefreshMovieFrame(int handle, int reserved);
// playMode: 1 background, 3 looping, -1 the movie's own; resume 1 plays only a
// movie whose playing mark is set.
int PlayMovieHandle(int handle, int playMode, int resume);
int PauseMovieHandle(int handle, int keepMark);
int PauseAllMovies();
int ResumeAllMovies();
int MarkMovieSurfaceLost(int handle);
