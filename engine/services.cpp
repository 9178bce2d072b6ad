// The modules above core register their service tables with core when the
// program starts, before anything can start the library: every program that
// links the engine gets this object (see CMakeLists.txt). A module that is not
// listed here, or a slot it leaves empty, answers as a machine without it.
#include "core/log.h"
#include "core/services.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_model.h"
#include "d3d9/display_service.h"
#include "graphics/screen/graphics_service.h"
#include "graphics/text/screenlog_service.h"
#include "network/network_service.h"
#include "platform/os/os.h"
#include "sound/movie_service.h"
#include "sound/sound_service.h"

namespace {

void RegisterEngineServices() {
  SetPlatformLogWriter(&WriteLog);
  SetPlatformNoticeWriter(&WriteLogNotice);
  RegisterGraphicsService(&kGraphicsServiceTable);
  RegisterDisplayService(&kDisplayServiceTable);
  SetDisplayDevice(d3d9layer::LayerDisplayDevice());
  RegisterSoundService(&kSoundServiceTable);
  RegisterMovieService(&kMovieServiceTable);
  RegisterModelService(&kModelServiceTable);
  RegisterScreenLogService(&kScreenLogServiceTable);
  RegisterNetworkService(&kNetworkServiceTable);
}

const bool g_registered = (RegisterEngineServices(), true);

}  // namespace
