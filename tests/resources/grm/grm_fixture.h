#pragma once
// The fixture of the group resource manager tests: a manual clock, a fake loader under "kite::image", a scratch
// folder, the bytes of a hand-built catalogue and bounded waits for the manager's threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <boost/make_shared.hpp>

#include "platform/core/clock.h"
#include "resources/grm/group_resource_manager.h"
#include "resources/grm/group_resource_manager_testing.h"
#include "tests/resources/fake_resource.h"
#include "tests/support/temp_dir.h"

namespace ox_test {

using oxlin::resources::GroupResourceDesc;
using oxlin::resources::GroupResourceManager;
using Access = oxlin::resources::testing::Access;

inline std::string image_key(const std::string& path, const std::string& extra = std::string())
{
    return GroupResourceDesc::make_key("kite::image", path, extra);
}

// Polls until the condition holds; false when the deadline passed first.
template <class Condition>
bool wait_for(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The bytes of an object stream, written by hand.
class Bytes {
public:
    Bytes& header()
    {
        text_.append("oxlin::io::Stream");
        return u32(2);
    }
    Bytes& u32(std::uint32_t value) { return raw(&value, 4); }
    Bytes& u64(std::uint64_t value) { return raw(&value, 8); }
    Bytes& chars(const std::string& text)
    {
        u32(static_cast<std::uint32_t>(text.size()));
        text_.append(text);
        return *this;
    }
    // A "grm_group_resource_desc" block of version 0.
    Bytes& desc(const std::string& type, const std::string& path, const std::string& extra)
    {
        return u32(0).chars(type).chars(path).chars(extra);
    }
    const std::string& str() const { return text_; }

private:
    Bytes& raw(const void* bytes, std::size_t size)
    {
        text_.append(static_cast<const char*>(bytes), size);
        return *this;
    }
    std::string text_;
};

class GrmTest : public ::testing::Test {
protected:
    GrmTest() : loader(boost::make_shared<FakeLoader>())
    {
        platform::set_clock(&clock);
        manager.register_loader("kite::image", loader);
    }
    ~GrmTest() override
    {
        manager.stop();
        platform::set_clock(nullptr);
    }

    platform::ManualClock clock{1000000000};
    TempDir dir;
    boost::shared_ptr<FakeLoader> loader;
    GroupResourceManager manager;
};

} // namespace ox_test
