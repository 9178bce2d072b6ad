// Movie graphs: a graph load that meets a movie file opens the movie and shows
// its frames in the graph, refreshed before each draw of the graph.
#pragma once
#include "graphics/draw/graphload.h"
#include "core/movie_view.h"

struct GraphRecord;

// Opens the file as a movie for the new graph handle: 0, or -1 (logged).
int LoadGraphAsMovie(const GraphLoadRequest* request, int handle, const char* file, int flag, int option, int async);
// The movie's frame callback: brings the graph handle's picture up to date.
void UpdateMovieGraph(MovieView* movie, int handle);
// Before a draw of the graph: the movie's picture up to date.
void RefreshGraphMovie(const GraphRecord* graph);
