#pragma once
// The shader records the device owns. Nothing in the program fills them yet, but the dictionary keeps its stream
// form, so that files holding one stay readable: a version byte, a count, and key and pair per entry.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "oxlin/io/factory.h"
#include "oxlin/io/object.h"
#include "oxlin/io/ref_ptr.h"

namespace oxlin::g::d3d {

class Device;

// Fifteen values in three groups (5, 8 and 2), compared in order as unsigned numbers.
class ShaderType : public oxlin::io::Object {
public:
    void save(oxlin::io::OStream& stream) const override;
    void load(oxlin::io::IStream& stream) override;

    std::array<std::uint32_t, 15> values{};

    friend bool operator<(const ShaderType& a, const ShaderType& b) { return a.values < b.values; }
    friend bool operator==(const ShaderType& a, const ShaderType& b) { return a.values == b.values; }
};

// A vertex and pixel shader pair; it carries nothing of its own yet.
class ShaderPair : public oxlin::io::Object {
public:
    void save(oxlin::io::OStream&) const override {}
    void load(oxlin::io::IStream&) override {}
};

class ShadersDictionary : public oxlin::io::Object {
public:
    // Stops at the first stream failure.
    void save(oxlin::io::OStream& stream) const override;
    // A later entry with a key already read replaces it; stops early when the stream fails.
    void load(oxlin::io::IStream& stream) override;

    std::map<ShaderType, oxlin::RefPtr<ShaderPair>> pairs;
};

class ShadersProcessor {
public:
    explicit ShadersProcessor(Device* device);

    struct Pass {
        Device* device;
        ShadersProcessor* processor;
        ShaderType key;
    };
    struct DefaultParameters {
        std::array<float, 4> vectors[3] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        std::array<float, 4> zero{};
        std::array<float, 3> direction = {-1, 0, 0};
        std::array<float, 3> scale = {1, 1, 1};
    };

    Device* device() const { return device_; }
    const std::vector<Pass>& passes() const { return passes_; }
    const DefaultParameters& defaults() const { return defaults_; }

private:
    Device* device_;
    std::vector<ShaderType> types_;
    ShaderType key_;
    std::vector<Pass> passes_;
    std::vector<std::uint32_t> arrays_[3];
    std::array<std::uint32_t, 8> slots_{};
    DefaultParameters defaults_;
};

} // namespace oxlin::g::d3d

OX_FACTORY_NAME(oxlin::g::d3d::ShaderPair, "class oxlin::g::d3d::ShaderPair")
