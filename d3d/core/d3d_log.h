#pragma once
// The device layer's own log files beside the executable, each emptied when the program starts: "d3d.log" (the
// set-up and resource trace, written through log), "d3d_texture.log" and "d3d_texture_errs.log" (the drawing
// interface's texture trace, on the channels "d3d_texture" and "d3d_texture_err"). And format_name, the name of a
// D3DFORMAT in those lines.
#include <string>

#include "oxlin/core/log.h"
#include "platform/d3d9/d3d9types.h"

namespace oxlin::g::d3d {

// One printf-formatted line of "d3d.log". A text that does not fit in 1024 bytes is logged as "too long message";
// a null format logs an empty line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "D3DFMT_" and the Direct3D name of the formats Direct3D 9 defines ("D3DFMT_A8 ", "D3DFMT_P8 " and "D3DFMT_L8 "
// keep the trailing blank of their names); any other value in decimal.
std::string format_name(D3DFORMAT format);

// The three log streams, made on first use.
oxlin::LogStream* d3d_log_stream();
oxlin::LogStream* texture_log_stream();
oxlin::LogStream* texture_error_log_stream();

// The channels of the texture logs.
oxlin::LogChannel& texture_log();
oxlin::LogChannel& texture_error_log();

} // namespace oxlin::g::d3d
