// The display device's table of the display service.
#pragma once
#include "core/services.h"

extern const DisplayService kDisplayServiceTable;
