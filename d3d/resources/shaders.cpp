/*
 * Writes and reads the shader dictionary as a version byte, a 32-bit count and then key and pair
 * per entry, with each key carrying its own version byte. Save and load must keep the same field
 * order. The processor starts with a single pass under an all-zero key.
 */
#include "d3d/resources/shaders.h"

#include "oxlin/io/stream.h"

namespace oxlin::g::d3d {

namespace {
oxlin::Factory<ShaderPair, 2> shader_pair_factory(oxlin::factory_name<ShaderPair>());
} // namespace

void ShaderType::save(oxlin::io::OStream& stream) const
{
    stream.write_pod(std::uint8_t{0});
    for (std::uint32_t v : values)
        stream.write_pod(v);
}

void ShaderType::load(oxlin::io::IStream& stream)
{
    std::uint8_t version = 0;
    // The version is read to move past it; its value does not affect how the rest is read.
    stream.read_pod(version);
    for (std::uint32_t& v : values)
        stream.read_pod(v);
}

void ShadersDictionary::save(oxlin::io::OStream& stream) const
{
    stream.write_pod(std::uint8_t{0});
    stream.write_pod(static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [key, pair] : pairs) {
        if (!stream.good())
            return;
        key.save(stream);
        pair.save(stream);
    }
}

void ShadersDictionary::load(oxlin::io::IStream& stream)
{
    std::uint8_t version = 0;
    stream.read_pod(version);
    pairs.clear();
    std::uint32_t count = 0;
    stream.read_pod(count);
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        ShaderType key;
        key.load(stream);
        oxlin::RefPtr<ShaderPair> pair;
        pair.load(stream);
        // An entry cut short by a stream failure is dropped, while those read before it stay.
        if (!stream.good())
            return;
        pairs[key] = pair;
    }
}

ShadersProcessor::ShadersProcessor(Device* device) : device_(device)
{
    passes_.push_back(Pass{device, this, ShaderType{}});
}

} // namespace oxlin::g::d3d
