#pragma once
// A width-to-height ratio in lowest terms, by which the application base tells a 4:3 window from a wide one.
#include <cstdint>

namespace Kite {

class AspectRatio {
public:
    AspectRatio() = default;
    AspectRatio(std::int32_t numerator, std::int32_t denominator) { set(numerator, denominator); }

    // Stores both divided by their greatest common divisor. (0, 0) has none and stays 1:1.
    void set(std::int32_t numerator, std::int32_t denominator);

    std::int32_t numerator() const { return numerator_; }
    std::int32_t denominator() const { return denominator_; }

    friend bool operator==(const AspectRatio&, const AspectRatio&) = default;

private:
    std::int32_t numerator_ = 1;
    std::int32_t denominator_ = 1;
};

} // namespace Kite
