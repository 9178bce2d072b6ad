// Interim: the table is empty and never shown.
#include "graphics/screenlog.h"

int InitScreenLog() { return 0; }
int EndScreenLog() { return 0; }
int DrawScreenLog() { return 0; }
int IsScreenLogShown() { return 0; }
