#pragma once
// What every reader's harness shares: one scratch folder per process that stands in for the player's folders,
// and the input written there as a file, so that readers that take a path read it the way the program does.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ox_fuzz {

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at fresh folders of this process (once) and returns its folder.
const std::string& scratch_folder();

// Writes the bytes whole to the file at that full path, making its folders.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// Writes the input whole to <scratch>/<name> (replacing what an earlier input left) and returns the full path.
std::string write_input(const std::uint8_t* data, std::size_t size, const std::string& name);

// The input as text, unchanged bytes.
inline std::string as_bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace ox_fuzz
