// The network module's table of the pump's network service.
#pragma once
#include "core/services.h"

extern const NetworkService kNetworkServiceTable;
