// The WebP reader, through the framework's image loader.
// Links: appframework
#include "fuzz/support/image_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ox_fuzz::read_image(data, size, "webp");
}
