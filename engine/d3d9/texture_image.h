// The device side of a graph's image, shared by the graphics front-end (which
// keeps it in its image records) and the display device (which creates and
// releases the device objects in it).
#pragma once
#include <cstdint>

#include "d3d9/texture_request.h"

struct OriginalImagePiece {
  void* texture;
  void* surfaces[3];  // level 0, render target, depth
  int32_t x, y;       // position in the image
  int32_t w, h;       // the part of the image it covers
  int32_t texW, texH;
};

// The leading part of the front-end's OriginalImage (its first and only base):
// what the display device reads and fills.
struct OriginalImageTextures {
  int32_t refs;
  int32_t formatIndex;  // hardware: TextureFormatTable index; software 27-30
  TextureFormatRequest req;
  uint32_t transColor;
  int32_t width, height;
  int32_t ownDepth;
  int32_t mipLevels;
  int32_t pieceCount;
  OriginalImagePiece* pieces;  // in the same block, after the record
};

// What the display device reads of a graph record.
struct GraphTextureView {
  int32_t width, height;
  OriginalImageTextures* image;    // null: none
  OriginalImagePiece* firstPiece;  // the piece of the first draw information, or null
  int32_t movieHandle;             // -1: none
};

// What the device's graph draws read of a graph record: its size, piece count
// and image, and for one piece its corners (x, y, u, v of top-left, top-right,
// bottom-left, bottom-right, relative to the graph) and texture piece.
struct GraphDrawView {
  int32_t width, height, pieceCount;
  const OriginalImageTextures* image;
  float corners[4][4];
  uint8_t upperLeft[4];  // 1: the corner lies in the graph's triangle of corners 1, 2, 3
  const OriginalImagePiece* piece;  // null without a piece
};
