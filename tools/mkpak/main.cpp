// mkpak: packs a folder into a pak archive.
//
//     mkpak [--zero-times] OUTPUT.pak ROOT [SUBFOLDER...]
//
// Every regular file under ROOT (or under the named sub-folders of ROOT) is stored under its path relative to
// ROOT with backslash separators, so "ROOT/data/a.png" is read back as "data\a.png" (or "data/a.png").
// --zero-times stores file time 0, which makes the archive depend on the file contents alone.
#include <cstdio>
#include <string>
#include <vector>

#include "appframework/pak/pak_writer.h"

int main(int argc, char** argv)
{
    bool zero_times = false;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--zero-times")
            zero_times = true;
        else
            arguments.push_back(argument);
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: mkpak [--zero-times] OUTPUT.pak ROOT [SUBFOLDER...]\n");
        return 2;
    }
    std::vector<std::string> subfolders(arguments.begin() + 2, arguments.end());
    std::vector<PakWriterEntry> entries;
    std::string error;
    if (!collect_pak_entries(arguments[1], subfolders, zero_times, entries, &error) ||
        !write_pak_archive(arguments[0], entries, &error)) {
        std::fprintf(stderr, "mkpak: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkpak: %zu files packed into %s\n", entries.size(), arguments[0].c_str());
    return 0;
}
