#pragma once
// One playing instance of an a3d animation: its own clock, its place on screen (position, scale, mirroring,
// rotation, a parent instance it follows), the colour and draw modes it draws with, images that replace the
// animation's maps, and the sounds its clock has started. Many instances share one animation and each draws it at
// its own time; skins, screen backgrounds, logos and the change between screens own them.
//
// The sound cues of the animation start when the clock passes them (wrapped at the play time when the animation
// loops) and stop at their stop times; the instance keeps the ids of the sounds it started, fades them out when it
// is destroyed and forgets a one-shot sound once its length has passed, so that a long-playing loop does not
// collect records.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "animation/file/animation.h"
#include "appframework/base/color.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::kite::a3d {

class AnimationRender {
public:
    struct PlayingSound {
        boost::weak_ptr<Animation::SoundInfo> cue;
        std::int32_t instance = 0;
        // The instance time after which a sound that does not loop has ended.
        float ends_at = 0;
    };

    AnimationRender() = default;
    // Every started sound fades out (speed 0.008).
    ~AnimationRender();
    AnimationRender(const AnimationRender&) = default;
    AnimationRender& operator=(const AnimationRender&) = default;

    void set_animation(const boost::shared_ptr<Animation>& animation) { animation_ = animation; }
    const boost::shared_ptr<Animation>& animation() const { return animation_; }
    bool has_animation() const { return animation_ != nullptr; }
    void set_color(int r, int g, int b, int a) { color_ = Kite::Color(r, g, b, a); }
    Kite::Color color() const { return color_; }
    void set_position(const math::Point2<float>& p)
    {
        x = p.x;
        y = p.y;
    }
    float get_time() const { return time_; }
    // The animation's play time; 0 without one.
    float play_time() const;
    // True without animation, else once the clock has passed the play time.
    bool is_finished() const;

    // Advances the clock by dt seconds and starts and stops the cues it passes.
    void update(float dt);
    // Jumps the clock: every sound stops, and with resume_sounds_on_seek the cues running at t start again at
    // their position, faded in.
    void set_time(float t);
    // fade > 0 fades every started sound out at that speed, else stops them at once; the list is emptied.
    void stop_sounds(double fade);

    // scale (mirrored in x), rotation about its centre, position, then each parent's named track, scale and
    // position up the chain.
    math::Matrix4 get_transformation() const;
    // Offers the texture overrides, in key order, then draws the animation at the instance's time.
    void draw(Kite::Graphics* g);
    // ARGB at a point of the animation's own screen space (mirrored in x when the instance is), through the
    // software path; position, scale and rotation are not applied. 0 without animation.
    std::uint32_t get_pixel(const math::Point2<int>& point) const;

    const std::vector<PlayingSound>& playing_sounds() const { return playing_sounds_; }

    // Plain settings the owner sets directly.
    float x = 0;
    float y = 0;
    float scale = 1.0f;
    bool mirrored = false;
    bool resume_sounds_on_seek = true;
    AnimationRender* parent = nullptr;
    std::string parent_object;
    std::int32_t draw_mode = -1;
    std::int32_t draw_mode_filter = -1;
    float rotation = 0;
    float rotation_centre_x = 0;
    float rotation_centre_y = 0;
    std::map<std::string, std::shared_ptr<Kite::Image>> texture_overrides;

private:
    float time_ = 0;
    Kite::Color color_{255, 255, 255, 255};
    boost::shared_ptr<Animation> animation_;
    std::vector<PlayingSound> playing_sounds_;
};

} // namespace oxlin::kite::a3d
