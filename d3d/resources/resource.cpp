/*
 * Keeps a resource's registration in step with its device pointer: attach undoes the old
 * registration before making the new one, and the destructor undoes the last.
 */
#include "d3d/resources/resource.h"

#include "d3d/device/device.h"

namespace oxlin::g::d3d {

// The virtual on_attached call made from here reaches Resource's own empty version, because the
// derived part does not exist yet.
Resource::Resource(Device* device) { attach(device); }

Resource::~Resource()
{
    if (device_) {
        device_->remove_resource(this);
        device_->detach_resource(this);
    }
}

void Resource::attach(Device* device)
{
    if (device_ == device)
        return;
    if (device_) {
        free();
        device_->remove_resource(this);
        device_->detach_resource(this);
    }
    device_ = device;
    if (device_) {
        device_->add_resource(this);
        device_->attach_resource(this);
        on_attached();
    }
}

ResourceD3D::~ResourceD3D()
{
    if (d3d_object_)
        d3d_object_->Release();
}

} // namespace oxlin::g::d3d
