// What the graphics front-end and the display device read of a movie handle's
// record, through core's movie service; the movie module keeps the rest.
#pragma once
#include <cstdint>

struct BaseImage;
struct TheoraPlayer;

struct MovieView {
  int theora;            // played by the Theora player
  TheoraPlayer* player;  // or null
  int alphaLayout;       // colour in the left half of each frame, alpha in the right half
  int frameKind;         // kind 2 excludes the straight row copy
  BaseImage* currentImage;
  uint32_t setting;      // the first word of the load settings: 1 asks for RGB frames
};

// Receives each new frame of a movie; user is the value given with it.
using MovieFrameCallback = void (*)(MovieView* movie, int user);
