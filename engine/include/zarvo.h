// The engine's door: the engine calls that the game makes, with their constants.
// The program includes this header and nothing else of the engine.
#pragma once
#include <cstdint>

// ---- start, end and the message pump ----
// The calling thread becomes the engine's main thread. 0, or -1 when a start-up
// step fails (a second instance running, no window, no input).
int InitEngine();
// Ends every module and the window. 0.
int EndEngine();
// Processes pending window messages; 0, or -1 once the program is to quit.
int PumpMessages();

// ---- settings, made before InitEngine ----
int SetLogEnabled(int flag);            // 0: no log file
int SetWindowTitle(const char* text);   // code-page-932 text
int ChangeWindowMode(int flag);         // 1 a window, 0 full screen
int SetWindowScale(double x, double y);  // y of 0 or less: the same as x
int SetAlwaysRun(int flag);             // 1: keep running while the window is inactive

// ---- files ----
int SetUseArchive(int flag);               // 1: folders may be packed into archives
int SetArchiveExtension(const char* ext);  // of the archives, without the dot

// ---- time ----
int GetTimeMs();               // milliseconds
int WaitMilliseconds(int ms);  // pumping messages meanwhile

// ---- random numbers ----
int SeedRandom(int seed);
int RandomUpTo(int max);  // 0 to max inclusive

// ---- keyboard and pads ----
// Key codes of CheckKeyDown and SetPadKeyMap (the keyboard's scan-code order).
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_A = 0x1E;
constexpr int KEY_S = 0x1F;
constexpr int KEY_D = 0x20;
constexpr int KEY_F = 0x21;
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;
constexpr int KEY_C = 0x2E;
constexpr int KEY_V = 0x2F;

// Pad state bits of GetPadState and SetPadKeyMap; button n (1..8) is bit 3 + n.
constexpr uint32_t PAD_DOWN = 0x1;
constexpr uint32_t PAD_LEFT = 0x2;
constexpr uint32_t PAD_RIGHT = 0x4;
constexpr uint32_t PAD_UP = 0x8;
constexpr uint32_t PAD_BUTTON_1 = 0x10;
constexpr uint32_t PAD_BUTTON_2 = 0x20;
constexpr uint32_t PAD_BUTTON_3 = 0x40;
constexpr uint32_t PAD_BUTTON_4 = 0x80;
constexpr uint32_t PAD_BUTTON_5 = 0x100;
constexpr uint32_t PAD_BUTTON_6 = 0x200;
constexpr uint32_t PAD_BUTTON_7 = 0x400;
constexpr uint32_t PAD_BUTTON_8 = 0x800;
// Added to a pad number (1..16): the keyboard's keys count through the pad-to-key map.
constexpr int PAD_WITH_KEYBOARD = 0x1000;

// 1 while the key is down, else 0.
int CheckKeyDown(int keyCode);
// The pad state bits of a pad number, optionally + PAD_WITH_KEYBOARD.
int GetPadState(int inputType);
// The keys (up to four, -1 for none) that stand for each bit set in bits.
int SetPadKeyMap(int inputType, uint32_t bits, int key1, int key2, int key3, int key4);

// ---- text ----
// A font of the face (code-page-932 name; null or "" the default face); -1 for
// size, thick (weight / 100), type (bit 0 edge, bit 1 anti-aliased), charSet or
// edgeSize picks the default. The font handle, or -1.
int CreateFontToHandle(const char* face, int size, int thick, int type, int charSet, int edgeSize, int italic,
                       int wantedHandle);
// Text with its line box's top-left at (x, y); colours are screen colour values.
int DrawFontText(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical);
// printf-style text of at most 2047 bytes, without an edge.
int DrawFontTextFormat(int x, int y, int colour, int fontHandle, const char* format, ...);

