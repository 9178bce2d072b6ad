#include "network/network_service.h"

#include "network/network.h"

constinit const NetworkService kNetworkServiceTable = {
    .PumpNetworkMessages = PumpNetworkMessages,
    .HandleSocketMessage = HandleSocketMessage,
    .EndNetwork = EndNetwork,
};
