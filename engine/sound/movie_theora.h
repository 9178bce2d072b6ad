// The Theora movie player: an Ogg Theora file read through the engine's file
// layer, indexed once at open, decoded ahead into a small stock of YUV frames by
// its own thread; and the conversion of the shown frame into an XRGB image or a
// YUV surface of the display device.
#pragma once
#include <cstdint>

#include "core/file.h"

struct BaseImage;
struct TheoraPlayer;

struct TheoraMovieInfo {
  double framesPerSecond;  // numerator / denominator, both unsigned
  int frameCount;
  int width, height;  // the coded frame size
};

constexpr uint32_t kFourCcYV12 = 0x32315659;
constexpr uint32_t kFourCcYUY2 = 0x32595559;
constexpr uint32_t kFourCcUYVY = 0x59565955;

// files: the table whose seek, read and end test serve the open file. Null when
// the file is no Ogg Theora file (silently) or when something fails (logged).
TheoraPlayer* OpenTheoraPlayer(const FileFuncTable* files, FileHandle file, int slotCount, int async);
// Stops the decode thread and frees everything; the file stays open.
void CloseTheoraPlayer(TheoraPlayer* player);

int GetTheoraMovieInfo(const TheoraPlayer* player, TheoraMovieInfo* out);
int GetTheoraCurrentFrame(const TheoraPlayer* player);
BaseImage* GetTheoraFrameImage(TheoraPlayer* player);
void* GetTheoraYuvSurface(TheoraPlayer* player);
int MarkTheoraSurfaceLost(TheoraPlayer* player);
// Moves the shown frame forward, wrapping once at the frame count; frames <= 0 do nothing.
int AdvanceTheoraFrame(TheoraPlayer* player, int frames);
// Positions the decoder on a frame (clamped into the movie).
int SeekTheoraFrame(TheoraPlayer* player, int frame);

// ---- frame conversion ----
int BuildYuvToRgbTables();
// 1 when the shown frame was in the stock and was handled, 0 when there was
// nothing to do or the frame is not coming.
int ConvertTheoraFrame(TheoraPlayer* player, int toImage, int toSurface, int async);
int CreateTheoraSurface(TheoraPlayer* player, int async);
int ReleaseTheoraSurface(TheoraPlayer* player, int async);
