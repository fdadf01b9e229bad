#pragma once
// The output modes of Theora frames (the pixel layout written into a frame buffer) and the converters from the
// decoder's Y'CbCr 4:2:0 planes into them, over fixed-point tables (13 fractional bits) built once.
//
//   mode  bytes  written                      mode  bytes  written
//   1     3      R G B in bytes 0..2          8     3      Y' in bytes 0..2
//   2     4      R G B in bytes 0..2          9     4      Y' in bytes 0..2
//   3     4      R G B in bytes 1..3          10    4      Y' in bytes 1..3
//   4     3      B G R in bytes 0..2          11    3      Y' Cb Cr in bytes 0..2
//   5     4      B G R in bytes 0..2          12    4      Y' Cb Cr in bytes 0..2
//   6     4      B G R in bytes 1..3          13    4      Y' Cb Cr in bytes 1..3
//   7     1      Y' only
// Bytes a mode does not write are left as they are (the frame buffers start filled with 255).
#include <theora/codec.h>

#include <cstdint>

// Bytes per pixel of a mode; 4 for an unknown one.
int theora_bytes_per_pixel(int output_mode);
// Builds the tables; later calls do nothing.
void theora_build_colour_tables();
// Converts the whole luma plane (the coded frame) into out, whose rows are stride pixels long.
void theora_convert(int output_mode, const th_img_plane* planes, std::uint8_t* out, int stride);
