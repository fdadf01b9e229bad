/*
 * Checks the point-level operations of Matrix4 and its agreement with the 2D transform. Each test
 * builds a matrix by successive scale, rotate and translate calls, then sends points through
 * transform_point, where the operations act in the order they were called. The last test turns a
 * Kite::Transform2D into a 4x4 matrix and requires both to move the same points alike, which ties
 * the rotation direction of the two together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oxlin/utils/math.h"
#include "oxlin/utils/matrix.h"

namespace {

using oxlin::math::Matrix3;
using oxlin::math::Matrix4;
using oxlin::math::Vector3;
using oxlin::math::Vector4;

void expect_near(const Vector3<float>& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(Matrix4Ops, IdentityIsExact)
{
    Matrix4 m;
    EXPECT_TRUE(m.is_identity());
    // Even a difference this small must count, so is_identity may not use a tolerance.
    m.m[2][1] = 1e-7f;
    EXPECT_FALSE(m.is_identity());
    Matrix4 t;
    t.translate(0, 0, 0);
    EXPECT_TRUE(t.is_identity());
}

TEST(Matrix4Ops, TransformPointScalesThenTranslates)
{
    Matrix4 m;
    m.scale(Vector4(2, 3, 4));
    m.translate(5, 6, 7);
    // 1 * 2 + 5 = 7, 1 * 3 + 6 = 9 and 1 * 4 + 7 = 11; the translation is not scaled because it
    // comes later.
    expect_near(m.transform_point(Vector3<float>(1, 1, 1)), 7, 9, 11);
    expect_near(m.transform_point(Vector3<float>(-1, 0, 2)), 3, 6, 15);
}

TEST(Matrix4Ops, RotationAboutAnAxis)
{
    const float quarter = 1.5707964f;
    Matrix4 m;
    m.rotate(Matrix3::rotation(Vector3<float>(0, 0, -1), quarter));
    // A positive angle about -z takes +x to -y, the same direction as a positive 2D rotation.
    expect_near(m.transform_point(Vector3<float>(1, 0, 0)), 0, -1, 0);
    expect_near(m.transform_point(Vector3<float>(0, 1, 0)), 1, 0, 0);

    // The axis is normalised; the point on the axis stays.
    const Matrix3 r = Matrix3::rotation(Vector3<float>(0, 5, 0), quarter);
    Matrix4 about_y;
    about_y.rotate(r);
    expect_near(about_y.transform_point(Vector3<float>(0, 2, 0)), 0, 2, 0);
    expect_near(about_y.transform_point(Vector3<float>(1, 0, 0)), 0, 0, -1);

    // An axis of length zero has no direction; the result is the exact identity whatever the
    // angle, not NaN.
    const Matrix3 none = Matrix3::rotation(Vector3<float>(0, 0, 0), 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(none.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST(Matrix4Ops, MatrixFromTransformAgreesWithTheTransform)
{
    Kite::Transform2D t;
    t.Scale(2, 3);
    t.Translate(10, 20);
    const Matrix4 m = oxlin::math::matrix_from_transform(t);
    // The 2D offset goes to the fourth row, and z passes through unchanged.
    const Matrix4 expected(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1);
    EXPECT_EQ(m, expected);

    Kite::Transform2D rotated;
    rotated.RotateRadians(0.5f);
    rotated.Translate(-4, 7);
    const Matrix4 r = oxlin::math::matrix_from_transform(rotated);
    for (const auto& p : {Kite::Vector2(1, 0), Kite::Vector2(3, -2)}) {
        const Kite::Vector2 want = rotated.GetMatrix().TransformPoint(p);
        const Vector3<float> got = r.transform_point(Vector3<float>(p.x, p.y, 0));
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_EQ(got.z, 0.0f);
    }
    // The same turn through the 4x4 rotation about (0, 0, -1).
    Matrix4 turn;
    turn.rotate(Matrix3::rotation(Vector3<float>(0, 0, -1), 0.5f));
    turn.translate(-4, 7, 0);
    const Vector3<float> a = turn.transform_point(Vector3<float>(3, -2, 0));
    const Vector3<float> b = r.transform_point(Vector3<float>(3, -2, 0));
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

} // namespace
