#pragma once
// The geometry of scene objects: a static triangle list (Mesh) and a morphing one (MeshMorph), whose frames share
// one index list and are blended along a track of frame indices at the morph time a controller sets.
//
// Indices are 16 bits wide and the renderer takes them as unsigned, so a mesh may use 65536 vertices. Each
// mesh keeps a reference point (the static mesh's centre, one per morph frame) by which the three-dimensional
// renderer sorts it.
#include <cstdint>
#include <vector>

#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "animation/keys/property_controller.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d {

struct Vertex {
    math::Vector3<float> position;
    float u = 0;
    float v = 0;
    std::uint32_t color = 0; // a << 24 | r << 16 | g << 8 | b
};

class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    virtual ~Mesh() = default;

    void set_vertices(const std::vector<Vertex>& vertices) { vertices_ = vertices; }
    void set_indices(const std::vector<std::uint16_t>& indices) { indices_ = indices; }
    void set_centre(const math::Vector3<float>& centre) { centre_ = centre; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    const math::Vector3<float>& centre() const { return centre_; }

    friend io::IStream& read_mesh(io::IStream& stream, Mesh& mesh);

private:
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    math::Vector3<float> centre_;
};

class MeshMorph : public g::ControlledObj {
public:
    using FrameTrack = g::LinearInterpolator<g::LinearKey<int>>;

    MeshMorph() = default;
    // Copies get controllers of their own.
    MeshMorph(const MeshMorph&) = default;
    // Shares the other's controllers.
    MeshMorph& operator=(const MeshMorph& other);
    ~MeshMorph() override = default;

    void set_morph_time(float time) { morph_time_ = time; }
    float morph_time() const { return morph_time_; }
    const std::vector<std::vector<Vertex>>& frames() const { return frames_; }
    const FrameTrack& frame_track() const { return frame_track_; }
    FrameTrack& frame_track() { return frame_track_; }
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    const std::vector<math::Vector3<float>>& frame_centres() const { return frame_centres_; }
    void set_frames(const std::vector<std::vector<Vertex>>& frames) { frames_ = frames; }
    void set_indices(const std::vector<std::uint16_t>& indices) { indices_ = indices; }
    void set_frame_centres(const std::vector<math::Vector3<float>>& centres) { frame_centres_ = centres; }

    friend io::IStream& read_morph(io::IStream& stream, MeshMorph& morph);

private:
    std::vector<std::vector<Vertex>> frames_;
    FrameTrack frame_track_;
    std::vector<std::uint16_t> indices_;
    std::vector<math::Vector3<float>> frame_centres_;
    float morph_time_ = 0;
};

// int32 version; indices (uint16 from version 2, else int32 values kept as their low 16 bits); the vertices;
// from version 1 the centre, before it the middle of the vertices' bounding box (unchanged without vertices).
io::IStream& read_mesh(io::IStream& stream, Mesh& mesh);
// int32 version (below 1 nothing more); the frames; the frame track; indices (uint16 from version 3); the frame
// centres (from version 2, else computed per frame, (0, 0, 0) for an empty frame); the controller list.
io::IStream& read_morph(io::IStream& stream, MeshMorph& morph);

// The middle of the vertices' bounding box; false (and centre unchanged) without vertices.
bool bounding_centre(const std::vector<Vertex>& vertices, math::Vector3<float>& centre);

using MorphTimeController = g::MethodLinearController<MeshMorph, float, &MeshMorph::set_morph_time>;

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::MeshMorph, "class oxlin::kite::a3d::MeshMorph")
OX_FACTORY_NAME(oxlin::kite::a3d::MorphTimeController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::MeshMorph,float,{public: void "
                "__thiscall oxlin::kite::a3d::MeshMorph::set_morph_time(float),0}>")
