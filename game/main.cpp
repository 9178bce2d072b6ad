// The program: the game's start-up, frame loop and end.
#include "mainloop.h"

int main() { return game_main(); }
