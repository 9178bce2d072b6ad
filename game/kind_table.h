// The update and own draw of every object kind; each family fills its entries.
#pragma once
#include "objects.h"

struct KindTable {
  ObjFn update[kKindCount];
  ObjFn draw[kKindCount];
};
