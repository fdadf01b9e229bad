#pragma once
// Folders of one test run, and a scratch folder per test.
#include <filesystem>
#include <string>

namespace ox_test {

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at fresh folders under one folder of this run.
void prepare_run_folders();
void remove_run_folders();

// The folder of this run (made by prepare_run_folders).
const std::filesystem::path& run_folder();

// A fresh, empty folder that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file (making its folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

} // namespace ox_test
