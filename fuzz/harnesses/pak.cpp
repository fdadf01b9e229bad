// Pak archives: the input is mapped as an archive; every entry is found, opened and read the ways the readers
// read (blocks, characters, lines, seeks), and the folder search walks the directory.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "input.pak");
    PakInterface pak;
    if (!pak.AddPakFile(path))
        return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = pak.FindFirstFile("*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        for (int i = 0; i < 256 && pak.FindNextFile(search, &found); ++i) {
        }
        pak.FindClose(search);
    }
    std::vector<char> buffer(4096);
    int opened = 0;
    for (const auto& [name, entry] : pak.entries()) {
        if (++opened > 64)
            break;
        PakFile* file = pak.FOpen(name.c_str(), "rb");
        if (!file)
            continue;
        while (pak.FRead(buffer.data(), 1, static_cast<int>(buffer.size()), file) > 0) {
        }
        pak.FSeek(file, 0, SEEK_SET);
        pak.FGetC(file);
        pak.FGetWC(file);
        pak.FGetS(buffer.data(), static_cast<int>(buffer.size()), file);
        pak.FSeek(file, -1, SEEK_END);
        pak.FGetC(file);
        pak.FEof(file);
        pak.FClose(file);
    }
    return 0;
}
