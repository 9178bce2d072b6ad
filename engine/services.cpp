// The modules above core register their service tables with core when the
// program starts, before anything can start the library: every program that
// links the engine gets this object (see CMakeLists.txt). A module that is not
// listed here, or a slot it leaves empty, answers as a machine without it.
#include "core/services.h"
#include "graphics/baseimage.h"
#include "network/network.h"

namespace {

void RegisterEngineServices() {
  GraphicsService graphics{};
  graphics.InitBaseImageModule = InitBaseImageModule;
  graphics.EndBaseImageModule = EndBaseImageModule;
  RegisterGraphicsService(&graphics);

  NetworkService network{};
  network.PumpNetworkMessages = PumpNetworkMessages;
  network.HandleSocketMessage = HandleSocketMessage;
  network.EndNetwork = EndNetwork;
  RegisterNetworkService(&network);
}

const bool g_registered = (RegisterEngineServices(), true);

}  // namespace
