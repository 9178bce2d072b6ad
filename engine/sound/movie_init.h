// INTERIM: movie-module start-up and end and the YUV table builder with their
// final names and signatures; the movie module replaces them.
#pragma once

int BuildYuvToRgbTables();  // 0
int InitMovieModule();      // 0, or -1 when already set up
int TermMovieModule();      // 0, or -1 when not set up
