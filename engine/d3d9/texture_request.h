// The texture-format request, a value kept in each image record.
#pragma once
#include <cstdint>

// What a texture format is chosen from; filled by MakeTextureFormatRequest.
struct TextureFormatRequest {
  uint8_t hardware;        // the image has textures
  uint8_t alpha;           // the image keeps an alpha channel
  uint8_t drawTarget;      // hardware: render target; software: 1 unless blendImage
  uint8_t software;        // 1 in software mode
  uint8_t managedPool;     // cleared by the device layer on an extended device
  uint8_t directWrite;     // written without a system-memory staging texture
  uint8_t compressedKind;  // 0 none, 1-5 DXT1 to DXT5
  uint8_t mipLevels;
  uint8_t alphaTest;       // colour key drawn with the alpha test
  uint8_t floatChannels;
  uint8_t bitDepth;
  uint8_t channelLayout;   // 0 colour, 1 one channel, 2 two channels
  uint8_t bitsPerChannel;  // 0: judge by the bit depth
  uint8_t blendImage;      // 8-bit blend image
  uint8_t paletted;        // software: paletted without alpha
  uint8_t multisampleCount;
  uint8_t multisampleQuality;
};
