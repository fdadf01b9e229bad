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

// Returns for success codes, D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET; otherwise passes an ExcD3d through the
// throw hook and throws it.
void check_res(HRESULT result);

} // namespace oxlin::g::d3d
