/*
 * Turns the animation's objects into drawable chunks for a given time, in one of two forms. Both
 * forms move the animation to that time, skip objects that cannot show, expand sprites, meshes and
 * morphs into plain triangle lists, and store one chunk per remaining object. The flat form
 * projects each vertex to the screen here and sorts its list at once; the 3D form keeps
 * object-space vertices beside a world matrix and a sort depth, and its caller sorts. Each list is
 * cached, the flat one by time and the 3D one by time and view. Chunks point into their objects'
 * materials without owning them.
 */
#include "animation/render/render_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/make_shared.hpp>

#include "oxlin/core/profiler.h"

namespace oxlin::kite::a3d {

namespace render_detail {

math::Matrix4 flip_y() { return scaling(1, -1, 1); }

math::Matrix4 scaling(float x, float y, float z)
{
    // Works because a default Matrix4 is the identity, so the scale is the whole matrix.
    math::Matrix4 m;
    m.scale(math::Vector4(x, y, z, 1));
    return m;
}

math::Matrix4 translation(float x, float y, float z)
{
    math::Matrix4 m;
    m.translate(x, y, z);
    return m;
}

// Points are rows multiplied from the left, so a acts on a point first and b second; swapping the
// arguments changes the result. The separate output leaves both inputs as they were.
math::Matrix4 product(const math::Matrix4& a, const math::Matrix4& b)
{
    math::Matrix4 out;
    math::Matrix4::multiply(out, a, b);
    return out;
}

// A power of two has a single bit set, so clearing the lowest bit leaves zero: 64 & 63 is 0, while
// 96 & 95 is 64. Zero and negative sizes are refused before the bit test.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A cheap test made before any vertices are built. The drawing colour is not known here, so
// chunk_state tests the combined alpha again when the chunk is drawn.
bool draws(const Object& object)
{
    const Material& material = object.material();
    return material.map().image() && material.alpha() > 0 && object.visibility() > 0;
}

} // namespace render_detail

namespace {

using namespace render_detail;

// The fourth component is 1, so the matrix's translation takes effect. The result is not divided
// by its w; a caller that projects has to do that itself.
math::Vector4 apply(const math::Matrix4& m, float x, float y, float z)
{
    math::Vector4 p(x, y, z, 1);
    p.transform(m);
    return p;
}

// The first two components of (u, v, 1, 1) x m.
void texture_coordinates(const math::Matrix4& m, float u, float v, float& tu, float& tv)
{
    const math::Vector4 p = apply(m, u, v, 1);
    tu = p.x;
    tv = p.y;
}

// The object's transformation, then the camera's view, the flip, its projection and its viewport; without a
// camera only the flip.
math::Matrix4 screen_matrix(const Object& object, const Camera* camera)
{
    math::Matrix4 m = object.transformation().matrix();
    if (!camera) {
        m *= flip_y();
        return m;
    }
    const CameraViewport& port = camera->viewport();
    // The camera's part is gathered in s in the order a point meets it, then appended to the
    // object's matrix. The flip stands between view and projection, so it acts on camera space and
    // not on the finished screen coordinates.
    math::Matrix4 s;
    s *= camera->view();
    s *= flip_y();
    s *= camera->projection();
    s *= viewport_matrix(port.left, port.top, port.right - port.left, port.bottom - port.top, 0, 1);
    m *= s;
    return m;
}

// A sprite lies in the scene's x-z plane: a quarter turn about x, then the base frame of its transformation.
math::Matrix4 sprite_matrix(const Object& object)
{
    const float a = 1.5707964f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const math::Matrix4 r(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return product(r, object.transformation().base_matrix());
}

// The sprite's six vertices from the map's current frame (z 0, y negated, the second coordinates equal to the
// first); false when the frame index names no frame record or no frame image.
bool sprite_quad(const Map& map, Vertex (&out)[6])
{
    // The same index is used for the frame records and the frame images, so it has to lie within
    // both lists before either is read.
    const std::int32_t f = map.frame_index();
    if (f < 0 || static_cast<std::size_t>(f) >= map.frame_records().size() ||
        static_cast<std::size_t>(f) >= map.frames().size())
        return false;
    const MapFrame& record = map.frame_records()[static_cast<std::size_t>(f)];
    const Kite::Image* image = map.frames()[static_cast<std::size_t>(f)].get();
    // An entry in range may still hold no image; its size then counts as 0 and the quad collapses
    // to a point or a line of no area.
    const float w = image ? static_cast<float>(image->GetWidth()) : 0.0f;
    const float h = image ? static_cast<float>(image->GetHeight()) : 0.0f;
    float x0, y0, x1, y1, left, top, right, bottom;
    // A record with a size is centred on its offset by that size, but its extent comes from the
    // part of the image it covers. With offset 10, size 64 and u from 0 to 0.25 of an image 256
    // wide, x0 is 10 - 32 = -22 and x1 is -22 + 64 = 42. A record whose two sizes are both 0 takes
    // the whole image, centred on the origin.
    if (record.size[0] != 0 || record.size[1] != 0) {
        x0 = static_cast<float>(record.offset[0]) - static_cast<float>(record.size[0]) * 0.5f;
        y0 = static_cast<float>(record.offset[1]) - static_cast<float>(record.size[1]) * 0.5f;
        x1 = x0 + (record.uv[2] - record.uv[0]) * w;
        y1 = y0 + (record.uv[3] - record.uv[1]) * h;
        left = record.uv[0];
        top = record.uv[1];
        right = record.uv[2];
        bottom = record.uv[3];
    } else {
        x0 = w * -0.5f;
        y0 = h * -0.5f;
        x1 = x0 + w;
        y1 = y0 + h;
        left = 0;
        top = 0;
        right = 1;
        bottom = 1;
    }
    auto corner = [](float x, float y, float u, float v) {
        Vertex vertex;
        vertex.position = math::Vector3<float>(x, -y, 0);
        vertex.u = u;
        vertex.v = v;
        return vertex;
    };
    out[0] = corner(x0, y0, left, top);
    out[1] = corner(x1, y0, right, top);
    out[2] = corner(x0, y1, left, bottom);
    out[3] = corner(x1, y1, right, bottom);
    // The second triangle runs bottom right, bottom left, top right, which gives it the same
    // winding as the first, so culling keeps or drops both together.
    out[4] = out[2];
    out[5] = out[1];
    return true;
}

// The vertices of a static mesh in index order; a triangle with an index beyond the vertices (or an unfinished
// last one) is dropped.
void mesh_vertices(const Mesh& mesh, std::vector<Vertex>& out)
{
    const std::vector<std::uint16_t>& indices = mesh.indices();
    const std::vector<Vertex>& vertices = mesh.vertices();
    // Adding 3 to i rather than subtracting it from the size keeps the unsigned arithmetic from
    // wrapping on a short list. With 7 indices the loop takes 0 to 2 and 3 to 5 and leaves the
    // seventh.
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
            continue;
        for (std::size_t k = 0; k < 3; ++k)
            out.push_back(vertices[indices[i + k]]);
    }
}

// The keys of the frame track around the morph time and the blend between their frames.
struct MorphKeys {
    bool found = false;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    bool has_upper = false;
    float f = 0;
};

// Finds the last key at or before the morph time and, if there is one, the key after it. The track
// must be in ascending time order for the binary search. An empty track leaves found false; at or
// past the last key has_upper stays false and the last frame is used unblended.
MorphKeys morph_keys(const MeshMorph& morph)
{
    MorphKeys keys;
    const auto& list = morph.frame_track().keys();
    if (list.empty())
        return keys;
    const float t = morph.morph_time();
    const auto after =
        std::upper_bound(list.begin(), list.end(), t, [](float time, const auto& key) { return time < key.time; });
    const auto lower = after == list.begin() ? list.begin() : after - 1;
    keys.found = true;
    keys.lower = lower->value;
    // Before the first key that key's frame stands alone: blending a key with itself would divide by zero.
    if (after != list.begin() && after != list.end()) {
        keys.has_upper = true;
        keys.upper = after->value;
        // The upper key is strictly later than t and the lower one is not, so the divisor is above
        // zero and f lies from 0 up to 1. With keys at 10 and 30 and t at 15, f is 5 / 20 = 0.25.
        keys.f = (t - lower->time) / (after->time - lower->time);
    }
    return keys;
}

// Null stands for an index outside the frames, which morph_vertices takes as a reason to emit
// nothing. The pointer leads into the morph's own storage and is not to be kept.
const std::vector<Vertex>* frame_of(const MeshMorph& morph, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= morph.frames().size())
        return nullptr;
    return &morph.frames()[static_cast<std::size_t>(index)];
}

// The colour blended as one unsigned 32-bit number: a + (b - a mod 2^32) x f, truncated, its low 32 bits.
std::uint32_t blend_color(std::uint32_t a, std::uint32_t b, float f)
{
    if (a == b)
        return a;
    const std::uint32_t d = b - a;
    const double v = static_cast<double>(d) * static_cast<double>(f) + static_cast<double>(a);
    // The sum can pass 32 bits: with a 0xFFFFFFFF, b 0xFFFFFFFE and f 0.5 it is about 6.4 thousand
    // million. Going through 64 bits keeps the conversion from double defined, and the second cast
    // then keeps the low half.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::trunc(v)));
}

// Position and texture coordinates are weighted 1 - f for a and f for b, so f 0 gives a. The
// colour goes its own way through blend_color.
Vertex blend(const Vertex& a, const Vertex& b, float f)
{
    Vertex v;
    const float g = 1 - f;
    v.position = math::Vector3<float>(a.position.x * g + b.position.x * f, a.position.y * g + b.position.y * f,
                                      a.position.z * g + b.position.z * f);
    v.u = a.u * g + b.u * f;
    v.v = a.v * g + b.v * f;
    v.color = blend_color(a.color, b.color, f);
    return v;
}

// The morph's vertices in index order at its morph time; a triangle whose index lies beyond either frame is
// dropped, and a key naming no frame drops them all.
void morph_vertices(const MeshMorph& morph, const MorphKeys& keys, std::vector<Vertex>& out)
{
    if (!keys.found)
        return;
    const std::vector<Vertex>* a = frame_of(morph, keys.lower);
    // Without an upper key b is a itself, so the null test and the size limit below serve both
    // cases.
    const std::vector<Vertex>* b = keys.has_upper ? frame_of(morph, keys.upper) : a;
    if (!a || !b)
        return;
    // Frames may differ in length; the shorter one sets the limit, so an index that passes can be
    // read from both.
    const std::size_t limit = std::min(a->size(), b->size());
    const std::vector<std::uint16_t>& indices = morph.indices();
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        if (indices[i] >= limit || indices[i + 1] >= limit || indices[i + 2] >= limit)
            continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint16_t index = indices[i + k];
            out.push_back(keys.has_upper ? blend((*a)[index], (*b)[index], keys.f) : (*a)[index]);
        }
    }
}

