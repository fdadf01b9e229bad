#include "appframework/resources/ratio.h"

namespace Kite {

void AspectRatio::set(std::int32_t numerator, std::int32_t denominator)
{
    // Euclid's remainder loop, in 64 bits so that the int32 minimum has a magnitude.
    long long a = numerator < 0 ? -static_cast<long long>(numerator) : numerator;
    long long b = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    while (b != 0) {
        const long long r = a % b;
        a = b;
        b = r;
    }
    if (a == 0) {
        numerator_ = 1;
        denominator_ = 1;
        return;
    }
    numerator_ = static_cast<std::int32_t>(numerator / a);
    denominator_ = static_cast<std::int32_t>(denominator / a);
}

} // namespace Kite
