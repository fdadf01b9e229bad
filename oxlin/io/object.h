#pragma once
// The base of every object that an object stream saves and loads.
namespace oxlin::io {

class IStream;
class OStream;

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;

    // Writes the object's body.
    virtual void save(OStream& stream) const = 0;
    // Reads the body written by save.
    virtual void load(IStream& stream) = 0;
    virtual ~Object() = default;
};

} // namespace oxlin::io