// Used for the sorting depth alone, so a frame without a stored centre falls back to the origin
// and still draws.
math::Vector3<float> frame_centre(const MeshMorph& morph, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= morph.frame_centres().size())
        return math::Vector3<float>(0, 0, 0);
    return morph.frame_centres()[static_cast<std::size_t>(index)];
}

} // namespace

namespace render_detail {

// One comparison for both chunk types, which share the depth member. The sort is stable, so
// objects at equal depth do not change places from one frame to the next.
void by_depth(auto& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a && b && a->depth > b->depth; });
}

void sort_by_depth(std::vector<boost::shared_ptr<Animation::RenderChunkUT>>& list) { by_depth(list); }

} // namespace render_detail

// Builds the flat list for time t, or keeps the present one if it was built for the same time.
// Neither the instance matrix nor the drawing colour enters it, so render_t can draw several
// instances from one build, and dimensions reads the same list.
void Animation::get_render_chunks(float t)
{
    ProfileScope zone("a3d::Animation::get_render_chunks");
    if (t == chunk_time)
        return;
    // The time has to be set before the loop, which reads materials, transformations and morph
    // times without passing t to them.
    set_time(t);
    chunk_time = t;
    chunks.clear();
    chunks.reserve(objects.size());
    // One scratch list serves every object; it is cleared for each, so its storage is reused.
    std::vector<Vertex> source;
    for (const boost::shared_ptr<Object>& object : objects) {
        if (!object || !draws(*object))
            continue;
        Material& material = object->material();
        auto chunk = boost::make_shared<RenderChunk>();
        chunk->material = &material;
        chunk->alpha = material.alpha() * object->visibility();
        math::Matrix4 m = screen_matrix(*object, current_camera);
        source.clear();
        switch (object->render_type()) {
        case static_cast<std::int32_t>(RenderType::sprite): {
            Vertex quad[6];
            if (sprite_quad(material.map(), quad)) {
                // The sprite's own turn and base frame come first in the product, then the
                // object's transformation and the camera.
                m = product(sprite_matrix(*object), m);
                source.assign(std::begin(quad), std::end(quad));
            }
            break;
        }
        case static_cast<std::int32_t>(RenderType::static_mesh):
            if (!object->mesh().indices().empty()) {
                ProfileScope mesh_zone("a3d::Animation::render.create_static_mesh_chunks");
                mesh_vertices(object->mesh(), source);
            }
            break;
        case static_cast<std::int32_t>(RenderType::morph_mesh):
            if (!object->morph().indices().empty()) {
                ProfileScope morph_zone("a3d::Animation::render.create_morph_mesh_chunks");
                morph_vertices(object->morph(), morph_keys(object->morph()), source);
            }
            break;
        default:
            break;
        }
        const Map& second = material.second_map();
        // A second map counts as present when it has a texture name or frame records; otherwise
        // the second coordinates keep the vertex's initial values.
        const bool second_coordinates = !second.texture_name().empty() || !second.frame_records().empty();
        chunk->vertices.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            const Vertex& in = source[i];
            ChunkVertex& out = chunk->vertices[i];
            const math::Vector4 p = apply(m, in.position.x, in.position.y, in.position.z);
            // The perspective divide, with 1 / w kept in the vertex so that texturing can stay
            // correct in perspective. For x 400 and w 4, rhw is 0.25 and the screen x is 100 - 0.5
            // = 99.5; the half pixel lines texels up with pixel centres.
            out.rhw = 1 / p.w;
            out.x = p.x * out.rhw - 0.5f;
            out.y = p.y * out.rhw - 0.5f;
            out.z = p.z * out.rhw;
            // The chunk sorts by its farthest vertex. Starting from no_depth, any ordinary
            // projected z replaces the initial value.
            chunk->depth = std::max(chunk->depth, out.z);
            texture_coordinates(material.map().texture_matrix(), in.u, in.v, out.u, out.v);
            if (second_coordinates)
                texture_coordinates(second.texture_matrix(), in.u, in.v, out.u2, out.v2);
            out.color = in.color;
        }
        // Wholly behind the camera (or without a vertex while a camera looks): no chunk.
        if (current_camera && chunk->depth < 0)
            continue;
        chunks.push_back(chunk);
    }
    by_depth(chunks);
}

