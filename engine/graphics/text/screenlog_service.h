// The on-screen log's table of its service.
#pragma once
#include "core/services.h"

extern const ScreenLogService kScreenLogServiceTable;
