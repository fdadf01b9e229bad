/*
 * Renders an SVG by running an external converter as a child process and reading back the PNG it
 * leaves in the temporary folder. run_renderer forks, executes and waits, folding the outcome into
 * one int. render_svg checks the source first, then turns a non-zero status, an unreadable PNG or
 * a wrong size into an SvgError, and otherwise returns the pixels.
 */
#include "tools/mkart/svg_picture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appframework/codecs/image_files.h"

namespace mkart {

namespace {

// rsvg-convert from the PATH, or the one the build found (OX_RSVG_CONVERT), run without a shell so that no
// file name is ever read as a command.
int run_renderer(const std::vector<std::string>& arguments)
{
    const char* chosen = std::getenv("OX_RSVG_CONVERT");
    const std::string program = chosen && *chosen ? chosen : "rsvg-convert";
    // Holds borrowed pointers into program and arguments, so both must stay alive and unchanged
    // until execvp; the list must end in a null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Its chatter would mix with mkart's own report; a failure is told by the exit status.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent; render_svg reads 127 as "cannot be run".
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR just waits again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal has no exit status; 128 keeps that non-zero.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

} // namespace

std::vector<std::uint32_t> render_svg(const std::filesystem::path& source, int w, int h)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        throw SvgError("the drawing " + source.string() + " does not exist");
    static int count = 0;
    const std::filesystem::path temp = std::filesystem::temp_directory_path() /
                                       ("mkart-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".png");
    const int status = run_renderer({"--width", std::to_string(w), "--height", std::to_string(h), "--format", "png",
                                     "--output", temp.string(), source.string()});
    // Declared before the status checks so that each throw below also deletes the PNG. The
    // error_code overload keeps the destructor from throwing.
    struct Remove {
        std::filesystem::path path;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{temp};
    if (status == 127)
        throw SvgError("rsvg-convert cannot be run (install librsvg2-bin)");
    if (status != 0)
        throw SvgError("rsvg-convert cannot render " + source.string() + " (status " + std::to_string(status) + ")");
    std::unique_ptr<ImageLib::Image> image(ImageLib::GetPNGImage(temp.string()));
    if (!image)
        throw SvgError("rsvg-convert gave no picture for " + source.string());
    // The copy below takes w * h * 4 bytes, so the sizes must match first.
    if (image->width != w || image->height != h)
        throw SvgError("rsvg-convert drew " + source.string() + " at " + std::to_string(image->width) + "x" +
                       std::to_string(image->height) + ", not " + std::to_string(w) + "x" + std::to_string(h));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    std::memcpy(pixels.data(), image->pixels, pixels.size() * 4);
    return pixels;
}

} // namespace mkart
