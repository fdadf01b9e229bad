#pragma once
// The line a byte offset of a text lies on, as the data tools name the place of a fault in a description they read.
#include <algorithm>
#include <cstddef>
#include <string>

namespace tools {

// Counted from 1; an offset past the end lies on the last line, and a negative one (no place known) gives 0.
inline int line_of(const std::string& text, std::ptrdiff_t offset)
{
    if (offset < 0)
        return 0;
    const auto end = text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

} // namespace tools
