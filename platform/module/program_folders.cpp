/*
 * Derives the executable's folder from its module file name and keeps two settings, the data and
 * output folders, behind one lock. While no data folder is set, the executable's folder stands in
 * for it. A non-empty output folder doubles as the sign that the program's folders are read-only.
 */
#include "platform/module/program_folders.h"

#include <mutex>

#include "platform/win32/module.h"

namespace platform {

namespace {

struct Folders {
    std::mutex lock;
    std::string data;
    std::string output;
};

// Never destroyed: the leak report asks for the output folder from its destructor, after main.
Folders& folders()
{
    static Folders& f = *new Folders;
    return f;
}

} // namespace

std::string executable_folder()
{
    // Without the 256-character limit of a module-name buffer.
    std::string path(256, '\0');
    for (;;) {
        // A name that was cut returns the buffer size itself, so only a smaller length is a whole
        // path; otherwise the buffer doubles (256, 512, 1024) and the call is repeated.
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void set_data_folder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folders().lock);
    folders().data = folder;
}

std::string data_folder()
{
    {
        std::lock_guard<std::mutex> guard(folders().lock);
        if (!folders().data.empty())
            return folders().data;
    }
    return executable_folder();
}

void set_output_folder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folders().lock);
    folders().output = folder;
    // "/tmp/out" is kept as "/tmp/out/". Empty stays empty, since a lone "/" would name the root
    // and turn program_folders_read_only true.
    if (!folders().output.empty() && folders().output.back() != '/')
        folders().output += '/';
}

std::string output_folder()
{
    std::lock_guard<std::mutex> guard(folders().lock);
    return folders().output;
}

bool program_folders_read_only() { return !output_folder().empty(); }

} // namespace platform
