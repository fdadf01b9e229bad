/*
 * Does the float arithmetic behind the geometry types and keeps no state between calls. The
 * Matrix4 members that translate, scale and rotate multiply on the right, so with row vectors each
 * call takes effect after those made before it. Operations that overwrite their own input first
 * copy the values they still need. Vectors and axes of zero length are caught before any division,
 * and inverse replaces zero pivots, so these cases give finite factors instead of a division by
 * zero.
 */
#include "oxlin/utils/math.h"

#include <cstdint>
#include <cstring>

namespace oxlin::math {

// Meant for x of 0 or more. For x = 0 the result is large but finite, about 2e19, so
// Vector2::normalize multiplies its zeros by a number and not by infinity.
float fast_inv_sqrt(float x)
{
    std::int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Shifting the bits halves the exponent and the subtraction negates it, which gives the first
    // estimate. For x = 1, 0x5F3759DF - 0x1FC00000 is 0x3F7759DF, about 0.966; the step below
    // lifts it to about 0.998.
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    // One Newton step with the factor 0.4999 (the float widened), in double, rounded to float once at the end.
    const double yd = y;
    return static_cast<float>(yd * (1.5 - (static_cast<double>(x) * static_cast<double>(0.4999f)) * yd * yd));
}

// Turns the opposite way from Matrix3::rotation. For q = (0, 0, 0.7071, 0.7071) the first row is
// about (0, -1, 0), so +x goes to -y, while a quarter turn about +z there sends +x to +y.
void rotation_matrix(const Quaternion<float>& q, float (&out)[3][3])
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    out[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out[0][1] = 2.0f * (x * y - z * w);
    out[0][2] = 2.0f * (x * z + y * w);
    out[1][0] = 2.0f * (x * y + z * w);
    out[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out[1][2] = 2.0f * (y * z - x * w);
    out[2][0] = 2.0f * (x * z - y * w);
    out[2][1] = 2.0f * (y * z + x * w);
    out[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

template <>
Vector3<float>& Vector3<float>::normalize()
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // Also true for a vector so small that its squares underflow to 0; it is returned unchanged.
    if (length == 0.0f)
        return *this;
    x /= length;
    y /= length;
    z /= length;
    return *this;
}

template <>
Vector3<float> Vector3<float>::perpendicular(const Vector3<float>& source)
{
    // The helper axis must not be parallel to source, or the cross product would be zero; hence
    // the x axis when source lies along z. For (3, 4, 0) the product is (4, -3, 0), normalised to
    // (0.8, -0.6, 0).
    Vector3<float> result;
    if (source.x != 0.0f || source.y != 0.0f)
        result = source.cross(Vector3<float>(0, 0, 1));
    else if (source.z != 0.0f)
        result = source.cross(Vector3<float>(1, 0, 0));
    else
        return Vector3<float>();
    return result.normalize();
}

Matrix4::Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                 float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
{
}

void Matrix4::set_identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix4::multiply(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    // Work from copies so that out may alias either operand.
    const Matrix4 x = a;
    const Matrix4 y = b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += x.m[r][k] * y.m[k][c];
            out.m[r][c] = sum;
        }
}

Matrix4& Matrix4::operator*=(const Matrix4& other)
{
    // Passing this as both result and operand relies on the copies multiply makes.
    multiply(*this, *this, other);
    return *this;
}

// Factors a row-permuted copy of in into a lower and an upper triangle, both stored in a, then
// solves for one column of the identity at a time. The lower triangle's diagonal of ones is
// implied and not stored.
void Matrix4::inverse(const Matrix4& in, Matrix4* out)
{
    float a[4][4];
    std::memcpy(a, in.m, sizeof a);
    float scale[4];
    int index[4];

    for (int i = 0; i < 4; ++i) {
        float big = 0;
        for (int j = 0; j < 4; ++j)
            big = std::fabs(a[i][j]) > big ? std::fabs(a[i][j]) : big;
        // A row of zeros would give an infinite scale and NaN comparisons below; any finite scale serves, the
        // zero pivot it leads to is replaced like any other.
        scale[i] = big == 0 ? 1.0f : 1.0f / big;
    }

    // Crout's method, column by column.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < j; ++i) {
            float sum = a[i][j];
            for (int k = 0; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        float big = 0;
        int pivot = j;
        for (int i = j; i < 4; ++i) {
            float sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            // Weighs a candidate against the largest entry of its original row. In column 0, a row
            // (2, 0, 0, 8) weighs 0.25 and a row (1, 0, 0, 1) weighs 1, so the second becomes the
            // pivot although its entry is smaller.
            const float weight = scale[i] * std::fabs(sum);
            if (weight >= big) { // on a tie the later row wins
                big = weight;
                pivot = i;
            }
        }
        if (pivot != j) {
            // Whole rows are swapped, including the factors already computed to the left, which
            // belong to their row.
            for (int k = 0; k < 4; ++k) {
                const float t = a[pivot][k];
                a[pivot][k] = a[j][k];
                a[j][k] = t;
            }
            // Copied one way only, because the scale of row j is not read again.
            scale[pivot] = scale[j];
        }
        index[j] = pivot;
        if (a[j][j] == 0)
            a[j][j] = 1e-20f;
        if (j != 3)
            for (int i = j + 1; i < 4; ++i)
                a[i][j] /= a[j][j];
    }

    Matrix4 result;
    for (int col = 0; col < 4; ++col) {
        float b[4] = {0, 0, 0, 0};
        b[col] = 1;
        int first = -1; // the first non-zero entry; forward substitution skips the leading zeros
        for (int i = 0; i < 4; ++i) {
            // Replays the row swaps on b while substituting forward. With index[0] = 2 and col =
            // 2, the 1 moves from b[2] to b[0] and the old b[0] takes its place.
            const int ip = index[i];
            float sum = b[ip];
            b[ip] = b[i];
            if (first >= 0) {
                for (int k = first; k < i; ++k)
                    sum -= a[i][k] * b[k];
            } else if (sum != 0) {
                first = i;
            }
            b[i] = sum;
        }
        // Back substitution runs upwards because each row needs the unknowns below it. The divisor
        // is never exactly 0, since zero pivots were replaced.
        for (int i = 3; i >= 0; --i) {
            float sum = b[i];
            for (int k = i + 1; k < 4; ++k)
                sum -= a[i][k] * b[k];
            b[i] = sum / a[i][i];
        }
        for (int r = 0; r < 4; ++r)
            result.m[r][col] = b[r];
    }
    *out = result;
}

void Matrix4::translate(float x, float y, float z)
{
    for (int r = 0; r < 4; ++r) {
        // For a row whose fourth entry is 0 nothing changes, so in an affine matrix only the
        // fourth row moves.
        const float w = m[r][3];
        m[r][0] += x * w;
        m[r][1] += y * w;
        m[r][2] += z * w;
    }
}

void Matrix4::scale(const Vector4& v)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] *= v[c];
}

