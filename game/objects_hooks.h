// Test hooks of the passes: the update and own draw of a kind, and the player's
// update, can be replaced; each returns the routine it replaced.
#pragma once
#include "objects.h"

ObjFn ReplaceKindUpdate(int kind, ObjFn fn);
ObjFn ReplaceKindDraw(int kind, ObjFn fn);
ObjFn ReplacePlayerUpdate(ObjFn fn);
