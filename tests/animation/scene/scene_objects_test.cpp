// Colours, the camera's matrices, the property controllers of the scene classes, and what copying and assigning
// scene objects does with their controllers.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>

#include "animation/scene/camera.h"
#include "animation/scene/fog.h"
#include "animation/scene/map.h"
#include "animation/scene/material.h"
#include "animation/scene/object.h"
#include "animation/scene/texture_controllers.h"
#include "oxlin/io/ref_ptr.h"
#include "tests/animation/scene/scene_fixtures.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;
namespace g = oxlin::g;
using oxlin::math::Matrix4;
using Vec3 = oxlin::math::Vector3<float>;

// Hands a newly allocated controller to its owner and returns the same pointer, still of its
// concrete type, so that a test can set values on it in the same statement. The shared pointer
// made here owns the controller from then on: the caller must not delete it, and the returned
// pointer is good only while something still holds that shared pointer.
template <class T>
T* attach(g::ControlledObj& owner, T* controller)
{
    owner.add_controller(boost::shared_ptr<g::Controller>(controller));
    return controller;
}

// Compares element by element with a tolerance, since entries that come from sines, cosines and
// normalising need not be exact. A failure names the row and column.
void expect_matrix(const Matrix4& m, const Matrix4& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m(r, c), expected(r, c), 1e-5f) << "at " << r << ", " << c;
}

TEST(SceneDefaults, AsDecided)
{
    a3d::Material material;
    EXPECT_EQ(material.alpha(), 1.0f);
    EXPECT_EQ(material.diffuse_color(), Kite::Color(0, 0, 0, 255));
    // The two maps of one material start out different: the second has video alpha on, the first
    // does not.
    EXPECT_FALSE(material.map().video_alpha());
    EXPECT_TRUE(material.second_map().video_alpha());
    a3d::Fog fog;
    EXPECT_EQ(fog.density(), 0.0f);
    EXPECT_FALSE(fog.is_enabled());
    a3d::Camera camera;
    EXPECT_EQ(camera.view(), Matrix4());
    EXPECT_EQ(camera.projection(), Matrix4());
    a3d::Object object;
    EXPECT_EQ(object.visibility(), 1.0f);
    EXPECT_EQ(object.render_type(), static_cast<std::int32_t>(a3d::RenderType::none));
    EXPECT_EQ(object.mesh().centre(), Vec3(0, 0, 0));
}

TEST(DiffuseColour, RoundsAndDoesNotClamp)
{
    a3d::Material material;
    material.set_diffuse_color({1, 0.5f, 0, 0.3f});
    // A channel is multiplied by 255 and rounded, so 0.5 gives 127.5 and then 128. The fourth
    // component, 0.3, is ignored and the stored alpha is 255.
    EXPECT_EQ(material.diffuse_color(), Kite::Color(255, 128, 0, 255));
    material.set_diffuse_color({1.2f, -0.5f, 0.1f, 1});
    // Values outside 0 to 1 pass through: 1.2 gives 306. The half of -127.5 goes up to -127, just
    // as 25.5 goes up to 26.
    EXPECT_EQ(material.diffuse_color(), Kite::Color(306, -127, 26, 255));
    a3d::Fog fog;
    fog.set_color({0, 0, 1, 0});
    // The fog colour drops its fourth component too: 0 goes in, 255 comes out.
    EXPECT_EQ(fog.color(), Kite::Color(0, 0, 255, 255));
}

TEST(PropertyControllers, DriveTheirOwnClassOnly)
{
    a3d::Material material;
    // These controllers get no keys, so the default value is what they deliver at any time.
    // Nothing reaches the material before update runs them.
    attach(material, new a3d::DiffuseColorController)->set_default_value({0.2f, 0.4f, 0.6f, 0});
    attach(material, new a3d::AlphaController)->set_default_value(0.25f);
    // A controller of another class on a material does nothing.
    attach(material, new a3d::FogDensityController)->set_default_value(9);
    material.update(0);
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153. The fog controller's 9 shows up neither
    // here nor in the alpha.
    EXPECT_EQ(material.diffuse_color(), Kite::Color(51, 102, 153, 255));
    EXPECT_EQ(material.alpha(), 0.25f);

    a3d::Fog fog;
    attach(fog, new a3d::FogDensityController)->set_default_value(0.75f);
    attach(fog, new a3d::FogColorController)->set_default_value({1, 1, 1, 1});
    fog.update(0);
    EXPECT_EQ(fog.density(), 0.75f);
    EXPECT_EQ(fog.color(), Kite::Color(255, 255, 255, 255));

    a3d::MeshMorph morph;
    attach(morph, new a3d::MorphTimeController)->set_default_value(3.5f);
    morph.update(0);
    EXPECT_EQ(morph.morph_time(), 3.5f);

    a3d::Camera camera;
    attach(camera, new a3d::FovController)->set_default_value(2);
    camera.update(0);
    EXPECT_EQ(camera.fov(), 2.0f);
    // The scaled field of view is 0.67 times the plain one: 2 gives 1.34.
    EXPECT_FLOAT_EQ(camera.scaled_fov(), 1.34f);
}

