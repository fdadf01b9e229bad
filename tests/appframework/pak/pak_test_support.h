#pragma once
// Archives made with the pak writer, and the current folder moved for the length of a test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace pak_test {

inline std::string write_archive(const ox_test::TempDir& dir, const std::string& file,
                                 const std::vector<PakWriterEntry>& entries)
{
    std::string path = (dir.path() / file).string();
    std::string error;
    EXPECT_TRUE(write_pak_archive(path, entries, &error)) << error;
    return path;
}

inline std::string read_all(PakInterface& pak, PakFile* file)
{
    std::string text;
    char buffer[64];
    int n;
    while ((n = pak.FRead(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Opens name for reading and returns its whole contents; "<missing>" when it cannot be opened.
inline std::string read_file(PakInterface& pak, const std::string& name)
{
    PakFile* file = pak.FOpen(name.c_str(), "rb");
    if (file == nullptr)
        return "<missing>";
    std::string text = read_all(pak, file);
    pak.FClose(file);
    return text;
}

class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder)
    {
        char buffer[4096];
        DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
        saved_.assign(buffer, n < sizeof buffer ? n : 0);
        EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    }
    ~CurrentFolder() { SetCurrentDirectoryA(saved_.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string saved_;
};

// Puts an instance in place of the published one for the length of a test.
class Published {
public:
    explicit Published(PakInterface* instance) : previous_(publish_pak_interface(instance)) {}
    ~Published() { publish_pak_interface(previous_); }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

private:
    PakInterface* previous_;
};

} // namespace pak_test
