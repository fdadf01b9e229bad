#pragma once
// The geometry value types shared across the system: 2D points, offsets and sizes, 3D vectors and points,
// rotations as quaternions, and the 4x4 float matrices of the 3D path.
//
// Matrices are row-major (element (r, c) at index 4r + c, the D3DMATRIX layout) and used with row vectors: a point p
// is transformed as p x M, a translation sits in the fourth row, and A x B applies A first.
#include <cmath>

namespace oxlin::math {

// An approximate 1/sqrt(x) without a square root or a division: one Newton step from the bit-level estimate.
float fast_inv_sqrt(float x);

// An offset or direction in the plane.
template <typename T>
class Vector2 {
public:
    T x{};
    T y{};

    Vector2() = default;
    Vector2(T x_, T y_) : x(x_), y(y_) {}

    // Scales the vector in place to about unit length (between about 0.9983 and 1.0001); (0, 0) stays (0, 0).
    Vector2& normalize()
    {
        const float s = static_cast<float>(x * x + y * y);
        const float r = fast_inv_sqrt(s);
        x = static_cast<T>(x * r);
        y = static_cast<T>(y * r);
        return *this;
    }

    Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    friend Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
    friend Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
    friend Vector2 operator-(const Vector2& a) { return Vector2(-a.x, -a.y); }
    friend Vector2 operator*(const Vector2& a, T s) { return Vector2(a.x * s, a.y * s); }
    friend bool operator==(const Vector2&, const Vector2&) = default;

    // With no other vector, the direction of this one (atan2); otherwise the angle between the two, both
    // normalised on copies. Radians.
    float angle(const Vector2* other = nullptr) const
    {
        if (!other)
            return std::atan2(static_cast<float>(y), static_cast<float>(x));
        Vector2 a = *this;
        Vector2 b = *other;
        a.normalize();
        b.normalize();
        return std::acos(static_cast<float>(a.x * b.x + a.y * b.y));
    }
    // Turns the vector by the angle (radians), counter-clockwise for a y axis pointing up.
    void rotate(float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const T old_x = x;
        x = static_cast<T>(c * old_x - s * y);
        y = static_cast<T>(s * old_x + c * y);
    }
};

// A position in the plane. Moving a point by a vector gives a point; two points differ by a vector.
template <typename T>
class Point2 {
public:
    T x{};
    T y{};

    Point2() = default;
    Point2(T x_, T y_) : x(x_), y(y_) {}

