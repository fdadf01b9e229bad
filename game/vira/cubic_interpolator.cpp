/*
 * Writes and reads the two-float form of the spline as one flat record. Saving and loading must go
 * through the same fields in the same order and widths, since load recognises a field only by its
 * place. The keys travel with their computed tangents and the prepared flag, so a curve saved
 * after its preparation is evaluated without sorting or computing again.
 */
#include "game/vira/cubic_interpolator.h"

#include "oxlin/io/stream.h"

namespace oxlin::g {

namespace {

using Vec = math::Vector2<float>;

void write_vec(io::OStream& stream, const Vec& v) { stream.write_pod(v.x).write_pod(v.y); }
void read_vec(io::IStream& stream, Vec& v)
{
    io::read_coordinate(stream, v.x);
    io::read_coordinate(stream, v.y);
}

} // namespace

template <>
void CubicInterpolator<Vec>::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{1});
    stream.write_pod(bias).write_pod(tension).write_pod(continuity);
    // The keys go out in their current order, which is by time only once prepare has run.
    io::write_list(stream, keys_, [](io::OStream& s, const Key& key) {
        write_vec(s, key.value);
        s.write_pod(key.time);
        write_vec(s, key.out_tangent);
        write_vec(s, key.in_tangent);
    });
    stream.write_pod(static_cast<std::uint8_t>(prepared));
    stream.write_pod(static_cast<std::uint8_t>(use_start_tangent));
    stream.write_pod(static_cast<std::uint8_t>(use_end_tangent));
    write_vec(stream, start_tangent);
    write_vec(stream, end_tangent);
}

template <>
void CubicInterpolator<Vec>::load(io::IStream& stream)
{
    // The version is 1 in every file there is; nothing depends on it.
    stream.read_pod<std::uint32_t>();
    io::read_coordinate(stream, bias);
    io::read_coordinate(stream, tension);
    io::read_coordinate(stream, continuity);
    io::read_list(stream, keys_, [](io::IStream& s, Key& key) {
        read_vec(s, key.value);
        io::read_amount(s, key.time);
        read_vec(s, key.out_tangent);
        read_vec(s, key.in_tangent);
    });
    // Each flag takes one byte, and any non-zero byte reads as true.
    const auto flag = [&stream] { return stream.read_pod<std::uint8_t>() != 0; };
    prepared = flag();
    use_start_tangent = flag();
    use_end_tangent = flag();
    read_vec(stream, start_tangent);
    read_vec(stream, end_tangent);
}

} // namespace oxlin::g
