// Demo files, read by the application base as a replay starts: header, product version, markers, data blocks,
// recorded values and the message stream; then the first messages' header is read.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <string>

#include "appframework/app/kite_app_base.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "demos/input.dmo");
    // One application for the process: making one is slow, and a read replaces every field a demo sets.
    static Kite::KiteAppBase& app = *new Kite::KiteAppBase();
    app.mProductVersion = "1.028";
    app.mDemoFilePath = path;
    std::string error;
    if (app.ReadDemoFile(&error)) {
        app.DemoMarkerLines();
        app.ReadDemoHeader();
    }
    return 0;
}
