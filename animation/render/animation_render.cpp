/*
 * Runs one instance's clock over a shared animation and takes cues, drawing and pixel queries from
 * that time. update turns each step into time windows and starts or stops the cues inside them,
 * while set_time jumps and rebuilds the set of sounding cues. Both record what they start in
 * playing_sounds_, which stop_sounds empties. The clock itself is not wrapped here; looping only
 * changes the cue windows.
 */
#include "animation/render/animation_render.h"

#include <cmath>
#include <cstdlib>

#include "animation/file/animation_sounds.h"
#include "animation/render/render_chunks.h"
#include "oxlin/core/profiler.h"
#include "oxlin/utils/random.h"

namespace oxlin::kite::a3d {

namespace {

using namespace render_detail;

// Half-open windows of the clock in which cues start and stop.
struct Windows {
    float a1, b1, a2, b2;

    // With steps 0 to 0.5 and 0.5 to 1, a cue at 0.5 falls only in the second, so it does not
    // start twice.
    bool contain(float s) const { return (a1 <= s && s < b1) || (a2 <= s && s < b2); }
};

int sound_id(const Animation::SoundInfo& cue, std::size_t variant)
{
    const boost::shared_ptr<int>& handle = cue.variants[variant];
    return handle ? *handle : -1;
}

} // namespace

AnimationRender::~AnimationRender() { stop_sounds(0.008); }

float AnimationRender::play_time() const { return animation_ ? animation_->play_time() : 0.0f; }

// Looping is not considered: once the clock is past the first pass, a looping animation counts as
// finished too.
bool AnimationRender::is_finished() const { return !animation_ || play_time() < time_; }

void AnimationRender::update(float dt)
{
    ProfileScope zone("AnimationRender::update()");
    const float a = time_;
    time_ = a + dt;
    const float b = time_;
    if (!animation_)
        return;
    Windows w{a, b, a, b};
    if (animation_->looping) {
        // Near the end of one pass and the start of the next both count. Without a play time there is nothing
        // to wrap at, and the plain window stays.
        const float p = animation_->play_time();
        // With p = 10 and a step from 9.75 to 10.25, the windows are 9.75 to 10.25 and -0.25 to
        // 0.25, so cues at 9.9 and at 0.1 both start.
        if (p > 0 && p < b) {
            const float ra = std::fmod(a, p);
            const float rb = std::fmod(b, p);
            w = Windows{ra, ra + dt, rb - dt, rb};
        }
    }
    AnimationSounds& sounds = animation_sounds();
    for (const boost::shared_ptr<Animation::SoundInfo>& cue : animation_->sounds) {
        if (!cue || !w.contain(cue->start_time))
            continue;
        // A looping cue that still has a record is not started again, or each pass would add
        // another copy. One-shot sounds may overlap themselves.
        bool sounding = false;
        for (const PlayingSound& record : playing_sounds_) {
            const boost::shared_ptr<Animation::SoundInfo> held = record.cue.lock();
            if (held && held->name == cue->name && held->start_time == cue->start_time && held->loop) {
                sounding = true;
                break;
            }
        }
        if (sounding || cue->variants.empty())
            continue;
        // The cast to unsigned keeps a negative random number from giving an index outside the
        // variants.
        const std::size_t i = static_cast<unsigned>(Kite::AppRandom()) % cue->variants.size();
        const int id = sound_id(*cue, i);
        const int instance = sounds.play_sound_source(id, cue->loop);
        if (cue->fade_in)
            sounds.fade_in_sound(instance, 0.008);
        playing_sounds_.push_back(PlayingSound{cue, instance, b + sounds.get_sound_length(id)});
    }
    // Runs after the starts, so a cue whose start and stop fall in the same step is started and
    // then stopped. A stop time of 0 means none.
    for (const PlayingSound& record : playing_sounds_) {
        const boost::shared_ptr<Animation::SoundInfo> cue = record.cue.lock();
        if (cue && cue->stop_time != 0 && w.contain(cue->stop_time))
            sounds.stop_sound(record.instance);
    }
    // A one-shot sound whose length has passed has ended by itself; its record would only accumulate.
    std::erase_if(playing_sounds_, [&](const PlayingSound& record) {
        // A record whose cue no longer exists stays, and stop_sounds can still reach its instance.
        const boost::shared_ptr<Animation::SoundInfo> cue = record.cue.lock();
        return cue && !cue->loop && time_ >= record.ends_at;
    });
}

void AnimationRender::set_time(float t)
{
    time_ = t;
    stop_sounds(0);
    if (!animation_ || !resume_sounds_on_seek)
        return;
    AnimationSounds& sounds = animation_sounds();
    for (const boost::shared_ptr<Animation::SoundInfo>& cue : animation_->sounds) {
        // A cue starting exactly at t is left to the next update, whose window begins there.
        if (!cue || !(t > cue->start_time) || cue->variants.empty())
            continue;
        const std::size_t i = static_cast<unsigned>(std::rand()) % cue->variants.size();
        const int id = sound_id(*cue, i);
        const float length = sounds.get_sound_length(id);
        // A cue at 2 with length 3 resumes for t = 4 at position 2 and is recorded as ending at 5.
        // For t = 5 it is skipped unless it loops.
        if (!(t < cue->start_time + length) && !cue->loop)
            continue;
        const int instance = sounds.play_sound_source(id, cue->loop);
        sounds.set_sound_position(instance, t - cue->start_time);
        sounds.fade_in_sound(instance, 0.008);
        playing_sounds_.push_back(PlayingSound{cue, instance, cue->start_time + length});
    }
}

void AnimationRender::stop_sounds(double fade)
{
    if (playing_sounds_.empty())
        return;
    AnimationSounds& sounds = animation_sounds();
    for (const PlayingSound& record : playing_sounds_) {
        if (fade > 0)
            sounds.fade_out_sound(record.instance, true, fade);
        else
            sounds.stop_sound(record.instance);
    }
    // Sounds still fading out are forgotten here, so a later call does not touch them again.
    playing_sounds_.clear();
}

math::Matrix4 AnimationRender::get_transformation() const
{
    ProfileScope zone("AnimationRender::get_transformation");
    math::Matrix4 m = scaling(mirrored ? -scale : scale, scale, scale);
    if (rotation != 0) {
        // Moves the centre to the origin, so that the rotation turns about it, and the translation
        // after it moves it back.
        m.translate(-rotation_centre_x, -rotation_centre_y, 0);
        const float c = std::cos(rotation);
        const float s = std::sin(rotation);
        const float rz[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
        m.rotate(rz);
        m.translate(rotation_centre_x, rotation_centre_y, 0);
    }
    m.translate(x, y, 0);
    // The name belongs to the child but is looked up in the parent's animation, so it changes only
    // after that node's lookup. The walk ends at a null parent, so the chain must not form a
    // cycle.
    std::string name = parent_object;
    for (const AnimationRender* node = parent; node; node = node->parent) {
        if (node->animation_)
            m *= node->animation_->object_transformation(name, node->time_);
        m *= scaling(node->scale, node->scale, node->scale);
        m.translate(node->x, node->y, 0);
        name = node->parent_object;
    }
    return m;
}

void AnimationRender::draw(Kite::Graphics* g)
{
    if (!animation_)
        return;
    // Other instances may share this animation and set other images, so the overrides are applied
    // before every draw.
    for (const auto& [name, image] : texture_overrides)
        animation_->set_texture(name, image);
    animation_->render(g, get_transformation(), time_, color_, draw_mode, draw_mode_filter);
}

std::uint32_t AnimationRender::get_pixel(const math::Point2<int>& point) const
{
    if (!animation_)
        return 0;
    const int px = mirrored ? -point.x : point.x;
    return animation_->get_pixel(static_cast<float>(px), static_cast<float>(point.y), time_, true, 1.0f);
}

} // namespace oxlin::kite::a3d
