#pragma once
// A camera of an animation's scene and the matrix builders of the three-dimensional path.
//
// The camera's transformation places it; it looks along its local -y axis with its local +z axis up. update
// rebuilds the view and projection matrices from the transformation at the animation's own time (not a local
// time, and whether or not the transformation is enabled) and from the viewport, the horizontal field of view and
// the clipping planes. Matrices use row vectors. Where a builder would divide by zero (the eye on its target, a
// zero up vector, equal clipping planes, no field of view, an empty viewport) it gives the identity.
#include "animation/keys/controller.h"
#include "animation/keys/property_controller.h"
#include "animation/keys/transformation_controller.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d {

struct CameraViewport {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// s = 1 / tan(fov / 2): M[0][0] = s, M[1][1] = s x aspect, M[2][2] = f / (f - n), M[2][3] = 1,
// M[3][2] = -n f / (f - n), M[3][3] = 0.
math::Matrix4 perspective_matrix(float near_plane, float far_plane, float fov, float aspect);
// M[0][0] = 2 / w, M[1][1] = 2 / h, M[2][2] = 1 / (f - n), M[3][2] = -n / (f - n), M[3][3] = 1.
math::Matrix4 orthographic_matrix(float near_plane, float far_plane, float width, float height);
// The screen mapping of a viewport: M[0][0] = w / 2, M[1][1] = h / 2, M[2][2] = f - n, M[3][0] = x + w / 2,
// M[3][1] = y + h / 2, M[3][2] = n, M[3][3] = 1, every other element 0.
math::Matrix4 viewport_matrix(float x, float y, float w, float h, float near_plane, float far_plane);
// The view from eye towards target; an up parallel to the direction is replaced by one perpendicular to it.
math::Matrix4 look_at_matrix(const math::Vector3<float>& eye, const math::Vector3<float>& target,
                             const math::Vector3<float>& up);

class Camera : public g::ControlledObj {
public:
    Camera() = default;
    Camera(const Camera&) = default;
    // Shares the other's controllers.
    Camera& operator=(const Camera& other);
    ~Camera() override = default;

    // u8 version 1, the controller list, the transformation, the viewport, fov, scaled fov, near and far plane,
    // the orthographic flag.
    void save(io::OStream& stream) const override;
    // Reads the same; a record whose version byte is below 1 (taken signed) ends before the orthographic flag.
    void load(io::IStream& stream) override;
    // Its controllers at t, then view and projection from the transformation at t.
    void update(float t) override;

    // fov = f; the scaled fov, which the record carries and nothing uses, f x 0.67.
    void set_fov(float fov)
    {
        fov_ = fov;
        scaled_fov_ = fov * 0.67f;
    }
    void set_viewport(const CameraViewport& viewport) { viewport_ = viewport; }
    void set_near_plane(float value) { near_plane_ = value; }
    void set_far_plane(float value) { far_plane_ = value; }
    void set_orthographic(bool value) { orthographic_ = value; }

    g::TransformationController& transformation() { return transformation_; }
    const g::TransformationController& transformation() const { return transformation_; }
    const math::Matrix4& view() const { return view_; }
    const math::Matrix4& projection() const { return projection_; }
    const CameraViewport& viewport() const { return viewport_; }
    float fov() const { return fov_; }
    float scaled_fov() const { return scaled_fov_; }
    float near_plane() const { return near_plane_; }
    float far_plane() const { return far_plane_; }
    bool orthographic() const { return orthographic_; }

private:
    g::TransformationController transformation_;
    math::Matrix4 view_;
    math::Matrix4 projection_;
    CameraViewport viewport_;
    float fov_ = 0;
    float scaled_fov_ = 0;
    float near_plane_ = 0;
    float far_plane_ = 0;
    bool orthographic_ = false;
};

using FovController = g::MethodLinearController<Camera, float, &Camera::set_fov>;

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::Camera, "class oxlin::kite::a3d::Camera")
OX_FACTORY_NAME(oxlin::kite::a3d::FovController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Camera,float,{public: void "
                "__thiscall oxlin::kite::a3d::Camera::set_fov(float),0}>")
