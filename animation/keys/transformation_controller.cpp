/*
 * Writes and reads the stream records of both transformation controllers. Nothing in a record
 * names its fields, so each load must read them in the order its save wrote them.
 */
#include "animation/keys/transformation_controller.h"

#include <cstdint>

namespace oxlin::g {

namespace {

constexpr std::uint32_t record_plain = 0xFFFFFF00u;
constexpr std::uint32_t record_legacy_tracks = 0xFFFFFF01u;
constexpr std::uint32_t record_current = 0xFFFFFF02u;

} // namespace

void TransformationController::save(io::OStream& stream) const
{
    Controller::save(stream);
    stream.write_pod(record_current);
    save_tracks(stream);
    save_values(stream);
}

void TransformationController::load(io::IStream& stream)
{
    Controller::load(stream);
    std::uint32_t marker = 0;
    stream.read_pod(marker);
    if (marker < record_plain || marker > record_current) {
        // Without a marker these four bytes already belong to the first track handle, so they go
        // back before load_tracks runs.
        stream.unget(4);
        marker = record_plain;
    }
    load_tracks(stream);
    if (marker == record_legacy_tracks) {
        // Older files kept discrete tracks beside the linear ones; they are read and not used.
        legacy_.position.load(stream);
        legacy_.rotation.load(stream);
        legacy_.scale.load(stream);
    }
    // Must follow the tracks: it also recomputes the time window from whichever of them were
    // loaded.
    load_values(stream);
}

void DiscreteTransformationController::save(io::OStream& stream) const
{
    Controller::save(stream);
    stream.write_pod(std::int32_t{0});
    save_tracks(stream);
    save_values(stream);
}

void DiscreteTransformationController::load(io::IStream& stream)
{
    Controller::load(stream);
    std::int32_t unused = 0;
    stream.read_pod(unused);
    load_tracks(stream);
    load_values(stream);
}

} // namespace oxlin::g
