// The records of meshes, morphing meshes, materials, fog and cameras, read as animation files lay them out.
#include <gtest/gtest.h>

#include "animation/scene/camera.h"
#include "animation/scene/fog.h"
#include "animation/scene/material.h"
#include "animation/scene/mesh.h"
#include "animation/scene/texture_controllers.h"
#include "tests/animation/scene/scene_fixtures.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;
using Vec3 = oxlin::math::Vector3<float>;

TEST(MeshRecord, VersionsZeroToTwo)
{
    // Version 0: int32 indices, a centre from the bounding box.
    Input v0(Bytes().i32(0).u32(3).i32(0).i32(1).i32(65537).u32(2).vertex(-1, 0, 0).vertex(3, 0, 0));
    a3d::Mesh mesh;
    a3d::read_mesh(v0.stream, mesh);
    EXPECT_TRUE(v0.stream.good());
    EXPECT_EQ(v0.left(), 0);
    // The x range runs from -1 to 3, whose middle is (-1 + 3) / 2 = 1.
    EXPECT_EQ(mesh.centre(), Vec3(1, 0, 0));
    // The third index, 65537, is 0x10001 and becomes 1 when cut to 16 bits.
    EXPECT_EQ(mesh.indices(), (std::vector<std::uint16_t>{0, 1, 1}));
    ASSERT_EQ(mesh.vertices().size(), 2u);
    EXPECT_EQ(mesh.vertices()[1].position, Vec3(3, 0, 0));

    // Version 1: still int32 indices (65537 keeps its low 16 bits), the stored centre.
    Input v1(Bytes().i32(1).u32(1).i32(65537).u32(1).vertex(1, 2, 3, 0.25f, 0.5f, 0xFF102030u).f32(5).f32(6).f32(7));
    a3d::Mesh stored;
    a3d::read_mesh(v1.stream, stored);
    EXPECT_EQ(v1.left(), 0);
    EXPECT_EQ(stored.indices(), (std::vector<std::uint16_t>{1}));
    // The stored centre is taken as it is, although the single vertex lies at (1, 2, 3).
    EXPECT_EQ(stored.centre(), Vec3(5, 6, 7));
    ASSERT_EQ(stored.vertices().size(), 1u);
    EXPECT_EQ(stored.vertices()[0].u, 0.25f);
    EXPECT_EQ(stored.vertices()[0].v, 0.5f);
    EXPECT_EQ(stored.vertices()[0].color, 0xFF102030u);

    // Version 2: uint16 indices.
    Input v2(Bytes().i32(2).u32(2).u16(7).u16(9).u32(0).f32(1).f32(1).f32(1));
    a3d::Mesh narrow;
    a3d::read_mesh(v2.stream, narrow);
    EXPECT_EQ(v2.left(), 0);
    EXPECT_EQ(narrow.indices(), (std::vector<std::uint16_t>{7, 9}));

    // Version 0 without vertices keeps its centre, which starts at 0.
    Input empty(Bytes().i32(0).u32(0).u32(0));
    a3d::Mesh blank;
    a3d::read_mesh(empty.stream, blank);
    EXPECT_EQ(blank.centre(), Vec3(0, 0, 0));
}

TEST(MeshRecord, ListStopsAtTheEndOfTheData)
{
    // A count far beyond the data: the vertices that are there, then a failed stream.
    Input huge(Bytes().i32(1).u32(0).u32(0x7FFFFFF0u).vertex(1, 1, 1).vertex(2, 2, 2).i32(0));
    a3d::Mesh mesh;
    a3d::read_mesh(huge.stream, mesh);
    EXPECT_FALSE(huge.stream.good());
    // A vertex takes 28 bytes. After two whole ones just 4 bytes remain, so the third is
    // incomplete and is not added.
    EXPECT_EQ(mesh.vertices().size(), 2u);
}

