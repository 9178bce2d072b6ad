// The program's body: start-up, the frame loop and the end, one frame in its
// fixed order, the pause rule, the frame wait and the sound requests.
#pragma once

// The whole program; always 0.
int game_main();
// One frame: input and pause, the game state's handler, the update pass, the
// drawing, the sound requests, the frame hook, the frame wait.
void run_frame();
// Per-frame input and pause handling; true.
bool pause_input();
// Present, pump, pace, measure the rate, watch Escape. False when it set a
// quit tag or the pump asked to quit.
bool frame_wait();
// Plays every requested sound slot once from its start and clears the requests.
void serve_sound_requests();
// Runs just before each frame wait (nullptr: nothing, as in the game).
void set_frame_hook(void (*hook)());
