#pragma once
// The 3x3 float matrices of 2D drawing, the 2D transform that keeps simple sequences as a few numbers, and the
// ARGB packing of float colours.
#include <cstdint>

// The vector types and fast_inv_sqrt live with the other geometry types.
#include "oxlin/utils/math.h"

namespace Kite {

using Vector2 = oxlin::math::Vector2<float>;
using Vector3 = oxlin::math::Vector3<float>;

// Row-major; a point (x, y) is the column (x, y, 1).
struct Matrix3x3 {
    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;
    float m20 = 0, m21 = 0, m22 = 1;

    void SetIdentity();
    // out = a x b; out may be a or b.
    static void Multiply(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& out);
    Vector2 TransformPoint(const Vector2& p) const;
    Vector3 TransformVector(const Vector3& v) const;
    // Each puts the operation in front (this = op x this), so later calls act after earlier ones.
    void Translate(float tx, float ty);
    void Rotate(float radians);
    void Scale(float sx, float sy);
};

// A 2D transform. In simple form it is T(ptx, pty) x X x T(tx, ty), X being a scale, a rotation or neither;
// a sequence that does not fit that form makes it complex, and the matrix alone is then the transform.
class Transform2D {
public:
    Transform2D() = default;

    void Translate(float tx, float ty);
    void RotateRadians(float angle);
    void RotateDegrees(float angle);
    void Scale(float sx, float sy);
    // The transform as a matrix, rebuilt from the simple fields when they changed.
    const Matrix3x3& GetMatrix();

    // Read by the drawing code.
    Matrix3x3 matrix;
    bool dirty = true;
    bool complex = false;
    bool has_rotation = false;
    bool has_scale = false;
    float tx = 0, ty = 0;   // before the rotation or scale
    float ptx = 0, pty = 0; // after it
    float sx = 1, sy = 1;
    float rotation = 0; // radians

private:
    void Rebuild();
    void make_complex();
};

// A colour of four float channels, nominally 0 to 1.
struct FloatColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;

    // 0xAARRGGBB; each channel times 255, truncated, and held to 0..255.
    std::uint32_t to_argb() const;
};

} // namespace Kite

namespace oxlin::math {

// The 4x4 form of a 2D transform: its 3x3 matrix (column vectors) spread, transposed for row vectors, into the x, y
// and translation rows and columns; z stays as in the identity. A point gives the same x and y through either.
Matrix4 matrix_from_transform(const Kite::Transform2D& transform);

} // namespace oxlin::math
