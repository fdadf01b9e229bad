// Transformation controllers: the matrix from position, rotation and scale, the base frame, tracks, the records
// and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "oxlin/io/ref_ptr.h"
#include "tests/animation/keys/keys_fixtures.h"

namespace keys_test {
namespace {

using oxlin::g::DiscreteTransformationController;
using oxlin::g::TransformationController;
using oxlin::math::Matrix4;

// Compares element by element, so a failure names its row and column, which EXPECT_EQ on whole
// matrices would not. A tolerance of 0 demands equal values; the default leaves room for float
// rounding in products.
void expect_near(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
}

// The matrices of scale, rotation and translation written out, to check the composition independently.
Matrix4 scaling(const Vec3& s) { return Matrix4(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1); }
// Takes the quaternion as it is, without normalising, so an expected matrix can also be built from
// a rotation that is not of unit length.
Matrix4 rotating(const Quat& q)
{
    float r[3][3];
    oxlin::math::rotation_matrix(q, r);
    return Matrix4(r[0][0], r[0][1], r[0][2], 0, r[1][0], r[1][1], r[1][2], 0, r[2][0], r[2][1], r[2][2], 0, 0, 0, 0,
                   1);
}
// The offset sits in the last row, so points are row vectors and the leftmost factor of a product
// acts on them first.
Matrix4 translating(const Vec3& p) { return Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1); }
// Factors are listed in the order in which they act on a point: each is multiplied on at the right
// of an identity.
Matrix4 product(std::initializer_list<Matrix4> factors)
{
    Matrix4 m;
    for (const Matrix4& f : factors)
        m *= f;
    return m;
}

// Stretches x by 2, shears y into z and moves by (3, -1, 2). Its determinant is 2, so it can be
// inverted, but the inverse is not its transpose, and a shortcut that holds for pure rotations
// would fail against it.
const Matrix4 base(2, 0, 0, 0, //
                   0, 1, 1, 0, //
                   0, 0, 1, 0, //
                   3, -1, 2, 1);

TEST(TransformationController, StartsAtTheIdentity)
{
    TransformationController c;
    EXPECT_EQ(c.position(), Vec3(0, 0, 0));
    EXPECT_EQ(c.rotation(), Quat(0, 0, 0, 1));
    EXPECT_EQ(c.scale(), Vec3(1, 1, 1));
    EXPECT_EQ(c.key_range_start(), 0.0f);
    EXPECT_EQ(c.key_range_end(), 1.0f);
    // Time 3 lies beyond the default key range of 0 to 1; without tracks the time makes no
    // difference to the matrix.
    EXPECT_EQ(c.transformation_at(3), Matrix4());
}

TEST(TransformationController, PositionRotationAndScale)
{
    TransformationController c;
    c.set_position({1, 2, 3});
    c.set_rotation({0, 0, 0, 1});
    c.set_scale({2, 2, 2});
    // The last row stays (1, 2, 3) although the scale is 2, because scaling comes before the
    // translation; the other way round it would read (2, 4, 6).
    expect_near(c.transformation_at(0), Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1), 0);

