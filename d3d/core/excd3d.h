#pragma once
// How the device layer reports a failed Direct3D call: check_res lets success and the two device-loss results
// pass (a lost device is found and handled at present time) and throws ExcD3d for anything else, whose text is
// the result's DirectX name.
#include "oxlin/core/exception.h"
#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {

class ExcD3d : public oxlin::Exception {
public:
    explicit ExcD3d(HRESULT result) noexcept : result_(result) {}

    HRESULT result() const { return result_; }
    // The DirectX name of the result, such as "D3DERR_INVALIDCALL".
    void describe(char* buffer) const override;

private:
    HRESULT result_;
};

// Throws the ExcD3d of a failed result that is not a device loss (check_res's out-of-line half).
[[noreturn]] void throw_res(HRESULT result);

// Returns for success codes, D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET; otherwise passes an ExcD3d through the
// throw hook and throws it. Inline: the device checks every call, a thousand draws a frame, nearly all succeed.
inline void check_res(HRESULT result)
{
    if (result < 0 && result != D3DERR_DEVICELOST && result != D3DERR_DEVICENOTRESET)
        throw_res(result);
}

} // namespace oxlin::g::d3d
