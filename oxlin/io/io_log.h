#pragma once
// The log channels of the object streams and registries (internal to oxlin/io).
#include "oxlin/core/log.h"

namespace oxlin::io::detail {

extern LogChannel io_warning_log; // "oxlin.io", warning
extern LogChannel io_error_log;   // "oxlin.io", error

} // namespace oxlin::io::detail