void Matrix4::rotate(const float (&rot)[3][3])
{
    for (int r = 0; r < 4; ++r) {
        // The old entries are saved because all three are needed for each new one. The loop
        // includes the fourth row, so an existing translation is rotated too.
        const float row[3] = {m[r][0], m[r][1], m[r][2]};
        for (int c = 0; c < 3; ++c)
            m[r][c] = row[0] * rot[0][c] + row[1] * rot[1][c] + row[2] * rot[2][c];
    }
}

bool Matrix4::is_identity() const { return *this == Matrix4(); }

Vector3<float> Matrix4::transform_point(const Vector3<float>& p) const
{
    float o[3];
    for (int c = 0; c < 3; ++c)
        o[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    return Vector3<float>(o[0], o[1], o[2]);
}

Matrix3 Matrix3::rotation(const Vector3<float>& axis, float radians)
{
    Matrix3 r;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated comparison so that a NaN length also returns the identity.
    if (!(length > 0.0f))
        return r;
    const float x = axis.x / length;
    const float y = axis.y / length;
    const float z = axis.z / length;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;
    // The usual column-vector rotation, transposed for row vectors.
    r.m[0][0] = t * x * x + c;
    r.m[1][0] = t * x * y - s * z;
    r.m[2][0] = t * x * z + s * y;
    r.m[0][1] = t * x * y + s * z;
    r.m[1][1] = t * y * y + c;
    r.m[2][1] = t * y * z - s * x;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][2] = t * z * z + c;
    return r;
}

bool operator==(const Matrix4& a, const Matrix4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c])
                return false;
    return true;
}

Vector4& Vector4::transform(const Matrix4& mat)
{
    // All four old components feed each new one, so they are read before any is replaced. Unlike
    // transform_point, this applies the fourth column, and it does not divide by w.
    const float v[4] = {x, y, z, w};
    float o[4];
    for (int c = 0; c < 4; ++c)
        o[c] = v[0] * mat.m[0][c] + v[1] * mat.m[1][c] + v[2] * mat.m[2][c] + v[3] * mat.m[3][c];
    x = o[0];
    y = o[1];
    z = o[2];
    w = o[3];
    return *this;
}

} // namespace oxlin::math
