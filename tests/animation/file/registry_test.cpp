// The class keys animation files name, the classes they make, and the keys and references streams written here use.
#include <typeindex>

#include "animation/file/animation_registry.h"
#include "animation/scene/texture_controllers.h"
#include "oxlin/io/factory.h"
#include "tests/animation/file/file_fixtures.h"

namespace file_test {
namespace {

// Wraps the static type of T so that it can be stored in the table and compared with the dynamic
// type of an object made by a factory.
template <class T>
std::type_index of()
{
    return std::type_index(typeid(T));
}

// clang-format off
const std::pair<const char*, std::type_index> rows[] = {
    {"class oxlin::kite::a3d::Material", of<a3d::Material>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<float> >", of<g::LinearInterpolator<g::LinearKey<float>>>()},
    {"class oxlin::kite::a3d::MeshMorph", of<a3d::MeshMorph>()},
    {"class oxlin::kite::a3d::TextureTransformationController", of<a3d::TextureTransformationController>()},
    {"class oxlin::kite::a3d::TextureAnimationController", of<a3d::TextureAnimationController>()},
    {"class oxlin::kite::a3d::TextureSequence", of<a3d::TextureSequence>()},
    {"class oxlin::kite::a3d::TextureSwitcher", of<a3d::TextureSwitcher>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<class oxlin::math::Vector3<float> > >", of<g::LinearInterpolator<g::LinearKey<Vec3>>>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<class oxlin::math::Quaternion<float> > >", of<g::LinearInterpolator<g::LinearKey<Quat>>>()},
    {"class oxlin::kite::a3d::DiscreteTextureTransformationController", of<a3d::DiscreteTextureTransformationController>()},
    {"class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class oxlin::math::Vector3<float> > >", of<g::DiscreteInterpolator<g::DiscreteKey<Vec3>>>()},
    {"class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class oxlin::math::Quaternion<float> > >", of<g::DiscreteInterpolator<g::DiscreteKey<Quat>>>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearFloatKey>", of<g::LinearInterpolator<g::LinearFloatKey>>()},
    {"class oxlin::kite::a3d::Map", of<a3d::Map>()},
    {"class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > > >", of<g::DiscreteInterpolator<g::DiscreteKey<std::string>>>()},
    {"class oxlin::kite::a3d::Camera", of<a3d::Camera>()},
    {"class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteFloatKey>", of<g::DiscreteInterpolator<g::DiscreteFloatKey>>()},
    {"class oxlin::kite::a3d::Fog", of<a3d::Fog>()},
    {"class oxlin::kite::a3d::MapVideoTextureController", of<a3d::MapVideoTextureController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::kite::a3d::RgbaF,{public: void __thiscall oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::kite::a3d::RgbaF),0}>", of<a3d::DiffuseColorController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::g::RgbaF,{public: void __thiscall oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::g::RgbaF),0}>", of<a3d::DiffuseColorController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::kite::a3d::RgbaF,{public: void __cdecl oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::kite::a3d::RgbaF) __ptr64,0}>", of<a3d::DiffuseColorController>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<struct oxlin::kite::a3d::RgbaF> >", of<g::LinearInterpolator<g::LinearKey<a3d::RgbaF>>>()},
    {"class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<struct oxlin::g::RgbaF> >", of<g::LinearInterpolator<g::LinearKey<a3d::RgbaF>>>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::kite::a3d::RgbaF,{public: void __thiscall oxlin::kite::a3d::Fog::set_color(struct oxlin::kite::a3d::RgbaF),0}>", of<a3d::FogColorController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::g::RgbaF,{public: void __thiscall oxlin::kite::a3d::Fog::set_color(struct oxlin::g::RgbaF),0}>", of<a3d::FogColorController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::kite::a3d::RgbaF,{public: void __cdecl oxlin::kite::a3d::Fog::set_color(struct oxlin::kite::a3d::RgbaF) __ptr64,0}>", of<a3d::FogColorController>()},
    {"class oxlin::kite::a3d::VisibilityController", of<a3d::VisibilityController>()},
    {"class oxlin::g::VisibilityController", of<a3d::VisibilityController>()},
    {"class oxlin::kite::a3d::DiscreteVisibilityController", of<a3d::DiscreteVisibilityController>()},
    {"class oxlin::g::DiscreteVisibilityController", of<a3d::DiscreteVisibilityController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::MeshMorph,float,{public: void __thiscall oxlin::kite::a3d::MeshMorph::set_morph_time(float),0}>", of<a3d::MorphTimeController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::MeshMorph,float,{public: void __cdecl oxlin::kite::a3d::MeshMorph::set_morph_time(float) __ptr64,0}>", of<a3d::MorphTimeController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,float,{public: void __thiscall oxlin::kite::a3d::Material::set_alpha(float),0}>", of<a3d::AlphaController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,float,{public: void __cdecl oxlin::kite::a3d::Material::set_alpha(float) __ptr64,0}>", of<a3d::AlphaController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,float,{public: void __thiscall oxlin::kite::a3d::Fog::set_density(float),0}>", of<a3d::FogDensityController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,float,{public: void __cdecl oxlin::kite::a3d::Fog::set_density(float) __ptr64,0}>", of<a3d::FogDensityController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Camera,float,{public: void __thiscall oxlin::kite::a3d::Camera::set_fov(float),0}>", of<a3d::FovController>()},
    {"class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Camera,float,{public: void __cdecl oxlin::kite::a3d::Camera::set_fov(float) __ptr64,0}>", of<a3d::FovController>()},
};
// clang-format on

TEST(AnimationRegistry, TheThirtyNineKeysInTheirOrderEachMakeItsClass)
{
    // Comparing whole vectors checks the order of the keys as well as their presence, so a new
    // registration needs a row at the same position in the table.
    std::vector<std::string> expected;
    for (const auto& [key, type] : rows)
        expected.push_back(key);
    EXPECT_EQ(a3d::animation_factory_keys(), expected);

    for (const auto& [key, type] : rows) {
        // Several keys may lead to one class: three spellings of the set_diffuse_color controller
        // all expect DiffuseColorController. Each spelling is looked up on its own, so a missing
        // alias fails with its own key in the message.
        oxlin::AbstractFactory* factory = oxlin::AbstractFactory::find(std::string(key));
        ASSERT_NE(factory, nullptr) << key;
        void* made = factory->create_obj();
        // create_obj returns an untyped pointer. The factory has to turn it into an Object,
        // because only the factory knows the class behind it, and typeid needs a polymorphic type
        // to see the class really made.
        oxlin::io::Object* object = factory->as_object(made);
        ASSERT_NE(object, nullptr) << key;
        EXPECT_EQ(std::type_index(typeid(*object)), type) << key;
        // The factory gets back the pointer that create_obj gave, not the converted one, which may
        // hold another address when Object is not the first base.
        factory->dispose_obj(made);
    }
    // The keys were already there for the checks above, so this call repeats the registration. The
    // count must stay 39, with no key entered twice.
    a3d::register_animation_factories(); // a second run makes nothing new
    EXPECT_EQ(a3d::animation_factory_keys().size(), 39u);
}

TEST(AnimationRegistry, WrittenObjectsCarryThePrimaryKeys)
{
    a3d::Animation animation;
    animation.fog.set_enabled(true);
    auto density = boost::make_shared<a3d::FogDensityController>();
    // The pairs are time and value: 0.1 at time 0 and 0.5 at time 1.
    density->set_interpolator(float_track({{0, 0.1f}, {1, 0.5f}}));
    animation.fog.add_controller(density);
    auto object = quad("q");
    // The controller needs no track here, since the test only looks for its class key in the
    // bytes.
    object->add_controller(boost::make_shared<a3d::VisibilityController>());
    animation.objects.push_back(object);

    const std::string bytes = written(animation);
    // Rows 35 and 36 are the two spellings of the fog density controller, the __thiscall one and
    // the __cdecl one with __ptr64. The indices depend on the order of the table: a row inserted
    // before them shifts both, and the test would then look for other classes.
    const std::string primary = rows[35].first;
    const std::string alias = rows[36].first;
    // A writer has one class but several keys to choose from. The first spelling must appear and
    // the second must not, so files come out the same whichever alias an object was once read by.
    EXPECT_NE(bytes.find(primary), std::string::npos);
    EXPECT_EQ(bytes.find(alias), std::string::npos);
    EXPECT_NE(bytes.find("class oxlin::kite::a3d::VisibilityController"), std::string::npos);
    // This search cannot hit the primary key by accident, because the two spellings differ right
    // after "class oxlin::" and neither contains the other.
    EXPECT_EQ(bytes.find("class oxlin::g::VisibilityController"), std::string::npos);
}

TEST(AnimationRegistry, AnOlderSpellingReadsAsTheClass)
{
    // An object of version 3 whose visibility controller is named by the oxlin::g spelling.
    a3d::Animation animation;
    auto object = quad("q");
    auto visibility = boost::make_shared<a3d::VisibilityController>();
    object->add_controller(visibility);
    animation.objects.push_back(object);
    a3d::A3dWriteOptions options;
    // Only the object version is set; the other versions keep their defaults.
    options.versions.object = 3;
    std::string bytes = written(animation, options);
    const std::string key = "class oxlin::kite::a3d::VisibilityController";
    const std::string old_key = "class oxlin::g::VisibilityController";
    const std::size_t at = bytes.find(key);
    // Stops the test if the key is not found, since the steps below index the bytes relative to
    // this position.
    ASSERT_NE(at, std::string::npos);
    // The key is length-prefixed: patch the length and the text.
    std::uint32_t length = 0;
    // The length sits in the four bytes before the text. It is copied with memcpy because the
    // position inside the string need not be aligned for a 32-bit read.
    std::memcpy(&length, bytes.data() + at - 4, 4);
    // Confirms that the prefix counts just the characters of the key, 44 here, before it is
    // overwritten. If the format put something else in front of the text, the patch would damage
    // the stream.
    ASSERT_EQ(length, key.size());
    length = static_cast<std::uint32_t>(old_key.size());
    std::memcpy(&bytes[at - 4], &length, 4);
    // The old key has 36 characters, so the text shrinks by 8 and all that follows moves forward
    // by 8 bytes. Length and text must change together, or the reader would take the wrong number
    // of bytes for the key and lose its place.
    bytes.replace(at, key.size(), old_key);

    a3d::Animation read;
    ASSERT_TRUE(read_back(bytes, read));
    ASSERT_EQ(read.objects.size(), 1u);
    ASSERT_EQ(read.objects[0]->controllers().size(), 1u);
    // The list holds base pointers, so the cast is what proves the class: it gives null if the
    // alias had made another controller.
    EXPECT_TRUE(dynamic_cast<a3d::VisibilityController*>(read.objects[0]->controllers().front().get()));
}

TEST(AnimationRegistry, TwoReferencesToOneTrackReadAsOneObjectAndOneBlock)
{
    a3d::Animation animation;
    // One track is given to two transformations, so the stream has to carry one object and a
    // second reference to it.
    const auto shared = position_track({{0, Vec3(0, 0, 0)}, {1, Vec3(5, 0, 0)}});
    animation.transformations["a"].set_position_interpolator(shared);
    animation.transformations["b"].set_position_interpolator(shared);
    const auto read = round_trip(animation);
    const auto& a = read->transformations.at("a").position_interpolator();
    const auto& b = read->transformations.at("b").position_interpolator();
    // Without this check two null tracks would pass the comparison below.
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    // Equal object pointers are not enough. Two owners that each started a count of their own
    // would both delete the track, so the counts must be shared too.
    EXPECT_EQ(a.refs(), b.refs());
    // Two keys and not four: the second reference did not add the keys to the track again.
    EXPECT_EQ(a->key_count(), 2u);
}

} // namespace
} // namespace file_test
