/*
 * Turns a failed Direct3D result into a thrown ExcD3d and writes the result's DirectX name into a
 * caller's buffer.
 */
#include "d3d/core/excd3d.h"

#include <cstring>

#include "platform/d3d9/dxerr.h"

namespace oxlin::g::d3d {

void ExcD3d::describe(char* buffer) const
{
    std::strncpy(buffer, DXGetErrorString(result_), text_size - 1);
    // strncpy leaves a cut text without a terminator.
    buffer[text_size - 1] = '\0';
}

void throw_res(HRESULT result)
{
    OX_THROW_AT((SourceLocation{"ox/g/d3d/excd3d", 50, "oxlin::g::d3d::check_res"}), ExcD3d(result));
}

} // namespace oxlin::g::d3d
