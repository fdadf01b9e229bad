#pragma once
// The float colour of the animation files: red, green, blue and alpha in that order, 16 bytes in a stream.
// Material diffuse colours and fog colours are animated as these.

namespace oxlin::kite::a3d {

struct RgbaF {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    friend bool operator==(const RgbaF&, const RgbaF&) = default;
};

} // namespace oxlin::kite::a3d
