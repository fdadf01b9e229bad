#include "fuzz/support/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace ox_fuzz {
namespace {

std::string make_scratch()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ox-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make the scratch folder " + pattern);
    for (const char* sub : {"data", "config", "tmp"}) {
        const std::string folder = pattern + "/" + sub;
        std::filesystem::create_directories(folder);
    }
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    // The folder goes when the process ends, whether it replayed a corpus or fuzzed.
    static struct Remover {
        std::string path;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remover{pattern};
    return pattern;
}

} // namespace

const std::string& scratch_folder()
{
    static const std::string folder = make_scratch();
    return folder;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

std::string write_input(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const std::string path = scratch_folder() + "/" + name;
    write_file(path, data, size);
    return path;
}

} // namespace ox_fuzz

// The display's message bus library keeps one buffer for the life of the process once the window system has
// started on a display (as the tests' own runner also tells LeakSanitizer); it is not the readers' leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
