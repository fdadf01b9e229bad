// Quaternion normalisation and the rotation matrix of a quaternion.
#include <gtest/gtest.h>

#include <cmath>

#include "oxlin/utils/math.h"

using oxlin::math::Quaternion;

namespace {

void expect_rows(const float (&m)[3][3], const float (&expected)[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], expected[r][c], 1e-6f) << "element " << r << "," << c;
}

} // namespace

TEST(RotationMatrix, ZerosAndIdentityGiveTheIdentity)
{
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float m[3][3];
    oxlin::math::rotation_matrix(Quaternion<float>(0, 0, 0, 0), m);
    expect_rows(m, identity);
    oxlin::math::rotation_matrix(Quaternion<float>(), m);
    expect_rows(m, identity);
}

TEST(RotationMatrix, RowsFollowTheConjugateRule)
{
    // A quarter turn about z: the first row carries the x axis to -y for row vectors.
    const float h = std::sqrt(0.5f);
    float m[3][3];
    oxlin::math::rotation_matrix(Quaternion<float>(0, 0, h, h), m);
    const float quarter_z[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    expect_rows(m, quarter_z);

    // An unnormalised quaternion is used as given: every entry follows the formula.
    const float x = 1, y = 2, z = 3, w = 4;
    oxlin::math::rotation_matrix(Quaternion<float>(x, y, z, w), m);
    const float general[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
        {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
        {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
    };
    expect_rows(m, general);
}

TEST(QuaternionNormalize, DividesByTheLengthAndLeavesZeroAlone)
{
    Quaternion<float> q(0, 3, 0, 4);
    q.normalize();
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    EXPECT_EQ(q.x, 0.0f);

    Quaternion<float> zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero, Quaternion<float>(0, 0, 0, 0));
}