    Point2& operator+=(const Vector2<T>& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Point2& operator-=(const Vector2<T>& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    friend Point2 operator+(Point2 p, const Vector2<T>& v) { return p += v; }
    friend Point2 operator-(Point2 p, const Vector2<T>& v) { return p -= v; }
    friend Vector2<T> operator-(const Point2& a, const Point2& b) { return Vector2<T>(a.x - b.x, a.y - b.y); }
    friend bool operator==(const Point2&, const Point2&) = default;
};

// A size: width then height.
template <typename T>
class Dimensions2 {
public:
    T width{};
    T height{};

    Dimensions2() = default;
    Dimensions2(T width_, T height_) : width(width_), height(height_) {}

    friend bool operator==(const Dimensions2&, const Dimensions2&) = default;
};

// x, y, z; 12 bytes for float, as the animation streams store it.
template <typename T>
class Vector3 {
public:
    T x{};
    T y{};
    T z{};

    Vector3() = default;
    Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    friend Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
    friend Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
    friend Vector3 operator*(const Vector3& a, T s) { return Vector3(a.x * s, a.y * s, a.z * s); }
    friend bool operator==(const Vector3&, const Vector3&) = default;

    T dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3 cross(const Vector3& o) const { return Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }

    // Float only. Divides by the length (computed in float); the zero vector stays zero rather than turning
    // into NaNs that would spread through every transform built from it.
    Vector3& normalize();
    // A unit vector perpendicular to source: (y, -x, 0) normalised when x or y is not 0, else (0, z, -y)
    // normalised; the zero vector gives (0, 0, 0).
    static Vector3 perpendicular(const Vector3& source);
};

template <>
Vector3<float>& Vector3<float>::normalize();
template <>
Vector3<float> Vector3<float>::perpendicular(const Vector3<float>& source);

// A position in space.
template <typename T>
class Point3 {
public:
    T x{};
    T y{};
    T z{};

    Point3() = default;
    Point3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    friend Point3 operator+(const Point3& p, const Vector3<T>& v) { return Point3(p.x + v.x, p.y + v.y, p.z + v.z); }
    friend Vector3<T> operator-(const Point3& a, const Point3& b)
    {
        return Vector3<T>(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    friend bool operator==(const Point3&, const Point3&) = default;
};

// A rotation x, y, z, w with w last (16 bytes for float, as the animation streams store it). Made without
// values it is the identity rotation.
template <typename T>
class Quaternion {
public:
    T x{};
    T y{};
    T z{};
    T w{1};

    Quaternion() = default;
    Quaternion(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    T dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    friend bool operator==(const Quaternion&, const Quaternion&) = default;

    // Divides each component by the length sqrt(x^2 + y^2 + z^2 + w^2). A quaternion of length 0 stays all zeros
    // (which rotation_matrix maps to the identity) rather than becoming NaNs.
    Quaternion& normalize()
    {
        const T length = std::sqrt(x * x + y * y + z * z + w * w);
        if (length > T(0)) {
            x = x / length;
            y = y / length;
            z = z / length;
            w = w / length;
        }
        return *this;
    }
};

// The 3x3 rotation of q = (x, y, z, w) for row vectors, rows
//   (1 - 2(y^2 + z^2), 2(xy - zw), 2(xz + yw)),
//   (2(xy + zw), 1 - 2(x^2 + z^2), 2(yz - xw)),
//   (2(xz - yw), 2(yz + xw), 1 - 2(x^2 + y^2)),
// the usual rule applied to the conjugate. q is used as given, not normalised; all zeros give the identity.
void rotation_matrix(const Quaternion<float>& q, float (&out)[3][3]);

class Vector4;

// A 3x3 float matrix, row-major, for row vectors; what Matrix4::rotate applies to the upper part of each row.
class Matrix3 {
public:
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // The rotation about the axis (normalised first) by the angle in radians, for row vectors (right-handed: about
    // (0, 0, -1) a positive angle turns +x towards -y, as Kite::Transform2D::RotateRadians does). A zero-length axis
    // gives the identity.
    static Matrix3 rotation(const Vector3<float>& axis, float radians);
};

// 16 floats, row-major, row vectors. Made without values it is the identity, so that no state built from it is
// ever read uninitialised.
class Matrix4 {
public:
    float m[4][4];

    Matrix4() { set_identity(); }
    // The 16 values in row order.
    Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
            float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    static Matrix4 identity() { return Matrix4(); }
    void set_identity();

    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    float* data() { return &m[0][0]; }
    const float* data() const { return &m[0][0]; }

    // this = this x other; other may be this.
    Matrix4& operator*=(const Matrix4& other);
    // out = a x b; out may be a or b.
    static void multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
    // *out = the inverse of in (LU decomposition with implicit partial pivoting). A singular input gives very
    // large values, not an error. out may be &in.
    static void inverse(const Matrix4& in, Matrix4* out);

    // this = this x T, T the identity with (x, y, z) in its fourth row.
    void translate(float x, float y, float z);
    // Multiplies column j by component j of v (this = this x diag(v)).
    void scale(const Vector4& v);
    // Replaces the first three entries of each row r by r x R.
    void rotate(const float (&r)[3][3]);
    void rotate(const Matrix3& r) { rotate(r.m); }

    // Exact comparison of all 16 entries with the identity.
    bool is_identity() const;
    // (p, 1) x this; the fourth column is not applied (the point is taken as affine).
    Vector3<float> transform_point(const Vector3<float>& p) const;

    friend bool operator==(const Matrix4& a, const Matrix4& b);
};

// A four-component float vector, taken as a row when transformed.
class Vector4 {
public:
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    Vector4() = default;
    Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1) {}
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    // v = v x M, in place.
    Vector4& transform(const Matrix4& mat);
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

} // namespace oxlin::math
