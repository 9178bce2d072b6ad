// INTERIM stand-ins for the model handle kinds; see model_init.h.
#include "d3d9/model_init.h"

int InitModelHandles() { return 0; }
int TermModelHandles() { return 0; }
