// INTERIM stand-ins; see startup_interim.h.
#include "core/startup_interim.h"

int InitCharInput() { return 0; }
int InitScreenLog() { return 0; }
int EndScreenLog() { return 0; }
