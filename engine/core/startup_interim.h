// INTERIM: start-up and end entry points of core modules that are not built
// yet (character input, the on-screen log), with their final names and
// signatures. Each goes when its own module lands.
#pragma once

int InitCharInput();  // 0
int InitScreenLog();  // 0
int EndScreenLog();   // 0
