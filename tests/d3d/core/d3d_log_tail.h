#pragma once
// What "d3d.log" gains after construction.
#include <string>

#include "ox/g/d3d/d3d_log.h"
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

} // namespace ox_test