TEST(CameraMatrices, PerspectiveExampleAndView)
{
    a3d::Camera camera;
    camera.set_viewport({0, 0, 800, 600});
    // The projection is built from this value itself and not from the scaled field of view, as the
    // expected 1.8305 below shows.
    camera.set_fov(1.0f);
    camera.set_near_plane(1);
    camera.set_far_plane(100);
    camera.update(0);
    const Matrix4& p = camera.projection();
    // This is the cotangent of half the field of view, 1 / tan(0.5) = 1.8305, so the angle spans
    // the width. The height entry below is that times 800 / 600, which is 2.4407.
    EXPECT_NEAR(p(0, 0), 1.8305f, 1e-4f);
    EXPECT_NEAR(p(1, 1), 2.4407f, 1e-4f);
    // Far / (far - near), with near 1 and far 100. Together with the entry in row 3, -near * far /
    // (far - near), it maps the near plane to depth 0 and the far plane to depth 1.
    EXPECT_FLOAT_EQ(p(2, 2), 100.0f / 99.0f);
    // Vectors are rows here, so this entry copies the view depth into w for the perspective
    // divide.
    EXPECT_EQ(p(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(p(3, 2), -100.0f / 99.0f);
    EXPECT_EQ(p(3, 3), 0.0f);
    // Looking along -y with +z up.
    expect_matrix(camera.view(), Matrix4(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1));

    camera.set_orthographic(true);
    camera.set_near_plane(2);
    camera.set_far_plane(6);
    camera.update(0);
    // The depth scale is 1 / (6 - 2) = 0.25 and the depth offset -2 / (6 - 2) = -0.5, which again
    // puts near at 0 and far at 1. Width and height scale by 2 / 800 and 2 / 600.
    expect_matrix(camera.projection(),
                  Matrix4(2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.5f, 1));
}

TEST(CameraMatrices, UsesTheAnimationTimeEvenWhenDisabled)
{
    a3d::Camera camera;
    using Track = g::LinearInterpolator<g::LinearKey<Vec3>>;
    oxlin::RefPtr<Track> track(new Track);
    track->add_key({Vec3(0, 0, 0), 0});
    track->add_key({Vec3(10, 0, 0), 1});
    camera.transformation().set_position_interpolator(track);
    // Disabled and with speed 2, the transformation still has to be sampled at the plain time. Had
    // the speed counted, time 0.5 would become 1 and the eye would stand at 10 instead of 5.
    camera.transformation().set_enabled(false);
    camera.transformation().set_speed(2);
    camera.update(0.5f);
    // The eye at (5, 0, 0): the view moves the world by -5 along x.
    EXPECT_NEAR(camera.view()(3, 0), -5.0f, 1e-5f);
}

TEST(CameraMatrices, LookAtWithAParallelUp)
{
    // Up along the direction: replaced by (0, up.z, -up.y) normalised.
    expect_matrix(a3d::look_at_matrix(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 1)), Matrix4());
    // With x or y set: (up.y, -up.x, 0) normalised.
    expect_matrix(a3d::look_at_matrix(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 0)),
                  Matrix4(0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    // The eye moves the world back.
    const Matrix4 m = a3d::look_at_matrix(Vec3(0, 0, -3), Vec3(0, 0, 1), Vec3(0, 1, 0));
    // The world origin lies 3 in front of an eye at z = -3, so the translation in row 3 is +3.
    EXPECT_NEAR(m(3, 2), 3.0f, 1e-6f);
}

TEST(CameraMatrices, IdentityWhereTheyWouldDivideByZero)
{
    const Matrix4 identity;
    // Eye and target coincide, so there is no direction to normalise. In the next line the up
    // vector has no length.
    EXPECT_EQ(a3d::look_at_matrix(Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(0, 0, 1)), identity);
    EXPECT_EQ(a3d::look_at_matrix(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 0)), identity);
    // The first two arguments are equal, so their difference, which the depth entries divide by,
    // is zero. The next line has a zero as its third argument instead.
    EXPECT_EQ(a3d::perspective_matrix(5, 5, 1, 1), identity);
    EXPECT_EQ(a3d::perspective_matrix(1, 10, 0, 1), identity);
    // A zero in either of the last two arguments, or equal values in the first two, would each put
    // a zero under a division.
    EXPECT_EQ(a3d::orthographic_matrix(1, 10, 0, 5), identity);
    EXPECT_EQ(a3d::orthographic_matrix(1, 10, 5, 0), identity);
    EXPECT_EQ(a3d::orthographic_matrix(3, 3, 5, 5), identity);

    a3d::Camera camera;
    camera.set_fov(1);
    camera.set_near_plane(1);
    camera.set_far_plane(10);
    // A viewport of height 0 leaves no usable ratio of width to height. The projection falls back
    // to the identity, while the view, which does not depend on the viewport, must stay finite.
    camera.set_viewport({0, 0, 100, 0});
    camera.update(0);
    EXPECT_EQ(camera.projection(), identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(camera.view().data()[i]));
}

TEST(SceneCopies, OwnNewControllers)
{
    a3d::Material source;
    auto* alpha = attach(source, new a3d::AlphaController);
    alpha->set_default_value(0.5f);
    attach(source.map(), new a3d::TextureTransformationController)->set_u_offset(0.25f);

    // Copy construction clones the controllers, both the material's own and those of the map
    // inside it.
    a3d::Material copy(source);
    ASSERT_EQ(copy.controllers().size(), 1u);
    EXPECT_NE(copy.controllers().front().get(), alpha);
    // The clone has to point at the copy. If it kept the old target, updating the copy would
    // change the source.
    EXPECT_EQ(copy.controllers().front()->target(), &copy);
    ASSERT_EQ(copy.map().controllers().size(), 1u);
    EXPECT_NE(copy.map().controllers().front(), source.map().controllers().front());
    EXPECT_EQ(copy.map().controllers().front()->target(), &copy.map());

    // The source gets an alpha that its own controller would not give, and only the copy is
    // updated. The copy then reads 0.5, and the source's 1 shows that the clone did not write back
    // to it.
    source.set_alpha(1);
    copy.update(0);
    EXPECT_EQ(copy.alpha(), 0.5f);
    EXPECT_EQ(source.alpha(), 1.0f);

    a3d::Object object;
    attach(object, new a3d::VisibilityController);
    attach(object.morph(), new a3d::MorphTimeController);
    a3d::Object object_copy(object);
    ASSERT_EQ(object_copy.controllers().size(), 1u);
    EXPECT_NE(object_copy.controllers().front(), object.controllers().front());
    // The morph is a member with controllers of its own, so they must be cloned along with the
    // object's.
    EXPECT_NE(object_copy.morph().controllers().front(), object.morph().controllers().front());
}

TEST(SceneCopies, AssignmentSharesTheControllers)
{
    a3d::Object source;
    source.set_name("frame");
    source.set_render_type(static_cast<std::int32_t>(a3d::RenderType::static_mesh));
    attach(source, new a3d::VisibilityController);
    attach(source.material(), new a3d::AlphaController);
    attach(source.material().map(), new a3d::TextureAnimationController);
    attach(source.morph(), new a3d::MorphTimeController);

    a3d::Object target;
    // Gives the target a controller beforehand, so that the comparison below also shows that
    // assignment replaces the list and does not append to it.
    attach(target, new a3d::DiscreteVisibilityController);
    target = source;
    EXPECT_EQ(target.name(), "frame");
    EXPECT_EQ(target.render_type(), 0);
    // The lists hold shared pointers, which compare by address: equal lists mean the very same
    // controller objects, unlike after copy construction. The same holds for the nested material,
    // map and morph.
    EXPECT_EQ(target.controllers(), source.controllers());
    EXPECT_EQ(target.material().controllers(), source.material().controllers());
    EXPECT_EQ(target.material().map().controllers(), source.material().map().controllers());
    EXPECT_EQ(target.morph().controllers(), source.morph().controllers());
    // No target changed: the source's objects still drive them.
    EXPECT_EQ(source.controllers().front()->target(), &source);

    // Resetting by assigning a default object empties them.
    target = a3d::Object();
    EXPECT_TRUE(target.controllers().empty());
    EXPECT_TRUE(target.material().map().controllers().empty());

    a3d::Map map;
    attach(map, new a3d::TextureTransformationController);
    a3d::Map other;
    other = map;
    EXPECT_EQ(other.controllers(), map.controllers());
    // Self-assignment must keep the controller. An assignment that emptied its own list before
    // reading the other would lose it.
    other = other;
    EXPECT_EQ(other.controllers().size(), 1u);
}

TEST(SceneObjects, VisibilityAndMemoryEstimates)
{
    a3d::Object object;
    using Track = g::LinearInterpolator<g::LinearFloatKey>;
    auto track = boost::make_shared<Track>();
    track->add_key({0, 0});
    track->add_key({1, 1});
    // The track rises from 0 at time 0 to 1 at time 1, so the update at 0.5 has to give a
    // visibility of 0.5.
    attach(object, new a3d::VisibilityController)->set_track(track);
    object.update(0.5f);
    EXPECT_FLOAT_EQ(object.visibility(), 0.5f);

    object.set_name("abc");
    object.material().map().set_texture_name("tex");
    const std::int32_t map_size = static_cast<std::int32_t>(sizeof(a3d::Map));
    // A string counts its length plus one, so "tex" adds 4. The further 1 is what an empty string
    // would add.
    EXPECT_EQ(object.material().map().memory_size(), map_size + 4 + 1);
    // Both maps are counted on top of the material's own size: the first adds 4 + 1 for its
    // strings, the untouched second one 1 + 1.
    EXPECT_EQ(object.material().memory_size(),
              static_cast<std::int32_t>(sizeof(a3d::Material)) + 2 * map_size + 4 + 1 + 1 + 1);
    // The object adds the material's whole estimate, 4 for "abc" and 1 more.
    EXPECT_EQ(object.memory_size(),
              static_cast<std::int32_t>(sizeof(a3d::Object)) + object.material().memory_size() + 1 + 4);
}

} // namespace
} // namespace scene_test
