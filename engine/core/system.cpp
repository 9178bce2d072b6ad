// Interim: the message pump pumps nothing until the window and library start-up land.
#include "core/system.h"

int PumpMessages() { return 0; }
