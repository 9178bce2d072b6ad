// INTERIM stand-ins for the movie module's start-up and end; see movie_init.h.
#include "sound/movie_init.h"

namespace {
int g_movieModule = 0;
}

int BuildYuvToRgbTables() { return 0; }

int InitMovieModule() {
  if (g_movieModule) return -1;
  g_movieModule = 1;
  return 0;
}

int TermMovieModule() {
  if (!g_movieModule) return -1;
  g_movieModule = 0;
  return 0;
}
