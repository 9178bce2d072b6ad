// INTERIM: start-up and end entry points of core modules that are not built
// yet (the on-screen log), with their final names and signatures. Each goes
// when its own module lands.
#pragma once

// Library start-up reaches InitCharInput through this header.
#include "core/charinput.h"

int InitScreenLog();  // 0
int EndScreenLog();   // 0
