#include "graphics/text/screenlog_service.h"

#include "graphics/text/screenlog.h"

constinit const ScreenLogService kScreenLogServiceTable = {.InitScreenLog = InitScreenLog,
                                                           .EndScreenLog = EndScreenLog};
