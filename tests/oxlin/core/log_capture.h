#pragma once
// Helpers of the core tests: a log stream over a file of its own, and what the process-wide log file gained.
#include <fstream>
#include <sstream>
#include <string>

#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"

namespace ox_test {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A log file buffer and stream writing to one file.
struct FileLog {
    explicit FileLog(const std::string& path) : path(path), stream(&buffer, path.c_str(), oxlin::open_truncate) {}
    std::string text() const { return read_file(path); }

    std::string path;
    oxlin::LogFileBuf buffer;
    oxlin::LogStream stream;
};

// Everything the process-wide log file receives after construction.
class DefaultLogTail {
public:
    DefaultLogTail()
    {
        oxlin::testing::reset_log_filters();
        // Make sure the file is open, so its place is known.
        oxlin::info_log << "-- test begins" << std::endl;
        start_ = read_file(path()).size();
    }
    std::string text() const
    {
        oxlin::default_log_stream()->flush();
        return read_file(path()).substr(start_);
    }

private:
    static std::string path() { return oxlin::default_log_stream()->buffer()->opened_path(); }
    std::size_t start_ = 0;
};

} // namespace ox_test
