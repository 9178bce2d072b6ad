// The graphics modules' table of the graphics and screen service.
#pragma once
#include "core/services.h"

extern const GraphicsService kGraphicsServiceTable;