    // The sine and cosine of 45 degrees, which makes (0, 0, h, h) a quarter turn about z. Element
    // (0, 1) is then -2 * h * h = -1.
    const float h = std::sqrt(0.5f);
    c.set_rotation({0, 0, h, h});
    c.set_scale({1, 1, 1});
    expect_near(c.transformation_at(0), Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
}

TEST(TransformationController, BaseFrameComesFirstAndTheDiscreteClassReturnsToIt)
{
    // The three scale factors differ, so swapping scale and rotation would change the product. The
    // squares of the quaternion's parts add up to 1 within rounding.
    const Vec3 p(1, -2, 0.5f), s(2, 3, 0.5f);
    const Quat q(0.1f, 0.2f, 0.3f, 0.927362f);
    Matrix4 inverse;
    Matrix4::inverse(base, &inverse);
    // The inverse of the base leads, then scale, rotation and translation. The linear class stops
    // here, while the discrete one is expected to multiply by the base once more.
    const Matrix4 expected = product({inverse, scaling(s), rotating(q), translating(p)});

    TransformationController linear;
    linear.set_base_matrix(base);
    linear.set_position(p);
    linear.set_rotation(q);
    linear.set_scale(s);
    // Tolerance 0, since the controller has to hold the very values that Matrix4::inverse gives
    // for the same base.
    expect_near(linear.inverse_base_matrix(), inverse, 0);
    expect_near(linear.transformation_at(0), expected);

    DiscreteTransformationController discrete;
    discrete.set_base_matrix(base);
    discrete.set_position(p);
    discrete.set_rotation(q);
    discrete.set_scale(s);
    expect_near(discrete.transformation_at(0), product({expected, base}));
}

TEST(TransformationController, OnlyTrackRotationsAreNormalised)
{
    TransformationController c;
    // The squared length is 2. Set as a constant, the rotation enters the matrix unchanged, so the
    // expected value is built from the same raw quaternion.
    c.set_rotation({0, 0, 1, 1});
    expect_near(c.transformation_at(0), rotating(Quat(0, 0, 1, 1)), 0);

    oxlin::RefPtr<RotationTrack> track(new RotationTrack);
    track->add_key({{0, 0, 1, 1}, 0});
    c.set_rotation_interpolator(track);
    const float h = std::sqrt(0.5f);
    // The constant rotation is still set, but the track takes precedence. Its key (0, 0, 1, 1) is
    // divided by its length, the square root of 2, which gives (0, 0, h, h).
    expect_near(c.transformation_at(0), rotating(Quat(0, 0, h, h)));

    // A rotation of length 0 from a track stays zeros, which rotate by nothing.
    track->clear_keys();
    // The controller shares this track, so the edited keys take effect without setting the
    // interpolator again.
    track->add_key({{0, 0, 0, 0}, 0});
    EXPECT_EQ(c.transformation_at(0), Matrix4());
}

TEST(TransformationController, TracksFollowTheLocalTime)
{
    TransformationController c;
    oxlin::RefPtr<VectorTrack> position(new VectorTrack);
    position->add_key({{0, 0, 0}, 0});
    position->add_key({{4, 0, 0}, 2});
    c.set_position_interpolator(position);
    c.set_loop_mode(0);
    c.set_start_time(0);
    c.set_end_time(2);
    // A quarter of the way from key 0 to key 2, so x is 4 * 0.5 / 2 = 1.
    c.update(0.5f);
    EXPECT_EQ(c.matrix()(3, 0), 1.0f);
    // Past the end time, loop mode 0 holds the last key. Wrapping 9 into the two-second window
    // would land on time 1 and give 2.
    c.update(9);
    EXPECT_EQ(c.matrix()(3, 0), 4.0f);

    // Disabled: the matrix of the last enabled update stays.
    c.set_enabled(false);
    // An enabled update at time 1 would give x = 2, so the 4 that remains shows that nothing was
    // recomputed.
    c.update(1);
    EXPECT_EQ(c.matrix()(3, 0), 4.0f);
}

TEST(TransformationController, RecordRoundTripSharesTracksAndTakesTheirWindow)
{
    TransformationController c;
    // One track serves both position and scale, so that the loaded controller can be checked for
    // sharing a single object rather than holding two equal ones.
    oxlin::RefPtr<VectorTrack> vectors(new VectorTrack);
    vectors->add_key({{1, 1, 1}, 0.5f});
    vectors->add_key({{2, 2, 2}, 3});
    oxlin::RefPtr<RotationTrack> rotation(new RotationTrack);
    rotation->add_key({{0, 0, 0, 1}, 0.25f});
    c.set_position_interpolator(vectors);
    c.set_scale_interpolator(vectors);
    c.set_rotation_interpolator(rotation);
    c.set_position({1, 2, 3});
    c.set_rotation({0, 1, 0, 0});
    c.set_scale({4, 5, 6});
    c.set_base_matrix(base);
    Output out;
    c.save(out.stream);

    TransformationController loaded;
    Input in(out.bytes());
    loaded.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    // The load must consume exactly the bytes that were saved; stopping short or reading on would
    // misplace whatever follows the record in a stream.
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(out.bytes().size()));
    ASSERT_TRUE(loaded.position_interpolator());
    EXPECT_EQ(loaded.position_interpolator().get(), loaded.scale_interpolator().get());
    EXPECT_EQ(loaded.position(), Vec3(1, 2, 3));
    EXPECT_EQ(loaded.rotation(), Quat(0, 1, 0, 0));
    EXPECT_EQ(loaded.scale(), Vec3(4, 5, 6));
    EXPECT_EQ(loaded.base_matrix(), base);
    expect_near(loaded.inverse_base_matrix(), c.inverse_base_matrix(), 0);
    // The window spans the keys of all the tracks: the rotation's key at 0.25 is the earliest, the
    // vectors' key at 3 the latest.
    EXPECT_EQ(loaded.start_time(), 0.25f);
    EXPECT_EQ(loaded.end_time(), 3.0f);
    EXPECT_EQ(loaded.target(), nullptr);

