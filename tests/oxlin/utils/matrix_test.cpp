/*
 * Checks the 2D matrix, the transform built on it, approximate normalising and colour packing.
 * Transform2D keeps separate rotation and translation values while it can and sets its complex
 * flag once the sequence of calls no longer fits that simple form; GetMatrix gives the mapping in
 * either state. The tests therefore check the flag and also compare the mapped points with those
 * of a Matrix3x3 that serves as the reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxlin/utils/matrix.h"

namespace {

using Kite::Matrix3x3;
using Kite::Transform2D;
// The float vector by its own name: the geometry tests of this program name the template Vector2.
using FloatVector = Kite::Vector2;

void expect_point(const FloatVector& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

TEST(Matrix3x3, LaterOperationsActAfterEarlierOnes)
{
    Matrix3x3 m;
    m.Translate(10, 0);
    m.Scale(2, 3);
    // The translation comes first and is scaled with the point: (1 + 10) * 2 = 22, where the
    // reverse order would give 12.
    expect_point(m.TransformPoint(FloatVector(1, 1)), 22, 3);

    Matrix3x3 r;
    r.Rotate(3.1415927f / 2);
    expect_point(r.TransformPoint(FloatVector(1, 0)), 0, -1); // +sin in m01

    // With a third component of 0 the translation drops out, so only the scale is left.
    const Kite::Vector3 v = m.TransformVector(Kite::Vector3(1, 1, 0));
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 0);

    Matrix3x3 product;
    // The right factor acts first: r times m is m followed by the rotation.
    Matrix3x3::Multiply(r, m, product);
    Matrix3x3 same = m;
    same.Rotate(3.1415927f / 2);
    expect_point(product.TransformPoint(FloatVector(5, 7)), same.TransformPoint(FloatVector(5, 7)).x,
                 same.TransformPoint(FloatVector(5, 7)).y);
    Matrix3x3::Multiply(r, m, m); // the output may be an input
    expect_point(m.TransformPoint(FloatVector(5, 7)), product.TransformPoint(FloatVector(5, 7)).x,
                 product.TransformPoint(FloatVector(5, 7)).y);
}

TEST(Transform2D, NewTransformIsTheIdentity)
{
    Transform2D t;
    const Matrix3x3& m = t.GetMatrix();
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float got[9] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(Transform2D, TranslateThenRotate)
{
    Transform2D t;
    t.Translate(10, 0);
    t.RotateDegrees(90);
    EXPECT_FALSE(t.complex);
    // The origin moves to (10, 0), and the quarter turn then carries it to (0, -10).
    expect_point(t.GetMatrix().TransformPoint(FloatVector(0, 0)), 0, -10);
}

TEST(Transform2D, WhenScalingStaysSimple)
{
    // An x scale of exactly -1 stays simple, but -2 or a negative y scale does not, nor does any
    // scaling after a translation.
    struct Case {
        const char* name;
        float pre_x, pre_y, sx, sy;
        bool complex;
    } cases[] = {
        {"mirror", 0, 0, -1, 1, false},    {"negative x", 0, 0, -2, 1, true},
        {"negative y", 0, 0, 1, -1, true}, {"after a pre-translation", 5, 5, 2, 2, true},
        {"plain", 0, 0, 2, 3, false},
    };
    for (const Case& c : cases) {
        Transform2D t;
        // Skipped for zero offsets, so that those cases scale a transform on which Translate was
        // never called.
        if (c.pre_x != 0 || c.pre_y != 0)
            t.Translate(c.pre_x, c.pre_y);
        t.Scale(c.sx, c.sy);
        EXPECT_EQ(t.complex, c.complex) << c.name;
        // Both forms describe the same mapping.
        Matrix3x3 m;
        m.Translate(c.pre_x, c.pre_y);
        m.Scale(c.sx, c.sy);
        expect_point(t.GetMatrix().TransformPoint(FloatVector(3, 4)), m.TransformPoint(FloatVector(3, 4)).x,
                     m.TransformPoint(FloatVector(3, 4)).y);
    }
}

TEST(Transform2D, SimpleFormKeepsRotationsTogether)
{
    Transform2D t;
    t.RotateDegrees(30);
    t.Translate(1, 2);
    t.RotateDegrees(30);
    EXPECT_FALSE(t.complex);
    // The second rotation is added to the first, and the translation made between them is not
    // turned by it. The result is a turn of 60 degrees followed by the shift (1, 2), which is not
    // what applying the three calls one by one to a matrix would give.
    EXPECT_NEAR(t.rotation, 60 * 3.1415927f / 180, 1e-6f);
    EXPECT_EQ(t.ptx, 1);
    EXPECT_EQ(t.pty, 2);
    Matrix3x3 m;
    m.Rotate(t.rotation);
    m.Translate(1, 2);
    expect_point(t.GetMatrix().TransformPoint(FloatVector(2, 0)), m.TransformPoint(FloatVector(2, 0)).x,
                 m.TransformPoint(FloatVector(2, 0)).y);
}

TEST(Transform2D, ComplexTransformFollowsTheMatrix)
{
    Transform2D t;
    t.Scale(2, 2);
    t.Translate(1, 0);
    t.RotateRadians(0.5f); // a rotation after a scale cannot stay simple
    EXPECT_TRUE(t.complex);
    // Once the transform is complex, later calls must still act after everything before them.
    t.Translate(0, 3);
    Matrix3x3 m;
    m.Scale(2, 2);
    m.Translate(1, 0);
    m.Rotate(0.5f);
    m.Translate(0, 3);
    expect_point(t.GetMatrix().TransformPoint(FloatVector(1, 1)), m.TransformPoint(FloatVector(1, 1)).x,
                 m.TransformPoint(FloatVector(1, 1)).y);
}

TEST(FloatVector, NormalizeIsApproximate)
{
    oxlin::math::Vector2<float> v(1, 0);
    v.normalize();
    EXPECT_NEAR(v.x, 0.998f, 0.001f);
    // The result has to fall short of 1, so an exact square root would fail here.
    EXPECT_LT(v.x, 1.0f);
    EXPECT_EQ(v.y, 0);

    oxlin::math::Vector2<float> w(3, 4);
    const float length = std::sqrt(w.normalize().x * w.x + w.y * w.y);
    EXPECT_NEAR(w.x, 0.599f, 0.001f);
    EXPECT_NEAR(w.y, 0.799f, 0.001f);
    EXPECT_GT(length, 0.9983f);
    EXPECT_LT(length, 1.0001f);

    oxlin::math::Vector2<float> zero(0, 0);
    zero.normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    // The exact value 0.5 is 0.0008 away and lies outside the tolerance.
    EXPECT_NEAR(oxlin::math::fast_inv_sqrt(4.0f), 0.4992f, 0.0001f);
}

TEST(FloatColor, PacksTruncatedChannels)
{
    // Alpha is the top byte, then red, green and blue. Fractions are cut off: 0.5 * 255 = 127.5
    // gives 0x7F, and 0.999 * 255 = 254.7 gives 0xFE.
    EXPECT_EQ((Kite::FloatColor{1, 0.5f, 0, 1}.to_argb()), 0xFFFF7F00u);
    EXPECT_EQ((Kite::FloatColor{0.999f, 0, 0, 0}.to_argb()), 0x00FE0000u);
    // Out-of-range channels are held to a byte instead of carrying into the neighbour.
    EXPECT_EQ((Kite::FloatColor{1.004f, 0, 0, 1}.to_argb()), 0xFFFF0000u);
    EXPECT_EQ((Kite::FloatColor{0, -0.5f, 0, 1}.to_argb()), 0xFF000000u);
    // NaN packs as 0, and 2 is held at 0xFF.
    EXPECT_EQ((Kite::FloatColor{0, std::numeric_limits<float>::quiet_NaN(), 2, 1}.to_argb()), 0xFF0000FFu);
}

} // namespace
