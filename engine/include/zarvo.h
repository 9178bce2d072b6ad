// The engine's public entry points: the one header the game includes.
#pragma once

#include "core/base.h"
#include "core/log.h"
#include "core/random.h"