    // Without tracks the window is [100000, 0].
    TransformationController bare;
    Output bare_out;
    bare.save(bare_out.stream);
    TransformationController bare_loaded;
    Input bare_in(bare_out.bytes());
    bare_loaded.load(bare_in.stream);
    // The start lies after the end here, so code that uses the window of a loaded controller
    // without tracks must not assume that start <= end.
    EXPECT_EQ(bare_loaded.key_range_start(), 100000.0f);
    EXPECT_EQ(bare_loaded.start_time(), 100000.0f);
    EXPECT_EQ(bare_loaded.end_time(), 0.0f);
}

// Builds the older layout by hand: the controller part, a marker word, three empty linear handles,
// three discrete handles, the constants and the base matrix. Loading has to read past the discrete
// handles to reach the constants, yet keep nothing of them.
TEST(TransformationController, LegacyRecordDropsItsDiscreteTracks)
{
    oxlin::RefPtr<DiscreteVectorTrack> legacy(new DiscreteVectorTrack);
    // Value 9 and time 7 appear nowhere else in the record, so a track that was kept by mistake
    // would show in the position or the window.
    legacy->add_key({{9, 9, 9}, 7});
    const oxlin::RefPtr<VectorTrack> none;
    const oxlin::RefPtr<RotationTrack> no_rotation;
    Output out;
    Probe().save(out.stream);
    out.stream.write_pod(std::uint32_t{0xFFFFFF01u});
    none.save(out.stream);
    no_rotation.save(out.stream);
    none.save(out.stream);
    legacy.save(out.stream);
    oxlin::RefPtr<DiscreteRotationTrack>().save(out.stream);
    legacy.save(out.stream);
    // Ten floats in the order of the record: position (1, 2, 3), rotation (0, 0, 0, 1), scale (1,
    // 1, 1).
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
        out.stream.write_pod(v);
    for (int i = 0; i < 16; ++i)
        out.stream.write_pod(Matrix4().data()[i]);

    TransformationController c;
    Input in(out.bytes());
    c.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(out.bytes().size()));
    EXPECT_FALSE(c.position_interpolator());
    EXPECT_EQ(c.position(), Vec3(1, 2, 3));
    // The legacy tracks play no part in the window.
    EXPECT_EQ(c.start_time(), 100000.0f);
    EXPECT_EQ(c.transformation_at(0), translating(Vec3(1, 2, 3)));
}

TEST(TransformationController, DiscreteRecordRoundTrips)
{
    DiscreteTransformationController c;
    oxlin::RefPtr<DiscreteVectorTrack> position(new DiscreteVectorTrack);
    position->add_key({{1, 0, 0}, 1});
    position->add_key({{5, 0, 0}, 2});
    c.set_position_interpolator(position);
    Output out;
    c.save(out.stream);
    // After the controller record: an int32 0, then the first handle.
    EXPECT_EQ(out.bytes().substr(36, 4), u32(0));

    DiscreteTransformationController loaded;
    Input in(out.bytes());
    loaded.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(loaded.start_time(), 1.0f);
    EXPECT_EQ(loaded.end_time(), 2.0f);
    // A discrete track holds the earlier key until the next one is reached; blending halfway
    // between 1 and 5 would give 3.
    EXPECT_EQ(loaded.transformation_at(1.5f)(3, 0), 1.0f);
}

TEST(TransformationController, CopiesShareTracksAndRecomputeTheInverse)
{
    TransformationController c;
    oxlin::RefPtr<VectorTrack> position(new VectorTrack);
    c.set_position_interpolator(position);
    c.set_base_matrix(base);
    Target owner;
    c.set_target(&owner);

    const TransformationController copy(c);
    EXPECT_EQ(copy.position_interpolator().get(), position.get());
    // Three owners of one track: the local pointer, c and the copy. A deep copy would leave the
    // count at 2.
    EXPECT_EQ(position.use_count(), 3);
    // Copy construction leaves the target empty, unlike the assignment below, so the two cannot be
    // swapped for one another without changing what the new controller is attached to.
    EXPECT_EQ(copy.target(), nullptr);
    expect_near(copy.inverse_base_matrix(), c.inverse_base_matrix(), 0);

    // Assignment keeps the target too.
    TransformationController assigned;
    assigned = c;
    EXPECT_EQ(assigned.target(), &owner);
}

} // namespace
} // namespace keys_test
