// INTERIM stand-ins; see startup_interim.h.
#include "core/startup_interim.h"

int InitScreenLog() { return 0; }
int EndScreenLog() { return 0; }
