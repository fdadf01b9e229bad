#pragma once
// A Device created on the recording backend from a windowed mode without a depth buffer, as the interface makes
// it, with the call log emptied after creation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "d3d/device/device.h"
#include "platform/d3d/null/null_testing.h"

namespace ox_test {

namespace t = platform::d3d::testing;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { t::reset(); }
    void TearDown() override
    {
        device.reset();
        oxlin::g::d3d::exit();
        EXPECT_EQ(t::live(t::Kind::device), 0);
        EXPECT_EQ(t::live(t::Kind::texture), 0);
        EXPECT_EQ(t::live(t::Kind::vertex_buffer), 0);
        t::reset();
    }

    // Direct3D from the configuration and a device of the first kind that accepts (or of `device_type`).
    void start(const t::Config& config = t::default_config(), std::int32_t device_type = 0)
    {
        t::configure(config);
        oxlin::g::d3d::init();
        make_device(device_type);
    }

    void make_device(std::int32_t device_type)
    {
        device.reset();
        oxlin::g::d3d::DeviceModeRequest request;
        request.full_screen = 0;
        request.depth_class = 0;
        request.device_type = device_type;
        mode = oxlin::g::d3d::DeviceMode{};
        mode.create(request);
        device = std::make_unique<oxlin::g::d3d::Device>();
        device->create(mode);
        t::clear_calls();
    }

    static std::size_t calls(const std::string& method) { return t::call_texts(method).size(); }
    static std::string id(IUnknown* object) { return "#" + std::to_string(t::object_id(object)); }

    IDirect3DDevice9* d3d() const { return device->get_direct3d_device(); }

    oxlin::g::d3d::DeviceMode mode;
    std::unique_ptr<oxlin::g::d3d::Device> device;
};

} // namespace ox_test