// Builds the track record inside a morph record: a null object word, the range from 0 to frames -
// 1, the key count, then each key as the int32 i and the float i. For 3 frames that is a 16-byte
// head with range 0 to 2 and three 8-byte keys, 40 bytes in all.
std::string frame_track(int frames)
{
    Bytes b;
    b.u32(0xFFFFFF01u).f32(0).f32(static_cast<float>(frames - 1)).u32(static_cast<std::uint32_t>(frames));
    for (int i = 0; i < frames; ++i)
        b.i32(i).f32(static_cast<float>(i));
    return b.str();
}

TEST(MorphRecord, VersionZeroReadsOneWord)
{
    Input in(Bytes().i32(0).i32(12345).i32(678));
    a3d::MeshMorph morph;
    a3d::read_morph(in.stream, morph);
    // Of the 12 bytes just the version word is consumed; the two words after it stay unread.
    EXPECT_EQ(in.left(), 8);
    EXPECT_TRUE(morph.frames().empty());
}

// A morph record holds a frame count, a vertex list for each frame, the track, the indices and, in
// version 3, the centres, followed by the controllers. The three frames here have 2, 1 and 0
// vertices to cover the middle of a box, a single point and the empty case.
TEST(MorphRecord, CentresComputedPerFrameOrStored)
{
    // Version 1: int32 indices, a centre computed from each frame (an empty frame's is the origin).
    Bytes v1;
    v1.i32(1).u32(3).u32(2).vertex(0, 0, 0).vertex(2, 0, 0).u32(1).vertex(0, 4, 0).u32(0);
    v1.bytes(frame_track(3)).u32(2).i32(0).i32(65538).no_controllers();
    Input in(v1);
    a3d::MeshMorph morph;
    a3d::read_morph(in.stream, morph);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.left(), 0);
    ASSERT_EQ(morph.frames().size(), 3u);
    EXPECT_EQ(morph.frame_centres(), (std::vector<Vec3>{Vec3(1, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 0)}));
    // 65538 is 65536 + 2, so its low 16 bits give index 2.
    EXPECT_EQ(morph.indices(), (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ(morph.frame_track().key_count(), 3u);

    // Version 3: uint16 indices and stored centres.
    Bytes v3;
    v3.i32(3).u32(1).u32(1).vertex(9, 9, 9).bytes(frame_track(1)).u32(1).u16(4);
    v3.u32(1).f32(1).f32(2).f32(3).no_controllers();
    Input stored(v3);
    a3d::MeshMorph other;
    a3d::read_morph(stored.stream, other);
    EXPECT_EQ(stored.left(), 0);
    // The frame's vertex lies at (9, 9, 9), so a centre of (1, 2, 3) can only come from the stored
    // list, which has its own count.
    EXPECT_EQ(other.frame_centres(), (std::vector<Vec3>{Vec3(1, 2, 3)}));
    EXPECT_EQ(other.indices(), (std::vector<std::uint16_t>{4}));
}

// A material record up to its controller list, for the versions below 6.
Bytes material_head(std::int32_t version, std::int32_t draw_mode, const std::vector<std::string>& frames)
{
    Bytes b;
    b.i32(version).str("tex.png").f32(0.5f);
    if (version >= 1)
        b.i32(draw_mode);
    // The frame names are part of the material record in versions 2 to 5 alone; version 6 leaves
    // them to the map records.
    if (version >= 2 && version <= 5) {
        b.u32(static_cast<std::uint32_t>(frames.size()));
        for (const std::string& f : frames)
            b.str(f);
    }
    return b;
}

TEST(MaterialRecord, VersionsZeroToFive)
{
    struct Case {
        std::int32_t version;
        std::int32_t draw_mode;
        std::int32_t expected_mode;
        bool frames;
        Kite::Color colour;
        bool two_sided;
    };
    // The rows mark where the record changes. Version 2 stores draw mode 7 but must read as 0,
    // while version 3 keeps it. The colour is white before version 4, and two_sided is true before
    // version 5 brings its byte.
    const Case cases[] = {
        {0, 0, 0, false, {255, 255, 255, 255}, true}, {1, 2, 2, false, {255, 255, 255, 255}, true},
        {2, 7, 0, true, {255, 255, 255, 255}, true},  {3, 7, 7, true, {255, 255, 255, 255}, true},
        {4, 7, 7, true, {10, 20, 30, 255}, true},     {5, 3, 3, true, {10, 20, 30, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes b = material_head(c.version, c.draw_mode, {"f0.png", "f1.png"});
        b.no_controllers();
        // From version 4 four int32 words follow the controllers; the last three, 10, 20 and 30,
        // become the first three parts of the colour, with 255 as its alpha.
        if (c.version >= 4)
            b.i32(-1).i32(10).i32(20).i32(30);
        if (c.version >= 5)
            b.u8(0);
        Input in(b);
        a3d::Material material;
        a3d::read_material(in.stream, material);
        EXPECT_TRUE(in.stream.good());
        EXPECT_EQ(in.left(), 0);
        // The material's own alpha of 0.5 is separate from the alpha in the diffuse colour, which
        // stays 255.
        EXPECT_EQ(material.alpha(), 0.5f);
        EXPECT_EQ(material.draw_mode(), c.expected_mode);
        EXPECT_EQ(material.diffuse_color(), c.colour);
        EXPECT_EQ(material.two_sided(), c.two_sided);
        EXPECT_EQ(material.map().texture_name(), "tex.png");
        ASSERT_EQ(material.map().frame_records().size(), c.frames ? 2u : 0u);
        if (c.frames) {
            EXPECT_EQ(material.map().frame_records()[1].name, "f1.png");
        }
    }
}

// In version 5 the material's list holds texture controllers as well. Reading has to hand those to
// the first map, in their old order, and leave the others, here the alpha controller, on the
// material.
TEST(MaterialRecord, OlderTextureControllersMoveToTheFirstMap)
{
    // The record's controller list as a material's own list writes it.
    oxlin::g::ControlledObj source;
    auto animation = boost::shared_ptr<oxlin::g::Controller>(new a3d::TextureAnimationController);
    auto alpha = boost::shared_ptr<oxlin::g::Controller>(new a3d::AlphaController);
    auto transformation = boost::shared_ptr<oxlin::g::Controller>(new a3d::DiscreteTextureTransformationController);
    source.add_controller(animation);
    source.add_controller(alpha);
    source.add_controller(transformation);

    Output out;
    // Copied into a named string because str() returns a reference into a temporary Bytes that is
    // gone after this statement, while write needs the data on the next one.
    const std::string head = material_head(5, 0, {}).str();
    out.stream.write(head.data(), head.size());
    // The list is written by the real save code between the hand-built head and tail, so reading
    // it back needs the factories registered for these controller classes.
    source.save(out.stream);
    const std::string tail = Bytes().i32(0).i32(1).i32(2).i32(3).u8(1).str();
    out.stream.write(tail.data(), tail.size());

    Input in(out.bytes());
    a3d::Material material;
    a3d::read_material(in.stream, material);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.left(), 0);
    ASSERT_EQ(material.controllers().size(), 1u);
    EXPECT_NE(dynamic_cast<a3d::AlphaController*>(material.controllers().front().get()), nullptr);
    ASSERT_EQ(material.map().controllers().size(), 2u);
    EXPECT_NE(dynamic_cast<a3d::TextureAnimationController*>(material.map().controllers().front().get()), nullptr);
    EXPECT_NE(dynamic_cast<a3d::DiscreteTextureTransformationController*>(material.map().controllers().back().get()),
              nullptr);
    // Moving a controller must also change its target, or it would still act on the object it was
    // read for.
    EXPECT_EQ(material.map().controllers().front()->target(), &material.map());
    EXPECT_TRUE(material.second_map().controllers().empty());
}

// Version 6 carries no texture name of its own. After the colour and the two-sided byte come two
// complete map records, each with its own version: the first is version 1 with wrap bytes 0 and 1,
// the second version 0 without them.
TEST(MaterialRecord, VersionSixReadsBothMaps)
{
    Bytes b;
    b.i32(6).f32(1).i32(4).no_controllers().i32(0).i32(1).i32(2).i32(3).u8(1);
    b.i32(1).str("first.png").u32(0).u8(0).u8(1).no_controllers();
    b.i32(0).str("second.png").u32(0).no_controllers();
    Input in(b);
    a3d::Material material;
    a3d::read_material(in.stream, material);
    EXPECT_EQ(in.left(), 0);
    EXPECT_EQ(material.draw_mode(), 4);
    EXPECT_EQ(material.map().texture_name(), "first.png");
    // The material answers with the wrap flags of its first map.
    EXPECT_FALSE(material.wrap_u());
    EXPECT_TRUE(material.wrap_v());
    EXPECT_EQ(material.second_map().texture_name(), "second.png");
    // Nothing in the record asks for this; being the second map is enough to have video alpha
    // turned on.
    EXPECT_TRUE(material.second_map().video_alpha());
}

TEST(FogRecord, PackedColour)
{
    Input in(Bytes().i32(3).no_controllers().u8(1).f32(0.25f).u32(0x80112233u));
    a3d::Fog fog;
    a3d::read_fog(in.stream, fog);
    EXPECT_EQ(in.left(), 0);
    EXPECT_TRUE(fog.is_enabled());
    EXPECT_EQ(fog.density(), 0.25f);
    // The packed word has alpha in its top byte: 0x80112233 splits into alpha 0x80 and red, green,
    // blue 0x11, 0x22, 0x33, while Color takes alpha last.
    EXPECT_EQ(fog.color(), Kite::Color(0x11, 0x22, 0x33, 0x80));
}

TEST(CameraRecord, RoundTripAndVersionZero)
{
    a3d::Camera camera;
    camera.set_viewport({1, 2, 3, 4});
    camera.set_fov(1.5f);
    camera.set_near_plane(0.5f);
    camera.set_far_plane(50);
    camera.set_orthographic(true);
    camera.add_controller(boost::shared_ptr<oxlin::g::Controller>(new a3d::FovController));
    Output out;
    camera.save(out.stream);
    const std::string bytes = out.bytes();
    // The record starts with the low byte of its version, 1, and ends with the orthographic byte,
    // also 1; the version 0 record below is made by changing just these two places.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes.back(), 1);

    Input in(bytes);
    a3d::Camera copy;
    copy.load(in.stream);
    EXPECT_EQ(in.left(), 0);
    EXPECT_EQ(copy.viewport().right, 3.0f);
    EXPECT_EQ(copy.fov(), 1.5f);
    // The scaled value is derived from the field of view when asked for: 1.5 * 0.67 is about
    // 1.005.
    EXPECT_EQ(copy.scaled_fov(), 1.5f * 0.67f);
    EXPECT_EQ(copy.far_plane(), 50.0f);
    EXPECT_TRUE(copy.orthographic());
    EXPECT_EQ(copy.controllers().size(), 1u);

    // Version 0 ends before the orthographic byte, which keeps its value.
    std::string old = bytes.substr(0, bytes.size() - 1);
    old[0] = 0;
    // The added X must stay unread. Had the reader looked for an orthographic byte in version 0 as
    // well, it would have taken the X and left() would be 0.
    Input v0(old + "X");
    a3d::Camera former;
    former.set_orthographic(true);
    former.load(v0.stream);
    EXPECT_EQ(v0.left(), 1);
    EXPECT_TRUE(former.orthographic());
    EXPECT_EQ(former.near_plane(), 0.5f);
}

} // namespace
} // namespace scene_test
