// The game's start-up: the configuration file, the engine's settings before
// and after its start, the fonts, the cleared tables and the high score.
#pragma once

// True when the engine runs and the loop may start (the quit flag may already
// be set); false when the configuration file cannot be made or the engine does
// not start.
bool startup();
