#pragma once
// What "d3d.log" gains after construction.
#include <string>
#include <vector>

#include "d3d/core/d3d_log.h"
#include "tests/oxlin/core/log_capture.h"

namespace ox_test {

class D3dLogTail {
public:
    D3dLogTail()
    {
        oxlin::testing::reset_log_filters();
        oxlin::g::d3d::log("-- test begins");
        oxlin::g::d3d::d3d_log_stream()->flush();
        start_ = read_file(path()).size();
    }
    std::string text() const
    {
        oxlin::g::d3d::d3d_log_stream()->flush();
        return read_file(path()).substr(start_);
    }

private:
    static std::string path() { return oxlin::g::d3d::d3d_log_stream()->buffer()->opened_path(); }
    std::size_t start_ = 0;
};

// How "d3d.log" holds the texts of d3d::log calls: each call is one entry of the unnamed channel, so it starts with
// "[] ", ends with a line break, and every further line of it is indented by the prefix's width.
inline std::string d3d_log_lines(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts) {
        const std::string entry = text + "\n";
        out += "[] ";
        for (std::size_t i = 0; i < entry.size(); ++i) {
            out += entry[i];
            if (entry[i] == '\n' && i + 1 < entry.size())
                out += "   ";
        }
    }
    return out;
}

} // namespace ox_test
