// The engine's public entry points: the one header the game includes.
#pragma once

#include "core/archivefile.h"  // SetArchiveExtension
#include "core/base.h"
#include "core/file.h"         // SetUseArchive
#include "core/input.h"        // CheckKeyDown, GetPadState, SetPadKeyMap
#include "core/log.h"          // SetLogEnabled
#include "core/random.h"
#include "core/system.h"       // InitEngine, EndEngine, PumpMessages
#include "core/timer.h"        // GetTimeMs, WaitMilliseconds
#include "core/window.h"       // ChangeWindowMode, SetWindowScale
#include "core/winservice.h"   // SetWindowTitle, SetAlwaysRun
