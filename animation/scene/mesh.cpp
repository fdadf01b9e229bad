/*
 * Reads static and morphing meshes from binary records and works out the middle of a vertex list.
 * Each reader takes a version number first, which decides how wide the stored indices are and
 * whether centres are read or derived from the vertices already loaded. Fields carry no tags, so
 * the order of the reads is the record format and can't be rearranged.
 */
#include "animation/scene/mesh.h"

#include <algorithm>
#include <cstring>

namespace oxlin::kite::a3d {

namespace {

// int32 (unused), x, y, z, u, v, uint32 colour: read whole or not at all.
void read_vertex(io::IStream& stream, Vertex& vertex)
{
    unsigned char bytes[28];
    if (!stream.read_guarded(bytes, sizeof bytes))
        return;
    // Bytes 0 to 3 are skipped, 4 to 23 hold the five floats and 24 to 27 the colour. Going
    // through memcpy avoids misaligned access to the byte buffer.
    float f[5];
    std::memcpy(f, bytes + 4, sizeof f);
    vertex.position = math::Vector3<float>(f[0], f[1], f[2]);
    vertex.u = f[3];
    vertex.v = f[4];
    std::memcpy(&vertex.color, bytes + 24, 4);
}

void read_vertices(io::IStream& stream, std::vector<Vertex>& vertices) { io::read_list(stream, vertices, read_vertex); }

// uint16 entries in the newer records, int32 values of which the low 16 bits count in the older ones.
void read_indices(io::IStream& stream, std::vector<std::uint16_t>& indices, bool wide)
{
    if (!wide) {
        io::read_list(stream, indices, [](io::IStream& in, std::uint16_t& index) { in.read_pod(index); });
        return;
    }
    io::read_list(stream, indices, [](io::IStream& in, std::uint16_t& index) {
        std::uint32_t value = 0;
        in.read_pod(value);
        // 0x00012345 is kept as 0x2345.
        index = static_cast<std::uint16_t>(value & 0xFFFFu);
    });
}

void read_vector(io::IStream& stream, math::Vector3<float>& v) { stream.read_pod(v.x).read_pod(v.y).read_pod(v.z); }

} // namespace

bool bounding_centre(const std::vector<Vertex>& vertices, math::Vector3<float>& centre)
{
    if (vertices.empty())
        return false;
    // Starting from a real vertex keeps the origin out of the box. With x values 2, 10 and 4 the
    // result is 6, halfway between 2 and 10, not the average.
    math::Vector3<float> low = vertices.front().position;
    math::Vector3<float> high = low;
    for (const Vertex& vertex : vertices) {
        const math::Vector3<float>& p = vertex.position;
        low = math::Vector3<float>(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = math::Vector3<float>(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    centre = math::Vector3<float>((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    return true;
}

MeshMorph& MeshMorph::operator=(const MeshMorph& other)
{
    if (this == &other)
        return *this;
    // Members are assigned by hand, so a new field must be added here too or assignment will leave
    // it out.
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    frames_ = other.frames_;
    frame_track_ = other.frame_track_;
    indices_ = other.indices_;
    frame_centres_ = other.frame_centres_;
    morph_time_ = other.morph_time_;
    return *this;
}

io::IStream& read_mesh(io::IStream& stream, Mesh& mesh)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    read_indices(stream, mesh.indices_, version < 2);
    read_vertices(stream, mesh.vertices_);
    if (version >= 1)
        read_vector(stream, mesh.centre_);
    else
        bounding_centre(mesh.vertices_, mesh.centre_);
    return stream;
}

io::IStream& read_morph(io::IStream& stream, MeshMorph& morph)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    if (version < 1 || !stream.good())
        return stream;
    io::read_list(stream, morph.frames_, read_vertices);
    morph.frame_track_.load(stream);
    read_indices(stream, morph.indices_, version < 3);
    if (version >= 2) {
        io::read_list(stream, morph.frame_centres_, read_vector);
    } else {
        morph.frame_centres_.clear();
        for (const std::vector<Vertex>& frame : morph.frames_) {
            // Starts at zero for each frame because bounding_centre leaves it alone when the frame
            // is empty. Pushing it regardless keeps frame_centres_ in step with frames_.
            math::Vector3<float> centre(0, 0, 0);
            bounding_centre(frame, centre);
            morph.frame_centres_.push_back(centre);
        }
    }
    morph.load(stream);
    return stream;
}

} // namespace oxlin::kite::a3d
