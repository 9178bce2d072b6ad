#include "graphics/draw/graphmovie.h"

#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/services.h"
#include "d3d9/display.h"
#include "graphics/draw/graph.h"
#include "graphics/image/baseimage.h"

namespace {

// The left half of a frame (colour) or its right half (alpha) as an image over
// the same pixels.
BaseImage HalfOf(const BaseImage* frame, int right) {
  BaseImage half = *frame;
  half.width = frame->width / 2;
  if (right) half.pixels = frame->pixels + static_cast<ptrdiff_t>(half.width) * frame->format.bytesPerPixel;
  return half;
}

// The frame image over the graph's rectangle of its image; in the alpha layout
// the right half is the alpha image.
void TransferFrame(const MovieView* movie, const GraphRecord* g, int handle) {
  const BaseImage* frame = movie->currentImage;
  if (!frame || !frame->pixels) return;
  const int rect[4] = {g->x, g->y, g->x + g->w, g->y + g->h};
  if (movie->alphaLayout) {
    const BaseImage colour = HalfOf(frame, 0), alpha = HalfOf(frame, 1);
    TransferImageToGraphCore(handle, rect, 0, 0, &colour, &alpha, 0, 0, 0);
  } else {
    TransferImageToGraphCore(handle, rect, 0, 0, frame, nullptr, 0, 0, 0);
  }
}

// Software: the rows straight into the graph's memory image when nothing needs
// converting.
bool CopyRowsStraight(const MovieView* movie, GraphRecord* g) {
  const BaseImage* frame = movie->currentImage;
  MEMIMG& view = g->view;
  if (movie->frameKind == 2 || movie->alphaLayout || !frame || !frame->pixels || !view.body ||
      !view.body->colorFormat || view.body->paletteFlag || view.body->alphaFlag ||
      frame->format.bitDepth != view.body->colorFormat->bitDepth)
    return false;
  const int bpp = frame->format.bytesPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4) return false;
  const int w = frame->width < view.width ? frame->width : view.width;
  const int h = frame->height < view.height ? frame->height : view.height;
  for (int y = 0; y < h; ++y)
    std::memcpy(view.pixels + static_cast<ptrdiff_t>(y) * view.body->pitch,
                frame->pixels + static_cast<ptrdiff_t>(y) * frame->pitch, static_cast<size_t>(w) * bpp);
  return true;
}

}  // namespace

int LoadGraphAsMovie(const GraphLoadRequest* request, int handle, const char* file, int flag, int option, int async) {
  const MovieService& movies = Services().movies;
  int w = 0, h = 0;
  const int movie = movies.OpenMovieHandle(&request->settings.movieLoadSetting, file, &w, &h, option, async);
  if (movie < 0) {
    char line[FILE_PATH_MAX + 128];
    std::snprintf(line, sizeof(line), "右記のグラフィックファイルのロードに失敗しました：%s \n", file);
    WriteLog(line);
    return -1;
  }
  const MovieView* view = movies.GetMovieRecord(movie);
  GraphCreateSettings s = request->settings.graphCreateSettings;
  s.colorBitDepth = GraphScreen.colorDepth ? static_cast<uint32_t>(GraphScreen.colorDepth) : 16;
  s.bitsPerChannel = 0;
  s.alphaTest = 0;
  s.directWrite = 0;
  s.creationFlagInverse = 1;
  const int alphaLayout = view && view->alphaLayout;
  if (view && view->theora && !alphaLayout) s.drawTarget = 1;
  if (SetUpGraph(&s, handle, alphaLayout ? w / 2 : w, h, flag, alphaLayout, 0, 0, -1, async) != 0) {
    char line[FILE_PATH_MAX + 128];
    std::snprintf(line, sizeof(line), "右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s", file);
    WriteLog(line);
    DeleteHandle(movie);
    return -1;
  }
  GraphRecord* g = GetGraphRecord(handle, 1);
  if (!g) {
    DeleteHandle(movie);
    return -1;
  }
  g->movieHandle = movie;
  movies.SetMovieFrameCallback(movie, UpdateMovieGraph, handle);
  return 0;
}

void UpdateMovieGraph(MovieView* movie, int handle) {
  GraphRecord* g = GetGraphRecord(handle, 0);
  if (!movie || !g || !g->orig) return;
  const MovieService& movies = Services().movies;
  if (hardwareMode) {
    void* surface = nullptr;
    if (movie->theora) {
      if (movie->setting != 1) surface = movies.GetTheoraYuvSurface(movie->player);
      const int toImage = movie->alphaLayout || !surface;
      if (!movies.ConvertTheoraFrame(movie->player, toImage, toImage ? 0 : 1, 0)) return;
    }
    if (surface && !movie->alphaLayout) {
      if (g->orig->pieceCount > 0) D3D9DevStretchRect(surface, nullptr, g->orig->pieces[0].surfaces[0], nullptr, 0);
      return;
    }
    TransferFrame(movie, g, handle);
    return;
  }
  // Software: the image is brought up to date (or already is) and written.
  if (movie->theora) movies.ConvertTheoraFrame(movie->player, 1, 0, 0);
  if (!CopyRowsStraight(movie, g)) TransferFrame(movie, g, handle);
}

void RefreshGraphMovie(const GraphRecord* graph) {
  if (graph && graph->movieHandle != -1) Services().movies.RefreshMovieFrame(graph->movieHandle, 0);
}
