// The SDL output of the presentation stand-in: one renderer on the window's
// SDL_Window and one streaming texture of the source size. SDL picks an
// accelerated renderer, but for the software one where the probe found GL
// unaccelerated, where none can be made, or where GL failed on the window.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ddraw.h"
#include "platform/gdi/present.h"
#include "platform/gdi/present_internal.h"
#include "platform/window/window_x11.h"

namespace {

struct SdlOutput {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  Uint32 windowId = 0;  // the window the renderer belongs to
  int textureW = 0, textureH = 0;
  int vsync = -1;  // swap interval as set; -1 before the first
  bool failed = false;  // no renderer could be made for windowId
  char name[32] = {};
};

SdlOutput g_sdl;

bool WindowAlive(Uint32 id) { return id != 0 && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(id) != nullptr; }

void Forget() { g_sdl = SdlOutput{}; }

// The renderer of sw, made on first use; null when none can be made (said once).
SDL_Renderer* RendererFor(SDL_Window* sw) {
  const Uint32 id = SDL_GetWindowID(sw);
  if (g_sdl.windowId != id) {
    // A renderer of another window: destroyed while that window lives; a window
    // already gone took its renderer's use with it, so it is only forgotten.
    if (g_sdl.renderer && WindowAlive(g_sdl.windowId)) EndSdlOutput();
    Forget();
    g_sdl.windowId = id;
  }
  if (g_sdl.renderer || g_sdl.failed) return g_sdl.renderer;
  SDL_Renderer* r = nullptr;
  if (!D3D9SoftwareChosenByProbe() && !WindowGLFailed()) {
    // An accelerated renderer first (SDL's GL ones); a GL library that fails
    // there leaves the software renderer below.
    XErrorGuard guard;
    r = SDL_CreateRenderer(sw, -1, SDL_RENDERER_ACCELERATED);
    if (guard.Failed(sw)) {
      if (r) SDL_DestroyRenderer(r);
      r = nullptr;
      NoteWindowGLFailed("SDL's renderer", guard.What());
    }
  }
  if (!r) {
    // SDL's software renderer with a window surface of its own (not a GL
    // texture), so that no GL context is made.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r = SDL_CreateRenderer(sw, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!r) {
    g_sdl.failed = true;
    std::fprintf(stderr, "zarvo: no SDL renderer for the window (%s); frames are only kept\n", SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) == 0 && info.name) std::snprintf(g_sdl.name, sizeof g_sdl.name, "%s", info.name);
  g_sdl.renderer = r;
  return r;
}

SDL_Texture* TextureOf(int width, int height) {
  if (g_sdl.texture && g_sdl.textureW == width && g_sdl.textureH == height) return g_sdl.texture;
  if (g_sdl.texture) SDL_DestroyTexture(g_sdl.texture);
  g_sdl.texture = SDL_CreateTexture(g_sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  g_sdl.textureW = g_sdl.texture ? width : 0;
  g_sdl.textureH = g_sdl.texture ? height : 0;
  if (g_sdl.texture) SDL_SetTextureScaleMode(g_sdl.texture, SDL_ScaleModeNearest);
  return g_sdl.texture;
}

}  // namespace

bool ShowFrameOnWindow(HWND window, const uint32_t* pixels, int width, int height, const RECT& dest, int vsync,
                       int* outputWidth, int* outputHeight) {
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(window));
  if (!sw || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Renderer* r = RendererFor(sw);
  if (!r) return false;
  if (g_sdl.vsync != vsync) {
    SDL_RenderSetVSync(r, vsync);
    g_sdl.vsync = vsync;
  }
  SDL_Texture* t = TextureOf(width, height);
  if (!t) return false;
  if (SDL_UpdateTexture(t, nullptr, pixels, width * 4) != 0) return false;
  // The size the window's drawable really has, read at each present: a window
  // manager may have given another size than asked, or resized it since.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  const RECT d = DestInOutput(window, dest, ow, oh);
  const SDL_Rect to{d.left, d.top, d.right - d.left, d.bottom - d.top};
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  if (SDL_RenderCopy(r, t, nullptr, &to) != 0) return false;
  SDL_RenderPresent(r);
  *outputWidth = ow;
  *outputHeight = oh;
  // A renderer that waited for the blank spares the next DirectDraw wait.
  SDL_RendererInfo info;
  if (vsync == 1 && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC))
    NoteSelfSyncedPresent();
  return true;
}

void EndSdlOutput() {
  if (g_sdl.renderer && WindowAlive(g_sdl.windowId)) {
    if (g_sdl.texture) SDL_DestroyTexture(g_sdl.texture);
    SDL_DestroyRenderer(g_sdl.renderer);
  }
  Forget();
}

const char* SdlOutputRendererName() { return g_sdl.renderer ? g_sdl.name : nullptr; }
int SdlOutputVSync() { return g_sdl.vsync < 0 ? 0 : g_sdl.vsync; }
