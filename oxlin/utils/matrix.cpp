/*
 * Does the 3x3 matrix arithmetic of 2D drawing and puts off building a transform's matrix until it
 * is needed. Transform2D calls gather offsets, a scale or an angle and set dirty, and GetMatrix
 * rebuilds from those fields. Once make_complex has run, calls multiply straight into the matrix
 * instead.
 */
#include "oxlin/utils/matrix.h"

#include <cmath>
#include <cstring>

namespace Kite {

void Matrix3x3::SetIdentity() { *this = Matrix3x3(); }

void Matrix3x3::Multiply(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& out)
{
    // Inputs are copied and the sums kept in R because Translate, Rotate and Scale pass *this as
    // both b and out; writing early would change b halfway through.
    const float A[3][3] = {{a.m00, a.m01, a.m02}, {a.m10, a.m11, a.m12}, {a.m20, a.m21, a.m22}};
    const float B[3][3] = {{b.m00, b.m01, b.m02}, {b.m10, b.m11, b.m12}, {b.m20, b.m21, b.m22}};
    float R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = A[i][0] * B[0][j];
            sum = sum + A[i][1] * B[1][j];
            sum = sum + A[i][2] * B[2][j];
            R[i][j] = sum;
        }
    out.m00 = R[0][0], out.m01 = R[0][1], out.m02 = R[0][2];
    out.m10 = R[1][0], out.m11 = R[1][1], out.m12 = R[1][2];
    out.m20 = R[2][0], out.m21 = R[2][1], out.m22 = R[2][2];
}

Vector2 Matrix3x3::TransformPoint(const Vector2& p) const
{
    return Vector2(m00 * p.x + m01 * p.y + m02, m10 * p.x + m11 * p.y + m12);
}

Vector3 Matrix3x3::TransformVector(const Vector3& v) const
{
    // v.z weighs the third column: 1 moves the vector as a point, 0 leaves the translation out.
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                   m20 * v.x + m21 * v.y + m22 * v.z);
}

void Matrix3x3::Translate(float tx, float ty)
{
    Matrix3x3 t;
    t.m02 = tx;
    t.m12 = ty;
    Multiply(t, *this, *this);
}

void Matrix3x3::Rotate(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3x3 r;
    // With these signs a quarter turn takes (1, 0) to about (0, -1), which is counter-clockwise
    // where y grows downward.
    r.m00 = c;
    r.m01 = s;
    r.m10 = -s;
    r.m11 = c;
    Multiply(r, *this, *this);
}

void Matrix3x3::Scale(float sx_, float sy_)
{
    Matrix3x3 s;
    s.m00 = sx_;
    s.m11 = sy_;
    Multiply(s, *this, *this);
}

void Transform2D::Rebuild()
{
    if (!dirty)
        return;
    dirty = false;
    matrix.SetIdentity();
    matrix.m02 = tx;
    matrix.m12 = ty;
    if (has_scale) {
        // Setting the diagonal leaves m02 and m12 unscaled, which holds because Scale keeps the
        // simple form only while tx and ty are 0.
        matrix.m00 = sx;
        matrix.m11 = sy;
    } else if (has_rotation) {
        matrix.Rotate(rotation);
    }
    if (ptx != 0 || pty != 0)
        matrix.Translate(ptx, pty);
}

void Transform2D::make_complex()
{
    if (complex)
        return;
    // Folds the pending fields into the matrix first; GetMatrix no longer rebuilds once complex is
    // set, so they would be lost.
    Rebuild();
    complex = true;
}

void Transform2D::Translate(float dx, float dy)
{
    if (complex) {
        matrix.Translate(dx, dy);
        return;
    }
    dirty = true;
    if (has_rotation || has_scale) {
        ptx += dx;
        pty += dy;
    } else {
        tx += dx;
        ty += dy;
    }
}

void Transform2D::RotateRadians(float angle)
{
    if (!complex && !has_scale) {
        dirty = true;
        has_rotation = true;
        rotation += angle;
        return;
    }
    make_complex();
    matrix.Rotate(angle);
}

void Transform2D::RotateDegrees(float angle) { RotateRadians(angle * 3.1415927f / 180.0f); }

void Transform2D::Scale(float fx, float fy)
{
    const bool mirror_x = fx >= 0 || sx * fx == -1.0f;
    // tx and ty act before the scale in simple form, so an earlier move needs the matrix:
    // Translate(10, 0) then Scale(2, 2) must take the origin to (20, 0).
    if (!complex && !has_rotation && tx == 0 && ty == 0 && mirror_x && fy >= 0) {
        dirty = true;
        has_scale = true;
        sx = fx * sx;
        sy = fy * sy;
        return;
    }
    make_complex();
    matrix.Scale(fx, fy);
}

const Matrix3x3& Transform2D::GetMatrix()
{
    if (!complex)
        Rebuild();
    return matrix;
}

namespace {

// Truncated toward zero like the plain conversion, but held to one byte so that a channel slightly above 1
// (1.004 x 255 = 256) cannot carry into its neighbour; NaN counts as 0.
std::uint32_t channel(float value)
{
    const float scaled = value * 255.0f;
    // Written as a negation so that NaN, which fails every comparison, ends here and never reaches
    // the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint32_t>(scaled);
}

} // namespace

std::uint32_t FloatColor::to_argb() const
{
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

} // namespace Kite

namespace oxlin::math {

Matrix4 matrix_from_transform(const Kite::Transform2D& transform)
{
    // GetMatrix may rebuild and so is not const; t refers into this copy, which must outlive the
    // reads below.
    Kite::Transform2D copy = transform;
    const Kite::Matrix3x3& t = copy.GetMatrix();
    Matrix4 m;
    m.m[0][0] = t.m00;
    m.m[1][0] = t.m01;
    m.m[3][0] = t.m02;
    m.m[0][1] = t.m10;
    m.m[1][1] = t.m11;
    m.m[3][1] = t.m12;
    m.m[0][3] = t.m20;
    m.m[1][3] = t.m21;
    m.m[3][3] = t.m22;
    return m;
}

} // namespace oxlin::math