// Builds the 3D list. The vertices do not depend on the view, but the depths do, so a moved camera
// forces a rebuild even at the same time. The list is left in object order; render_ut sorts it
// before drawing.
void Animation::get_render_chunks_ut(float t, const math::Matrix4& view)
{
    ProfileScope zone("a3d::Animation::get_render_chunks_ut");
    if (t == chunk_time_ut && view == view_matrix)
        return;
    // Stored before the loop because depth_key reads the member, not the parameter.
    view_matrix = view;
    set_time(t);
    chunk_time_ut = t;
    chunks_ut.clear();
    chunks_ut.reserve(objects.size());
    std::vector<Vertex> source;
    for (const boost::shared_ptr<Object>& object : objects) {
        if (!object || !draws(*object))
            continue;
        Material& material = object->material();
        auto chunk = boost::make_shared<RenderChunkUT>();
        chunk->material = &material;
        chunk->alpha = material.alpha() * object->visibility();
        chunk->object = object.get();
        chunk->world = object->transformation().matrix();
        // The texture matrices are pointed to, not copied, and are read when the chunk is drawn;
        // the material must still be there then.
        chunk->texture_matrix = &material.map().texture_matrix();
        chunk->second_texture_matrix = &material.second_map().texture_matrix();

        // Sorted by a pivot track of the scene when the object names one, else by its own reference point.
        g::TransformationController* pivot = nullptr;
        if (!object->depth_pivot().empty()) {
            const auto found = transformations.find(object->depth_pivot());
            if (found != transformations.end())
                pivot = &found->second;
        }
        // Gives the view-space z of the pivot's origin or, without a pivot, of p moved by the
        // chunk's world matrix, plus the object's offset. A z of 100 with offset 5 gives 105, so
        // the object is drawn before one at 103. With a pivot p has no effect.
        auto depth_key = [&](const math::Vector3<float>& p) {
            math::Vector4 q;
            if (pivot) {
                math::Matrix4 m = pivot->base_matrix();
                m *= pivot->transformation_at(pivot->get_local_time(t));
                q = apply(m, 0, 0, 0);
            } else {
                q = apply(chunk->world, p.x, p.y, p.z);
            }
            q.transform(view_matrix);
            return static_cast<float>(object->depth_offset()) + q.z;
        };

        source.clear();
        switch (object->render_type()) {
        case static_cast<std::int32_t>(RenderType::sprite): {
            // The world matrix is completed before depth_key is called, since the lambda reads it
            // at the time of the call.
            chunk->world = product(sprite_matrix(*object), chunk->world);
            chunk->depth = depth_key(math::Vector3<float>(0, 0, 0));
            Vertex quad[6];
            if (sprite_quad(material.map(), quad))
                source.assign(std::begin(quad), std::end(quad));
            break;
        }
        case static_cast<std::int32_t>(RenderType::static_mesh):
            if (!object->mesh().indices().empty()) {
                chunk->depth = depth_key(object->mesh().centre());
                ProfileScope mesh_zone("a3d::Animation::render.create_static_mesh_chunks");
                mesh_vertices(object->mesh(), source);
            }
            break;
        case static_cast<std::int32_t>(RenderType::morph_mesh):
            if (!object->morph().indices().empty()) {
                ProfileScope morph_zone("a3d::Animation::render.create_morph_mesh_chunks");
                const MorphKeys keys = morph_keys(object->morph());
                math::Vector3<float> centre(0, 0, 0);
                // The centre is worked out only without a pivot, as depth_key would ignore it
                // otherwise. It is blended with the same f as the vertices, so the sorting point
                // moves with the shape.
                if (!pivot && keys.found) {
                    centre = frame_centre(object->morph(), keys.lower);
                    if (keys.has_upper) {
                        const math::Vector3<float> b = frame_centre(object->morph(), keys.upper);
                        const float g = 1 - keys.f;
                        centre = math::Vector3<float>(centre.x * g + b.x * keys.f, centre.y * g + b.y * keys.f,
                                                      centre.z * g + b.z * keys.f);
                    }
                }
                chunk->depth = depth_key(centre);
                morph_vertices(object->morph(), keys, source);
            }
            break;
        default:
            break;
        }
        chunk->vertices.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            const Vertex& in = source[i];
            ChunkVertex& out = chunk->vertices[i];
            out.x = in.position.x;
            out.y = in.position.y;
            out.z = in.position.z;
            // Both coordinate sets carry the raw values; the two texture matrices are applied by
            // the drawing state, not here as in the flat path.
            out.u = out.u2 = in.u;
            out.v = out.v2 = in.v;
            out.color = in.color;
        }
        // A chunk is added even when it has no vertices; draw_chunks_ut passes over those.
        chunks_ut.push_back(chunk);
    }
}

} // namespace oxlin::kite::a3d
