#pragma once
// Test hooks of the Direct3D chooser: the once-a-run notice of the recording device on a desktop told again.
namespace platform::d3d::testing {

void reset_recording_device_notice();

} // namespace platform::d3d::testing
