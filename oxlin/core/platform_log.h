#pragma once
// "Platform": the channel that receives the platform layer's notices (platform/core/notices.h). The layer under
// the core library has no log of its own, so this file installs the sink before main: a notice for the user is
// logged at information level, a debug line (what the sound libraries print) at information level with
// verbosity 1, which a ".log.ini" opens like any other.
#include "oxlin/core/log.h"

namespace oxlin {

extern LogChannel platform_log;

} // namespace oxlin
