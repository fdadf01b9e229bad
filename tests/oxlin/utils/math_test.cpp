/*
 * Checks the geometry types and the 4x4 matrix against values worked out by hand or by a second
 * route. Points are rows multiplied from the left, so translation sits in the fourth row and a
 * later operation is a factor on the right. The matrix tests share one sample matrix and compare
 * each shortcut, such as translate or scale, with a full multiply by the equivalent matrix. Small
 * whole numbers are exact in a float, which is why products are compared with EXPECT_EQ and only
 * inverses need a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "oxlin/utils/math.h"

using oxlin::math::Dimensions2;
using oxlin::math::Matrix4;
using oxlin::math::Point2;
using oxlin::math::Point3;
using oxlin::math::Quaternion;
using oxlin::math::Vector2;
using oxlin::math::Vector3;
using oxlin::math::Vector4;

namespace {

void expect_near(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
}

// Not symmetric, so a transposed or reversed product shows up. Its determinant is 25, so it can be
// inverted.
const Matrix4 sample(2, 1, 0, 0, //
                     0, 3, 1, 0, //
                     1, 0, 4, 0, //
                     5, -2, 7, 1);

} // namespace

// Streams and D3D state copy these types as raw floats.
static_assert(sizeof(Vector3<float>) == 12);
// Four floats without padding; an added member or a virtual function would stop the build here.
static_assert(sizeof(Quaternion<float>) == 16);
static_assert(sizeof(Matrix4) == 64);

TEST(Geometry, PointsVectorsAndSizes)
{
    const Point2<int> p(3, 4);
    const Vector2<int> v(-1, 5);
    EXPECT_EQ(p + v, Point2<int>(2, 9));
    EXPECT_EQ(p - v, Point2<int>(4, -1));
    // The difference of two points is a vector, while a point plus or minus a vector is again a
    // point.
    EXPECT_EQ(Point2<int>(10, 10) - p, Vector2<int>(7, 6));
    EXPECT_EQ(v * 3, Vector2<int>(-3, 15));
    EXPECT_EQ(Dimensions2<int>(), Dimensions2<int>(0, 0));
    EXPECT_EQ(Dimensions2<int>(4, 5).height, 5);

    EXPECT_EQ(Point3<float>(1, 2, 3) - Point3<float>(1, 1, 1), Vector3<float>(0, 1, 2));
    EXPECT_EQ(Vector3<float>(1, 0, 0).cross(Vector3<float>(0, 1, 0)), Vector3<float>(0, 0, 1));
    EXPECT_EQ(Vector3<float>(1, 2, 3).dot(Vector3<float>(4, 5, 6)), 32.0f);
    const Quaternion<float> q;
    EXPECT_EQ(q, Quaternion<float>(0, 0, 0, 1)); // identity rotation, w last
}

TEST(Geometry, NormalizeAndPerpendicular)
{
    Vector3<float> v(3, 0, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // A zero vector stays zero instead of becoming NaN.
    Vector3<float> zero;
    EXPECT_EQ(zero.normalize(), Vector3<float>(0, 0, 0));

    // The expected results are the x and y parts turned by a quarter and normalised: (3, 4, 0)
    // gives (4, -3, 0) / 5 and (0, 2, 5) gives (2, 0, 0) / 2. A source along z has no such part
    // and gets the y axis instead; a zero source gives zero.
    const struct {
        Vector3<float> source, expected;
    } cases[] = {
        {{0, 0, 2}, {0, 1, 0}},
        {{3, 4, 0}, {0.8f, -0.6f, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 2, 5}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vector3<float> p = Vector3<float>::perpendicular(c.source);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6f) << c.source.x << "," << c.source.y << "," << c.source.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(p.dot(c.source), 0.0f, 1e-6f);
    }
}

TEST(Matrix4, RowVectorsAndProducts)
{
    EXPECT_EQ(Matrix4(), Matrix4::identity());

    // A point is a row times the matrix: translation sits in the fourth row.
    Matrix4 t;
    t.translate(10, 20, 30);
    // The fourth component defaults to 1, which is what lets the translation row take effect.
    Vector4 p(1, 2, 3);
    p.transform(t);
    EXPECT_EQ(p, Vector4(11, 22, 33, 1));

    // A x B applies A first: scale then translate.
    Matrix4 s;
    s.scale(Vector4(2, 3, 4, 1));
    Matrix4 st = s;
    st *= t;
    Vector4 q(1, 1, 1);
    q.transform(st);
    // For x this is 1 * 2 + 10 = 12; translating first would give (1 + 10) * 2 = 22.
    EXPECT_EQ(q, Vector4(12, 23, 34, 1));

    // translate, scale and rotate equal post-multiplication by their matrices.
    Matrix4 a = sample;
    a.translate(1, 2, 3);
    Matrix4 expected;
    Matrix4::multiply(expected, sample, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
    EXPECT_EQ(a, expected);

    const float r[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    Matrix4 b = sample;
    b.rotate(r);
    Matrix4::multiply(expected, sample, Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(b, expected);

    Matrix4 c = sample;
    // Scaling on the right multiplies whole columns, and the fourth factor, 5, reaches the last
    // one.
    c.scale(Vector4(2, 3, 4, 5));
    Matrix4::multiply(expected, sample, Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5));
    EXPECT_EQ(c, expected);

    // The product may be taken in place.
    Matrix4 sq = sample;
    // Both factors and the result are one object, so writing elements before all of them are read
    // would spoil the product.
    sq *= sq;
    Matrix4 sq2;
    Matrix4::multiply(sq2, sample, sample);
    EXPECT_EQ(sq, sq2);
    // Row 3 times column 0: 10 + 0 + 7 + 5 = 22.
    EXPECT_EQ(sq(3, 0), 5 * 2 + -2 * 0 + 7 * 1 + 1 * 5);
}

TEST(Matrix4, Inverse)
{
    Matrix4 out;
    Matrix4::inverse(Matrix4(), &out);
    EXPECT_EQ(out, Matrix4());

    Matrix4::inverse(sample, &out);
    Matrix4 product = sample;
    product *= out;
    expect_near(product, Matrix4(), 1e-5f);

    // A matrix that needs row exchanges (zero on the diagonal).
    const Matrix4 swapped(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0);
    Matrix4::inverse(swapped, &out);
    // The inverse stands on the left here and on the right above, so both orders are covered.
    product = out;
    product *= swapped;
    expect_near(product, Matrix4(), 1e-6f);

    // In place.
    Matrix4 in_place = sample;
    Matrix4::inverse(in_place, &in_place);
    Matrix4::inverse(sample, &out);
    EXPECT_EQ(in_place, out);

    // A singular matrix gives large values, never NaN, and no error.
    Matrix4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Matrix4::inverse(zero, &out);
    float largest = 0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(out.data()[i]));
        largest = std::max(largest, std::fabs(out.data()[i]));
    }
    // Rules out a quiet fallback to zero or to the identity.
    EXPECT_GT(largest, 1e10f);
}
