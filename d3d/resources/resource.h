#pragma once
// The bases of everything the device layer keeps in video memory. A Resource registers with its Device while it
// lives, so that the device can release every default-pool object when Direct3D loses it; each resource makes its
// Direct3D object again, lazily, the next time it is bound or locked. ResourceD3D owns that Direct3D object.
#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {

class Device;

class Resource {
public:
    explicit Resource(Device* device);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    // Makes the Direct3D object if it is missing.
    virtual void create() {}
    // Releases the Direct3D object when it lives in default-pool memory.
    virtual void free() {}
    // Called once the resource is registered with a device.
    virtual void on_attached() {}

    // Moves the resource to another device: released and unregistered from the old one first.
    void attach(Device* device);
    Device* device() const { return device_; }

private:
    friend class Device;
    Device* device_ = nullptr;
};

class ResourceD3D : public Resource {
public:
    explicit ResourceD3D(Device* device) : Resource(device) {}
    ~ResourceD3D() override;

protected:
    // Owned: one reference, released by the destructor.
    IDirect3DResource9* d3d_object_ = nullptr;
};

class BaseTexture : public ResourceD3D {
public:
    explicit BaseTexture(Device* device) : ResourceD3D(device) {}

    virtual void bind(DWORD stage) = 0;
    // Bytes of video memory the texture takes.
    virtual unsigned memory_size() { return 0; }
};

} // namespace oxlin::g::d3d
