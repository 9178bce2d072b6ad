// The creation options a new graph is made with: a snapshot of the draw
// settings' creation words.
#pragma once
#include <cstdint>

struct GraphCreateSettings {
  uint32_t transColor;          // 0x00RRGGBB
  uint32_t colorBitDepth;       // 0 automatic
  uint32_t bitsPerChannel;      // draw targets
  uint32_t alphaTest;           // alpha-test format for images without alpha
  uint32_t blankAlpha;          // alpha channel for blank graphs
  uint32_t blendImage;          // 8-bit image used as blend graph
  uint32_t directWrite;         // textures written without a staging texture
  uint32_t drawTarget;          // render-target graph
  uint32_t drawTargetAlpha;
  uint32_t drawTargetFloat;
  uint32_t ownDepth;            // own depth surface for draw targets
  uint32_t channelKind;         // draw targets: 0 colour, 1 one channel, 2 two channels
  uint32_t multisampleType;
  uint32_t multisampleQuality;
  int32_t mipLevels;            // -1 full chain, 0 one level, n n levels
  uint32_t maxPieceSize;        // 0: the device maximum
  uint32_t creationFlagInverse;
};
static_assert(sizeof(GraphCreateSettings) == 17 * 4, "17 words");

// The values after the draw-settings reset.
void SetDefaultGraphCreateSettings(GraphCreateSettings* s);