// ---- sound ----
// A sound file loaded with the current keep mode into bufferCount buffers (at
// most 10); shareHandle -1. The new sound handle, or -1.
int LoadSoundFile(const char* path, int bufferCount, int32_t shareHandle);
int SetSoundVolume255(int volume, int32_t handle);  // 0..255, 255 full
int SetSoundLoopStartMs(int ms, int32_t handle);    // -1: no loop point
// playMode 1 once in the background, 3 looping, 0 until the end; fromStart 1 rewinds.
int PlaySoundHandle(int32_t handle, int playMode, int fromStart);
int StopSoundHandle(int32_t handle);
int SetSoundKeepMode(int mode);  // 0..3, before loading

// ---- draw settings ----
constexpr int DRAW_SCREEN_BACK = -2;   // SetDrawingTarget: the back screen
constexpr int DRAW_SCREEN_FRONT = -4;  // the front screen
// Blend modes of SetDrawingBlend; the parameter is 0..255.
constexpr int BLEND_NONE = 0;
constexpr int BLEND_ALPHA = 1;
constexpr int BLEND_ADD = 2;
constexpr int BLEND_SUBTRACT = 3;
int SetDrawingBlend(int mode, int param);
int SetDrawingBrightness(int r, int g, int b);  // each 0..255
int SetDrawingFilter(int mode);                 // 0 nearest, 1 bilinear
// The draw area; right and bottom exclusive, ordered and clamped to the target.
int SetDrawingClip(int x1, int y1, int x2, int y2);
int SetDrawingTarget(int target);
int SetVSyncWait(int flag);  // 1: present on the vertical blank
// The screen's size and colour depth (16 or 32; 8 accepted); rate 0 the default.
// Before InitEngine it only stores; 0 in force, -2 fell back to 640 x 480, -1 refused.
int SetScreenMode(int w, int h, int bpp, int rate);
// Shows the back screen's picture.
int PresentFrame();
// An RGB colour as a pixel of the screen, for DrawRectangle.
uint32_t PackScreenColor(int r, int g, int b);

// ---- drawing ----
// The graph at (x, y); trans 1 draws with transparency.
int BlitGraph(int x, int y, int handle, int trans);
// Scaled and turned (angle in radians) about its centre, placed at (x, y);
// turn 1 mirrors it left to right.
int BlitGraphRotated(int x, int y, double scale, double angle, int handle, int trans, int turn);
// Stretched into the rectangle (x1, y1)-(x2, y2).
int BlitGraphStretched(int x1, int y1, int x2, int y2, int handle, int trans);
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int fill);
// rect {x1, y1, x2, y2}, or null for the whole target.
int ClearDrawingTarget(const int* rect);

// ---- graphs: loading and cutting ----
// Pixels equal to the transparent colour (0x00RRGGBB from the low bytes) are not drawn.
int SetTransparentColor(int r, int g, int b);
int SetGraphCreationFlag(int flag);
// An image file (PNG, JPEG, BMP, TGA, DDS; a file named with "_a" before the
// extension gives its alpha) as a new graph handle, or -1.
int LoadGraphFromFile(const char* file, int flag);
// A new graph showing the rectangle (x, y, w, h) of srcHandle, cut at its edges; -1 on failure.
int CutGraph(int x, int y, int w, int h, int srcHandle);
// Deletes a handle of any kind; 0, or -1 for an invalid handle.
int DestroyGraph(int handle, int ignored);
// The graph's size (-2 and -4: the screen's); either pointer may be null. 0 or -1.
int QueryGraphSize(int handle, int* w, int* h);
// Runs filter type 0..9 on the whole graph in place, its integer arguments
// following: 0 mono (Cb, Cr), 1 Gauss (width, power x 100), 2 down-scale
// (factor), 3 bright clip (compare 2 or 5, threshold, fill flag[, colour,
// alpha]), 4 HSB (hue mode, hue, saturation, brightness), 5 invert, 6 level (in
// min, in max, gamma x 100, out min, out max), 7 two colour (threshold, colour 1,
// alpha 1, colour 2, alpha 2), 8 gradient map (graph, reverse), 9 premultiplied
// alpha. 0 or -1 (the graph then unchanged).
int ApplyGraphFilter(int graph, int type, ...);
