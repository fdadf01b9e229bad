/*
 * Builds row-vector view, projection and viewport matrices and keeps a camera that refreshes its
 * view and projection on update. Camera::update runs the controllers, turns the transformation at
 * t into an eye, a target and an up vector for look_at_matrix, then picks the orthographic or the
 * perspective builder. The setters only store values, so view() and projection() follow them at
 * the next update. save and load have to walk the same fields in the same order.
 */
#include "animation/scene/camera.h"

#include <cmath>
#include <cstdint>

namespace oxlin::kite::a3d {

namespace {

using Vec3 = math::Vector3<float>;

// v / |v|; false for a vector without length (or none a float can measure).
bool normalised(const Vec3& v, Vec3& out)
{
    const float length = std::sqrt(v.dot(v));
    // Written as a negated comparison so that a NaN length fails too; on failure out keeps its old
    // value.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    out = Vec3(v.x / length, v.y / length, v.z / length);
    return true;
}

Vec3 through(const math::Matrix4& m, float x, float y, float z)
{
    math::Vector4 p(x, y, z);
    p.transform(m);
    return Vec3(p.x, p.y, p.z);
}

} // namespace

math::Matrix4 perspective_matrix(float n, float f, float fov, float aspect)
{
    const float t = std::tan(fov * 0.5f);
    if (t == 0 || f == n || !std::isfinite(t))
        return math::Matrix4();
    const float s = 1 / t;
    math::Matrix4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m(0, 0) = s;
    m(1, 1) = s * aspect;
    // Depth n comes out as 0 and f as 1 after the division by w, which is the view depth. With n =
    // 1 and f = 101 this is 1.01 and m(3, 2) is -1.01, so z = 101 gives 101 / 101 = 1.
    m(2, 2) = f / (f - n);
    m(2, 3) = 1;
    m(3, 2) = -n * f / (f - n);
    m(3, 3) = 0;
    return m;
}

math::Matrix4 orthographic_matrix(float n, float f, float w, float h)
{
    if (w == 0 || h == 0 || f == n)
        return math::Matrix4();
    math::Matrix4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m(0, 0) = 2 / w;
    m(1, 1) = 2 / h;
    m(2, 2) = 1 / (f - n);
    m(3, 2) = -n / (f - n);
    m(3, 3) = 1;
    return m;
}

math::Matrix4 viewport_matrix(float x, float y, float w, float h, float n, float f)
{
    math::Matrix4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m(0, 0) = w / 2;
    m(1, 1) = h / 2;
    m(2, 2) = f - n;
    // Clip x from -1 to 1 lands on x to x + w, and y likewise without a flip; depth 0 to 1 lands
    // on n to f.
    m(3, 0) = x + w / 2;
    m(3, 1) = y + h / 2;
    m(3, 2) = n;
    m(3, 3) = 1;
    return m;
}

math::Matrix4 look_at_matrix(const Vec3& eye, const Vec3& target, const Vec3& up_in)
{
    Vec3 z;
    if (!normalised(target - eye, z))
        return math::Matrix4();
    Vec3 up = up_in;
    if (std::fabs(std::fabs(z.dot(up)) - 1) < 1.1920929e-7f) {
        // Swapping two components and negating one gives a vector at right angles to up: (0, 1, 0)
        // becomes (1, 0, 0), and (0, 0, 1) becomes (0, 1, 0).
        if (up.x != 0 || up.y != 0)
            normalised(Vec3(up.y, -up.x, 0), up);
        else if (up.z == 0)
            up = Vec3(0, 0, 0);
        else
            normalised(Vec3(0, up.z, -up.y), up);
    }
    Vec3 x;
    Vec3 y;
    if (!normalised(up.cross(z), x) || !normalised(z.cross(x), y))
        return math::Matrix4();
    // The axes stand in the columns because vectors multiply from the left; the last row moves the
    // eye to the origin.
    return math::Matrix4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -x.dot(eye), -y.dot(eye), -z.dot(eye),
                         1);
}

Camera& Camera::operator=(const Camera& other)
{
    if (this == &other)
        return *this;
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    transformation_ = other.transformation_;
    view_ = other.view_;
    projection_ = other.projection_;
    viewport_ = other.viewport_;
    fov_ = other.fov_;
    scaled_fov_ = other.scaled_fov_;
    near_plane_ = other.near_plane_;
    far_plane_ = other.far_plane_;
    orthographic_ = other.orthographic_;
    return *this;
}

void Camera::save(io::OStream& stream) const
{
    stream.write_pod(std::uint8_t{1});
    g::ControlledObj::save(stream);
    transformation_.save(stream);
    stream.write_pod(viewport_.left).write_pod(viewport_.top).write_pod(viewport_.right).write_pod(viewport_.bottom);
    stream.write_pod(fov_).write_pod(scaled_fov_).write_pod(near_plane_).write_pod(far_plane_);
    stream.write_pod(static_cast<std::uint8_t>(orthographic_ ? 1 : 0));
}

void Camera::load(io::IStream& stream)
{
    // Signed, so a stored byte of 255 reads as -1 and leaves orthographic_ as it was.
    std::int8_t version = 0;
    stream.read_pod(version);
    g::ControlledObj::load(stream);
    transformation_.load(stream);
    stream.read_pod(viewport_.left).read_pod(viewport_.top).read_pod(viewport_.right).read_pod(viewport_.bottom);
    stream.read_pod(fov_).read_pod(scaled_fov_).read_pod(near_plane_).read_pod(far_plane_);
    if (version >= 1) {
        std::uint8_t orthographic = orthographic_ ? 1 : 0;
        stream.read_pod(orthographic);
        orthographic_ = orthographic != 0;
    }
}

void Camera::update(float t)
{
    // Controllers go first: a FovController changes fov_, which the projection below reads.
    g::ControlledObj::update(t);
    const math::Matrix4 m = transformation_.transformation_at(t);
    const Vec3 eye = through(m, 0, 0, 0);
    const Vec3 target = through(m, 0, -1, 0);
    // Subtracting the eye turns the transformed point into a direction, free of the camera's
    // position.
    const Vec3 up = through(m, 0, 0, 1) - eye;
    view_ = look_at_matrix(eye, target, up);

    const float width = viewport_.right - viewport_.left;
    const float height = viewport_.bottom - viewport_.top;
    if (orthographic_)
        projection_ = orthographic_matrix(near_plane_, far_plane_, width, height);
    else if (width == 0 || height == 0)
        projection_ = math::Matrix4();
    else
        projection_ = perspective_matrix(near_plane_, far_plane_, fov_, width / height);
}

} // namespace oxlin::kite::a3d
