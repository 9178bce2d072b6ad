// Fonts over the fake glyph source and the recording display device: hardware
// mode (texture caches) or software mode (memory caches), the font kind set up
// with its default font, and the cache-texture transfers recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base.h"
#include "core/handle.h"
#include "core/log_support.h"
#include "d3d9/display_fake_support.h"
#include "graphics/text/font.h"
#include "graphics/text/font_frontend.h"
#include "graphics/draw/graph.h"
#include "platform/gdi/font_hooks.h"
#include "platform/gdi/glyph_source.h"

struct TransferRecord {
  RECT src;
  int dstX, dstY;
  void* texture;
};

class TransferRecordingDevice : public RecordingDisplayDevice {
 public:
  std::vector<TransferRecord> transfers;
  int TransferImageToD3D9Texture(const TextureTransferArgs* a) override {
    transfers.push_back({a->srcRect, a->dstX, a->dstY, a->texture});
    return RecordingDisplayDevice::TransferImageToD3D9Texture(a);
  }
};

inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class FontFixture : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    SetGlyphSourceForTests(&glyphs_);
    ResetFontFrontEnd();
    SetCharSet(CHARSET_SHIFTJIS);
    device_.caps.maxTextureWidth = device_.caps.maxTextureHeight = 4096;
    device_.Install();
    ASSERT_EQ(SetupDisplayDevice(), 0);
    ASSERT_EQ(InitGraphHandleKind(), 0);
  }
  void TearDown() override {
    EndFontKind();
    EndHandleKind(KindGraph);
    TermDisplayDevice();
    SetGlyphSourceForTests(nullptr);
    ResetFontFrontEnd();
    LogFileTest::TearDown();
  }
  // Software mode: memory caches.
  void UseMemoryCaches() { hardwareMode = 0; }
  void StartFonts() { ASSERT_EQ(InitFontKind(), 0); }
  int Make(int size, int type, int edge = -1, int thick = 4, const char* face = "ＭＳ ゴシック") {
    return CreateFontToHandle(face, size, thick, type, -1, edge, 0, -1);
  }
  GlyphCacheEntry* Render(int handle, const std::vector<uint16_t>& codes) {
    std::vector<TextCodeEntry> list;
    for (uint16_t c : codes) list.push_back({c, 0});
    return RenderGlyphsToCache(handle, static_cast<int>(list.size()), list.data());
  }
  // The memory cell byte at (x, y) of the cell of entry e.
  uint8_t MemByte(const FontRecord* f, const GlyphCacheEntry* e, int x, int y) {
    int cx, cy;
    GetGlyphCellPosition(f, e->cell, &cx, &cy);
    return f->memCache[static_cast<size_t>(cy + y) * f->memPitch + x];
  }
  // The 16-bit cache-image pixel at (x, y) of the glyph box of entry e (edge half: plane 1).
  uint32_t TexPixel(const FontRecord* f, const GlyphCacheEntry* e, int x, int y, int plane = 0) {
    int cx, cy;
    GetGlyphCellPosition(f, e->cell, &cx, &cy);
    const uint8_t* p = f->cacheImage.pixels + static_cast<size_t>(cy + 1 + y) * f->cacheImage.pitch +
                       static_cast<size_t>(cx + 1 + x + plane * f->cacheW) * 2;
    return p[0] | p[1] << 8;
  }

  FakeGlyphSource glyphs_;
  TransferRecordingDevice device_;
};
